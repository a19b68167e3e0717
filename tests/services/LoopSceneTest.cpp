/*
 * Starts the actual game scene without a display and checks that its controllers, windows and ad
 * card work together. Each test builds its own LoopScene, which swaps in a local ad network and
 * fake services before starting the runtime. The tests then alternate between calling controllers
 * or pressing buttons and running frames, because windows, ads and timers move on only as frames
 * pass. The ad settings fix the load and video times, and the waits in the ad test are chosen to
 * match them.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "economy/SaleController.h"
#include "platform/Runtime.h"
#include "platform/SceneManager.h"
#include "platform/Time.h"
#include "platform/headless/HeadlessBackend.h"
#include "progression/AchievementsController.h"
#include "progression/CreateDecorUI.h"
#include "progression/UnlockShopController.h"
#include "scene/Scenes.h"
#include "services/AdCard.h"
#include "services/AdsController.h"
#include "services/InHouseAdNetwork.h"
#include "ui/UIController.h"

namespace fs = std::filesystem;

namespace {
// The real game scene, headless, with our own ad network.
struct LoopScene {
    fs::path dir;
    // Declared before rt, so it is built first and still exists when the runtime is destroyed.
    HeadlessBackend backend;
    std::unique_ptr<Runtime> rt;
    // Not an owner: the runtime holds the network through rt->ads, so this pointer is good only
    // while rt keeps it.
    InHouseAdNetwork* net = nullptr;

    LoopScene() {
        dir = fs::temp_directory_path() / ("shopfront-loop-scene-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        RuntimeOptions o;
        o.dataDir = dir.string();
        o.seed = 3;
        o.firstScene = 1;
        o.logToFile = false;
        rt = std::make_unique<Runtime>(backend, o);
        InHouseAdNetwork::Settings s;
        s.loadSeconds = 0.5f;
        s.videoSeconds = 4.f;
        s.skipAfterSeconds = 2.f;
        auto n = std::make_unique<InHouseAdNetwork>(s);
        net = n.get();
        // The services and the scene registry are set before Start, so the first scene already
        // finds them when it loads.
        rt->ads = std::move(n);
        rt->remoteConfig = std::make_unique<FakeRemoteConfig>();
        rt->analytics = std::make_unique<RecordingAnalytics>();
        rt->http = std::make_unique<FakeHttpClient>();
        RegisterGameScenes();
        // EXPECT is used because googletest's ASSERT macros return from the function, which a
        // constructor does not allow.
        EXPECT_TRUE(rt->Start());
    }
    ~LoopScene() {
        // The runtime is destroyed before its data folder is removed, so nothing still works in
        // the folder while it is deleted.
        rt.reset();
        fs::remove_all(dir);
    }
    void Seconds(float s) {
        for (float t = 0; t < s; t += 1 / 60.f) rt->Frame(1 / 60.f);
    }
    GameObject* Find(const std::string& path) { return SceneManager::active()->Find(path); }
};
}  // namespace

TEST(LoopScene, ControllersAndWindowsAreInTheGameScene) {
    LoopScene s;
    s.Seconds(0.1f);
    EXPECT_NE(AdsController::instance, nullptr);
    EXPECT_NE(SaleController::instance, nullptr);
    EXPECT_NE(UnlockShopController::instance, nullptr);
    EXPECT_NE(AchievementsController::instance, nullptr);
    EXPECT_NE(CreateDecorUI::instance, nullptr);
    // Most of these sit in closed windows, and the ad card is inactive too, so the lookup has to
    // reach inactive objects.
    for (const char* p : {"Canvas/Windows/SalePopularity/Panel/Card/Offers/StartButton",
                          "Canvas/Windows/SaleRenew/Panel/Card/WatchButton",
                          "Canvas/Windows/NewHouse/Panel/Card/Content/UnlockButton",
                          "Canvas/Windows/Achievements/Panel/Card/AchievementsPage/Collect",
                          "Canvas/Windows/Decorations/Panel/Card/Scroll/Content", "AdCanvas/AdCard"})
        EXPECT_NE(s.Find(p), nullptr) << p;
    EXPECT_FALSE(s.Find("AdCanvas/AdCard")->activeSelf());
    // The sale window starts on its offers.
    EXPECT_FALSE(s.Find("Canvas/Windows/SalePopularity/Panel/Card/Running")->activeSelf());
    EXPECT_TRUE(s.Find("Canvas/Windows/SalePopularity/Panel/Card/Offers")->activeSelf());
}

TEST(LoopScene, RewardedAdPlaysOnTheCardWithGameTimeStopped) {
    LoopScene s;
    // Gives the ad, which takes 0.5 s to load, a head start before it is asked for.
    s.Seconds(0.5f);
    int paid = 0;
    AdsController::instance->myRewardedDelegate = [&] { ++paid; };
    AdsController::instance->ShowRewardedAd(adType::btc);
    s.Seconds(0.7f);
    GameObject* card = s.Find("AdCanvas/AdCard");
    ASSERT_TRUE(card->activeSelf());
    // Game time stands still, yet the card must go on: the Close button below appears while
    // timeScale is 0.
    EXPECT_EQ(Time::timeScale, 0.f);
    EXPECT_FALSE(s.Find("AdCanvas/AdCard/Close")->activeSelf());
    // 4.2 s is longer than the whole 4 s video, so it has ended however much of it ran in the wait
    // before.
    s.Seconds(4.2f);
    EXPECT_TRUE(s.Find("AdCanvas/AdCard/Close")->activeSelf());
    // The end of the video does not pay yet; the reward comes after the card is closed.
    EXPECT_EQ(paid, 0);
    s.Find("AdCanvas/AdCard/Close")->GetComponent<Button>()->Press();
    s.Seconds(0.1f);
    EXPECT_EQ(paid, 1);
    EXPECT_EQ(Time::timeScale, 1.f);
    EXPECT_FALSE(card->activeSelf());
}

TEST(LoopScene, SaleButtonStartsASaleAndItsTimerRuns) {
    LoopScene s;
    s.Seconds(0.2f);
    // The window opens first: a closed window's buttons can't be pressed.
    UIController::instance->ShowSalePopularityUI();
    s.Seconds(0.3f);
    s.Find("Canvas/Windows/SalePopularity/Panel/Card/Offers/StartButton")->GetComponent<Button>()->Press();
    EXPECT_TRUE(SaleController::instance->activeTimer);
    s.Seconds(1.f);
    // A timer begun at 180 would stand near 179 after one second, so this bound fails if it
    // doesn't run.
    EXPECT_LT(SaleController::instance->timer, 179.5f);
    EXPECT_TRUE(s.Find("Canvas/Windows/SalePopularity/Panel/Card/Running")->activeSelf());
}
