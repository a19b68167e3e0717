#pragma once
#include <functional>
#include <vector>

#include "platform/Math.h"

class GameObject;

enum class Ease { Linear, InQuad, OutQuad, InOutQuad, OutBack, OutBounce, OutElastic };
float Evaluate(Ease ease, float t);

// Small tweening library: scales (or moves) an object over a duration with an easing curve and
// calls back when done. Tweens run on the scene's runner and stop with their object.
class TweenRunner {
public:
    struct Options {
        Ease ease = Ease::Linear;
        bool unscaledTime = false;
        float delay = 0;
        std::function<void()> onComplete;
    };
    int Scale(GameObject* target, Vector3 to, float duration, Options options);
    int Move(GameObject* target, Vector3 toLocal, float duration, Options options);
    // A general tween of a value from 0 to 1 (eased), handed to `apply` each frame.
    int Value(GameObject* owner, float duration, std::function<void(float)> apply, Options options);
    void Stop(int id);
    void StopAll(GameObject* target);
    void Tick(float dt, float unscaledDt);
    void Clear() { tweens_.clear(); incoming_.clear(); }
    size_t count() const { return tweens_.size() + incoming_.size(); }

private:
    struct Item {
        int id;
        GameObject* target;
        float duration, elapsed = 0;
        Options options;
        std::function<void(float)> apply;
        bool dead = false;
    };
    int Add(Item item);
    std::vector<Item> tweens_, incoming_;
    int nextId_ = 1;
    bool ticking_ = false;
};

// Shorthands on the current scene's runner.
namespace Tween {
int Scale(GameObject* target, Vector3 to, float duration, Ease ease = Ease::Linear, std::function<void()> onComplete = {});
}
