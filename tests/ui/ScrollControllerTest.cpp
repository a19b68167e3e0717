#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include "floor/ItemButton.h"
#include "platform/Scene.h"
#include "platform/Screen.h"
#include "platform/Time.h"
#include "platform/UI.h"
#include "scene/SceneBuilder.h"
#include "ui/ScrollController.h"

namespace {

// A wheel on a 1080x1920 canvas: the marker and the list's origin at the same height, buttons
// stacked downwards at the given offsets.
struct Wheel {
    std::unique_ptr<Scene> scene;
    ScrollController* scroll = nullptr;
    GameObject* content = nullptr;
    GameObject* marker = nullptr;
    GameObject* block = nullptr;
    std::vector<GameObject*> buttons;

    explicit Wheel(const std::vector<float>& offsets) {
        Screen::width = 1080;
        Screen::height = 1920;
        Time::Reset();
        scene = std::make_unique<Scene>(1, "wheel");
        Scene::SetCurrent(scene.get());
        GameObject* canvas = Build::Canvas(*scene, "Canvas");
        GameObject* view = Build::Rect(canvas, "View", {0.5f, 0.5f}, {0, 0}, {400, 800});
        content = Build::Rect(view, "Content", {0.5f, 0.5f}, {0, 0}, {300, 300});
        marker = Build::Rect(view, "Center", {0.5f, 0.5f}, {0, 0}, {10, 10});
        block = Build::Rect(view, "Block", {0.5f, 0.5f}, {0, 0}, {10, 10});
        for (size_t i = 0; i < offsets.size(); ++i) {
            GameObject* b = Build::Rect(content, "Button" + std::to_string(i), {0.5f, 0.5f}, {0, offsets[i]}, {200, 150});
            b->AddComponent<CanvasGroup>();
            b->AddComponent<ItemButton>();
            buttons.push_back(b);
        }
        GameObject* holder = scene->CreateObject("Scroll");
        scroll = holder->AddComponent<ScrollController>();
        scroll->parentContent = content;
        scroll->center = marker;
        scroll->blockImage = block;
        scroll->speed = 8;
        scene->Begin();
    }
    ~Wheel() {
        scene.reset();
        Scene::SetCurrent(nullptr);
        Time::Reset();
    }
    void Tick(int frames = 1) {
        for (int i = 0; i < frames; ++i) scene->Tick(1 / 60.f);
    }
    float Distance(int i) const { return std::fabs(ScrollController::WorldY(buttons[i]) - ScrollController::WorldY(marker)); }
    float Scale(int i) const { return buttons[i]->transform().localScale.x; }
    bool AwayFromCentre(int i) const { return buttons[i]->GetComponent<ItemButton>()->center; }
    // Moves the list as a drag would.
    void Shift(float dy) {
        content->GetComponent<RectTransform>()->anchoredPosition.y += dy;
        content->GetComponentInParent<Canvas>()->Layout();
    }
};

}  // namespace

TEST(ScrollController, BlockImageAndEmptyList) {
    for (auto [count, shown] : std::vector<std::pair<int, bool>>{{0, false}, {2, false}, {3, true}}) {
        SCOPED_TRACE(count);
        std::vector<float> offsets;
        for (int i = 0; i < count; ++i) offsets.push_back(-200.f * i);
        Wheel w(offsets);
        w.block->SetActive(!shown);
        w.Tick(3);
        EXPECT_EQ(w.block->activeSelf(), shown);
        EXPECT_EQ(w.scroll->childs.size(), static_cast<size_t>(count));
    }
    // An empty list leaves the content where it is.
    Wheel w({});
    w.Tick();
    w.Shift(37);
    w.Tick(10);
    EXPECT_FLOAT_EQ(w.content->GetComponent<RectTransform>()->anchoredPosition.y, 37);
}

TEST(ScrollController, ScaleFadeAndArcFollowTheDistance) {
    // Distances from the marker: 0, 80, 81, 200, 400 and 500.
    Wheel w({0, -80, -81, -200, -400, -500});
    w.scroll->SetChilds();
    struct Case {
        int button;
        float scale;
        bool away;
    };
    for (const Case& c : std::vector<Case>{{0, 1.f, false}, {1, 0.8f, false}, {2, 1 - 81 / 400.f, true},
                                           {3, 0.5f, true}, {4, 0.f, true}, {5, 0.f, true}}) {
        SCOPED_TRACE(c.button);
        EXPECT_NEAR(w.Scale(c.button), c.scale, 1e-5f);
        EXPECT_NEAR(w.buttons[c.button]->GetComponent<CanvasGroup>()->alpha, c.scale, 1e-5f);
        EXPECT_EQ(w.AwayFromCentre(c.button), c.away);
        // Buttons slide sideways by their distance: the column bends into an arc.
        EXPECT_NEAR(w.buttons[c.button]->transform().localPosition.x, w.Distance(c.button), 1e-3f);
        EXPECT_NEAR(w.scroll->childsPos[c.button], w.Distance(c.button), 1e-3f);
    }
}

