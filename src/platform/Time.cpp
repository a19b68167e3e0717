/*
 * Advances the static frame clock: each frame's length is clamped to 0..maximumDeltaTime before
 * feeding the scaled and unscaled totals.
 */
#include "platform/Time.h"

#include <algorithm>

void Time::BeginFrame(float unscaledDelta) {
    deltaTime_ = std::clamp(unscaledDelta, 0.f, maximumDeltaTime);
    time_ += deltaTime_ * timeScale;
    unscaledTime_ += deltaTime_;
    ++frameCount_;
}

void Time::Reset() {
    deltaTime_ = time_ = unscaledTime_ = 0;
    frameCount_ = 0;
    inFixedStep_ = false;
    timeScale = 1.f;
    fixedDeltaTime = 0.02f;
}
