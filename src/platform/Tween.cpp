/*
 * Runs timed interpolations: a starter captures the starting state in a closure, Add files it as
 * an item, and Tick hands the closure a progress that ends at 1 when the duration is used up.
 * Stopping only marks an item dead; the sweep at the end of Tick removes it. Items started from
 * inside a callback wait in incoming_, so the vector being walked is not reallocated under Tick's
 * reference, and they get their first step on the next Tick.
 */
#include "platform/Tween.h"

#include <algorithm>
#include <cmath>

#include "platform/GameObject.h"
#include "platform/Scene.h"

// Four parabolas of equal steepness, each shifted to its own low point. For t = 0.5 the second
// applies: t becomes -0.045, and 7.5625 * 0.0021 + 0.75 gives about 0.766.
static float OutBounce(float t) {
    const float n1 = 7.5625f, d1 = 2.75f;
    if (t < 1 / d1) return n1 * t * t;
    if (t < 2 / d1) { t -= 1.5f / d1; return n1 * t * t + 0.75f; }
    if (t < 2.5f / d1) { t -= 2.25f / d1; return n1 * t * t + 0.9375f; }
    t -= 2.625f / d1;
    return n1 * t * t + 0.984375f;
}

float Evaluate(Ease ease, float t) {
    t = Mathf::Clamp01(t);
    switch (ease) {
        case Ease::Linear: return t;
        case Ease::InQuad: return t * t;
        case Ease::OutQuad: return 1 - (1 - t) * (1 - t);
        case Ease::InOutQuad: return t < 0.5f ? 2 * t * t : 1 - std::pow(-2 * t + 2, 2.f) / 2;
        case Ease::OutBack: {
            // The curve passes its goal before settling: t = 0.5 already gives about 1.088.
            const float c1 = 1.70158f, c3 = c1 + 1;
            return 1 + c3 * std::pow(t - 1, 3.f) + c1 * std::pow(t - 1, 2.f);
        }
        case Ease::OutBounce: return OutBounce(t);
        case Ease::OutElastic: {
            // The ends are returned exactly, since the formula gives about 1.0005 at t = 1.
            if (t == 0 || t == 1) return t;
            const float c4 = (2 * Mathf::PI) / 3;
            return std::pow(2.f, -10 * t) * std::sin((t * 10 - 0.75f) * c4) + 1;
        }
    }
    return t;
}

int TweenRunner::Add(Item item) {
    item.id = nextId_++;
    (ticking_ ? incoming_ : tweens_).push_back(std::move(item));
    return nextId_ - 1;
}

int TweenRunner::Scale(GameObject* target, Vector3 to, float duration, Options options) {
    Vector3 from = target->transform().localScale;
    Ease ease = options.ease;
    return Add({0, target, duration, 0, std::move(options), [target, from, to, ease](float t) {
                    float e = Evaluate(ease, t);
                    target->transform().localScale = from + (to - from) * e;
                }});
}

int TweenRunner::Move(GameObject* target, Vector3 to, float duration, Options options) {
    Vector3 from = target->transform().localPosition;
    Ease ease = options.ease;
    return Add({0, target, duration, 0, std::move(options), [target, from, to, ease](float t) {
                    float e = Evaluate(ease, t);
                    target->transform().localPosition = from + (to - from) * e;
                }});
}

int TweenRunner::Value(GameObject* owner, float duration, std::function<void(float)> apply, Options options) {
    Ease ease = options.ease;
    return Add({0, owner, duration, 0, std::move(options), [apply = std::move(apply), ease](float t) { apply(Evaluate(ease, t)); }});
}

void TweenRunner::Stop(int id) {
    for (auto* l : {&tweens_, &incoming_})
        for (auto& t : *l)
            if (t.id == id) t.dead = true;
}

// Marked items never reach onComplete through a later Tick.
void TweenRunner::StopAll(GameObject* target) {
    for (auto* l : {&tweens_, &incoming_})
        for (auto& t : *l)
            if (t.target == target) t.dead = true;
}

void TweenRunner::Tick(float dt, float unscaledDt) {
    ticking_ = true;
    for (size_t i = 0; i < tweens_.size(); ++i) {
        Item& it = tweens_[i];
        if (it.dead) continue;
        float step = it.options.unscaledTime ? unscaledDt : dt;
        if (it.options.delay > 0) {
            it.options.delay -= step;
            if (it.options.delay > 0) continue;
            // Time left over from the delay counts towards the tween: a delay of 0.1 with a step
            // of 0.25 starts it at 0.15 elapsed.
            step = -it.options.delay;
            it.options.delay = 0;
        }
        it.elapsed += step;
        float t = it.duration <= 0 ? 1.f : std::min(1.f, it.elapsed / it.duration);
        it.apply(t);
        if (t >= 1.f) {
            it.dead = true;
            // Moved out first, so the callback runs from a local and not from the stored item.
            auto done = std::move(tweens_[i].options.onComplete);
            if (done) done();
        }
    }
    ticking_ = false;
    tweens_.erase(std::remove_if(tweens_.begin(), tweens_.end(), [](const Item& t) { return t.dead; }), tweens_.end());
    for (auto& t : incoming_) tweens_.push_back(std::move(t));
    incoming_.clear();
}

namespace Tween {
int Scale(GameObject* target, Vector3 to, float duration, Ease ease, std::function<void()> onComplete) {
    Scene* s = target && target->scene() ? target->scene() : Scene::current();
    if (!s) return 0;
    TweenRunner::Options o;
    o.ease = ease;
    o.onComplete = std::move(onComplete);
    return s->tweens().Scale(target, to, duration, std::move(o));
}
}  // namespace Tween
