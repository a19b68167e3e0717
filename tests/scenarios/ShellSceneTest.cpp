/*
 * Runs the game scene without a display and checks the promo code field, volumes, sales, tutorial
 * start and promo payout. Each test builds its own ShellScene, which prepares a data folder, puts
 * fake services into a Runtime and starts it. The test then advances time with Frames, looks
 * objects up by path and acts through input fields, sliders and buttons. Results are read from the
 * scene, the controllers' static instances and the fakes' records. Those instances and the service
 * settings are shared by the whole process, so only one ShellScene should be alive at a time.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "platform/PlayerPrefs.h"

#include "economy/BitcoinController.h"
#include "platform/Runtime.h"
#include "platform/SceneManager.h"
#include "platform/headless/HeadlessBackend.h"
#include "platform/headless/ScriptPlayer.h"
#include "scene/Scenes.h"
#include "services/ApiController.h"
#include "services/ServiceSettings.h"
#include "ui/MusicController.h"
#include "ui/PanZoom.h"

namespace fs = std::filesystem;

namespace {
// The real game scene, headless, with scripted services.
struct ShellScene {
    fs::path dir;
    // Declared before the runtime, which is constructed with a reference to it, so that it is also
    // destroyed later.
    HeadlessBackend backend;
    std::unique_ptr<Runtime> rt;
    // The runtime owns both fakes; these pointers only let a test inspect them and are valid until
    // rt is reset.
    FakeRemoteConfig* remote = nullptr;
    FakeHttpClient* http = nullptr;

    // The order matters: stored preferences and service settings come first, then the runtime,
    // then its fakes, and Start last so that the scene comes up with all of them in place. The
    // replies are keyed by the full request URL.
    explicit ShellScene(const std::string& name, ConfigOrigin origin, nlohmann::json values,
                        std::map<std::string, HttpResponse> replies = {}, bool tutorialDone = false) {
        // The process id keeps parallel test runs apart, and the name keeps the scenes within one
        // run apart.
        dir = fs::temp_directory_path() / ("shopfront-shell-scene-" + std::to_string(::getpid()) + "-" + name);
        fs::remove_all(dir);
        if (tutorialDone) {
            fs::create_directories(dir);
            PrefsStore prefs((dir / "prefs.json").string());
            prefs.SetInt("tutorial", 1);
        }
        ServiceSettings s;
        s.promoUrl = "https://promo.test/api.php?code=";
        s.channelUrl = "https://channel.test/";
        ServiceSettings::SetCurrent(s);
        RuntimeOptions o;
        o.dataDir = dir.string();
        o.seed = 1;
        o.firstScene = 1;
        o.logToFile = false;
        rt = std::make_unique<Runtime>(backend, o);
        rt->ads = std::make_unique<ScriptedAdNetwork>();
        auto r = std::make_unique<FakeRemoteConfig>();
        r->nextOrigin = origin;
        r->next = std::move(values);
        // The raw pointer is taken before the move, which leaves r empty.
        remote = r.get();
        rt->remoteConfig = std::move(r);
        auto h = std::make_unique<FakeHttpClient>();
        http = h.get();
        http->replies = std::move(replies);
        rt->http = std::move(h);
        rt->analytics = std::make_unique<RecordingAnalytics>();
        RegisterGameScenes();
        // ASSERT_TRUE returns from the function and cannot be used in a constructor, so a failed
        // start is recorded here and the test body still runs.
        EXPECT_TRUE(rt->Start());
    }
    // The runtime goes first, while its data folder still exists. The settings are then put back
    // to defaults so that the promo addresses do not carry over into later tests.
    ~ShellScene() {
        rt.reset();
        ServiceSettings::SetCurrent(ServiceSettings{});
        fs::remove_all(dir);
    }
    // Game time moves in fixed steps of 1/60 s, so 120 frames are two seconds however long they
    // take to run.
    void Frames(int n) {
        for (int i = 0; i < n; ++i) rt->Frame(1 / 60.f);
    }
    GameObject* Find(const std::string& path) { return SceneManager::active()->Find(path); }
};
}  // namespace

TEST(ShellScene, AfterAnOfflineStartThePromoFieldAndVideoStayHidden) {
    for (ConfigOrigin origin : {ConfigOrigin::Default, ConfigOrigin::Cached}) {
        // The values ask for the field, the text and the video, so only the origin of the config
        // can keep them hidden.
        ShellScene s(origin == ConfigOrigin::Default ? "offline" : "cached", origin,
                     {{"ShowPromoInput", true}, {"ShowPromoText", true}, {"ytLink", "https://v/1"}});
        s.Frames(5);
        // The config was asked for once, so the hidden parts are not just the result of a fetch
        // that did not happen.
        EXPECT_EQ(s.remote->fetches, 1);
        GameObject* input = s.Find("Canvas/Windows/Settings/Panel/Card/PromoInput");
        ASSERT_NE(input, nullptr);
        EXPECT_FALSE(input->activeSelf());
        EXPECT_FALSE(s.Find("Canvas/Windows/Settings/Panel/Card/PromoText")->activeSelf());
        EXPECT_FALSE(s.Find("Canvas/Windows/Settings/Panel/Card/VideoButton")->activeSelf());
    }
}

TEST(ShellScene, AFreshFetchShowsThePromoFieldAndATypedCodeGetsItsAnswer) {
    ShellScene s("online", ConfigOrigin::Remote, {{"ShowPromoInput", true}, {"ytLink", "https://v/1"}});
    // The key holds the code as it is sent, with the space encoded as %20, and has to match the
    // requested address exactly.
    s.http->replies["https://promo.test/api.php?code=HELLO%20WORLD"] = {true, 200, R"({"State":"used"})", ""};
    s.Frames(5);
    GameObject* input = s.Find("Canvas/Windows/Settings/Panel/Card/PromoInput");
    ASSERT_TRUE(input->activeSelf());
    EXPECT_TRUE(s.Find("Canvas/Windows/Settings/Panel/Card/VideoButton")->activeSelf());
    // ShowPromoText is not among the values, so the text stays hidden even after a fresh fetch.
    EXPECT_FALSE(s.Find("Canvas/Windows/Settings/Panel/Card/PromoText")->activeSelf());

    auto* field = input->GetComponent<InputField>();
    field->SetText("HELLO WORLD");
    field->Submit();
    s.Frames(3);
    ASSERT_EQ(s.http->requested.size(), 1u);
    EXPECT_EQ(s.http->requested[0], "https://promo.test/api.php?code=HELLO%20WORLD");
    GameObject* notif = s.Find("Canvas/Windows/Settings/Panel/Card/Notif");
    EXPECT_TRUE(notif->activeSelf());
    EXPECT_EQ(notif->GetComponentInChildren<Text>()->text, "No codes left!");
    // 240 frames are four seconds, by which time the notice has hidden itself.
    s.Frames(60 * 4);
    EXPECT_FALSE(notif->activeSelf());
}

TEST(ShellScene, ControllersAreInPlaceAndVolumesComeFromThePreferences) {
    ShellScene s("parts", ConfigOrigin::Default, nlohmann::json::object());
    s.Frames(2);
    ASSERT_NE(MusicController::instance, nullptr);
    ASSERT_NE(BitcoinController::instance, nullptr);
    ASSERT_NE(PanZoom::instance, nullptr);
    ASSERT_NE(ApiController::instance, nullptr);
    // The data folder is new and holds no volume, so 0.4 is the starting value; the slider and the
    // audio source must agree on it.
    EXPECT_FLOAT_EQ(MusicController::instance->musicSlider->value(), 0.4f);
    EXPECT_FLOAT_EQ(MusicController::instance->sounds->volume, 0.4f);
    EXPECT_EQ(BitcoinController::instance->labelsText.size(), 5u);
    EXPECT_EQ(BitcoinController::instance->labelsText[0]->text, "1<sprite name=\"btc\" color=#919191>");
    EXPECT_GT(PanZoom::instance->zoomOutMax, PanZoom::instance->zoomOutMin);
    MusicController::instance->soundSlider->SetValue(0.7f);
    // No frame runs in between: moving the slider stores the volume at once.
    EXPECT_FLOAT_EQ(s.rt->prefs().GetFloat("sound"), 0.7f);
}

#include "content/ContentStore.h"
#include "economy/SaleController.h"
#include "floor/ItemButton.h"
#include "scene/GameContent.h"

// The sale lengths and the sale tint of the product buttons are content: a free and a premium
// sale run as long as the content says, not the built-in defaults.
TEST(ShellScene, SalesTakeTheirLengthsAndTintFromTheContent) {
    ShellScene s("sale-content", ConfigOrigin::Default, nlohmann::json::object(), {}, true);
    s.Frames(2);
    const SceneSettings& content = GameContent().settings();
    auto* sale = SaleController::instance;
    ASSERT_NE(sale, nullptr);
    // The content sets a premium sale apart from a free one, so the built-in 180 s would show.
    ASSERT_NE(content.premiumSaleTime, content.saleTime);
    sale->GenerateSale();
    // The timer is read before another frame runs, so it still holds the full length.
    EXPECT_FLOAT_EQ(sale->timer, content.saleTime);
    sale->GeneratePremiumSale();
    // A premium sale started during a free one replaces the remaining time and does not add to it.
    EXPECT_FLOAT_EQ(sale->timer, content.premiumSaleTime);
    EXPECT_FLOAT_EQ(sale->actualSaleTime, content.premiumSaleTime);
    GameObject* button = s.Find("Canvas/Windows/Edit/Panel/TablePage/Products/Content/Product0");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->GetComponent<ItemButton>()->saleColor, content.saleColor);
}

#include "ui/TutorialController.h"

TEST(ShellScene, AFirstLaunchStartsTheTutorialWithTheOtherPartsButtonsFound) {
    ShellScene s("tutorial", ConfigOrigin::Default, nlohmann::json::object());
    s.Frames(2);
    TutorialController* tut = TutorialController::instance;
    ASSERT_NE(tut, nullptr);
    EXPECT_TRUE(tut->isTutorial);
    EXPECT_TRUE(s.Find("TutorialCanvas/FirstTutorial")->activeSelf());
    EXPECT_FALSE(s.Find("TutorialCanvas/SecondTutorial")->activeSelf());
    GameObject* move = s.Find("Canvas/SideButtons/MoveButton");
    // The button checks apply only if the scene has a move button. The tutorial must then hold
    // that same object and keep it hidden at the start.
    if (move) {
        EXPECT_EQ(tut->buttonMove, move);
        EXPECT_FALSE(move->activeSelf());
    }
    // The first hint's button moves on.
    s.Find("TutorialCanvas/FirstTutorial/NextButton")->GetComponent<Button>()->Press();
    EXPECT_EQ(tut->tutorialStep, 1);
    EXPECT_TRUE(s.Find("TutorialCanvas/SecondTutorial")->activeSelf());
}

#include "chests/LootboxController.h"
#include "economy/MoneyController.h"
#include "platform/PlayerPrefs.h"

TEST(ShellScene, AnAcceptedCodePaysThroughThePromoChestOnce) {
    // A player past the tutorial; the server keeps saying "ok" for this code.
    ShellScene s("paid", ConfigOrigin::Remote, {{"ShowPromoInput", true}},
                 {{"https://promo.test/api.php?code=Gift",
                   {true, 200, R"({"State":"ok","Money":100,"Bitcoins":0,"ProgressKeys":"5"})", ""}}},
                 true);
    s.Frames(5);
    ASSERT_NE(MoneyController::instance, nullptr);
    ASSERT_NE(LootboxController::instance, nullptr);
    // The balances before the code is entered are kept, so the checks below measure only what the
    // code pays.
    int money = MoneyController::instance->money;
    int bitcoin = MoneyController::instance->bitcoin;
    int keys = LootboxController::instance->progress;

    auto* field = s.Find("Canvas/Windows/Settings/Panel/Card/PromoInput")->GetComponent<InputField>();
    field->SetText("Gift");
    field->Submit();
    // Two seconds of game time cover the request, the chest and the payout.
    s.Frames(120);
    EXPECT_EQ(MoneyController::instance->money, money + 100);
    EXPECT_EQ(MoneyController::instance->bitcoin, bitcoin);
    // ProgressKeys arrives as the string "5" while Money is a number; both have to be counted.
    EXPECT_EQ(LootboxController::instance->progress, keys + 5);
    EXPECT_EQ(ApiController::GetCodes(), std::vector<std::string>{"Gift"});
    EXPECT_TRUE(s.rt->saves().Exists("Codes"));

    // The same code again: the server still says "ok", the game pays nothing.
    field->SetText("Gift");
    field->Submit();
    s.Frames(3);
    EXPECT_EQ(s.Find("Canvas/Windows/Settings/Panel/Card/Notif")->GetComponentInChildren<Text>()->text, "Code already used!");
    // The same two seconds the first payout was given, so a late second payment would show up.
    s.Frames(120);
    EXPECT_EQ(MoneyController::instance->money, money + 100);
    // The repeated code was sent to the server as well, so the refusal comes from the game's own
    // list of used codes and not from the reply.
    EXPECT_EQ(s.http->requested.size(), 2u);
}
