/*
 * Runs AdsController and AdsInitializer against a scripted ad network and checks which ads pay,
 * which analytics events go out, when interstitials fall due and when game time stops. AdsFixture
 * installs the network, builds a scene with both components and runs one frame. A rewarded request
 * is answered over the following frames, so tests ask, call Frame() a few times and then read the
 * payout, the counters, the saved "ADS" value and net.calls. The network, the component instances
 * and the tutorial hook are static, so whatever a test installs there has to be taken out again.
 */
#include <gtest/gtest.h>

#include "LoopTestEnv.h"
#include "floor/Links.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/Screen.h"
#include "services/AdsController.h"
#include "services/AdsInitializer.h"

namespace {
using Load = ScriptedAdNetwork::LoadAnswer;
using Show = ScriptedAdNetwork::ShowAnswer;

// The scene is declared after the network and so is destroyed before it. `paid` and `paidBy`
// record what the reward delegate did.
struct AdsFixture {
    LoopTestEnv env;
    ScriptedAdNetwork net;
    Scene scene{1, "ads"};
    AdsController* ads = nullptr;
    AdsInitializer* init = nullptr;
    int paid = 0;
    std::string paidBy;

    AdsFixture() {
        // The network has to be in place before scene.Begin(), because AdsInitializer turns to it
        // while the scene starts.
        Ads::SetNetwork(&net);
        GameObject* g = scene.CreateObject("Ads");
        ads = g->AddComponent<AdsController>();
        init = g->AddComponent<AdsInitializer>();
        scene.Begin();
        Frame();
    }
    // This body runs before the members are destroyed, so the static pointer is cleared while
    // `net` still exists.
    ~AdsFixture() { Ads::SetNetwork(nullptr); }
    void Frame(float dt = 1 / 60.f) {
        // The network goes first, so answers it gives in this tick reach the components before
        // they update.
        net.Tick(dt);
        scene.Tick(dt);
    }
    // Each call replaces the delegate, so after two requests only the later one can be paid. `who`
    // is copied into the lambda because the delegate runs frames later.
    void Ask(adType type, const std::string& who) {
        ads->myRewardedDelegate = [this, who] { ++paid; paidBy = who; };
        ads->ShowRewardedAd(type);
    }
};
}  // namespace

TEST(AdsController, RewardedOutcomes) {
    // `left` is the reward kind still pending afterwards: a completed ad clears it to none, the
    // other outcomes leave it. A null `line` means the log is not checked.
    struct Case {
        const char* name;
        Load load;
        Show show;
        int paid;
        std::vector<std::string> events;
        int askedTimes;
        adType left;
        const char* line;
    };
    const std::vector<Case> cases = {
        {"completed", Load::Fill, Show::Completed, 1, {"BTC Ad Watched", "Ad Watched"}, 2, adType::none, "AdFinished"},
        {"skipped", Load::Fill, Show::Skipped, 0, {}, 0, adType::btc, nullptr},
        {"unknown", Load::Fill, Show::Unknown, 0, {"Ad Failed"}, 0, adType::btc, "The ad did not finish due to an error."},
        {"no fill", Load::NoFill, Show::Completed, 0, {}, 0, adType::btc,
         "Error showing Ad Unit RealRewardedVideo: NO_FILL - no fill"},
        {"show fails", Load::Fill, Show::Fail, 0, {}, 0, adType::btc, nullptr},
    };
    for (const Case& c : cases) {
        AdsFixture f;
        LogCapture cap;
        // Starts well above zero, so that a restarted wait can be told from one left alone.
        f.ads->timer = 50;
        f.net.loadAnswers = {c.load};
        f.net.showAnswers = {c.show};
        f.Ask(adType::btc, "money");
        for (int i = 0; i < 3; ++i) f.Frame();
        EXPECT_EQ(f.paid, c.paid) << c.name;
        std::vector<std::string> names;
        for (auto& e : f.env.analytics.events) names.push_back(e.name);
        EXPECT_EQ(names, c.events) << c.name;
        EXPECT_EQ(f.ads->askedTimes, c.askedTimes) << c.name;
        // The default of 0 also covers the outcomes that save nothing.
        EXPECT_EQ(PlayerPrefs::GetInt("ADS", 0), c.askedTimes) << c.name;
        EXPECT_EQ(f.ads->AdType, c.left) << c.name;
        // Only a completed rewarded ad restarts the interstitial wait.
        EXPECT_NEAR(f.ads->timer, c.paid ? 0.f : 50.f, 0.1f) << c.name;
        if (c.line) {
            EXPECT_TRUE(cap.Contains(c.line)) << c.name;
        }
        EXPECT_EQ(Time::timeScale, 1.f) << c.name;
    }
}

