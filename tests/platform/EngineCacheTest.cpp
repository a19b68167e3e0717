// The engine keeps answers that per-frame code asks for (component look-ups, whether an object
// is active, which components can start, animator targets) instead of working them out each time.
// These tests change the scene in the ways play does and check the kept answers follow.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/Animator.h"
#include "platform/Scene.h"
#include "platform/UI.h"

namespace {
struct Base : public Component {
    int kind = 0;
};
struct Left : public Behaviour<Left, Base> {
    Left() { kind = 1; }
};
struct Right : public Behaviour<Right, Base> {
    Right() { kind = 2; }
};
struct Plain : public Behaviour<Plain> {};

// Writes its hooks to a shared log.
struct Hooks : public Behaviour<Hooks> {
    std::string tag;
    std::vector<std::string>* log = nullptr;
    void Start() override { log->push_back(tag + ".Start"); }
    void Update() override { log->push_back(tag + ".Update"); }
};
}  // namespace

TEST(ComponentLookup, FindsExactTypesBasesAndNothingOnEveryCall) {
    Scene scene(1, "t");
    GameObject* a = scene.CreateObject("a");
    GameObject* b = scene.CreateObject("b");
    Plain* plain = a->AddComponent<Plain>();
    Left* left = a->AddComponent<Left>();
    Right* right = b->AddComponent<Right>();
    // Asked twice: the first answer is worked out, the second comes from what was kept.
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(a->GetComponent<Plain>(), plain);
        EXPECT_EQ(a->GetComponent<Left>(), left);
        EXPECT_EQ(a->GetComponent<Base>(), static_cast<Base*>(left));
        EXPECT_EQ(a->GetComponent<Right>(), nullptr);
        EXPECT_EQ(b->GetComponent<Base>(), static_cast<Base*>(right));
        EXPECT_EQ(b->GetComponent<Base>()->kind, 2);
        EXPECT_EQ(b->GetComponent<Left>(), nullptr);
        EXPECT_EQ(b->GetComponent<Plain>(), nullptr);
        EXPECT_EQ(ComponentAs<Base>(static_cast<Component*>(plain)), nullptr);
        EXPECT_EQ(ComponentAs<Component>(plain), plain);
    }
    // Interface classes with a shared base (Graphic) and the kept RectTransform.
    GameObject* ui = scene.CreateObject("ui");
    EXPECT_EQ(ui->GetComponent<RectTransform>(), nullptr);
    auto* image = ui->AddComponent<Image>();
    auto* rt = ui->AddComponent<RectTransform>();
    ui->AddComponent<RectTransform>();  // a second one is never the answer
    EXPECT_EQ(ui->GetComponent<Graphic>(), static_cast<Graphic*>(image));
    EXPECT_EQ(ui->GetComponent<Text>(), nullptr);
    EXPECT_EQ(ui->GetComponent<RectTransform>(), rt);
    std::vector<Graphic*> graphics;
    ui->GetComponentsInChildren<Graphic>(graphics);
    EXPECT_EQ(graphics, std::vector<Graphic*>{image});
}

TEST(ActiveInHierarchy, FollowsSetActiveAndReparenting) {
    Scene scene(1, "t");
    GameObject* root = scene.CreateObject("root");
    GameObject* mid = root->CreateChild("mid");
    GameObject* leaf = mid->CreateChild("leaf");
    GameObject* other = scene.CreateObject("other");
    auto expect = [&](bool r, bool m, bool l, const char* when) {
        EXPECT_EQ(root->activeInHierarchy(), r) << when;
        EXPECT_EQ(mid->activeInHierarchy(), m) << when;
        EXPECT_EQ(leaf->activeInHierarchy(), l) << when;
    };
    expect(true, true, true, "start");
    root->SetActive(false);
    expect(false, false, false, "root off");
    leaf->SetActive(false);
    root->SetActive(true);
    expect(true, true, false, "root on, leaf still off");
    leaf->SetActive(true);
    mid->SetActive(false);
    expect(true, false, false, "mid off");
    // Moving out from under an inactive parent makes it active again, and back.
    leaf->transform().SetParent(&other->transform());
    expect(true, false, true, "leaf under other");
    other->SetActive(false);
    EXPECT_FALSE(leaf->activeInHierarchy());
    leaf->transform().SetParent(&root->transform());
    expect(true, false, true, "leaf under root");
    leaf->transform().SetParent(&mid->transform());
    expect(true, false, false, "leaf back under mid");
    leaf->transform().SetParent(nullptr);
    EXPECT_TRUE(leaf->activeInHierarchy());
    // A copy of an inactive template is inactive, and so are its children.
    GameObject* copy = Instantiate(*mid, root);
    EXPECT_FALSE(copy->activeInHierarchy());
    copy->SetActive(true);
    EXPECT_TRUE(copy->activeInHierarchy());
}

