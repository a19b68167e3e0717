/*
 * Queues synthetic SDL events and checks the InputFrame that PollInput() makes of them: touches,
 * mouse, wheel, keys, text, suspension and window size. The fixture's helpers only push events, so
 * nothing shows until the next PollInput(); one poll stands for one frame, and the tests alternate
 * between pushing and polling. One test runs a whole Runtime instead, so that a finger presses a
 * button, and another resizes the real window. Tests return early when OpenWindow() leaves no
 * backend.
 */
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "SdlFixture.h"
#include "platform/Runtime.h"
#include "platform/SceneManager.h"
#include "platform/Screen.h"
#include "platform/UI.h"
#include "scene/SceneBuilder.h"

namespace {
struct SdlInput : SdlFixture {
    // x and y are fractions of the window measured from its top left, as SDL reports fingers,
    // while MouseButton() takes window coordinates. In a 540 x 960 window (0.5, 0.25) is the point
    // (270, 240).
    void Finger(Uint32 type, SDL_FingerID id, float x, float y) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.touchId = 1;
        e.tfinger.fingerId = id;
        e.tfinger.x = x;
        e.tfinger.y = y;
        e.tfinger.pressure = 1;
        e.tfinger.windowID = SDL_GetWindowID(backend->window());
        SDL_PushEvent(&e);
    }
    // `which` decides how the press is read: 0 stands for a real mouse, SDL_TOUCH_MOUSEID marks
    // the mouse events SDL makes out of touches.
    void MouseButton(Uint32 type, Uint32 which, int x, int y, Uint8 button = SDL_BUTTON_LEFT) {
        SDL_Event e{};
        e.type = type;
        e.button.which = which;
        e.button.button = button;
        e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.button.clicks = 1;
        e.button.x = x;
        e.button.y = y;
        e.button.windowID = SDL_GetWindowID(backend->window());
        SDL_PushEvent(&e);
    }
    void Key(Uint32 type, SDL_Keycode k) {
        SDL_Event e{};
        e.type = type;
        e.key.keysym.sym = k;
        e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.key.windowID = SDL_GetWindowID(backend->window());
        SDL_PushEvent(&e);
    }
    // For events that carry no data beyond their type, such as quitting or going to the
    // background.
    void Plain(Uint32 type) {
        SDL_Event e{};
        e.type = type;
        SDL_PushEvent(&e);
    }
    // Looks a touch up by the small number the backend gave it, not by the SDL finger id that was
    // pushed. The result points into f.touches, so it is no longer valid once the frame is
    // assigned anew.
    static const Touch* FingerWith(const InputFrame& f, int id) {
        for (auto& t : f.touches)
            if (t.fingerId == id) return &t;
        return nullptr;
    }
};
}  // namespace

// The shop pans under a finger only when the game knows no mouse is in use.
TEST_F(SdlInput, MouseCountsAsPresentUntilAFingerIsUsedAndAgainAfterTheMouse) {
    OpenWindow();
    if (!backend) return;
    EXPECT_TRUE(backend->PollInput().mousePresent);
    Finger(SDL_FINGERDOWN, 5, 0.5f, 0.5f);
    MouseButton(SDL_MOUSEBUTTONDOWN, SDL_TOUCH_MOUSEID, 270, 480);  // SDL's copy of the touch
    EXPECT_FALSE(backend->PollInput().mousePresent);
    // Lifting the finger is not mouse use: the flag stays off until an event from a real mouse
    // (which = 0) arrives.
    Finger(SDL_FINGERUP, 5, 0.5f, 0.5f);
    EXPECT_FALSE(backend->PollInput().mousePresent);
    MouseButton(SDL_MOUSEBUTTONDOWN, 0, 100, 100);
    EXPECT_TRUE(backend->PollInput().mousePresent);
}