TEST(ScrollController, LetGoGlidesTheNearestButtonOntoTheMarker) {
    Wheel w({0, -200, -400, -600});
    w.Tick();
    // Dragged so that button 2 is 30 units from the marker.
    w.scroll->StartDragging();
    w.Shift(370);
    w.Tick(30);
    EXPECT_EQ(w.scroll->index, 2);
    EXPECT_NEAR(w.Distance(2), 30, 1e-3f);  // no glide while dragged
    w.scroll->StopDragging();
    w.Tick(120);
    EXPECT_EQ(w.scroll->index, 2);
    EXPECT_LT(w.Distance(2), 0.5f);
    EXPECT_FALSE(w.AwayFromCentre(2));
    EXPECT_TRUE(w.AwayFromCentre(1));

}

// At rest the wheel does nothing, but a move from outside (the list dragged or set by other code)
// must be followed as before: scales follow the new distances and the list glides back.
TEST(ScrollController, AtRestItStillFollowsMovesFromOutside) {
    Wheel w({0, -200, -400, -600});
    w.Tick(120);
    ASSERT_LT(w.Distance(0), 0.5f);
    const float restScale = w.Scale(1);
    w.Tick(30);
    EXPECT_FLOAT_EQ(w.Scale(1), restScale);
    w.Shift(190);  // button 1 now 10 from the marker
    w.Tick();
    EXPECT_GT(w.Scale(1), restScale);
    w.Tick(120);
    EXPECT_EQ(w.scroll->index, 1);
    EXPECT_LT(w.Distance(1), 0.5f);
    // The marker moved instead of the list.
    w.marker->GetComponent<RectTransform>()->anchoredPosition.y -= 200;
    w.Tick(120);
    EXPECT_EQ(w.scroll->index, 2);
    EXPECT_LT(w.Distance(2), 0.5f);
}

TEST(ScrollController, ATieGoesToTheEarlierButton) {
    Wheel w({0, -200, -400});
    w.Tick();
    w.scroll->StartDragging();
    w.Shift(100);  // buttons 0 and 1 both 100 away
    w.Tick();
    EXPECT_EQ(w.scroll->index, 0);
    w.Shift(1);
    w.Tick();
    EXPECT_EQ(w.scroll->index, 1);
}

TEST(ScrollController, CenteringHoldsTheTappedButtonUntilItArrives) {
    Wheel w({0, -200, -400, -600});
    w.Tick();
    ASSERT_EQ(w.scroll->index, 0);
    w.scroll->SetCentering(w.buttons[3]);
    EXPECT_TRUE(w.scroll->isCentering);
    EXPECT_EQ(w.scroll->index, 3);
    // Half way, button 2 is closer, but the tapped one stays selected.
    bool passedCloserButton = false;
    for (int i = 0; i < 300 && w.scroll->isCentering; ++i) {
        w.Tick();
        if (w.Distance(2) < w.Distance(3)) passedCloserButton = true;
        if (w.scroll->isCentering) {
            EXPECT_EQ(w.scroll->index, 3);
        }
    }
    EXPECT_TRUE(passedCloserButton);
    EXPECT_FALSE(w.scroll->isCentering);
    w.Tick(60);
    EXPECT_EQ(w.scroll->index, 3);
    EXPECT_LT(w.Distance(3), 0.5f);

    // A button that is not in the wheel changes nothing.
    w.buttons[1]->SetActive(false);
    w.scroll->SetChilds();
    w.scroll->index = 0;
    w.scroll->SetCentering(w.buttons[1]);
    EXPECT_FALSE(w.scroll->isCentering);
    EXPECT_EQ(w.scroll->index, 0);
}

TEST(ScrollController, ResetPutsTheFirstButtonOnTheMarker) {
    Wheel w({150, -50, -250});
    w.Tick();  // Start runs ResetChilds
    EXPECT_LT(w.Distance(0), 0.01f);
    EXPECT_EQ(w.scroll->index, 0);
    // SetChilds puts the list back at its origin.
    w.Shift(55);
    w.scroll->SetChilds();
    EXPECT_FLOAT_EQ(w.content->GetComponent<RectTransform>()->anchoredPosition.y, 0);
}

