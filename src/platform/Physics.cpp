/*
 * Finds the nearest box a ray hits by testing a scene's active colliders one by one. Each box is
 * placed in world space from its transform, then IntersectBox gives the distance at which the ray
 * enters it. Distances are multiples of the ray direction's length, so they equal world units only
 * for a unit direction.
 */
#include "platform/Physics.h"

#include <cmath>
#include <limits>

#include "platform/Scene.h"

namespace Physics {

// Slab test of a ray against an axis-aligned box; returns the entry distance.
static bool IntersectBox(const Ray& ray, Vector3 mn, Vector3 mx, float& tEnter) {
    float t0 = -std::numeric_limits<float>::infinity(), t1 = std::numeric_limits<float>::infinity();
    const float o[3] = {ray.origin.x, ray.origin.y, ray.origin.z};
    const float d[3] = {ray.direction.x, ray.direction.y, ray.direction.z};
    const float lo[3] = {mn.x, mn.y, mn.z}, hi[3] = {mx.x, mx.y, mx.z};
    for (int i = 0; i < 3; ++i) {
        // A ray parallel to this pair of faces either misses outright or isn't limited by them;
        // dividing would blow up.
        if (std::fabs(d[i]) < 1e-12f) {
            if (o[i] < lo[i] || o[i] > hi[i]) return false;
            continue;
        }
        float a = (lo[i] - o[i]) / d[i], b = (hi[i] - o[i]) / d[i];
        if (a > b) std::swap(a, b);
        t0 = std::max(t0, a);
        t1 = std::min(t1, b);
        if (t0 > t1) return false;
    }
    if (t1 < 0) return false;
    // A ray that starts inside the box hits at distance 0.
    tEnter = std::max(t0, 0.f);
    return true;
}

bool Raycast(Scene& scene, const Ray& ray, RaycastHit& hit, float maxDistance) {
    bool found = false;
    float best = maxDistance;
    for (BoxCollider* c : scene.colliders()) {
        if (!c || !c->isActiveAndEnabled()) continue;
        Transform& t = c->transform();
        Vector3 s = t.lossyScale();
        Vector3 centre = t.TransformPoint(c->center);
        // Mirrored objects have negative scale; without fabs their lower and upper corners would
        // swap.
        Vector3 half{std::fabs(c->size.x * s.x) / 2, std::fabs(c->size.y * s.y) / 2, std::fabs(c->size.z * s.z) / 2};
        float d;
        if (IntersectBox(ray, centre - half, centre + half, d) && d <= best) {
            if (found && d == best) continue;  // ties keep the earlier collider
            best = d;
            hit.collider = c;
            hit.distance = d;
            hit.point = ray.origin + ray.direction * d;
            found = true;
        }
    }
    return found;
}

bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance) {
    Scene* s = Scene::current();
    return s && Raycast(*s, ray, hit, maxDistance);
}

}  // namespace Physics
