#include <gtest/gtest.h>

#include "platform/Camera.h"
#include "platform/Input.h"
#include "platform/Scene.h"
#include "platform/Screen.h"
#include "platform/UI.h"
#include "scene/SceneBuilder.h"
#include "ui/PanZoom.h"

namespace {
// A portrait screen where one world unit is 192 pixels at camera size 5.
struct PanZoomFixture : ::testing::Test {
    Scene scene{1, "panzoom"};
    EventSystem events;
    Camera* cam = nullptr;
    PanZoom* pz = nullptr;

    void SetUp() override {
        Screen::width = 1080;
        Screen::height = 1920;
        GameObject* c = scene.CreateObject("Main Camera");
        c->transform().localPosition = {0, 0, -10};
        cam = c->AddComponent<Camera>();
        cam->orthographicSize = 5;
        pz = scene.CreateObject("PanZoom")->AddComponent<PanZoom>();
        // At size 1 the camera may go to +-10 / +-6, at size 8 only to +-2 / +-1.
        pz->minXminZoom = -10; pz->maxXminZoom = 10; pz->minYminZoom = -6; pz->maxYminZoom = 6;
        pz->minXmaxZoom = -2; pz->maxXmaxZoom = 2; pz->minYmaxZoom = -1; pz->maxYmaxZoom = 1;
        scene.Begin();
        Frame(InputFrame{});
    }
    void TearDown() override { Input::SetFrame(InputFrame{}); }

    void Frame(InputFrame f) {
        Input::SetFrame(std::move(f));
        events.Process(scene);
        scene.Tick(1 / 60.f);
    }
    static InputFrame Mouse(Vector2 p, bool down, bool held, bool up) {
        InputFrame f;
        f.mousePosition = p;
        f.mouseDown[0] = down;
        f.mouseHeld[0] = held;
        f.mouseUp[0] = up;
        return f;
    }
    void MouseDrag(Vector2 from, Vector2 to) {
        Frame(Mouse(from, true, true, false));
        Frame(Mouse(to, false, true, false));
        Frame(Mouse(to, false, false, true));
    }
    Vector3 camPos() const { return cam->transform().position(); }
};
}  // namespace

TEST_F(PanZoomFixture, BoundsFollowTheZoomAndPullBackOneAxisPerFrame) {
    // Size 5 is 4/7 of the way from 1 to 8.
    float t = 4.f / 7.f;
    EXPECT_NEAR(pz->minX, -10 + 8 * t, 1e-5f);
    EXPECT_NEAR(pz->maxY, 6 - 5 * t, 1e-5f);

    // Zoomed in, the camera stands far out on both axes; zooming out shrinks the rectangle.
    cam->orthographicSize = 1;
    cam->transform().SetPosition({9, 5, -10});
    Frame(InputFrame{});
    EXPECT_NEAR(camPos().x, 9, 1e-5f);

    cam->orthographicSize = 8;
    Frame(InputFrame{});
    EXPECT_NEAR(camPos().x, 2, 1e-5f);  // x first
    EXPECT_NEAR(camPos().y, 5, 1e-5f);
    Frame(InputFrame{});
    EXPECT_NEAR(camPos().x, 2, 1e-5f);
    EXPECT_NEAR(camPos().y, 1, 1e-5f);  // then y
    EXPECT_NEAR(camPos().z, -10, 1e-5f);

    // Below the minimum it pulls back the other way.
    cam->transform().SetPosition({-7, -7, -10});
    Frame(InputFrame{});
    EXPECT_NEAR(camPos().x, -2, 1e-5f);
    EXPECT_NEAR(camPos().y, -7, 1e-5f);
    Frame(InputFrame{});
    EXPECT_NEAR(camPos().y, -1, 1e-5f);
}

TEST_F(PanZoomFixture, DragMovesTheWorldWithThePointerAndSlidesAlongABorder) {
    // Dragging left by one unit moves the camera right by one unit.
    MouseDrag({540, 960}, {540 - 192, 960 + 96});
    EXPECT_NEAR(camPos().x, 1, 1e-4f);
    EXPECT_NEAR(camPos().y, -0.5f, 1e-4f);

    // maxX at size 5 is 10 - 8*4/7 = 5.43; a drag of 6 units sideways and 1 unit down would
    // leave it sideways, so only the vertical part is taken.
    MouseDrag({540, 960}, {540 - 6 * 192, 960 - 192});
    EXPECT_NEAR(camPos().x, 1, 1e-4f);
    EXPECT_NEAR(camPos().y, 0.5f, 1e-4f);

    // Out vertically only: the horizontal part is taken.
    MouseDrag({540, 960}, {540 - 192, 960 - 5 * 192});
    EXPECT_NEAR(camPos().x, 2, 1e-4f);
    EXPECT_NEAR(camPos().y, 0.5f, 1e-4f);

    // Out on both axes: no move at all.
    MouseDrag({540, 960}, {540 - 6 * 192, 960 - 5 * 192});
    EXPECT_NEAR(camPos().x, 2, 1e-4f);
    EXPECT_NEAR(camPos().y, 0.5f, 1e-4f);
}

