/*
 * Drives the in-house ad network with hand-fed time steps and checks what it reports to its
 * listener, in which order and for which reason. No test waits in real time: answers arrive only
 * when the network is ticked, first past its start-up time, then past the loading time, and only
 * then can an ad be shown. The network plays an ad on the card it finds through its scene pointer,
 * so network and scene have to be advanced together. The last test puts the game's own ad
 * components on top and follows one reward from request to payment.
 */
#include <gtest/gtest.h>

#include "LoopTestEnv.h"
#include "platform/Input.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "services/AdCard.h"
#include "services/AdsController.h"
#include "services/AdsInitializer.h"
#include "services/InHouseAdNetwork.h"

namespace {
// Turns each callback into one string, so a test can compare order, placement and reason in a
// single check. The free-text message is kept only for a failed initialisation; load and show
// failures are told apart by their error name.
struct Recorder : IAdListener {
    std::vector<std::string> seen;
    void OnInitializationComplete() override { seen.push_back("init"); }
    void OnInitializationFailed(AdError, const std::string& m) override { seen.push_back("initfail:" + m); }
    void OnAdLoaded(const std::string& p) override { seen.push_back("loaded:" + p); }
    void OnAdFailedToLoad(const std::string& p, AdError e, const std::string&) override {
        seen.push_back("loadfail:" + p + ":" + AdsInitializer::ErrorName(e));
    }
    void OnAdShowStart(const std::string& p) override { seen.push_back("start:" + p); }
    void OnAdShowComplete(const std::string& p, AdShowCompletion c) override {
        seen.push_back("complete:" + p + ":" + AdsInitializer::CompletionName(c));
    }
    void OnAdShowFailure(const std::string& p, AdError e, const std::string&) override {
        seen.push_back("showfail:" + p + ":" + AdsInitializer::ErrorName(e));
    }
};

// A scene with a hidden ad card, the way the game scene has one.
struct CardScene {
    Scene scene{1, "card"};
    AdCard* card = nullptr;
    Button* skip = nullptr;
    Button* close = nullptr;
    CardScene() {
        GameObject* g = scene.CreateObject("AdCard");
        card = g->AddComponent<AdCard>();
        card->countdownText = g->CreateChild("Countdown")->AddComponent<Text>();
        GameObject* s = g->CreateChild("Skip");
        skip = s->AddComponent<Button>();
        GameObject* c = g->CreateChild("Close");
        close = c->AddComponent<Button>();
        card->skipButton = s;
        card->closeButton = c;
        // Hidden before the scene begins, so a card that is active later must have been opened by
        // the network.
        g->SetActive(false);
        scene.Begin();
    }
};

// Short, well separated times: ready after 0.1 s, loaded after 0.5 s, and a 3 s video that can be
// skipped from 1 s on. The durations used in the tests are chosen around these limits.
InHouseAdNetwork::Settings Quick(float fill = 1.f) {
    InHouseAdNetwork::Settings s;
    s.initSeconds = 0.1f;
    s.loadSeconds = 0.5f;
    s.fillRate = fill;
    s.videoSeconds = 3.f;
    s.skipAfterSeconds = 1.f;
    return s;
}

void Advance(InHouseAdNetwork& net, Scene& scene, float seconds, float step = 0.05f) {
    // The small tolerance absorbs float rounding, which could otherwise add a step: 0.15 s at 0.05
    // s a step is meant to be three.
    for (float t = 0; t < seconds - 1e-4f; t += step) {
        net.Tick(step);
        scene.Tick(step);
    }
}
}  // namespace

TEST(InHouseAdNetwork, LoadingTakesItsTimeAndFillsByRate) {
    LoopTestEnv env;
    CardScene cs;
    struct Case {
        float fill;
        const char* expected;
    };
    // Fill rates 1 and 0 make the result certain, so no random draw can make this test flicker.
    for (Case c : {Case{1.f, "loaded:video"}, Case{0.f, "loadfail:video:NO_FILL"}}) {
        InHouseAdNetwork net(Quick(c.fill));
        Recorder rec;
        net.Initialize("game", false, &rec);
        EXPECT_FALSE(net.isInitialized());
        Advance(net, cs.scene, 0.15f);
        ASSERT_TRUE(net.isInitialized());
        net.Load("video");
        // 0.4 s is still short of the 0.5 s loading time, so the only entry is "init"; the next
        // 0.2 s crosses it.
        Advance(net, cs.scene, 0.4f);
        EXPECT_EQ(rec.seen.size(), 1u) << "no answer before the loading time";
        Advance(net, cs.scene, 0.2f);
        ASSERT_EQ(rec.seen.size(), 2u);
        EXPECT_EQ(rec.seen[1], c.expected);
        EXPECT_EQ(net.IsLoaded("video"), c.fill == 1.f);
    }
}

