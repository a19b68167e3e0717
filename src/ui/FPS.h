#pragma once
#include <string>

#include "platform/GameObject.h"

class Text;

// Frame time and frame rate at the top left of the screen. Put it on an object under a canvas;
// it makes its own label.
class FPS : public Behaviour<FPS> {
public:
    float deltaTime = 0;
    Text* label = nullptr;

    FPS() = default;
    FPS(const FPS& o) = default;
    void RemapReferences(const CloneMap& m) override { m.Remap(label); }
    void Awake() override;
    void Update() override;

    // "12.3 ms (81 fps)".
    static std::string Format(float smoothedDelta);
};
