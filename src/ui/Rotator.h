#pragma once
#include "platform/GameObject.h"

class RectTransform;

// Spins an interface element at a constant rate.
class Rotator : public Behaviour<Rotator> {
public:
    float speed = 5.f;  // degrees per second
    RectTransform* rectTransform = nullptr;
    Rotator() = default;
    Rotator(const Rotator& o) = default;
    void RemapReferences(const CloneMap& m) override { m.Remap(rectTransform); }
    void Start() override;
    void Update() override;
};
