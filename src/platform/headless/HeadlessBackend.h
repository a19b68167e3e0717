#pragma once
#include <deque>
#include <string>

#include "platform/Audio.h"
#include "platform/Backend.h"
#include "platform/Math.h"

class Scene;
class GameObject;

// No window, draws nothing. Input comes from a queue of frames that scripts and tests fill;
// an empty queue means "nothing touched this frame".
class HeadlessBackend : public IBackend {
public:
    explicit HeadlessBackend(int width = 1080, int height = 1920);
    InputFrame PollInput() override;
    void Render(Scene&) override { ++rendered_; }
    IAudioDevice& audio() override { return audio_; }
    bool draws() const override { return false; }

    // Scripted input, through the same path as a real pointer. With `useTouch` the pointer is a
    // finger (id 0); otherwise the left mouse button.
    bool useTouch = false;
    void PressAt(Vector2 screen);
    void MoveTo(Vector2 screen);
    void ReleaseAt(Vector2 screen);
    void Tap(Vector2 screen);                                 // press, then release next frame
    void Drag(Vector2 from, Vector2 to, int steps = 10);      // press, moves, release
    void QueueKeys(InputFrame frame) { queue_.push_back(std::move(frame)); }
    void QueueText(const std::string& text, bool submit);
    void QueueIdle(int frames);
    bool idle() const { return queue_.empty(); }
    size_t queued() const { return queue_.size(); }
    RecordingAudioDevice& recorder() { return audio_; }
    int rendered() const { return rendered_; }

    // Screen point of a scene object: the centre of an interface element, or the world position
    // (collider centre when it has one) seen through the main camera.
    static bool ScreenPointOf(GameObject* object, Vector2& out);

protected:
    // Takes the next scripted frame, if any.
    bool PopQueued(InputFrame& out) {
        if (queue_.empty()) return false;
        out = std::move(queue_.front());
        queue_.pop_front();
        return true;
    }

private:
    InputFrame Pointer(Vector2 pos, TouchPhase phase, bool down, bool held, bool up);
    std::deque<InputFrame> queue_;
    RecordingAudioDevice audio_;
    Vector2 last_;
    int width_, height_;
    int rendered_ = 0;
};
