#pragma once
#include <cstdint>

// Frame clock. The runtime advances it once per frame; the scene switches `deltaTime` to the
// fixed step while it runs physics steps.
class Time {
public:
    static float deltaTime() { return inFixedStep_ ? fixedDeltaTime : deltaTime_ * timeScale; }
    static float unscaledDeltaTime() { return deltaTime_; }
    static float time() { return time_; }
    static float unscaledTime() { return unscaledTime_; }
    static int64_t frameCount() { return frameCount_; }
    static bool inFixedStep() { return inFixedStep_; }

    static inline float timeScale = 1.f;
    static inline float fixedDeltaTime = 0.02f;
    // Longest frame the clock accepts; a stall beyond it is not caught up.
    static inline float maximumDeltaTime = 0.3333f;

    // Runtime side.
    static void BeginFrame(float unscaledDelta);
    static void SetFixedStep(bool on) { inFixedStep_ = on; }
    static void Reset();

private:
    static inline float deltaTime_ = 0;
    static inline float time_ = 0;
    static inline float unscaledTime_ = 0;
    static inline int64_t frameCount_ = 0;
    static inline bool inFixedStep_ = false;
};