TEST(InHouseAdNetwork, PartialFillRateFillsRoughlyThatShare) {
    LoopTestEnv env;
    CardScene cs;
    InHouseAdNetwork::Settings s = Quick(0.3f);
    // With no loading time, one tick answers all 400 requests.
    s.loadSeconds = 0;
    InHouseAdNetwork net(s);
    Recorder rec;
    net.Initialize("game", false, &rec);
    net.Tick(0.2f);
    for (int i = 0; i < 400; ++i) net.Load("video");
    net.Tick(0.01f);
    int filled = static_cast<int>(std::count(rec.seen.begin(), rec.seen.end(), "loaded:video"));
    int failed = static_cast<int>(std::count(rec.seen.begin(), rec.seen.end(), "loadfail:video:NO_FILL"));
    EXPECT_EQ(filled + failed, 400);
    // At a rate of 0.3 about 120 of 400 should fill. For independent draws the standard deviation
    // is about 9, so the limits of 80 and 160 leave more than four of them on either side.
    EXPECT_GT(filled, 80);
    EXPECT_LT(filled, 160);
}

TEST(InHouseAdNetwork, RefusesWhatItCannotDo) {
    LoopTestEnv env;
    CardScene cs;
    InHouseAdNetwork net(Quick());
    Recorder rec;
    // No listener is known yet, and still the failure appears first in the list below: it is held
    // back until a later tick delivers it.
    net.Load("video");  // before initialisation
    net.Initialize("", false, &rec);
    net.Tick(0.01f);
    EXPECT_EQ(rec.seen, (std::vector<std::string>{"loadfail:video:NOT_INITIALIZED", "initfail:game id is empty"}));

    InHouseAdNetwork ok(Quick());
    Recorder r2;
    ok.Initialize("game", false, &r2);
    ok.Tick(0.2f);
    ok.Load("Nope");
    ok.Show("video");  // never loaded
    ok.Tick(0.01f);
    EXPECT_EQ(r2.seen, (std::vector<std::string>{"init", "loadfail:Nope:INTERNAL_ERROR", "showfail:video:NOT_READY"}));

    // Loaded, but the scene has no card to play it on.
    Scene bare(1, "bare");
    // The ad does load this time, so the refusal must be SHOW_FAILED for want of a card and not
    // NOT_READY as above.
    ok.scene = &bare;
    ok.Load("video");
    ok.Tick(1.f);
    ok.Show("video");
    ok.Tick(0.01f);
    EXPECT_EQ(r2.seen.back(), "showfail:video:SHOW_FAILED");
}