TEST(AdsController, EventPerKind) {
    const std::vector<std::pair<adType, std::string>> kinds = {
        {adType::btc, "BTC Ad Watched"}, {adType::keys, "Keys Ad Watched"},
        {adType::bronze, "Bronze Ad Watched"}, {adType::sale, "Sale Ad Watched"}};
    for (auto& [kind, event] : kinds) {
        AdsFixture f;
        f.Ask(kind, "x");
        for (int i = 0; i < 3; ++i) f.Frame();
        // Exactly two events: the one for the kind first, then the general one.
        ASSERT_EQ(f.env.analytics.events.size(), 2u) << event;
        EXPECT_EQ(f.env.analytics.events[0].name, event);
        EXPECT_EQ(f.env.analytics.events[1].name, "Ad Watched");
    }
}

TEST(AdsController, SecondRequestOverwritesAndOneCompletionPaysOnce) {
    AdsFixture f;
    LogCapture cap;
    f.Ask(adType::btc, "money");
    f.Ask(adType::sale, "sale");
    for (int i = 0; i < 4; ++i) f.Frame();
    // Both loads showed and completed; the first completion paid the second offer, the second
    // found nothing pending.
    EXPECT_EQ(f.paid, 1);
    // The delegate and the pending kind hold one request at a time, so the "money" offer is lost,
    // along with its event.
    EXPECT_EQ(f.paidBy, "sale");
    EXPECT_EQ(f.env.analytics.Count("Sale Ad Watched"), 1);
    EXPECT_EQ(f.env.analytics.Count("BTC Ad Watched"), 0);
    EXPECT_EQ(f.env.analytics.Count("Ad Watched"), 1);
    EXPECT_TRUE(cap.Contains("NotInicialized ad reward"));
    // One completed reward adds 2, as in the table above. The second completion adds nothing, or
    // this would be 4.
    EXPECT_EQ(f.ads->askedTimes, 2);
}

TEST(AdsController, InterstitialCompletionNeverPays) {
    AdsFixture f;
    // A reward is made pending by hand. The completion below names the interstitial placement
    // "video", so it must neither pay nor clear that reward.
    f.ads->myRewardedDelegate = [&] { ++f.paid; };
    f.ads->AdType = adType::btc;
    f.ads->OnAdFinished("video", AdShowCompletion::Completed);
    EXPECT_EQ(f.paid, 0);
    EXPECT_TRUE(f.env.analytics.events.empty());
    EXPECT_EQ(f.ads->AdType, adType::btc);
}

TEST(AdsController, InterstitialPacing) {
    // Waits for a new player, each interstitial requested at the next break right after it fell due.
    AdsFixture f;
    f.ads->showAds = true;
    std::vector<int> dueAt;
    float clock = 0;
    // The five waits add up to 2100 seconds, which is 8400 steps of 0.25; the limit of 12000 only
    // stops the loop if an interstitial fails to fall due. Sums of 0.25 are exact in a float at
    // this size, so the recorded times are whole numbers.
    for (int step = 0; step < 12000 && dueAt.size() < 5; ++step) {
        f.Frame(0.25f);
        clock += 0.25f;
        if (f.ads->showIntersticial) {
            dueAt.push_back(static_cast<int>(f.ads->timer));
            f.ads->CheckIntersticial();
            // The counters advance when the request is made.
            EXPECT_EQ(f.ads->timer, 0.f);
        }
    }
    // The wait is 180 seconds plus 120 for each time already counted in askedTimes: with 3 counted
    // it is 180 + 360 = 540.
    EXPECT_EQ(dueAt, (std::vector<int>{180, 300, 420, 540, 660}));
    // The fifth fell due with the counter at the cap and two already shown: counting stops.
    EXPECT_FALSE(f.ads->showAds);
    EXPECT_EQ(f.ads->askedTimes, 5);
    (void)clock;
}