// At rest a frame only looks at what the wheel reads; a change to any of it from outside must
// wake it. Awake, it lays the buttons out again, rewriting their sideways slide, which is what
// shows here (the slide itself is the wheel's own output and does not wake it).
TEST(ScrollController, AtRestWakesForEveryChangeItReads) {
    auto rt = [](GameObject* g) { return g->GetComponent<RectTransform>(); };
    auto view = [](Wheel& w) { return w.content->parent(); };
    struct Case {
        const char* what;
        std::function<void(Wheel&)> change;
        bool wakes = true;
    };
    const std::vector<Case> cases = {
        {"dragged", [](Wheel& w) { w.scroll->StartDragging(); }},
        {"list moved", [&](Wheel& w) { rt(w.content)->anchoredPosition.y += 1; }},
        {"list shifted", [](Wheel& w) { w.content->transform().localPosition.y += 1; }},
        {"list scaled", [](Wheel& w) { w.content->transform().localScale.y = 0.9f; }},
        {"list hidden", [](Wheel& w) { w.content->SetActive(false); }},
        {"panel shown bigger", [&](Wheel& w) { view(w)->transform().localScale.x = 0.5f; }},
        {"panel turned", [&](Wheel& w) { view(w)->transform().localEulerAngles.z = 5; }},
        {"panel moved", [&](Wheel& w) { view(w)->transform().localPosition.x += 3; }},
        {"panel resized", [&](Wheel& w) { rt(view(w))->sizeDelta.y += 10; }},
        {"panel anchored", [&](Wheel& w) { rt(view(w))->anchorMax.y = 0.6f; }},
        {"panel pivot", [&](Wheel& w) { rt(view(w))->pivot.x = 0.4f; }},
        {"canvas scaled", [&](Wheel& w) { view(w)->parent()->transform().localScale.y = 2; }},
        {"screen", [](Wheel&) { Screen::width = 540; }},
        {"marker moved", [&](Wheel& w) { rt(w.marker)->anchoredPosition.y -= 1; }},
        {"marker resized", [&](Wheel& w) { rt(w.marker)->sizeDelta.x += 1; }},
        {"button moved", [&](Wheel& w) { rt(w.buttons[2])->anchoredPosition.y -= 1; }},
        {"button resized", [&](Wheel& w) { rt(w.buttons[2])->sizeDelta.y += 1; }},
        {"button hidden", [](Wheel& w) { w.buttons[2]->SetActive(false); }},
        {"button scaled", [](Wheel& w) { w.buttons[2]->transform().localScale.x = 0.3f; }},
        {"centring", [](Wheel& w) { w.scroll->SetCentering(w.buttons[2]); }},
        {"index", [](Wheel& w) { w.scroll->index = 2; }},
        {"target", [](Wheel& w) { w.scroll->pos += 1; }},
        {"speed", [](Wheel& w) { w.scroll->speed = 9; }},
        {"something else moved", [&](Wheel& w) { rt(w.block)->anchoredPosition.y += 50; }, false},
        {"a button's slide", [](Wheel& w) { w.buttons[1]->transform().localPosition.x = 5; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Wheel w({0, -200, -400});
        w.Tick(120);
        auto slides = [&] {
            std::vector<float> x;
            for (GameObject* b : w.buttons) x.push_back(b->transform().localPosition.x);
            return x;
        };
        for (GameObject* b : w.buttons) b->transform().localPosition.x = 777;
        w.Tick(2);
        ASSERT_EQ(slides(), std::vector<float>(3, 777.f)) << "not at rest";
        c.change(w);
        const std::vector<float> before = slides();
        w.Tick();
        if (c.wakes) EXPECT_NE(slides(), before);
        else EXPECT_EQ(slides(), before);
    }
}

// With its own layout the wheel opens on the middle button (the upper of two middle ones), a
// neighbour on each side when there are any, whatever was shown before; a lone button stands
// aside in the middle of the view, and the list moves back to the line when it fills again.
TEST(ScrollController, ItsLayoutOpensOnTheMiddleButton) {
    Wheel w({0, 0, 0, 0, 0, 0});
    w.scroll->spacing = 200;
    w.scroll->loneShift = 70;
    w.Tick();  // the scene's start, with the first button put on the marker
    struct Case {
        int shown;
        int opensOn;
        float listX;
    };
    for (const Case& c : std::vector<Case>{{5, 2, 0}, {1, 0, 70}, {2, 0, 0}, {3, 1, 0}, {4, 1, 0}, {6, 2, 0}}) {
        SCOPED_TRACE(c.shown);
        for (int i = 0; i < 6; ++i) w.buttons[i]->SetActive(i < c.shown);
        w.scroll->SetChilds();
        w.Tick(120);
        EXPECT_EQ(w.scroll->index, c.opensOn);
        EXPECT_LT(w.Distance(c.opensOn), 0.5f);
        EXPECT_FLOAT_EQ(w.content->GetComponent<RectTransform>()->anchoredPosition.x, c.listX);
        for (int i = 0; i < c.shown; ++i)  // one spacing apart, top to bottom
            EXPECT_NEAR(w.Distance(i), 200.f * static_cast<float>(std::abs(i - c.opensOn)), 0.5f) << i;
        if (c.opensOn > 0) EXPECT_NEAR(w.Scale(c.opensOn - 1), 0.5f, 1e-3f);
        if (c.opensOn + 1 < c.shown) EXPECT_NEAR(w.Scale(c.opensOn + 1), 0.5f, 1e-3f);
    }
}
