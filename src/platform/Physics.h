#pragma once
#include "platform/GameObject.h"
#include "platform/Math.h"

struct Ray {
    Vector3 origin;
    Vector3 direction{0, 0, 1};
};

// Axis-aligned box hit volume, in the object's local frame (scaled by its world scale;
// rotation is ignored, the game only mirrors and moves objects).
class BoxCollider : public Behaviour<BoxCollider> {
public:
    Vector3 center{0, 0, 0};
    Vector3 size{1, 1, 1};
};

struct RaycastHit {
    BoxCollider* collider = nullptr;
    GameObject* gameObject() const { return collider ? collider->gameObject : nullptr; }
    Transform* transform() const { return collider ? &collider->transform() : nullptr; }
    Vector3 point;
    float distance = 0;
};

class Scene;
namespace Physics {
// Nearest enabled, active collider of the current scene along the ray.
bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance = 1e9f);
bool Raycast(Scene& scene, const Ray& ray, RaycastHit& hit, float maxDistance = 1e9f);
}  // namespace Physics