TEST(AdsController, PacingTable) {
    struct Case {
        int askedTimes, adsThisRun;
        float due;          // seconds of play until it falls due
        bool showAdsAfter;  // pacing still on after it fell due
        int askedAfterRequest;
    };
    // The wait again follows 180 + 120 * askedTimes, even above the cap: 6 gives 900. The rows
    // with 4 or more show that the cap alone does not end the counting: it goes on with adsThisRun
    // at 0 or 1 and stops at 2.
    const std::vector<Case> cases = {
        {0, 0, 180, true, 1}, {1, 0, 300, true, 2}, {2, 1, 420, true, 3}, {3, 1, 540, true, 4},
        {4, 0, 660, true, 5},  // falls due at 4: held at 4, then the request adds 1
        {6, 1, 900, true, 5},  // rewarded ads raised it: wait 900, then back to the cap
        {4, 2, 660, false, 5}, // the last one of this run: still requested, then no more counting
    };
    for (const Case& c : cases) {
        AdsFixture f;
        // Set after the fixture's first frame, since the controller reads the saved counter when
        // it starts and would overwrite this.
        f.ads->askedTimes = c.askedTimes;
        f.ads->adsThisRun = c.adsThisRun;
        f.ads->showAds = true;
        // Starts 0.1 seconds short, so the two frames land on either side of the limit. For 180
        // the timer goes 179.9, 179.95 (not due), 180.05 (due), which keeps float rounding out of
        // the result.
        f.ads->timer = c.due - 0.1f;
        f.Frame(0.05f);
        EXPECT_FALSE(f.ads->showIntersticial) << c.askedTimes;
        f.Frame(0.1f);
        EXPECT_TRUE(f.ads->showIntersticial) << c.askedTimes;
        EXPECT_EQ(f.ads->showAds, c.showAdsAfter) << c.askedTimes;
        f.ads->CheckIntersticial();
        EXPECT_FALSE(f.ads->showIntersticial);
        EXPECT_EQ(f.ads->askedTimes, c.askedAfterRequest) << c.askedTimes;
        EXPECT_EQ(PlayerPrefs::GetInt("ADS", -1), c.askedAfterRequest);
        EXPECT_EQ(f.ads->adsThisRun, c.adsThisRun + 1);
        // No frame has run since the request, so the load is issued within CheckIntersticial()
        // itself.
        EXPECT_EQ(f.net.calls.back(), "load:video");
        if (!c.showAdsAfter) {
            // 25 seconds of play must leave the timer at 0 once counting has stopped.
            for (int i = 0; i < 100; ++i) f.Frame(0.25f);
            EXPECT_EQ(f.ads->timer, 0.f);
            EXPECT_FALSE(f.ads->showIntersticial);
        }
    }
}

TEST(AdsController, NoCountingBeforeAdsAreAllowedAndBreaksWithoutDueDoNothing) {
    AdsFixture f;
    f.Frame(0.3f);
    f.Frame(0.3f);
    EXPECT_EQ(f.ads->timer, 0.f);
    // showAds was not turned on and nothing is due, so this break must neither load an ad nor
    // raise the counter.
    f.ads->CheckIntersticial();
    EXPECT_EQ(f.ads->askedTimes, 0);
    EXPECT_EQ(std::count(f.net.calls.begin(), f.net.calls.end(), "load:video"), 0);
}

TEST(AdsController, TimerStandsStillDuringTheTutorial) {
    AdsFixture f;
    f.ads->showAds = true;
    bool tutorial = true;
    // The hook is static and refers to a local variable, so it is reset at the end of the test; a
    // later test would otherwise call into a dead stack frame.
    Links::isTutorial = [&] { return tutorial; };
    for (int i = 0; i < 10; ++i) f.Frame(0.1f);
    EXPECT_EQ(f.ads->timer, 0.f);
    tutorial = false;
    for (int i = 0; i < 10; ++i) f.Frame(0.1f);
    // Only the ten frames after the tutorial count, 10 * 0.1 = 1 second. Had the earlier ones been
    // stored up, this would be 2.
    EXPECT_NEAR(f.ads->timer, 1.f, 1e-3f);
    Links::isTutorial = nullptr;
}

