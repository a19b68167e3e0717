#pragma once
#include "platform/GameObject.h"
#include "platform/Math.h"
#include "platform/Physics.h"

// Orthographic camera looking along +z. `orthographicSize` is half the visible height in world
// units; the visible width follows the screen's aspect.
class Camera : public Behaviour<Camera> {
public:
    float orthographicSize = 5.f;
    Color backgroundColor{0.12f, 0.14f, 0.18f, 1};
    static inline Camera* main = nullptr;

    Camera() = default;
    Camera(const Camera& o) : Behaviour<Camera>(o), orthographicSize(o.orthographicSize), backgroundColor(o.backgroundColor) {}
    ~Camera() override;
    void Awake() override;

    float aspect() const;
    Vector3 ScreenToWorldPoint(Vector3 screen) const;  // z of the result = camera z + screen.z
    Vector3 WorldToScreenPoint(Vector3 world) const;
    Ray ScreenPointToRay(Vector2 screen) const;
    // World-space rectangle the camera sees.
    Rect ViewRect() const;
};