// Components on hidden objects leave the start list; shown again they start in order before
// their first Update, in the frame after they were shown, as before.
TEST(StartList, HiddenComponentsStartOnceWhenShownInOrder) {
    Scene scene(1, "t");
    std::vector<std::string> log;
    GameObject* window = scene.CreateObject("window");
    auto add = [&](GameObject* g, const char* tag) {
        auto* h = g->AddComponent<Hooks>();
        h->tag = tag;
        h->log = &log;
        return h;
    };
    add(window->CreateChild("a"), "a");
    GameObject* bObj = window->CreateChild("b");
    add(bObj, "b");
    window->SetActive(false);
    GameObject* always = scene.CreateObject("always");
    add(always, "c");
    scene.Begin();
    scene.Tick(0.016f);
    EXPECT_EQ(log, (std::vector<std::string>{"c.Start", "c.Update"}));
    for (int i = 0; i < 3; ++i) scene.Tick(0.016f);  // still hidden: nothing starts
    log.clear();
    window->SetActive(true);
    bObj->SetActive(false);
    bObj->SetActive(true);  // shown twice, started once
    scene.Tick(0.016f);
    EXPECT_EQ(log, (std::vector<std::string>{"a.Start", "b.Start", "a.Update", "b.Update", "c.Update"}));
    log.clear();
    window->SetActive(false);
    window->SetActive(true);
    scene.Tick(0.016f);
    EXPECT_EQ(log, (std::vector<std::string>{"a.Update", "b.Update", "c.Update"}));

    // A component switched on by its flag (no activation) still starts the next frame.
    log.clear();
    Hooks* late = add(always, "d");
    late->enabled = false;
    scene.Tick(0.016f);
    EXPECT_EQ(log, (std::vector<std::string>{"a.Update", "b.Update", "c.Update"}));
    log.clear();
    late->enabled = true;
    scene.Tick(0.016f);
    EXPECT_EQ(log, (std::vector<std::string>{"d.Start", "a.Update", "b.Update", "c.Update", "d.Update"}));

    // Destroyed while hidden: never starts, nothing dangles.
    log.clear();
    GameObject* gone = scene.CreateObject("gone");
    add(gone, "e");
    gone->SetActive(false);
    scene.Tick(0.016f);
    gone->Destroy();
    scene.Tick(0.016f);
    scene.Tick(0.016f);
    for (const std::string& line : log) EXPECT_EQ(line.find("e."), std::string::npos) << line;
}