TEST(AdsController, ReadsCounterAtStartAndKeepsScreenAwake) {
    // Built without AdsFixture, whose constructor would start the controller before the counter is
    // saved.
    LoopTestEnv env;
    PlayerPrefs::SetInt("ADS", 3);
    ScriptedAdNetwork net;
    Ads::SetNetwork(&net);
    {
        Scene scene(1, "ads");
        auto* ads = scene.CreateObject("Ads")->AddComponent<AdsController>();
        scene.Tick(0.01f);
        EXPECT_EQ(ads->askedTimes, 3);
        EXPECT_TRUE(Screen::sleepTimeoutNever);
        LogCapture cap;
        auto* second = scene.CreateObject("Ads2")->AddComponent<AdsController>();
        scene.Tick(0.01f);
        EXPECT_TRUE(cap.Contains("instance AdsController is used"));
        // The second controller only logs; the first stays the instance, so callers keep reaching
        // the one with the loaded counter.
        EXPECT_EQ(AdsController::instance, ads);
        (void)second;
    }
    Ads::SetNetwork(nullptr);
}

TEST(AdsInitializer, PausesWhileShowingAndResumesOnCompletionOrFailure) {
    AdsFixture f;
    // The callbacks are called directly, without the network. A skipped ad must start game time
    // again just as a completed one does.
    f.init->OnAdShowStart("RealRewardedVideo");
    EXPECT_EQ(Time::timeScale, 0.f);
    f.init->OnAdShowComplete("RealRewardedVideo", AdShowCompletion::Skipped);
    EXPECT_EQ(Time::timeScale, 1.f);

    // A failure after the show started must not leave the game paused.
    f.init->OnAdShowStart("video");
    EXPECT_EQ(Time::timeScale, 0.f);
    LogCapture cap;
    f.init->OnAdShowFailure("video", AdError::ShowFailed, "broke mid-show");
    EXPECT_EQ(Time::timeScale, 1.f);
    EXPECT_TRUE(cap.Contains("Error showing Ad Unit video: SHOW_FAILED - broke mid-show"));
}

TEST(AdsInitializer, InitialisesOnceAndWarnsOnSecondInstance) {
    AdsFixture f;
    EXPECT_EQ(std::count(f.net.calls.begin(), f.net.calls.end(), "init"), 1);
    EXPECT_TRUE(f.net.isInitialized());
    // Capturing starts after the fixture is built, so the warning can only come from the second
    // component.
    LogCapture cap;
    GameObject* g = f.scene.CreateObject("Other");
    g->AddComponent<AdsInitializer>();
    f.Frame();
    EXPECT_TRUE(cap.Contains("Instance Ads (AdsInitializer) already exists!"));
    EXPECT_EQ(AdsInitializer::instance, f.init);
}

TEST(AdsInitializer, NextSceneReusesTheNetworkAndGetsItsCallbacks) {
    LoopTestEnv env;
    ScriptedAdNetwork net;
    Ads::SetNetwork(&net);
    {
        // This scene ends with the block while `net` lives on already initialised, which is the
        // state a scene change leaves behind.
        Scene first(1, "first");
        first.CreateObject("Ads")->AddComponent<AdsInitializer>();
        first.Begin();
        net.Tick(0.01f);
    }
    // The static pointer must be cleared along with its scene, or it would point at a destroyed
    // component.
    EXPECT_EQ(AdsInitializer::instance, nullptr);
    LogCapture cap;
    Scene second(1, "second");
    GameObject* g = second.CreateObject("Ads");
    auto* ads = g->AddComponent<AdsController>();
    g->AddComponent<AdsInitializer>();
    second.Begin();
    EXPECT_TRUE(cap.Contains("Advertisement is Initialized"));
    // Still one "init": the second AdsInitializer found the network ready and only logged it.
    EXPECT_EQ(std::count(net.calls.begin(), net.calls.end(), "init"), 1);
    int paid = 0;
    ads->myRewardedDelegate = [&] { ++paid; };
    ads->ShowRewardedAd(adType::keys);
    for (int i = 0; i < 3; ++i) {
        net.Tick(0.01f);
        second.Tick(0.01f);
    }
    // The payout shows that the network's callbacks now reach the second scene's components.
    EXPECT_EQ(paid, 1);
    EXPECT_EQ(env.analytics.Count("Keys Ad Watched"), 1);
    Ads::SetNetwork(nullptr);
}

TEST(AdsInitializer, BannerShowsTheBannerPlacement) {
    AdsFixture f;
    f.init->LoadBannerAd();
    // The recorded call holds the placement after the colon. No frame runs in between, so the
    // request goes out at once.
    EXPECT_EQ(f.net.calls.back(), "banner:Banner_Android");
}
