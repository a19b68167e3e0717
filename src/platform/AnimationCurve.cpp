/*
 * Builds key lists sorted by time and interpolates between two neighbouring keys. Upper's binary
 * search relies on that order, so both the constructor and AddKey keep it.
 */
#include "platform/AnimationCurve.h"

#include <algorithm>
#include <cmath>

AnimationCurve::AnimationCurve(std::vector<Keyframe> keys) : keys_(std::move(keys)) {
    // Stable, so keys with equal times keep their given order.
    std::stable_sort(keys_.begin(), keys_.end(), [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
}

AnimationCurve AnimationCurve::Linear(float t0, float v0, float t1, float v1) {
    // Equal times would divide by zero, so the slope becomes 0.
    float slope = t1 != t0 ? (v1 - v0) / (t1 - t0) : 0.f;
    return AnimationCurve({{t0, v0, 0, slope}, {t1, v1, slope, 0}});
}

AnimationCurve AnimationCurve::Constant(float t0, float t1, float v) {
    return AnimationCurve({{t0, v, 0, 0}, {t1, v, 0, 0}});
}

void AnimationCurve::AddKey(Keyframe k) {
    auto it = std::upper_bound(keys_.begin(), keys_.end(), k.time, [](float t, const Keyframe& kf) { return t < kf.time; });
    keys_.insert(it, k);
}

size_t AnimationCurve::Upper(float time) const {
    auto it = std::upper_bound(keys_.begin(), keys_.end(), time, [](float t, const Keyframe& kf) { return t < kf.time; });
    return static_cast<size_t>(it - keys_.begin());
}

float AnimationCurve::Between(const Keyframe& k0, const Keyframe& k1, float time) {
    float dt = k1.time - k0.time;
    if (dt <= 0.f) return k1.value;
    if (std::isinf(k0.outTangent) || std::isinf(k1.inTangent)) return k0.value;
    float s = (time - k0.time) / dt;
    float s2 = s * s, s3 = s2 * s;
    float h00 = 2 * s3 - 3 * s2 + 1;
    float h10 = s3 - 2 * s2 + s;
    float h01 = -2 * s3 + 3 * s2;
    float h11 = s3 - s2;
    // Tangents are per unit of time while s runs from 0 to 1, hence the dt factors. Linear(0, 0,
    // 1, 10) at 0.25 gives 1.40625 + 1.5625 - 0.46875 = 2.5.
    return h00 * k0.value + h10 * dt * k0.outTangent + h01 * k1.value + h11 * dt * k1.inTangent;
}