// Animators keep the current state and each track's target; changing states, adding states and
// switching clips must still drive the right objects.
TEST(AnimatorCache, FollowsStateChangesAndNewStates) {
    Scene scene(1, "t");
    GameObject* root = scene.CreateObject("root");
    GameObject* arm = root->CreateChild("arm");
    GameObject* leg = root->CreateChild("leg");
    auto clipOn = [](const std::string& path, float value) {
        auto clip = std::make_shared<AnimationClip>();
        clip->length = 1.f;
        clip->loop = true;
        AnimTrack t;
        t.path = path;
        t.property = AnimProperty::ScaleX;
        t.curve = AnimationCurve::Linear(0, value, 1, value);
        clip->tracks.push_back(t);
        return clip;
    };
    auto* anim = root->AddComponent<Animator>();
    anim->AddState("Arm", clipOn("arm", 2.f));
    anim->AddState("Leg", clipOn("leg", 3.f));
    anim->AddTriggerTransition("ToLeg", "Leg");
    AnimTransition back;
    back.from = "Leg";
    back.to = "Arm";
    back.conditions.push_back({AnimCondition::FloatGreater, "speed", 0.5f});
    anim->transitions.push_back(back);
    scene.Begin();
    scene.Tick(0.016f);
    EXPECT_FLOAT_EQ(arm->transform().localScale.x, 2.f);
    anim->SetTrigger("ToLeg");
    scene.Tick(0.016f);
    EXPECT_EQ(anim->currentState(), "Leg");
    EXPECT_FLOAT_EQ(leg->transform().localScale.x, 3.f);
    // The float parameter appears only now; the kept condition must see it, and its changes.
    anim->SetFloat("speed", 0.2f);
    scene.Tick(0.016f);
    EXPECT_EQ(anim->currentState(), "Leg");
    anim->SetFloat("speed", 0.9f);
    scene.Tick(0.016f);
    EXPECT_EQ(anim->currentState(), "Arm");
    // States added later (the list grows and may move) are found by name.
    anim->AddState("Both", clipOn("", 5.f));
    anim->AddTriggerTransition("ToBoth", "Both");
    anim->SetTrigger("ToBoth");
    scene.Tick(0.016f);
    EXPECT_EQ(anim->currentState(), "Both");
    EXPECT_FLOAT_EQ(root->transform().localScale.x, 5.f);
    anim->SetFloat("speed", 0.f);
    anim->Play("Leg");
    leg->transform().localScale.x = 1.f;
    scene.Tick(0.016f);
    EXPECT_FLOAT_EQ(leg->transform().localScale.x, 3.f);
}

namespace {
// Logs its Update and runs what the test gives it there.
struct Doer : public Behaviour<Doer> {
    std::string tag;
    std::vector<std::string>* log = nullptr;
    std::function<void()> onUpdate;
    void Update() override {
        log->push_back(tag);
        if (onUpdate) onUpdate();
    }
};

using Log = std::vector<std::string>;

// A scene of logging components, one object each, and its frames' logs.
struct Walked {
    Scene scene{1, "t"};
    Log log;
    template <class T>
    T* Add(const char* tag) {
        auto* d = scene.CreateObject(tag)->AddComponent<T>();
        d->tag = tag;
        d->log = &log;
        return d;
    }
    Log Frame() {
        log.clear();
        scene.Tick(0.016f);
        return log;
    }
};
}  // namespace

// Only components of shown objects are walked each frame; shown, hidden, copied or shown again
// in the middle of a frame, each must still update exactly when a walk over all of them would
// reach it.
TEST(UpdateList, ShownHiddenAndCopiedComponentsUpdateInOrder) {
    Walked w;
    Doer* a = w.Add<Doer>("a");
    Doer* b = w.Add<Doer>("b");
    Doer* c = w.Add<Doer>("c");
    w.scene.Begin();
    auto frame = [&] { return w.Frame(); };
    EXPECT_EQ(frame(), (Log{"a", "b", "c"}));
    b->gameObject->SetActive(false);
    EXPECT_EQ(frame(), (Log{"a", "c"}));
    EXPECT_EQ(frame(), (Log{"a", "c"}));

    // Shown by an earlier component during the walk: updates in the same frame, in its place.
    a->onUpdate = [&] { b->gameObject->SetActive(true); };
    EXPECT_EQ(frame(), (Log{"a", "b", "c"}));
    a->onUpdate = nullptr;

    // Hiding itself mid-walk must not skip the next one; hiding the next one skips it.
    b->onUpdate = [&] { b->gameObject->SetActive(false); };
    EXPECT_EQ(frame(), (Log{"a", "b", "c"}));
    b->onUpdate = nullptr;
    a->onUpdate = [&] { c->gameObject->SetActive(false); };
    EXPECT_EQ(frame(), (Log{"a"}));
    a->onUpdate = nullptr;

    // Shown by a later component: its turn has passed, so from the next frame.
    c->gameObject->SetActive(true);
    a->gameObject->SetActive(false);
    c->onUpdate = [&] { a->gameObject->SetActive(true); };
    EXPECT_EQ(frame(), (Log{"c"}));
    c->onUpdate = nullptr;
    EXPECT_EQ(frame(), (Log{"a", "c"}));

    // A copy of a listed component is a new component: it updates too (after starting).
    GameObject* copy = Instantiate(*a->gameObject, nullptr);
    copy->GetComponent<Doer>()->tag = "a2";
    frame();
    EXPECT_EQ(frame(), (Log{"a", "c", "a2"}));
    // Destroyed: gone from the walk, nothing dangles.
    copy->Destroy();
    frame();
    EXPECT_EQ(frame(), (Log{"a", "c"}));
}

