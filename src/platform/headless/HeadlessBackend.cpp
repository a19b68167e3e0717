/*
 * Turns scripted gestures into input frames and hands them out in the order they were queued, one
 * per poll. The gesture methods build their frames through a common helper, which also records the
 * pointer's position. That position advances when a gesture is queued, not when it is polled, so
 * it runs ahead of playback while frames wait.
 */
#include "platform/headless/HeadlessBackend.h"

#include "platform/Camera.h"
#include "platform/Physics.h"
#include "platform/Screen.h"
#include "platform/UI.h"

HeadlessBackend::HeadlessBackend(int width, int height) : width_(width), height_(height) {
    Screen::width = width;
    Screen::height = height;
}

InputFrame HeadlessBackend::PollInput() {
    Screen::width = width_;
    Screen::height = height_;
    // With nothing queued the pointer rests at its last queued position with no button down, so
    // polling never blocks or fails.
    if (queue_.empty()) {
        InputFrame f;
        f.mousePosition = last_;
        f.mousePresent = !useTouch;
        return f;
    }
    InputFrame f = std::move(queue_.front());
    queue_.pop_front();
    return f;
}

InputFrame HeadlessBackend::Pointer(Vector2 pos, TouchPhase phase, bool down, bool held, bool up) {
    InputFrame f;
    last_ = pos;
    if (useTouch) {
        f.mousePresent = false;
        Touch t;
        t.fingerId = 0;
        t.position = pos;
        t.phase = phase;
        f.touches.push_back(t);
    } else {
        f.mousePosition = pos;
        f.mouseDown[0] = down;
        f.mouseHeld[0] = held;
        f.mouseUp[0] = up;
    }
    return f;
}

void HeadlessBackend::PressAt(Vector2 p) { queue_.push_back(Pointer(p, TouchPhase::Began, true, true, false)); }

void HeadlessBackend::MoveTo(Vector2 p) {
    // Read before Pointer overwrites last_; afterwards the delta would always be zero.
    Vector2 from = last_;
    InputFrame f = Pointer(p, TouchPhase::Moved, false, true, false);
    if (!f.touches.empty()) f.touches[0].deltaPosition = p - from;
    queue_.push_back(f);
}

void HeadlessBackend::ReleaseAt(Vector2 p) { queue_.push_back(Pointer(p, TouchPhase::Ended, false, false, true)); }

void HeadlessBackend::Tap(Vector2 p) {
    PressAt(p);
    ReleaseAt(p);
}

void HeadlessBackend::Drag(Vector2 from, Vector2 to, int steps) {
    PressAt(from);
    if (steps < 1) steps = 1;
    // The last move lands on the end point, so the release adds no travel: x from 0 to 100 in 4
    // steps gives 25, 50, 75, 100. The cast prevents an integer division.
    for (int i = 1; i <= steps; ++i) MoveTo(from + (to - from) * (static_cast<float>(i) / steps));
    ReleaseAt(to);
}

void HeadlessBackend::QueueText(const std::string& text, bool submit) {
    InputFrame f;
    f.mousePosition = last_;
    f.textInput = text;
    queue_.push_back(f);
    if (submit) {
        InputFrame g;
        g.mousePosition = last_;
        g.keysDown.push_back(KeyCode::Return);
        queue_.push_back(g);
    }
}

void HeadlessBackend::QueueIdle(int frames) {
    for (int i = 0; i < frames; ++i) {
        InputFrame f;
        f.mousePosition = last_;
        f.mousePresent = !useTouch;
        queue_.push_back(f);
    }
}

bool HeadlessBackend::ScreenPointOf(GameObject* object, Vector2& out) {
    if (!object) return false;
    // An element's centre comes from its last layout, so lay out the canvases before asking.
    if (auto* rt = object->GetComponent<RectTransform>()) {
        out = rt->ScreenCenter();
        return true;
    }
    if (!Camera::main) return false;
    Vector3 world = object->transform().position();
    if (auto* bc = object->GetComponent<BoxCollider>()) world = object->transform().TransformPoint(bc->center);
    Vector3 s = Camera::main->WorldToScreenPoint(world);
    out = {s.x, s.y};
    return true;
}
