#pragma once
#include "platform/headless/HeadlessBackend.h"

// Puts a script's input in front of a real backend: while script frames are queued they stand in
// for the player's pointer and keys; drawing, sound and the window stay the real backend's.
class ScriptedBackend : public HeadlessBackend {
public:
    explicit ScriptedBackend(IBackend& inner) : inner_(inner) {}
    InputFrame PollInput() override {
        InputFrame real = inner_.PollInput();  // keeps the window alive and Screen sizes current
        InputFrame f;
        if (!PopQueued(f)) return real;
        f.quitRequested = real.quitRequested;
        f.backgrounded = real.backgrounded;
        f.foregrounded = real.foregrounded;
        return f;
    }
    void Render(Scene& scene) override { inner_.Render(scene); }
    IAudioDevice& audio() override { return inner_.audio(); }
    bool draws() const override { return inner_.draws(); }
    const IFontMetrics* fontMetrics() override { return inner_.fontMetrics(); }

private:
    IBackend& inner_;
};
