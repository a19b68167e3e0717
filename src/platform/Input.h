#pragma once
#include <string>
#include <vector>

#include "platform/Math.h"

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int fingerId = 0;
    Vector2 position;       // screen pixels, bottom-left origin
    Vector2 deltaPosition;  // since the last frame
    TouchPhase phase = TouchPhase::Began;
};

enum class KeyCode { Escape, Return, Backspace, UpArrow, DownArrow, LeftArrow, RightArrow, Space, F1, F2, F3 };

// What the backend saw during one frame.
struct InputFrame {
    bool mousePresent = true;
    Vector2 mousePosition;
    bool mouseHeld[3] = {false, false, false};
    bool mouseDown[3] = {false, false, false};
    bool mouseUp[3] = {false, false, false};
    Vector2 scrollDelta;
    std::vector<Touch> touches;
    float verticalAxis = 0;  // Up/Down keys, -1 .. 1
    std::vector<KeyCode> keysDown;
    std::string textInput;  // UTF-8 typed this frame
    bool quitRequested = false;
    bool backgrounded = false;  // the app went to the background this frame
    bool foregrounded = false;  // ... and came back
};

// Read side of the input for game code; the runtime sets the frame.
class Input {
public:
    static bool GetMouseButtonDown(int b) { return valid(b) && frame_.mouseDown[b]; }
    static bool GetMouseButton(int b) { return valid(b) && frame_.mouseHeld[b]; }
    static bool GetMouseButtonUp(int b) { return valid(b) && frame_.mouseUp[b]; }
    static Vector3 mousePosition() { return {frame_.mousePosition.x, frame_.mousePosition.y, 0}; }
    static Vector2 mouseScrollDelta() { return frame_.scrollDelta; }
    static bool mousePresent() { return frame_.mousePresent; }
    static int touchCount() { return static_cast<int>(frame_.touches.size()); }
    static Touch GetTouch(int i) { return frame_.touches.at(static_cast<size_t>(i)); }
    static float GetAxis(const std::string& name) { return name == "Vertical" ? frame_.verticalAxis : 0.f; }
    static bool GetKeyDown(KeyCode k);
    static const std::string& inputString() { return frame_.textInput; }
    // True where the game should take the touch path rather than the mouse path (phones).
    static inline bool touchSupported = false;

    static void SetFrame(InputFrame f) { frame_ = std::move(f); }
    static const InputFrame& frame() { return frame_; }

private:
    static bool valid(int b) { return b >= 0 && b < 3; }
    static inline InputFrame frame_;
};
