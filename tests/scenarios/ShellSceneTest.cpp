#include <gtest/gtest.h>

#include <filesystem>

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
    HeadlessBackend backend;
    std::unique_ptr<Runtime> rt;
    FakeRemoteConfig* remote = nullptr;
    FakeHttpClient* http = nullptr;

    explicit ShellScene(const std::string& name, ConfigOrigin origin, nlohmann::json values) {
        dir = fs::temp_directory_path() / ("shopfront-shell-scene-" + std::to_string(::getpid()) + "-" + name);
        fs::remove_all(dir);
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
        remote = r.get();
        rt->remoteConfig = std::move(r);
        auto h = std::make_unique<FakeHttpClient>();
        http = h.get();
        rt->http = std::move(h);
        rt->analytics = std::make_unique<RecordingAnalytics>();
        RegisterGameScenes();
        EXPECT_TRUE(rt->Start());
    }
    ~ShellScene() {
        rt.reset();
        ServiceSettings::SetCurrent(ServiceSettings{});
        fs::remove_all(dir);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) rt->Frame(1 / 60.f);
    }
    GameObject* Find(const std::string& path) { return SceneManager::active()->Find(path); }
};
}  // namespace

TEST(ShellScene, AfterAnOfflineStartThePromoFieldAndVideoStayHidden) {
    for (ConfigOrigin origin : {ConfigOrigin::Default, ConfigOrigin::Cached}) {
        ShellScene s(origin == ConfigOrigin::Default ? "offline" : "cached", origin,
                     {{"ShowPromoInput", true}, {"ShowPromoText", true}, {"ytLink", "https://v/1"}});
        s.Frames(5);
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
    s.http->replies["https://promo.test/api.php?code=HELLO%20WORLD"] = {true, 200, R"({"State":"used"})", ""};
    s.Frames(5);
    GameObject* input = s.Find("Canvas/Windows/Settings/Panel/Card/PromoInput");
    ASSERT_TRUE(input->activeSelf());
    EXPECT_TRUE(s.Find("Canvas/Windows/Settings/Panel/Card/VideoButton")->activeSelf());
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
    EXPECT_FLOAT_EQ(MusicController::instance->musicSlider->value(), 0.4f);
    EXPECT_FLOAT_EQ(MusicController::instance->sounds->volume, 0.4f);
    EXPECT_EQ(BitcoinController::instance->labelsText.size(), 5u);
    EXPECT_EQ(BitcoinController::instance->labelsText[0]->text, "1<sprite name=\"btc\" color=#919191>");
    EXPECT_GT(PanZoom::instance->zoomOutMax, PanZoom::instance->zoomOutMin);
    MusicController::instance->soundSlider->SetValue(0.7f);
    EXPECT_FLOAT_EQ(s.rt->prefs().GetFloat("sound"), 0.7f);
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
    if (move) {
        EXPECT_EQ(tut->buttonMove, move);
        EXPECT_FALSE(move->activeSelf());
    }
    // The first hint's button moves on.
    s.Find("TutorialCanvas/FirstTutorial/NextButton")->GetComponent<Button>()->Press();
    EXPECT_EQ(tut->tutorialStep, 1);
    EXPECT_TRUE(s.Find("TutorialCanvas/SecondTutorial")->activeSelf());
}
