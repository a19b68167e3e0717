#pragma once
#include <cstddef>
#include <limits>
#include <vector>

// An authored key-frame curve: cubic Hermite between keys with the keys' tangents, holding the
// first and last values outside the keys. An infinite tangent makes a step.
struct Keyframe {
    float time = 0;
    float value = 0;
    float inTangent = 0;
    float outTangent = 0;
};

class AnimationCurve {
public:
    AnimationCurve() = default;
    explicit AnimationCurve(std::vector<Keyframe> keys);
    static AnimationCurve Linear(float t0, float v0, float t1, float v1);
    static AnimationCurve Constant(float t0, float t1, float v);

    // Starts from the key segment it was last read in: callers ask for nearby times frame after
    // frame.
    float Evaluate(float time) const { return Evaluate(time, segment_); }
    // The same with the segment kept by the caller, for a curve that several read (a clip shared
    // by many animators).
    float Evaluate(float time, int& hint) const {
        const size_t n = keys_.size();
        if (n == 0) return 0.f;
        if (time <= keys_[0].time || n == 1) return keys_[0].value;
        if (time >= keys_[n - 1].time) return keys_[n - 1].value;
        size_t k = static_cast<size_t>(hint);
        if (k == 0 || k >= n || !(keys_[k - 1].time <= time && time < keys_[k].time)) hint = static_cast<int>(k = Upper(time));
        return Between(keys_[k - 1], keys_[k], time);
    }
    const std::vector<Keyframe>& keys() const { return keys_; }
    void AddKey(Keyframe k);
    int length() const { return static_cast<int>(keys_.size()); }

private:
    // The first key after `time`, for a time inside the keys.
    size_t Upper(float time) const;
    static float Between(const Keyframe& k0, const Keyframe& k1, float time);
    std::vector<Keyframe> keys_;  // sorted by time
    mutable int segment_ = 0;     // a hint only: any value gives the same results
};