TEST(InHouseAdNetwork, CardCountsDownSkipsAndCloses) {
    struct Case {
        const char* name;
        float watch;        // seconds watched before the press
        bool pressSkip;     // else close
        const char* outcome;  // "" when the press is refused
    };
    // The presses fall on both sides of the limits in Quick: 0.5 and 1.5 s around the skip limit
    // of 1 s, 2.0 and 3.2 s around the end at 3 s.
    const std::vector<Case> cases = {
        {"skip too early", 0.5f, true, ""},
        {"skip allowed", 1.5f, true, "complete:RealRewardedVideo:SKIPPED"},
        {"close too early", 2.0f, false, ""},
        {"close at the end", 3.2f, false, "complete:RealRewardedVideo:COMPLETED"},
    };
    for (const Case& c : cases) {
        LoopTestEnv env;
        CardScene cs;
        InHouseAdNetwork net(Quick());
        net.scene = &cs.scene;
        Recorder rec;
        net.Initialize("game", false, &rec);
        Advance(net, cs.scene, 0.15f);
        net.Load("RealRewardedVideo");
        Advance(net, cs.scene, 0.7f);
        net.Show("RealRewardedVideo");
        EXPECT_TRUE(cs.card->gameObject->activeSelf()) << c.name;
        Advance(net, cs.scene, c.watch);
        EXPECT_EQ(rec.seen.back(), "start:RealRewardedVideo") << c.name;
        // Skip is offered only from 1 s until the video ends, and close takes its place from then
        // on. The presses below go straight to the button's event, even while it is hidden, so the
        // card itself has to refuse the early ones.
        EXPECT_EQ(cs.skip->gameObject->activeSelf(), c.watch >= 1.f && c.watch < 3.f) << c.name;
        EXPECT_EQ(cs.close->gameObject->activeSelf(), c.watch >= 3.f) << c.name;
        (c.pressSkip ? cs.skip : cs.close)->onClick.Invoke();
        Advance(net, cs.scene, 0.1f);
        if (*c.outcome) {
            EXPECT_EQ(rec.seen.back(), c.outcome) << c.name;
            EXPECT_FALSE(cs.card->gameObject->activeSelf()) << c.name;
            EXPECT_FALSE(net.showing());
        } else {
            EXPECT_EQ(rec.seen.back(), "start:RealRewardedVideo") << c.name;
            EXPECT_TRUE(net.showing());
        }
    }
}

TEST(InHouseAdNetwork, CountdownTextAndCardLostMidShow) {
    // Seconds are rounded up, so 2.2 s left reads as 3 and the count does not reach zero while the
    // ad still runs.
    EXPECT_EQ(AdCard::CountdownText(2.2f), "Ad ends in 3 s");
    EXPECT_EQ(AdCard::CountdownText(0.f), "Thanks for watching!");

    LoopTestEnv env;
    InHouseAdNetwork net(Quick());
    Recorder rec;
    {
        // The block destroys the scene and its card in the middle of a show, while the network and
        // the recorder live on.
        CardScene cs;
        net.scene = &cs.scene;
        net.Initialize("game", false, &rec);
        Advance(net, cs.scene, 0.15f);
        net.Load("video");
        Advance(net, cs.scene, 0.7f);
        net.Show("video");
        Advance(net, cs.scene, 0.5f);
        EXPECT_EQ(cs.card->countdownText->text, "Ad ends in 3 s");
        // Cleared before the scene goes, so the network does not keep a pointer to a destroyed
        // scene.
        net.scene = nullptr;
    }
    net.Tick(0.01f);
    // The show still gets its one final answer, so a caller waiting for the end is not left
    // hanging, and UNKNOWN claims neither a full view nor a skip.
    EXPECT_EQ(rec.seen.back(), "complete:video:UNKNOWN");
    EXPECT_FALSE(net.showing());
}

TEST(InHouseAdNetwork, RewardedAdEndToEndPausesGameTime) {
    LoopTestEnv env;
    CardScene cs;
    InHouseAdNetwork net(Quick());
    net.scene = &cs.scene;
    Ads::SetNetwork(&net);
    GameObject* g = cs.scene.CreateObject("Ads");
    auto* ads = g->AddComponent<AdsController>();
    g->AddComponent<AdsInitializer>();
    Advance(net, cs.scene, 0.2f);
    int paid = 0;
    ads->myRewardedDelegate = [&] { ++paid; };
    ads->ShowRewardedAd(adType::sale);
    // Covers the 0.5 s of loading, so the card is up by now and game time is stopped.
    Advance(net, cs.scene, 0.7f);
    EXPECT_EQ(Time::timeScale, 0.f);
    float before = Time::time();
    // Longer than the 3 s video. The card has to count down although timeScale is 0, or the close
    // press below would be refused and nothing paid.
    Advance(net, cs.scene, 3.2f);
    EXPECT_FLOAT_EQ(Time::time(), before);  // game time stood still while the card played
    // Watching to the end is not enough; the reward is paid only once the card is closed.
    EXPECT_EQ(paid, 0);
    cs.close->onClick.Invoke();
    Advance(net, cs.scene, 0.1f);
    EXPECT_EQ(paid, 1);
    EXPECT_EQ(Time::timeScale, 1.f);
    EXPECT_EQ(env.analytics.Count("Sale Ad Watched"), 1);
    // The network is a local of this test, so the global slot must not keep its address.
    Ads::SetNetwork(nullptr);
}
