/*
 * Checks how customers get onto the street: the pool builds hidden copies when the scene begins,
 * the spawner's timer decides when to ask for one, and the spawned copy moves under the customers'
 * parent and starts walking. Further tests cover the choice of heads and bodies and the pause
 * around move mode. A pool has to be added before the scene begins. The timing tests read the
 * spawner's timer after each tick and take zero as the sign of a spawn attempt.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "CustomerFixture.h"
#include "platform/Log.h"

namespace {
// The pool with `size` customers under the tag "ai", built from a hidden template.
ObjectPooler* AddPool(CustomerWorld& w, int size) {
    GameObject* templ = CustomerWorld::BuildCustomer(w.scene.CreateObject("Templates"), "CustomerTemplate");
    // Hiding the parent keeps the template itself from acting as a customer, while its own active
    // flag stays set.
    templ->parent()->SetActive(false);
    GameObject* poolObj = w.scene.CreateObject("Pooler");
    auto* pooler = poolObj->AddComponent<ObjectPooler>();
    pooler->pools.push_back({"ai", templ, size});
    return pooler;
}
}  // namespace

TEST(ObjectPool, BuildsHiddenCopiesAndHandsThemOutInRotation) {
    CustomerWorld w;
    ObjectPooler* pooler = AddPool(w, 3);
    w.scene.Begin();
    ASSERT_EQ(ObjectPooler::instance, pooler);
    auto& queue = pooler->poolDictionary["ai"];
    ASSERT_EQ(queue.size(), 3u);
    // The queue is a live reference that every spawn reorders, so the starting order is copied
    // first.
    std::vector<GameObject*> made(queue.begin(), queue.end());
    for (GameObject* g : made) {
        EXPECT_FALSE(g->activeSelf());
        EXPECT_EQ(g->parent(), pooler->gameObject);
        // The copy's agent points into its own tree.
        AI* ai = g->GetComponent<AI>();
        ASSERT_NE(ai, nullptr);
        EXPECT_EQ(ai->bubbleParent->parent(), g);
        EXPECT_EQ(ai->legs[0]->gameObject->parent(), g);
        EXPECT_EQ(ai->animator, g->GetComponent<Animator>());
    }

    GameObject* a = pooler->SpawnFromPool("ai", {1, 2, 0}, Vector3::zero());
    EXPECT_EQ(a, made[0]);
    EXPECT_TRUE(a->activeSelf());
    EXPECT_FLOAT_EQ(a->transform().position().x, 1);
    EXPECT_FLOAT_EQ(a->transform().position().y, 2);
    EXPECT_EQ(pooler->SpawnFromPool("ai", {}, {}), made[1]);
    EXPECT_EQ(pooler->SpawnFromPool("ai", {}, {}), made[2]);
    // The oldest is still out: nothing, even though a younger one comes back first.
    made[2]->SetActive(false);
    // Only the front of the queue is looked at, and a refused call still moves it to the back.
    // With 0, 1, 2 queued and just 2 hidden, the calls meet 0 (out), 1 (out) and then 2, which is
    // handed out. The order is then 0, 1, 2 again, so hiding 0 makes it next.
    EXPECT_EQ(pooler->SpawnFromPool("ai", {}, {}), nullptr);
    EXPECT_EQ(pooler->SpawnFromPool("ai", {}, {}), nullptr);  // made[1] is out too
    EXPECT_EQ(pooler->SpawnFromPool("ai", {}, {}), made[2]);
    made[0]->SetActive(false);
    EXPECT_EQ(pooler->SpawnFromPool("ai", {}, {}), made[0]);

    // A tag without a pool gives null.
    EXPECT_EQ(pooler->SpawnFromPool("coin", {}, {}), nullptr);
}

TEST(ObjectPool, EmptyPoolAndSecondPooler) {
    CustomerWorld w;
    ObjectPooler* pooler = AddPool(w, 0);
    auto* second = w.scene.CreateObject("Pooler2")->AddComponent<ObjectPooler>();
    second->pools.push_back({"ai", pooler->pools[0].prefab, 2});
    // The capture has to exist before Begin, because the duplicate is reported while the scene
    // begins.
    LogCapture log;
    w.scene.Begin();
    EXPECT_TRUE(log.Contains("One instance of ObjectPooler is already using"));
    EXPECT_EQ(ObjectPooler::instance, pooler);
    EXPECT_TRUE(second->poolDictionary.empty());  // only the published one builds
    // A pool of size 0 leaves nothing to look at, and the call returns null.
    EXPECT_EQ(pooler->SpawnFromPool("ai", {}, {}), nullptr);
}

TEST(Spawner, DuplicateControllersLogTheirLine) {
    CustomerWorld w;
    // Created after the world's own controllers, so the earlier ones keep the instances and the
    // extras only log.
    auto* extra = w.scene.CreateObject("Extra");
    extra->AddComponent<AIController>();
    extra->AddComponent<PopularityController>();
    LogCapture log;
    w.scene.Begin();
    EXPECT_TRUE(log.Contains("instance AIController is used"));
    EXPECT_TRUE(log.Contains("instance PopularityController is used"));
    EXPECT_EQ(AIController::instance, w.spawner);
    EXPECT_EQ(PopularityController::instance, w.popularity);
}

TEST(Spawner, FirstCustomerOnTheFirstFrameThenGapsWithinTheRate) {
    CustomerWorld w(true);
    ObjectPooler* pooler = AddPool(w, 40);
    (void)pooler;
    w.popularity->spawningRate = 5;
    // Nobody buys, so everyone just walks the street. A walk takes about 12 s and attempts are at
    // least 3 s apart, so a handful are out at once and the pool of 40 can't run dry.
    w.popularity->chanceForBuying = 0;
    const float dt = 1 / 60.f;
    std::vector<int> attempts;
    for (int frame = 1; frame <= 60 * 120; ++frame) {
        w.scene.Tick(dt);
        // An attempt sets the timer back to zero, and on other frames it has grown, so zero after
        // a tick marks an attempt.
        if (w.spawner->time == 0) attempts.push_back(frame);
    }
    // 120 s with gaps of at most 301 frames hold at least 24 attempts, so 20 leaves some room.
    ASSERT_GE(attempts.size(), 20u);
    EXPECT_EQ(attempts[0], 1);
    float minGap = 1e9f, maxGap = 0;
    for (size_t i = 1; i < attempts.size(); ++i) {
        // In frames the allowed gap runs from 181 to 301: 3 to 5 s at 60 frames a second, plus the
        // one frame after the timer has filled.
        int gap = attempts[i] - attempts[i - 1];
        minGap = std::min(minGap, gap * dt);
        maxGap = std::max(maxGap, gap * dt);
        // The timer counts from the attempt frame: the attempt comes on the first frame at or
        // past the drawn wait, which lies in [3, 5].
        EXPECT_GE(gap * dt, 3.f + dt - 1e-4f);
        EXPECT_LE(gap * dt, 5.f + dt + 1e-4f);
    }
    // The draws spread over the interval.
    EXPECT_LT(minGap, 3.5f);
    EXPECT_GT(maxGap, 4.5f);
    EXPECT_GE(w.spawner->timeToSpawn, 3.f);
    EXPECT_LE(w.spawner->timeToSpawn, 5.f);
}

TEST(Spawner, RateBelowTwoCanDrawANegativeWaitAndSpawnNextFrame) {
    CustomerWorld w(true);
    AddPool(w, 5);
    w.popularity->spawningRate = 1;  // waits drawn in [-1, 1]
    int nextFrame = 0;
    for (int frame = 1; frame <= 400; ++frame) {
        w.scene.Tick(1 / 60.f);
        // A negative wait is already over when it is drawn, so the very next tick must attempt
        // again. That extra tick is not counted by the loop.
        if (w.spawner->time == 0 && w.spawner->timeToSpawn < 0) {
            w.scene.Tick(1 / 60.f);
            if (w.spawner->time == 0) ++nextFrame;
        }
    }
    EXPECT_GT(nextFrame, 0);
}

TEST(Spawner, SpawnedCustomerIsPlacedUnderTheParentAndStarted) {
    CustomerWorld w;
    AddPool(w, 2);
    w.scene.Begin();
    // Called directly, as this world's spawner is stopped and its timer would never ask.
    w.spawner->SpawnAI();
    ASSERT_EQ(w.parent->children().size(), 1u);
    GameObject* c = w.parent->children()[0].get();
    EXPECT_TRUE(c->activeSelf());
    EXPECT_FLOAT_EQ(c->transform().position().x, -6);
    EXPECT_FLOAT_EQ(c->transform().position().y, -2.5f);
    EXPECT_FLOAT_EQ(c->transform().localEulerAngles.x, 270);
    AI* ai = c->GetComponent<AI>();
    EXPECT_EQ(ai->state, ActualState::GoInFrontShop);
    EXPECT_EQ(ai->goTo, w.front);
    EXPECT_GE(ai->speed, 1.3f);
}

TEST(Spawner, PoolOfOneWaitsForTheCustomerToLeave) {
    CustomerWorld w(true);
    AddPool(w, 1);
    w.popularity->chanceForBuying = 0;
    w.popularity->spawningRate = 3;  // attempts every 1-3 s, a walk takes ~12 s
    int spawned = 0;
    GameObject* out = nullptr;
    bool sawHidden = false;
    for (int frame = 0; frame < 60 * 60; ++frame) {
        // Read before the tick, so that a change from hidden to shown during it counts as one new
        // visit. The first spawn counts too, since no customer is known before it.
        bool wasActive = out && out->activeSelf();
        w.scene.Tick(1 / 60.f);
        if (w.parent->children().size() == 1) out = w.parent->children()[0].get();
        if (out && out->activeSelf() && !wasActive) {
            ++spawned;
            // A new visit starts at the street start.
            EXPECT_NEAR(out->transform().position().x, -6, 0.1f);
        }
        if (out && !out->activeSelf()) sawHidden = true;
    }
    EXPECT_TRUE(sawHidden);
    // The same object is reused and stays under the parent while hidden, so the count doesn't
    // grow.
    EXPECT_EQ(w.parent->children().size(), 1u);
    // One walk of about 22 units at up to 1.9 per second takes at least 11.5 s.
    EXPECT_GE(spawned, 2);
    // Integer division: 60 / 11 is 5 full walks, plus one that is still under way at the end.
    EXPECT_LE(spawned, 60 / 11 + 1);
}

TEST(Spawner, MenHeadsAndBodiesNeverRepeat) {
    CustomerWorld w;
    w.scene.Begin();
    // 50 lies outside the three pictures' indices 0 to 2, so the first draw excludes none of them.
    EXPECT_EQ(w.spawner->previousHead, 50);
    EXPECT_EQ(w.spawner->previousBody, 50);
    int lastHead = -1, lastBody = -1;
    std::set<int> heads;
    for (int i = 0; i < 300; ++i) {
        AiHead h = w.spawner->getHead(true);
        AiBody b = w.spawner->getBody(true);
        // After each call these hold the index just handed out, which is how the test knows the
        // picture that was drawn.
        int hi = w.spawner->previousHead, bi = w.spawner->previousBody;
        EXPECT_EQ(h.headFront, w.spawner->menHeads[hi].headFront);
        EXPECT_EQ(b.leg, w.spawner->menBody[bi].leg);
        EXPECT_NE(hi, lastHead);
        EXPECT_NE(bi, lastBody);
        heads.insert(hi);
        lastHead = hi;
        lastBody = bi;
    }
    EXPECT_EQ(heads.size(), 3u);

    // Women's pictures: drawn once, without the repeat test and without remembering.
    w.spawner->womenHeads = {{w.NewSprite("wf"), w.NewSprite("wb")}};
    AiHead woman = w.spawner->getHead(false);
    EXPECT_EQ(woman.headFront, w.spawner->womenHeads[0].headFront);
    // A woman's draw must leave the men's memory alone, or the next man could repeat the last
    // man's head.
    EXPECT_EQ(w.spawner->previousHead, lastHead);
    EXPECT_EQ(w.spawner->getHead(false).headFront, woman.headFront);

    // A single men's head can't vary; it is handed out rather than looping forever.
    w.spawner->menHeads.resize(1);
    EXPECT_EQ(w.spawner->getHead(true).headFront, w.spawner->menHeads[0].headFront);
    EXPECT_EQ(w.spawner->getHead(true).headFront, w.spawner->menHeads[0].headFront);
}

TEST(Spawner, StoppedSpawnerSpawnsNothing) {
    CustomerWorld w(true);
    AddPool(w, 3);
    w.spawner->stop = true;
    // 600 frames are 10 s, twice the longest wait at the default rate of 5.
    for (int i = 0; i < 600; ++i) w.scene.Tick(1 / 60.f);
    EXPECT_EQ(w.parent->children().size(), 0u);
    EXPECT_EQ(w.spawner->time, 0);
}

TEST(Spawner, HideStopAndShowStartAroundMoveMode) {
    CustomerWorld w(true);
    AddPool(w, 3);
    w.popularity->chanceForBuying = 0;
    w.scene.Tick(1 / 60.f);
    ASSERT_EQ(w.parent->children().size(), 1u);
    GameObject* c = w.parent->children()[0].get();
    AI* walker = c->GetComponent<AI>();
    // Half a second of walking, so the customer is under way and the timer is above zero when both
    // are frozen.
    for (int i = 0; i < 30; ++i) w.scene.Tick(1 / 60.f);

    w.spawner->HideStopAI();
    EXPECT_TRUE(w.spawner->stop);
    EXPECT_FALSE(w.parent->activeSelf());
    Vector3 frozen = c->transform().position();
    float timer = w.spawner->time;
    for (int i = 0; i < 600; ++i) w.scene.Tick(1 / 60.f);
    EXPECT_EQ(c->transform().position(), frozen);
    // The timer is paused, not reset, so the wait goes on from the same point after move mode.
    EXPECT_EQ(w.spawner->time, timer);
    EXPECT_EQ(w.parent->children().size(), 1u);

    // A buyer frozen at its table checks the table again when the customers come back.
    AI* buyer = w.Customer({1.5f, 0.5f, 0});
    // Set after Customer(), because SetStart has already given the agent its starting state.
    buyer->state = ActualState::TakeProduct;
    buyer->wantedTable = nullptr;  // sold meanwhile
    LogCapture log;
    w.spawner->ShowStartAI();
    EXPECT_FALSE(w.spawner->stop);
    EXPECT_TRUE(w.parent->activeSelf());
    EXPECT_TRUE(log.Contains("Zmizol stôl?"));
    EXPECT_EQ(buyer->state, ActualState::GoAwayInShop);
    // The walker wasn't buying, so coming back must not change its course; only the buyer without
    // a table turns to leave.
    EXPECT_EQ(walker->state, ActualState::GoInFrontShop);
    // Both bubbles are told to close. No tick has run since ShowStartAI, so the triggers are still
    // pending and can be read here.
    for (AI* ai : {walker, buyer}) EXPECT_TRUE(ai->bubbleParent->GetComponent<Animator>()->IsTriggerSet("Hide"));
}