namespace {
// A Doer that also logs its Start and runs what the test gives it there.
struct Switched : public Behaviour<Switched, Doer> {
    std::function<void()> onStart;
    void Start() override {
        log->push_back(tag + ".Start");
        if (onStart) onStart();
    }
};
}  // namespace

// Switched-off components leave the update and start lists; switched on again, in the middle of
// a walk or of the start pass, each must start and update exactly when a walk over every
// component, checking the flag, would reach it.
TEST(UpdateList, SwitchedOffComponentsStartAndUpdateInOrder) {
    Walked w;
    auto add = [&](const char* tag, bool on) {
        auto* s = w.Add<Switched>(tag);
        s->enabled = on;
        return s;
    };
    Switched* a = add("a", true);
    Switched* b = add("b", false);
    Switched* c = add("c", true);
    Switched* d = add("d", false);
    w.scene.Begin();
    auto frame = [&] { return w.Frame(); };
    EXPECT_EQ(frame(), (Log{"a.Start", "c.Start", "a", "c"}));
    EXPECT_EQ(frame(), (Log{"a", "c"}));

    // Switched on by a Start before it in the pass: starts in the same pass, before any Update.
    // By a Start after it: its place has passed, so it starts the next frame.
    Switched* e = add("e", true);
    e->onStart = [&] { b->enabled = true, d->enabled = true; };
    Switched* f = add("f", false);
    Switched* g = add("g", true);
    g->onStart = [&] { f->enabled = true; };
    // e and g are new, so they start after a, b, c, d by creation order; b and d sit before them.
    EXPECT_EQ(frame(), (Log{"e.Start", "g.Start", "a", "c", "e", "g"}));
    EXPECT_EQ(frame(), (Log{"b.Start", "d.Start", "f.Start", "a", "b", "c", "d", "e", "f", "g"}));

    // Started ones switched off and on during the walk.
    b->enabled = false;
    EXPECT_EQ(frame(), (Log{"a", "c", "d", "e", "f", "g"}));
    a->onUpdate = [&] { b->enabled = true; };  // ahead of the walk: this frame
    EXPECT_EQ(frame(), (Log{"a", "b", "c", "d", "e", "f", "g"}));
    a->onUpdate = nullptr;
    c->onUpdate = [&] { c->enabled = false, c->enabled = true; };  // itself: once
    EXPECT_EQ(frame(), (Log{"a", "b", "c", "d", "e", "f", "g"}));
    c->onUpdate = [&] { c->enabled = false; };  // itself off: the next one still updates
    EXPECT_EQ(frame(), (Log{"a", "b", "c", "d", "e", "f", "g"}));
    c->onUpdate = nullptr;
    g->onUpdate = [&] { c->enabled = true; };  // behind the walk: from the next frame
    EXPECT_EQ(frame(), (Log{"a", "b", "d", "e", "f", "g"}));
    g->onUpdate = nullptr;
    EXPECT_EQ(frame(), (Log{"a", "b", "c", "d", "e", "f", "g"}));
    d->onUpdate = [&] { e->enabled = false; };  // the next one, switched off: skipped
    EXPECT_EQ(frame(), (Log{"a", "b", "c", "d", "f", "g"}));
    d->onUpdate = nullptr;

    // Switched on while its object is hidden: nothing until shown, then it starts once.
    Switched* h = add("h", false);
    frame();
    h->gameObject->SetActive(false);
    h->enabled = true;
    e->enabled = true;
    EXPECT_EQ(frame(), (Log{"a", "b", "c", "d", "e", "f", "g"}));
    h->gameObject->SetActive(true);
    EXPECT_EQ(frame(), (Log{"h.Start", "a", "b", "c", "d", "e", "f", "g", "h"}));
    // Off, hidden, shown, on: back in its place.
    h->enabled = false;
    h->gameObject->SetActive(false);
    h->gameObject->SetActive(true);
    EXPECT_EQ(frame(), (Log{"a", "b", "c", "d", "e", "f", "g"}));
    a->onUpdate = [&] { h->enabled = true; };
    EXPECT_EQ(frame(), (Log{"a", "b", "c", "d", "e", "f", "g", "h"}));
    a->onUpdate = nullptr;

    // A copy keeps the flag and is a component of its own.
    b->enabled = false;
    GameObject* copy = Instantiate(*b->gameObject, nullptr);
    auto* b2 = copy->GetComponent<Switched>();
    b2->tag = "b2";
    EXPECT_FALSE(b2->enabled);
    EXPECT_EQ(frame(), (Log{"a", "c", "d", "e", "f", "g", "h"}));
    b2->enabled = true;
    EXPECT_EQ(frame(), (Log{"b2.Start", "a", "c", "d", "e", "f", "g", "h", "b2"}));
    EXPECT_FALSE(b->enabled);

    // Switched on by the Start of one before it that was hidden until now: the pass has not
    // reached it yet, so it starts in the same pass.
    Switched* x = add("x", true);
    x->gameObject->SetActive(false);
    Switched* y = add("y", false);
    frame();
    x->onStart = [&] { y->enabled = true; };
    x->gameObject->SetActive(true);
    EXPECT_EQ(frame(), (Log{"x.Start", "y.Start", "a", "c", "d", "e", "f", "g", "h", "b2", "x", "y"}));
}

