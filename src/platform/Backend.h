#pragma once
#include "platform/Input.h"

class Scene;
class IAudioDevice;
class IFontMetrics;

// What a front end gives the runtime: input each frame, drawing, sound.
class IBackend {
public:
    virtual ~IBackend() = default;
    // Reads this frame's input; also updates Screen::width/height.
    virtual InputFrame PollInput() = 0;
    virtual void Render(Scene& scene) = 0;
    virtual IAudioDevice& audio() = 0;
    // False for backends that never show a picture (the interface then lays out on demand).
    virtual bool draws() const { return true; }
    // Real glyph metrics, or null to use the approximation.
    virtual const IFontMetrics* fontMetrics() { return nullptr; }
};
