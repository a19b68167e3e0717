/*
 * Builds a canvas, a group and a button, then hit-tests the same two points before and after the
 * group is scaled to zero.
 */
#include <gtest/gtest.h>

#include "platform/Scene.h"
#include "platform/UI.h"
#include "scene/SceneBuilder.h"

// Move mode shrinks button groups to nothing; a shrunk button must not catch taps anywhere.
TEST(InterfaceHits, AnElementScaledToNothingCoversNoPoint) {
    Scene scene(1, "hits");
    GameObject* canvas = Build::Canvas(scene, "Canvas");
    GameObject* group = Build::Rect(canvas, "Group", {1, 0.5f}, {-90, 0}, {160, 160});
    GameObject* button = Build::Rect(group, "Button", {0.5f, 0.5f}, {0, 0}, {150, 150});
    Build::AddImage(button, "");
    // Layout runs before the centre is read and again after the scale changes, so each hit test
    // works on current positions.
    canvas->GetComponent<Canvas>()->Layout();
    // Taken at full size and reused after shrinking, so the last checks cover the spot where the
    // button used to be.
    const Vector2 onButton = button->GetComponent<RectTransform>()->ScreenCenter();
    EXPECT_EQ(EventSystem::HitTest(scene, onButton), button);
    EXPECT_EQ(EventSystem::HitTest(scene, {540, 960}), nullptr);
    group->transform().localScale = {0, 0, 0};
    canvas->GetComponent<Canvas>()->Layout();
    EXPECT_EQ(EventSystem::HitTest(scene, onButton), nullptr);
    EXPECT_EQ(EventSystem::HitTest(scene, {540, 960}), nullptr);
}
