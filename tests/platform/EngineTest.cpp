/*
 * Checks the engine's curves, transforms, ray casts, random ranges, routines, scene loading,
 * copying and animators against results worked out by hand. Tests that need a scene build a small
 * one, call Begin where hooks must run, and then step it with Tick, so a count of frames stands
 * for a length of time and no real waiting is done. Time, Screen, Probe::instance and the
 * SceneManager registry are static and outlive a single Scene, which is why tests reset, restore
 * or check them around their own work.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <vector>

#include "platform/AnimationCurve.h"
#include "platform/Animator.h"
#include "platform/Camera.h"
#include "platform/Controller.h"
#include "platform/Physics.h"
#include "platform/Random.h"
#include "platform/Routine.h"
#include "platform/Scene.h"
#include "platform/SceneManager.h"
#include "platform/Screen.h"
#include "platform/Time.h"

TEST(AnimationCurve, HermiteBetweenKeysAndClampedOutside) {
    // Each key is time, value, in-tangent, out-tangent. Outside the keys the nearest end value
    // holds, so -5 reads 1 and 9 reads 3.
    AnimationCurve flat({{0, 1, 0, 0}, {2, 3, 0, 0}});
    EXPECT_FLOAT_EQ(flat.Evaluate(-5), 1);
    EXPECT_FLOAT_EQ(flat.Evaluate(9), 3);
    // Zero tangents: smoothstep shape, exactly halfway at the middle.
    EXPECT_FLOAT_EQ(flat.Evaluate(1), 2);
    // Time 0.5 is a quarter of the segment: u = 0.25, u squared = 0.0625, u cubed = 0.015625. That
    // gives 3 * 0.0625 - 2 * 0.015625 = 0.15625, and 1 + 2 * 0.15625 = 1.3125.
    EXPECT_NEAR(flat.Evaluate(0.5f), 1 + 2 * (3 * 0.0625f - 2 * 0.015625f), 1e-5f);

    // Tangents matching the slope reproduce a straight line.
    AnimationCurve line = AnimationCurve::Linear(0, 0, 10, 5);
    for (float t : {0.f, 1.f, 2.5f, 7.f, 10.f}) EXPECT_NEAR(line.Evaluate(t), t / 2, 1e-5f) << t;

    // An infinite out-tangent holds the value until the next key.
    float inf = std::numeric_limits<float>::infinity();
    AnimationCurve step({{0, 1, 0, inf}, {1, 5, 0, 0}});
    EXPECT_FLOAT_EQ(step.Evaluate(0.99f), 1);
    // The hold ends exactly at the next key's time, not just after it.
    EXPECT_FLOAT_EQ(step.Evaluate(1), 5);
}

// A curve remembers the key segment it was last read in; whatever was read before, and in any
// order, each time must give exactly what a curve read for the first time gives.
TEST(AnimationCurve, RememberedSegmentNeverChangesAValue) {
    float inf = std::numeric_limits<float>::infinity();
    std::vector<AnimationCurve> curves = {
        AnimationCurve({{0, 0, 0, 0}, {0.12f, 0.025f, 0, 0}, {0.24f, 0, 0, 0}, {0.36f, 0.025f, 0, 0}, {0.48f, 0, 0, 0}}),
        AnimationCurve({{0, 1, 0, inf}, {0.5f, 2, 0, 0}, {0.5f, 7, 0, 0}, {1, 3, 4, 0}}),  // a step, two keys at once
        AnimationCurve({{1, 4, 0, 0}}),
        AnimationCurve(),
    };
    // The order matters: times creep forward, jump back (0.5, 0.49, 0.2, 0.5) and leave the range
    // at both ends (2, then -1), so the remembered segment is sometimes right, sometimes too early
    // and sometimes too late.
    const std::vector<float> times = {0.f, 0.05f, 0.11f, 0.12f, 0.13f, 0.3f, 0.5f, 0.49f, 0.2f, 0.5f, 0.51f, 0.7f, 1.f,
                                      2.f, -1.f, 0.36f, 0.35f, 0.47f, 0.f, 0.999f, 0.12f, 0.24f};
    for (size_t c = 0; c < curves.size(); ++c) {
        SCOPED_TRACE(c);
        // One hint serves all the reads of a curve, so whatever one read leaves in it is what the
        // next starts from. It begins again at 0 for each curve.
        int hint = 0;
        for (float t : times) {
            // A curve built anew from the same keys has no earlier read to remember, which makes
            // it the reference. The comparisons are exact, since a remembered segment may not
            // change even the last bit.
            const float fresh = AnimationCurve(curves[c].keys()).Evaluate(t);
            EXPECT_EQ(curves[c].Evaluate(t), fresh) << t;
            EXPECT_EQ(curves[c].Evaluate(t, hint), fresh) << t;
        }
    }
}

TEST(Transform, ComposesParentsAndKeepsWorldOnReparent) {
    Scene scene(1, "t");
    GameObject* a = scene.CreateObject("a");
    a->transform().localPosition = {10, 0, 0};
    a->transform().localScale = {2, 2, 1};
    a->transform().localEulerAngles = {0, 0, 90};
    GameObject* b = a->CreateChild("b");
    b->transform().localPosition = {1, 0, 0};
    // Scale, then rotation, then translation: (1, 0) doubles to (2, 0), turns 90 degrees to (0, 2)
    // and moves by (10, 0) to (10, 2).
    Vector3 w = b->transform().position();
    EXPECT_NEAR(w.x, 10, 1e-5f);
    EXPECT_NEAR(w.y, 2, 1e-5f);

    GameObject* c = scene.CreateObject("c");
    c->transform().localPosition = {-3, 4, 0};
    // The true asks to keep the world position, so the local one has to change: (10, 2) under a
    // parent at (-3, 4) becomes (13, -2).
    b->transform().SetParent(&c->transform(), true);
    Vector3 w2 = b->transform().position();
    EXPECT_NEAR(w2.x, 10, 1e-4f);
    EXPECT_NEAR(w2.y, 2, 1e-4f);
    EXPECT_EQ(b->parent(), c);
    EXPECT_EQ(a->transform().childCount(), 0);
    EXPECT_EQ(scene.Find("c/b"), b);

    // There and back through a's scale, turn and offset: (0.25, -1) goes out to (12, 0.5) and must
    // return unchanged.
    Vector3 back = a->transform().InverseTransformPoint(a->transform().TransformPoint({0.25f, -1, 0}));
    EXPECT_NEAR(back.x, 0.25f, 1e-5f);
    EXPECT_NEAR(back.y, -1, 1e-5f);
}

TEST(Physics, RayFromScreenHitsTheNearestBoxUnderThePoint) {
    // With an orthographic size of 5 the view is 10 units high, so 1000 pixels make 100 pixels per
    // unit and pixel 500 is world 0.
    Screen::width = 1000;
    Screen::height = 1000;
    Scene scene(1, "t");
    GameObject* cam = scene.CreateObject("cam");
    cam->transform().localPosition = {0, 0, -10};
    cam->AddComponent<Camera>()->orthographicSize = 5;
    GameObject* grid = scene.CreateObject("grid");
    grid->transform().localPosition = {-2, -2, 0};
    GameObject* flat = grid->CreateChild("flat");
    flat->transform().localPosition = {2, 2, 0};
    flat->AddComponent<BoxCollider>()->size = {1, 1, 0.2f};
    GameObject* tall = grid->CreateChild("tall");
    tall->transform().localPosition = {2, 2, 0};
    tall->AddComponent<BoxCollider>()->size = {1, 1, 1.2f};
    GameObject* away = grid->CreateChild("away");
    away->transform().localPosition = {5, 2, 0};
    away->AddComponent<BoxCollider>();
    scene.Begin();

    RaycastHit hit;
    // Screen centre looks at world (0, 0): both boxes at grid (2, 2) are there; the taller one
    // is met first along the ray.
    ASSERT_TRUE(Physics::Raycast(scene, Camera::main->ScreenPointToRay({500, 500}), hit));
    EXPECT_EQ(hit.gameObject(), tall);
    // No Tick comes between this and the next cast, so hiding an object must take its box out of
    // ray casts at once.
    tall->SetActive(false);
    ASSERT_TRUE(Physics::Raycast(scene, Camera::main->ScreenPointToRay({500, 500}), hit));
    EXPECT_EQ(hit.gameObject(), flat);
    // World x = 3 is screen x = 800; a point between boxes hits nothing.
    ASSERT_TRUE(Physics::Raycast(scene, Camera::main->ScreenPointToRay({800, 500}), hit));
    EXPECT_EQ(hit.gameObject(), away);
    // Pixel 650 is world x = 1.5, past the flat box's edge at 0.5 and short of the box centred on
    // 3.
    EXPECT_FALSE(Physics::Raycast(scene, Camera::main->ScreenPointToRay({650, 500}), hit));
    Screen::width = 1080;
    Screen::height = 1920;
}

TEST(Random, RangesReachTheirEnds) {
    RandomStream r(7);
    int lowHits = 0, highHits = 0;
    for (int i = 0; i < 20000; ++i) {
        int v = r.Range(0, 3);
        ASSERT_GE(v, 0);
        ASSERT_LT(v, 3);  // upper end excluded
        lowHits += v == 0;
        highHits += v == 2;
        // Unlike the int range, the float range may return its upper end, hence ASSERT_LE below.
        float f = r.Range(2.f, 4.f);
        ASSERT_GE(f, 2.f);
        ASSERT_LE(f, 4.f);
    }
    EXPECT_GT(lowHits, 0);
    EXPECT_GT(highHits, 0);
    EXPECT_EQ(r.Range(5, 5), 5);  // empty range gives its low end
    EXPECT_EQ(r.Range(5, 2), 5);
    // Same seed, same sequence.
    RandomStream a(42), b(42);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(a.value(), b.value());
}

namespace {
class Waiter : public Behaviour<Waiter> {
public:
    int stage = 0;
    // Runs up to the first co_await when started. The stage number tells which wait it has passed:
    // 1 before the game-time wait, 2 between the two, 3 after the real-time one.
    Routine Run() {
        stage = 1;
        co_await WaitForSeconds(1.f);
        stage = 2;
        co_await WaitForSecondsRealtime(1.f);
        stage = 3;
    }
};
}  // namespace

TEST(Routine, GameTimeWaitsStopAtTimeScaleZero) {
    Time::Reset();
    Scene scene(1, "t");
    auto* w = scene.CreateObject("w")->AddComponent<Waiter>();
    scene.Begin();
    StartRoutine(w, w->Run());
    EXPECT_EQ(w->stage, 1);  // ran to its first wait at once
    Time::timeScale = 0;
    // Two seconds of frames, twice the length of the wait, yet none of it counts as game time at
    // scale 0.
    for (int i = 0; i < 120; ++i) scene.Tick(1 / 60.f);
    EXPECT_EQ(w->stage, 1);
    Time::timeScale = 1;
    // One frame more than a second, so that rounding in the sum of 1/60 steps can't leave the wait
    // just short.
    for (int i = 0; i < 61; ++i) scene.Tick(1 / 60.f);
    EXPECT_EQ(w->stage, 2);
    Time::timeScale = 0;  // real-time waits go on
    // The loop itself takes far less than a second, so the real-time wait must be counted from the
    // step given to Tick, without the time scale.
    for (int i = 0; i < 62; ++i) scene.Tick(1 / 60.f);
    EXPECT_EQ(w->stage, 3);
    Time::Reset();
}

TEST(Routine, StopsWhenItsObjectIsDeactivated) {
    Time::Reset();
    Scene scene(1, "t");
    GameObject* g = scene.CreateObject("w");
    auto* w = g->AddComponent<Waiter>();
    scene.Begin();
    StartRoutine(w, w->Run());
    g->SetActive(false);
    // 200 frames are over 3.3 seconds, more than both waits together, so a routine still alive
    // would have reached stage 3.
    for (int i = 0; i < 200; ++i) scene.Tick(1 / 60.f);
    EXPECT_EQ(w->stage, 1);
    // The routine is removed from the scene, not just paused.
    EXPECT_EQ(scene.routines().count(), 0u);
}

namespace {
class Probe : public Controller<Probe> {
public:
    int awakes = 0, starts = 0, updates = 0, fixed = 0;
    std::vector<std::string>* order = nullptr;
    std::string tag;
    int orderValue = 0;
    void Awake() override {
        ++awakes;
        // Logged before publishing, so a duplicate's Awake is on record even though publishing
        // then switches it off.
        if (order) order->push_back("awake " + tag);
        PublishInstanceNamed("Probe");
    }
    void Start() override {
        ++starts;
        if (order) order->push_back("start " + tag);
    }
    void Update() override { ++updates; }
    void FixedUpdate() override { ++fixed; }
    int ExecutionOrder() const override { return orderValue; }
};
}  // namespace

TEST(Scene, HooksRunInExecutionOrderAndDuplicatesStayInert) {
    LogCapture cap;
    std::vector<std::string> order;
    Time::Reset();
    {
        Scene scene(1, "t");
        auto* late = scene.CreateObject("late")->AddComponent<Probe>();
        // These fields are set after AddComponent, which works because Awake and the sorting by
        // ExecutionOrder wait for Begin.
        late->tag = "late";
        late->orderValue = 10;
        late->order = &order;
        auto* early = scene.CreateObject("early")->AddComponent<Probe>();
        early->tag = "early";
        early->orderValue = -10;
        early->order = &order;
        scene.Begin();
        // Created second but ordered first (-10 before 10), early publishes itself first. Late
        // then finds the instance taken and is disabled, so it gets neither Start nor Update.
        EXPECT_EQ(Probe::instance, early);
        EXPECT_TRUE(cap.Contains("instance Probe is used"));
        EXPECT_FALSE(late->enabled);
        for (int i = 0; i < 60; ++i) scene.Tick(1 / 60.f);  // one second
        EXPECT_EQ(early->starts, 1);
        EXPECT_EQ(early->updates, 60);
        // Fixed steps run on their own clock, about 50 a second here. Rounding may push the last
        // one past the final frame, so 49 passes too.
        EXPECT_GE(early->fixed, 49);
        EXPECT_LE(early->fixed, 50);
        EXPECT_EQ(late->updates, 0);
    }
    EXPECT_EQ(Probe::instance, nullptr);
    std::vector<std::string> want = {"awake early", "awake late", "start early"};
    EXPECT_EQ(order, want);
}

TEST(SceneManager, ReloadDestroysTheSceneAndClearsInstances) {
    SceneManager::ClearRegistry();
    int builds = 0;
    SceneManager::Register(1, "Game", [&](Scene& s) {
        ++builds;
        s.CreateObject("p")->AddComponent<Probe>();
    });
    ASSERT_TRUE(SceneManager::LoadNow(1));
    Probe* first = Probe::instance;
    ASSERT_NE(first, nullptr);
    SceneManager::LoadScene(1);
    EXPECT_EQ(Probe::instance, first);  // happens at the end of the frame
    SceneManager::ProcessPending();
    EXPECT_EQ(builds, 2);
    ASSERT_NE(Probe::instance, nullptr);
    // By now first dangles, and the new Probe could land at the same address, so the check asks
    // for its scene instead of comparing pointers.
    EXPECT_EQ(Probe::instance->gameObject->scene(), SceneManager::active());

    auto op = SceneManager::LoadSceneAsync(1);
    EXPECT_FALSE(op->isDone);
    // Must be set before the pending load is processed. The load then stops at 0.9 and stays there
    // on later passes until permission is given.
    op->allowSceneActivation = false;
    SceneManager::ProcessPending();
    EXPECT_FLOAT_EQ(op->progress, 0.9f);
    SceneManager::ProcessPending();
    EXPECT_FALSE(op->isDone);  // waits for permission
    op->allowSceneActivation = true;
    SceneManager::ProcessPending();
    EXPECT_TRUE(op->isDone);
    EXPECT_EQ(builds, 3);
    SceneManager::UnloadAll();
    EXPECT_EQ(Probe::instance, nullptr);
    // The registered builder holds a reference to the local builds, so it must not stay in the
    // registry after this test.
    SceneManager::ClearRegistry();
}

namespace {
class Holder : public Behaviour<Holder> {
public:
    GameObject* slot = nullptr;
    GameObject* outside = nullptr;
    // Called for a copy so that it can redirect its pointers. Remap changes a pointer to an object
    // inside the copied tree and leaves others alone, so both fields can be passed without
    // checking.
    void RemapReferences(const CloneMap& m) override {
        m.Remap(slot);
        m.Remap(outside);
    }
};
}  // namespace

TEST(Instantiate, CopiesTreeAndRedirectsInnerReferences) {
    Scene scene(1, "t");
    GameObject* elsewhere = scene.CreateObject("elsewhere");
    GameObject* tmpl = scene.CreateObject("template");
    tmpl->SetActive(false);
    GameObject* slot = tmpl->CreateChild("slot");
    slot->transform().localPosition = {0.5f, 0.25f, 0};
    auto* h = tmpl->AddComponent<Holder>();
    h->slot = slot;
    h->outside = elsewhere;
    GameObject* parent = scene.CreateObject("parent");
    scene.Begin();

    GameObject* copy = Instantiate(*tmpl, parent, {3.3f, 1.3f, 0});
    copy->SetActive(true);
    auto* hc = copy->GetComponent<Holder>();
    ASSERT_NE(hc, nullptr);
    EXPECT_NE(hc, h);
    EXPECT_EQ(hc->slot, copy->Find("slot"));
    EXPECT_NE(hc->slot, slot);
    EXPECT_EQ(hc->outside, elsewhere);  // references out of the tree stay
    EXPECT_EQ(copy->parent(), parent);
    // The copy's x of 3.3 plus the slot's local 0.5.
    EXPECT_FLOAT_EQ(copy->Find("slot")->transform().position().x, 3.8f);
    // Begin has already run and no Tick follows, so switching the copy on must itself have woken
    // its components.
    EXPECT_TRUE(hc->awoken_);
}

TEST(Animator, TriggerPlaysClipAndEndEventCallsHandler) {
    Time::Reset();
    Scene scene(1, "t");
    GameObject* g = scene.CreateObject("panel");
    auto* anim = g->AddComponent<Animator>();
    auto idle = std::make_shared<AnimationClip>();
    idle->name = "Idle";
    auto show = std::make_shared<AnimationClip>();
    show->name = "Show";
    show->length = 0.5f;
    // An empty path means the animator's own object.
    show->tracks.push_back({"", AnimProperty::Scale, AnimationCurve::Linear(0, 0, 0.5f, 1), {}});
    show->events.push_back({0.5f, "Shown"});
    anim->AddState("Idle", idle);
    anim->AddState("Show", show);
    anim->AddTriggerTransition("Show", "Show");
    int shown = 0;
    anim->BindEvent("Shown", [&](GameObject*) { ++shown; });
    scene.Begin();
    scene.Tick(1 / 60.f);
    anim->SetTrigger("Show");
    for (int i = 0; i < 15; ++i) scene.Tick(1 / 60.f);
    EXPECT_EQ(anim->currentState(), "Show");
    // 15 frames are 0.25 s, half of the 0.5 s clip, so the scale is near 0.5. One frame moves it
    // by about 0.033, and the tolerance allows for a frame either way.
    EXPECT_NEAR(g->transform().localScale.x, 0.5f, 0.05f);
    EXPECT_EQ(shown, 0);
    for (int i = 0; i < 30; ++i) scene.Tick(1 / 60.f);
    EXPECT_FLOAT_EQ(g->transform().localScale.x, 1.f);
    // 45 frames in all are 0.75 s, well past the end. The event sits exactly on the clip's end and
    // must fire once, not again on each frame that the last pose is held.
    EXPECT_EQ(shown, 1);
    EXPECT_FALSE(anim->IsTriggerSet("Show"));  // consumed
}
