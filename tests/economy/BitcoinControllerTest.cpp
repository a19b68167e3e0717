/*
 * Checks the ad rewards of the bitcoin ladder, the promo panel switched by remote settings, the
 * channel buttons and the exchange of bitcoins for money. The fixture points the global services
 * at its own fakes, builds a scene by hand and ticks it once, which asks for the remote settings;
 * the reply waits in the main-thread queue until a test calls Answer(). Tests set the fake's
 * origin and values before Build(), and one that builds twice drops the old scene and clears the
 * slot lists in between.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "economy/BitcoinController.h"
#include "platform/Analytics.h"
#include "platform/Application.h"
#include "platform/MainThread.h"
#include "platform/PlayerPrefs.h"
#include "platform/RemoteConfig.h"
#include "platform/Scene.h"
#include "platform/UI.h"
#include "services/ApiController.h"
#include "services/ServiceSettings.h"
#include "ui/RatingController.h"

namespace fs = std::filesystem;

namespace {
// The raw pointers refer to objects of the scene built last, so they are dead once scene is reset.
// The fakes and the store are members because the global services hold plain pointers to them.
struct BitcoinFixture : ::testing::Test {
    fs::path dir;
    std::unique_ptr<PrefsStore> prefs;
    FakeRemoteConfig remote;
    RecordingAnalytics analytics;
    std::unique_ptr<Scene> scene;
    BitcoinController* btc = nullptr;
    ApiController* api = nullptr;
    RatingController* rating = nullptr;
    GameObject *videoButton = nullptr, *promoInput = nullptr, *ytText = nullptr, *fbButton = nullptr;
    Text* watchText = nullptr;
    std::vector<Image*> slots;
    std::vector<Text*> slotTexts;

    void SetUp() override {
        // Process id and test name keep tests that run in parallel in separate folders; the
        // removal below clears what an earlier run with the same id left behind.
        dir = fs::temp_directory_path() / ("shopfront-btc-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        prefs = std::make_unique<PrefsStore>((dir / "prefs.json").string());
        PlayerPrefs::SetStore(prefs.get());
        RemoteSettings::SetConfig(&remote);
        Analytics::SetService(&analytics);
        Application::ResetRecords();
    }
    void Build() {
        scene = std::make_unique<Scene>(1, "btc");
        GameObject* c = scene->CreateObject("Controllers");
        api = c->AddComponent<ApiController>();
        rating = c->AddComponent<RatingController>();
        btc = c->AddComponent<BitcoinController>();
        videoButton = scene->CreateObject("Video");
        promoInput = scene->CreateObject("PromoInput");
        ytText = scene->CreateObject("YtText");
        fbButton = scene->CreateObject("Fb");
        api->videoButton = videoButton;
        api->promoInput = promoInput;
        api->ytText = ytText;
        for (int i = 0; i < 5; ++i) {
            GameObject* s = scene->CreateObject("Slot" + std::to_string(i));
            // These lists only grow: after a second Build() without a clear() the controller would
            // be handed ten slots, the first five of them dangling.
            slots.push_back(s->AddComponent<Image>());
            slotTexts.push_back(s->CreateChild("Price")->AddComponent<Text>());
        }
        btc->labelsImage = slots;
        btc->labelsText = slotTexts;
        btc->fbButton = fbButton;
        watchText = scene->CreateObject("WatchText")->AddComponent<Text>();
        btc->watchButtonText = watchText;
        // Highlighted() tells the two states apart by green 1 against green 0.5. Both values are
        // exact in binary, so == is enough there.
        btc->watched = Color{0, 1, 0, 1};
        btc->notWatched = Color{0.5f, 0.5f, 0.5f, 1};
        scene->Begin();
        scene->Tick(0.02f);  // Start: fetch asked for, answered on the next drain
    }
    void Answer() {
        MainThread::Drain();
        scene->Tick(0.02f);
    }
    void TearDown() override {
        // The scene goes first, while the services it may use are still in place. Replies left in
        // the queue run next, and only then are the global pointers cleared, because what they
        // point to dies with the fixture.
        scene.reset();
        MainThread::Drain();
        RemoteSettings::SetConfig(nullptr);
        Analytics::SetService(nullptr);
        PlayerPrefs::SetStore(nullptr);
        ServiceSettings::SetCurrent(ServiceSettings{});
        fs::remove_all(dir);
    }
    std::vector<std::string> Prices() const {
        std::vector<std::string> out;
        // With no sprite tag in the text, find gives npos and substr returns the whole text.
        for (auto* t : slotTexts) out.push_back(t->text.substr(0, t->text.find('<')));
        return out;
    }
    int Highlighted() const {
        int n = 0;
        for (auto* s : slots) n += s->color.g == 1.f;
        return n;
    }
};
}  // namespace

TEST(BitcoinLadder, PricesRiseEveryFiveAdsAndStopAtTwelve) {
    // A price is 1 + watched / 5 + slot / 2 in whole numbers, capped at 12. For 14 ads and slot 4
    // that is 1 + 2 + 2 = 5; for 50 ads and slot 4 it is 13, cut to 12. The largest int shows that
    // the cap also holds at the end of the range.
    struct Row {
        int watched;
        std::vector<int> prices;
    } rows[] = {
        {0, {1, 1, 2, 2, 3}},   {4, {1, 1, 2, 2, 3}},   {5, {2, 2, 3, 3, 4}},      {14, {3, 3, 4, 4, 5}},
        {50, {11, 11, 12, 12, 12}}, {60, {12, 12, 12, 12, 12}}, {2147483647, {12, 12, 12, 12, 12}},
    };
    for (const Row& r : rows)
        for (int i = 0; i < 5; ++i) EXPECT_EQ(BitcoinController::LadderPrice(r.watched, i), r.prices[i]) << r.watched << " " << i;
    EXPECT_EQ(BitcoinController::LadderPrice(0, 7), 1);  // slots past the fifth add nothing
}

TEST_F(BitcoinFixture, ANewPlayerSeesTheFirstSlotAndOneAdMovesOn) {
    Build();
    EXPECT_EQ(Prices(), (std::vector<std::string>{"1", "1", "2", "2", "3"}));
    EXPECT_EQ(slotTexts[0]->text, "1<sprite name=\"btc\" color=#919191>");
    // The lit slots number watched % 5 + 1: those already paid out plus the one the next ad will
    // pay.
    EXPECT_EQ(Highlighted(), 1);
    EXPECT_EQ(watchText->text, "Watch ad for 1<sprite name=\"btc\" color=#E6FFEE>");
    EXPECT_FALSE(fbButton->activeSelf());

    btc->AfterAd();
    EXPECT_EQ(PlayerPrefs::GetInt("watchedAdsBTC"), 1);
    EXPECT_EQ(Highlighted(), 2);
    EXPECT_EQ(analytics.Count("Bitcoin Ad Watched"), 1);
    for (int i = 0; i < 4; ++i) btc->AfterAd();
    // After five ads the ladder starts again one step higher.
    EXPECT_EQ(Prices(), (std::vector<std::string>{"2", "2", "3", "3", "4"}));
    EXPECT_EQ(Highlighted(), 1);
    EXPECT_EQ(btc->actualPrice, 2);

    // The count is written straight to the prefs, so the refresh has to read it from there. 63 ads
    // give 63 % 5 + 1 = 4 lit slots, and the base price 13 is cut to 12.
    PlayerPrefs::SetInt("watchedAdsBTC", 63);
    btc->SetActualBitcoinsUI();
    EXPECT_EQ(Prices(), (std::vector<std::string>{"12", "12", "12", "12", "12"}));
    EXPECT_EQ(Highlighted(), 4);
    EXPECT_EQ(watchText->text, "Watch ad for 12<sprite name=\"btc\" color=#E6FFEE>");
}

TEST_F(BitcoinFixture, AFreshFetchSwitchesThePromoPanelByItsKeys) {
    remote.nextOrigin = ConfigOrigin::Remote;
    remote.next = {{"ytLink", "https://video.test/v"}, {"ShowPromoInput", true}, {"ShowPromoText", true}, {"ShowYtPop", true}};
    Build();
    // Hidden until the answer comes.
    EXPECT_FALSE(videoButton->activeSelf());
    EXPECT_FALSE(promoInput->activeSelf());
    EXPECT_FALSE(ytText->activeSelf());
    Answer();
    // One key does two jobs: a non-empty ytLink shows the button and supplies its link.
    EXPECT_TRUE(videoButton->activeSelf());
    EXPECT_EQ(api->ytVideoLink, "https://video.test/v");
    EXPECT_TRUE(promoInput->activeSelf());
    EXPECT_TRUE(ytText->activeSelf());
    EXPECT_TRUE(rating->showYtPop);
    EXPECT_EQ(remote.fetches, 1);
}

TEST_F(BitcoinFixture, MissingKeysAndOtherOriginsKeepThePanelHidden) {
    // The first two rows are fresh replies with unusable values: an empty link counts as no link,
    // and "yes" or 1 is not taken for true. The last two carry good values from another origin,
    // which are ignored with a log line; a null logLine means no line is checked.
    struct Case {
        ConfigOrigin origin;
        nlohmann::json values;
        const char* logLine;
    } cases[] = {
        {ConfigOrigin::Remote, {{"ytLink", ""}}, nullptr},
        {ConfigOrigin::Remote, {{"ShowPromoInput", "yes"}, {"ShowPromoText", 1}}, nullptr},
        {ConfigOrigin::Cached, {{"ytLink", "https://v/1"}, {"ShowPromoInput", true}, {"ShowPromoText", true}},
         "No settings loaded this session; using cached values from a previous session."},
        {ConfigOrigin::Default, {{"ytLink", "https://v/1"}}, "No Setting Loaded this session; using default values"},
    };
    for (const Case& c : cases) {
        remote.nextOrigin = c.origin;
        remote.next = c.values;
        LogCapture cap;
        Build();
        Answer();
        EXPECT_FALSE(videoButton->activeSelf());
        EXPECT_FALSE(promoInput->activeSelf());
        EXPECT_FALSE(ytText->activeSelf());
        EXPECT_EQ(api->ytVideoLink, "");
        if (c.logLine) {
            EXPECT_TRUE(cap.Contains(c.logLine)) << c.logLine;
        }
        scene.reset();
        slots.clear();
        slotTexts.clear();
    }
}

TEST_F(BitcoinFixture, AReplyForAnEarlierSceneIsDropped) {
    remote.nextOrigin = ConfigOrigin::Default;
    LogCapture cap;
    Build();
    // The scene is rebuilt before the first answer arrives; both answers then come in.
    scene.reset();
    slots.clear();
    slotTexts.clear();
    Build();
    Answer();
    EXPECT_EQ(remote.fetches, 2);
    // A handled reply with default origin logs this line, so one line for two fetches means the
    // reply meant for the first scene was dropped.
    EXPECT_EQ(cap.Count("No Setting Loaded this session; using default values"), 1);
}

TEST_F(BitcoinFixture, ChannelActionsOpenTheChannelAndRecordTheirEvents) {
    ServiceSettings s;
    s.channelUrl = "https://channel.test/";
    ServiceSettings::SetCurrent(s);
    Build();
    btc->ShowYTonly();
    EXPECT_EQ(analytics.Count("Youtube for free"), 1);
    EXPECT_FALSE(PlayerPrefs::HasKey("yt"));
    btc->ShowFB();
    EXPECT_EQ(PlayerPrefs::GetInt("yt"), 1);
    EXPECT_EQ(analytics.Count("Youtube for btc"), 1);
    btc->ShowYtFromPop();
    EXPECT_EQ(analytics.Count("Youtube from popup"), 1);
    EXPECT_EQ(Application::openedUrls(), (std::vector<std::string>(3, "https://channel.test/")));

    // With no channel set, the actions do nothing at all.
    ServiceSettings::SetCurrent(ServiceSettings{});
    // Removing the flag set above makes its absence afterwards prove that neither call wrote it.
    PlayerPrefs::DeleteKey("yt");
    btc->ShowFB();
    btc->ShowYtFromPop();
    EXPECT_FALSE(PlayerPrefs::HasKey("yt"));
    EXPECT_EQ(Application::openedUrls().size(), 3u);
}

TEST_F(BitcoinFixture, ASecondInstanceSaysSo) {
    Build();
    LogCapture cap;
    scene->CreateObject("Other")->AddComponent<BitcoinController>();
    scene->Tick(0.02f);
    EXPECT_TRUE(cap.Contains("instance BitcoinController is used"));
}

#include "economy/MoneyController.h"
#include "ui/UIController.h"

TEST_F(BitcoinFixture, ExchangeNeedsABitcoinAndAdsPayTheLadder) {
    Build();
    auto* money = scene->CreateObject("Money")->AddComponent<MoneyController>();
    auto* button = scene->CreateObject("Change")->AddComponent<Button>();
    btc->changeButton = button;
    scene->Tick(0.02f);
    btc->SetActualBitcoinsUI();
    EXPECT_FALSE(button->interactable);
    btc->ChangeBtc();
    EXPECT_EQ(money->money, 0);

    btc->AfterAd();  // slot 0 pays 1
    EXPECT_EQ(money->bitcoin, 1);
    EXPECT_TRUE(button->interactable);
    btc->AfterAd();  // slot 1 pays 1
    btc->AfterAd();  // slot 2 pays 2
    EXPECT_EQ(money->bitcoin, 4);

    // One bitcoin buys 15 money: 4 becomes 3 and 0 becomes 15. The earlier call with no bitcoin
    // changed nothing.
    btc->ChangeBtc();
    EXPECT_EQ(money->bitcoin, 3);
    EXPECT_EQ(money->money, 15);
}

TEST_F(BitcoinFixture, ThePopUpRewardClosesThePopUp) {
    ServiceSettings s;
    s.channelUrl = "https://channel.test/";
    ServiceSettings::SetCurrent(s);
    Build();
    auto* money = scene->CreateObject("Money")->AddComponent<MoneyController>();
    auto* ui = scene->CreateObject("UI")->AddComponent<UIController>();
    scene->Tick(0.02f);
    ui->ShowYtUI();
    btc->ShowYtFromPop();
    EXPECT_EQ(ui->actualState, UIState::none);
    // The pop-up pays 5 and ShowFB() pays 4, hence 9 below. Both need the channel set at the top,
    // since without one they do nothing.
    EXPECT_EQ(money->bitcoin, 5);
    btc->ShowFB();
    EXPECT_EQ(money->bitcoin, 9);
}