TEST_F(PanZoomFixture, ZoomStaysWithinItsLimitsWhateverTheInput) {
    InputFrame wheel;
    wheel.scrollDelta = {0, 1000};
    Frame(wheel);
    EXPECT_FLOAT_EQ(cam->orthographicSize, 1);
    wheel.scrollDelta = {0, -1000};
    Frame(wheel);
    EXPECT_FLOAT_EQ(cam->orthographicSize, 8);

    // One small wheel notch and one key press.
    cam->orthographicSize = 5;
    wheel.scrollDelta = {0, 1};
    Frame(wheel);
    EXPECT_NEAR(cam->orthographicSize, 4.8f, 1e-5f);
    InputFrame key;
    key.verticalAxis = -1;
    Frame(key);
    EXPECT_NEAR(cam->orthographicSize, 5.0f, 1e-5f);

    // Pinch: spreading the fingers by 100 px zooms in by 1.
    auto pinch = [](Vector2 a, Vector2 b, Vector2 da, Vector2 db, TouchPhase ph) {
        InputFrame f;
        f.mousePresent = false;
        f.touches.push_back({0, a, da, ph});
        f.touches.push_back({1, b, db, ph});
        return f;
    };
    Frame(pinch({500, 900}, {600, 900}, {}, {}, TouchPhase::Began));
    Frame(pinch({450, 900}, {650, 900}, {-50, 0}, {50, 0}, TouchPhase::Moved));
    // Two zoom steps run per moved frame on a touch screen (held button, then the touch branch):
    // each computes the same spread of 100 px.
    EXPECT_NEAR(cam->orthographicSize, 3.0f, 1e-4f);
    EXPECT_TRUE(pz->zooming);
    for (int i = 0; i < 20; ++i) Frame(pinch({0, 0}, {1080, 1920}, {-500, -900}, {500, 900}, TouchPhase::Moved));
    EXPECT_FLOAT_EQ(cam->orthographicSize, 1);
    for (int i = 0; i < 20; ++i) Frame(pinch({540, 960}, {541, 961}, {540, 960}, {-539, -959}, TouchPhase::Moved));
    EXPECT_FLOAT_EQ(cam->orthographicSize, 8);
}

TEST_F(PanZoomFixture, PressOnAWindowNeverPansUntilTheNextPressOnTheShop) {
    GameObject* canvas = Build::Canvas(scene, "Canvas");
    GameObject* window = Build::Rect(canvas, "Window", {0.5f, 0.5f}, {0, 0}, {400, 400});
    Build::AddImage(window, "");
    Frame(InputFrame{});

    // Press on the window, then drag across the shop.
    Frame(Mouse({540, 960}, true, true, false));
    EXPECT_TRUE(pz->overUI);
    Frame(Mouse({100, 300}, false, true, false));
    Frame(Mouse({100, 300}, false, false, true));
    EXPECT_NEAR(camPos().x, 0, 1e-5f);
    EXPECT_NEAR(camPos().y, 0, 1e-5f);
    EXPECT_FALSE(pz->overUI);

    // A press outside the window pans.
    MouseDrag({100, 300}, {100 - 192, 300});
    EXPECT_NEAR(camPos().x, 1, 1e-4f);
}

TEST_F(PanZoomFixture, ASecondInstanceStaysInert) {
    LogCapture cap;
    auto* second = scene.CreateObject("Other")->AddComponent<PanZoom>();
    Frame(InputFrame{});
    EXPECT_TRUE(cap.Contains("instance PanZoom is used"));
    EXPECT_EQ(PanZoom::instance, pz);
    EXPECT_FALSE(second->enabled);
}

#include "floor/EditGrid.h"

TEST_F(PanZoomFixture, EditModeOwnsTheCameraWhileAnObjectIsFocusedOrMoving) {
    auto* edit = scene.CreateObject("EditGrid")->AddComponent<EditGrid>();
    Frame(InputFrame{});
    for (int mode = 0; mode < 2; ++mode) {
        edit->FocusMode = mode == 0;
        edit->MovingObject = mode == 1;
        // Clear the flag edit mode would set itself on a press, so only the camera side is tested.
        MouseDrag({540, 960}, {540 - 192, 960});
        edit->FocusMode = mode == 0;
        edit->MovingObject = mode == 1;
        InputFrame wheel;
        wheel.scrollDelta = {0, 5};
        Frame(wheel);
        InputFrame key;
        key.verticalAxis = 1;
        Frame(key);
        EXPECT_NEAR(camPos().x, 0, 1e-5f) << mode;
        EXPECT_FLOAT_EQ(cam->orthographicSize, 5) << mode;
    }
    edit->FocusMode = false;
    edit->MovingObject = false;
    MouseDrag({540, 960}, {540 - 192, 960});
    EXPECT_NEAR(camPos().x, 1, 1e-4f);
}