// An animator whose clip has finished sleeps; each way of giving it something to do wakes it.
TEST(AnimatorSleep, FinishedAnimatorWakesForTriggersChangedParametersPlayAndShowing) {
    Scene scene(1, "t");
    GameObject* g = scene.CreateObject("bubble");
    auto clip = [](const char* name, float from, float to) {
        auto c = std::make_shared<AnimationClip>();
        c->name = name;
        c->length = 0.1f;
        AnimTrack t;
        t.property = AnimProperty::ScaleX;
        t.curve = AnimationCurve::Linear(0, from, 0.1f, to);
        c->tracks.push_back(t);
        return c;
    };
    auto* anim = g->AddComponent<Animator>();
    anim->AddState("Off", clip("Off", 0, 0));
    anim->AddState("Pop", clip("Pop", 0, 2));
    anim->AddState("Far", clip("Far", 3, 3));
    anim->AddTriggerTransition("Pop", "Pop");
    AnimTransition far;
    far.from = "Pop";
    far.to = "Far";
    far.conditions.push_back({AnimCondition::FloatGreater, "distance", 1.f});
    anim->transitions.push_back(far);
    scene.Begin();
    auto settle = [&] {
        for (int i = 0; i < 20; ++i) scene.Tick(1 / 60.f);
    };
    settle();
    EXPECT_TRUE(anim->asleep());
    EXPECT_FLOAT_EQ(g->transform().localScale.x, 0.f);

    anim->SetTrigger("Pop");
    EXPECT_FALSE(anim->asleep());
    settle();
    EXPECT_EQ(anim->currentState(), "Pop");
    EXPECT_FLOAT_EQ(g->transform().localScale.x, 2.f);
    EXPECT_TRUE(anim->asleep());

    anim->SetFloat("distance", 0.5f);  // a change, but no transition holds: back to sleep
    settle();
    EXPECT_EQ(anim->currentState(), "Pop");
    EXPECT_TRUE(anim->asleep());
    anim->SetFloat("distance", 0.5f);  // the same value wakes nothing
    EXPECT_TRUE(anim->asleep());
    int slot = anim->FloatId("distance");
    anim->SetFloat(slot, 4.f);
    settle();
    EXPECT_EQ(anim->currentState(), "Far");
    EXPECT_FLOAT_EQ(g->transform().localScale.x, 3.f);

    anim->Play("Off");
    EXPECT_FLOAT_EQ(g->transform().localScale.x, 0.f);
    settle();
    EXPECT_TRUE(anim->asleep());

    // Hidden, changed meanwhile, shown again: the finished clip is applied once more.
    g->SetActive(false);
    g->transform().localScale.x = 9.f;
    g->SetActive(true);
    scene.Tick(1 / 60.f);
    EXPECT_FLOAT_EQ(g->transform().localScale.x, 0.f);
}