TEST_F(SdlInput, FingersGetPhasesIdsAndBottomLeftPixels) {
    OpenWindow();
    if (!backend) return;
    backend->PollInput();  // window events of the opening

    Finger(SDL_FINGERDOWN, 9001, 0.5f, 0.25f);
    // SDL's own mouse copy of the touch must not press the mouse as well.
    MouseButton(SDL_MOUSEBUTTONDOWN, SDL_TOUCH_MOUSEID, 270, 240);
    InputFrame f = backend->PollInput();
    ASSERT_EQ(f.touches.size(), 1u);
    EXPECT_EQ(f.touches[0].fingerId, 0);
    EXPECT_EQ(f.touches[0].phase, TouchPhase::Began);
    // Half of 540 is 270. SDL measures y downwards and the frame upwards, so 0.25 of 960 is 240
    // from the top and 720 from the bottom.
    EXPECT_FLOAT_EQ(f.touches[0].position.x, 270);
    EXPECT_FLOAT_EQ(f.touches[0].position.y, 720);
    EXPECT_FALSE(f.mouseDown[0]);
    EXPECT_FALSE(f.mouseHeld[0]);

    Finger(SDL_FINGERMOTION, 9001, 0.6f, 0.25f);
    Finger(SDL_FINGERDOWN, 42, 0.1f, 0.9f);
    f = backend->PollInput();
    ASSERT_EQ(f.touches.size(), 2u);
    EXPECT_EQ(FingerWith(f, 0)->phase, TouchPhase::Moved);
    // From 0.5 to 0.6 of a 540-pixel width is 54 pixels; the tolerance absorbs float rounding.
    EXPECT_NEAR(FingerWith(f, 0)->deltaPosition.x, 54, 0.01);
    EXPECT_EQ(FingerWith(f, 1)->phase, TouchPhase::Began);

    // No event is queued here: the poll itself must turn Began and Moved into Stationary and clear
    // the movement, or a resting finger would go on dragging.
    f = backend->PollInput();
    EXPECT_EQ(FingerWith(f, 0)->phase, TouchPhase::Stationary);
    EXPECT_EQ(FingerWith(f, 1)->phase, TouchPhase::Stationary);
    EXPECT_FLOAT_EQ(FingerWith(f, 0)->deltaPosition.x, 0);

    Finger(SDL_FINGERUP, 9001, 0.6f, 0.25f);
    f = backend->PollInput();
    EXPECT_EQ(FingerWith(f, 0)->phase, TouchPhase::Ended);
    // Ended lasts one frame, then the touch is dropped. The finger that remains keeps number 1 and
    // does not slide down to 0, so code following it by number does not lose it.
    f = backend->PollInput();
    ASSERT_EQ(f.touches.size(), 1u);
    EXPECT_EQ(f.touches[0].fingerId, 1);

    // A new finger takes the lowest free number; a tap within one frame still shows both phases.
    Finger(SDL_FINGERDOWN, 7, 0.3f, 0.3f);
    Finger(SDL_FINGERUP, 7, 0.3f, 0.3f);
    f = backend->PollInput();
    ASSERT_NE(FingerWith(f, 0), nullptr);
    EXPECT_EQ(FingerWith(f, 0)->phase, TouchPhase::Began);
    // The release arrived together with the press but is held back for one poll, so this touch
    // reads Began, then Ended, then is gone.
    f = backend->PollInput();
    ASSERT_NE(FingerWith(f, 0), nullptr);
    EXPECT_EQ(FingerWith(f, 0)->phase, TouchPhase::Ended);
    f = backend->PollInput();
    EXPECT_EQ(FingerWith(f, 0), nullptr);
}

TEST_F(SdlInput, MouseWheelKeysAndText) {
    OpenWindow();
    if (!backend) return;
    backend->PollInput();

    MouseButton(SDL_MOUSEBUTTONDOWN, 0, 100, 200);
    InputFrame f = backend->PollInput();
    EXPECT_TRUE(f.mouseDown[0]);
    EXPECT_TRUE(f.mouseHeld[0]);
    // Mouse events come in window coordinates, so both axes are scaled by pixelRatio() and y is
    // flipped. At a ratio of 1 and a height of 960, y = 200 becomes 760.
    EXPECT_FLOAT_EQ(f.mousePosition.x, 100 * backend->pixelRatio());
    EXPECT_FLOAT_EQ(f.mousePosition.y, Screen::height - 200 * backend->pixelRatio());
    // mouseDown marks the frame of the press only; mouseHeld lasts until the release.
    f = backend->PollInput();
    EXPECT_FALSE(f.mouseDown[0]);
    EXPECT_TRUE(f.mouseHeld[0]);
    MouseButton(SDL_MOUSEBUTTONUP, 0, 100, 200);
    MouseButton(SDL_MOUSEBUTTONDOWN, 0, 10, 10, SDL_BUTTON_RIGHT);
    f = backend->PollInput();
    EXPECT_TRUE(f.mouseUp[0]);
    EXPECT_FALSE(f.mouseHeld[0]);
    EXPECT_TRUE(f.mouseDown[1]);

    SDL_Event w{};
    w.type = SDL_MOUSEWHEEL;
    w.wheel.which = 0;
    w.wheel.y = 2;
    w.wheel.preciseY = 2;
    w.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    SDL_PushEvent(&w);
    Key(SDL_KEYDOWN, SDLK_ESCAPE);
    // The Android back key is reported as Escape too, which makes the count below 2.
    Key(SDL_KEYDOWN, SDLK_AC_BACK);
    Key(SDL_KEYDOWN, SDLK_UP);
    SDL_Event t{};
    t.type = SDL_TEXTINPUT;
    std::strcpy(t.text.text, "h\xC3\xA9");
    SDL_PushEvent(&t);
    f = backend->PollInput();
    EXPECT_FLOAT_EQ(f.scrollDelta.y, 2);
    EXPECT_EQ(std::count(f.keysDown.begin(), f.keysDown.end(), KeyCode::Escape), 2);
    EXPECT_FLOAT_EQ(f.verticalAxis, 1);
    EXPECT_EQ(f.textInput, "h\xC3\xA9");
    // Up is released first so that Down alone decides the axis.
    Key(SDL_KEYUP, SDLK_UP);
    Key(SDL_KEYDOWN, SDLK_DOWN);
    f = backend->PollInput();
    EXPECT_FLOAT_EQ(f.verticalAxis, -1);

    // Text entry (the phone keyboard) is on only while an input field has focus.
    EXPECT_FALSE(SDL_IsTextInputActive());
    {
        InputField field;
        // `focused` is a plain static pointer to a local field, so it is cleared before the block
        // ends and the field is destroyed.
        InputField::focused = &field;
        backend->PollInput();
        EXPECT_TRUE(SDL_IsTextInputActive());
        InputField::focused = nullptr;
    }
    backend->PollInput();
    EXPECT_FALSE(SDL_IsTextInputActive());
    // f is still the frame of the Down press, as the later polls were not stored in it. It shows
    // that the Escape presses and the wheel movement of the frame before were not carried over.
    EXPECT_EQ(f.keysDown, std::vector<KeyCode>{KeyCode::DownArrow});
    EXPECT_FLOAT_EQ(f.scrollDelta.y, 0);
}

TEST_F(SdlInput, BackgroundPausesAndForegroundResumes) {
    OpenWindow();
    if (!backend) return;
    backend->PollInput();
    Finger(SDL_FINGERDOWN, 5, 0.5f, 0.5f);
    Plain(SDL_APP_WILLENTERBACKGROUND);
    InputFrame f = backend->PollInput();
    EXPECT_TRUE(f.backgrounded);
    EXPECT_TRUE(backend->suspended());
    Plain(SDL_APP_DIDENTERFOREGROUND);
    // The foreground event is already queued, so the wait has something to end it.
    backend->WaitWhileSuspended();
    EXPECT_FALSE(backend->suspended());
    f = backend->PollInput();
    EXPECT_TRUE(f.foregrounded);
    EXPECT_TRUE(f.touches.empty());  // the finger down before leaving is forgotten
    Plain(SDL_QUIT);
    EXPECT_TRUE(backend->PollInput().quitRequested);
}

// Through the whole runtime: the event system sees the finger over a button and presses it.
TEST_F(SdlInput, TouchOverInterfaceAndButtonPress) {
    OpenWindow();
    if (!backend) return;
    int clicks = 0;
    SceneManager::ClearRegistry();
    SceneManager::Register(1, "ui", [&](Scene& s) {
        GameObject* canvas = Build::Canvas(s, "Canvas");
        // The anchor counts from the bottom and the finger from the top, so 0.75 here is the
        // height of the finger at 0.25 below.
        GameObject* b = Build::Rect(canvas, "Button", {0.5f, 0.75f}, {0, 0}, {400, 200});
        Build::AddImage(b, "");
        b->AddComponent<Button>()->onClick.AddListener([&] { ++clicks; });
    });
    RuntimeOptions o;
    o.dataDir = dir + "/data";
    o.seed = 1;
    o.firstScene = 1;
    o.logToFile = false;
    o.assetsDir = dir;
    {
        Runtime rt(*backend, o);
        ASSERT_TRUE(rt.Start());
        rt.Frame(1 / 60.f);
        Finger(SDL_FINGERDOWN, 100, 0.5f, 0.25f);  // on the button
        Finger(SDL_FINGERDOWN, 200, 0.5f, 0.9f);   // on nothing
        rt.Frame(1 / 60.f);
        // The event system takes the frame's numbers: SDL finger 100 came first and is 0, finger
        // 200 is 1.
        EXPECT_TRUE(EventSystem::IsPointerOverGameObject(0));
        EXPECT_FALSE(EventSystem::IsPointerOverGameObject(1));
        Finger(SDL_FINGERUP, 100, 0.5f, 0.25f);
        rt.Frame(1 / 60.f);
        Finger(SDL_FINGERUP, 200, 0.5f, 0.9f);
        rt.Frame(1 / 60.f);
        rt.Frame(1 / 60.f);
    }
    // The registered builder refers to the local `clicks`, so it must not stay in the registry
    // after this test.
    SceneManager::ClearRegistry();
    EXPECT_EQ(clicks, 1);
}

TEST_F(SdlInput, ScreenSizeFollowsTheWindow) {
    OpenWindow(540, 960);
    if (!backend) return;
    backend->PollInput();
    EXPECT_EQ(Screen::width, 540);
    EXPECT_EQ(Screen::height, 960);
    SDL_SetWindowSize(backend->window(), 600, 800);
    // The new size may reach the event queue late, so this polls up to 50 times, 10 ms apart, and
    // stops as soon as the width is right. If it never is, the checks below fail.
    for (int i = 0; i < 50 && Screen::width != 600; ++i) {
        SDL_Delay(10);
        backend->PollInput();
    }
    EXPECT_EQ(Screen::width, 600);
    EXPECT_EQ(Screen::height, 800);
    EXPECT_GT(Screen::dpi, 0);
}
