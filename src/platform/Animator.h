#pragma once
#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/AnimationCurve.h"
#include "platform/GameObject.h"
#include "platform/Sprite.h"

// What an animation track drives on its target object.
// Interactable drives the CanvasGroup of the target: a window stops taking presses the moment it
// starts to close.
enum class AnimProperty { ScaleX, ScaleY, Scale, PositionX, PositionY, RotationZ, Alpha, Active, Sprite, Interactable };

struct AnimTrack {
    std::string path;  // target relative to the animator's object; "" = the object itself
    AnimProperty property = AnimProperty::Scale;
    AnimationCurve curve;                              // every property but Sprite
    std::vector<std::pair<float, SpriteRef>> frames;   // Sprite: (time, sprite), held until the next
};

struct AnimEvent {
    float time = 0;
    std::string function;  // handler name bound on the animator
    // An event that finishes an operation (a reward handed over at the end of its clip) runs even
    // when the state is left before its time: a window closed mid-clip must not drop it.
    bool runIfCut = false;
};

struct AnimationClip {
    std::string name;
    float length = 1.f;
    bool loop = false;
    std::vector<AnimTrack> tracks;
    std::vector<AnimEvent> events;
};

struct AnimCondition {
    enum Kind { Trigger, BoolTrue, BoolFalse, FloatGreater, FloatLess } kind = Trigger;
    std::string parameter;
    float threshold = 0;
};

struct AnimTransition {
    std::string from;  // "" = from any state
    std::string to;
    std::vector<AnimCondition> conditions;
    bool hasExitTime = false;  // only once the current clip has played to its end
    bool canTransitionToSelf = false;
};

struct AnimatorState {
    std::string name;
    std::shared_ptr<const AnimationClip> clip;  // may be empty: a state that does nothing
    float speed = 1.f;
};

// A small animation state machine: named states playing clips, triggers, bool and float
// parameters, transitions, and events at given clip times calling bound handlers.
class Animator : public Behaviour<Animator> {
public:
    using EventHandler = std::function<void(GameObject* self)>;

    std::vector<AnimatorState> states;
    std::vector<AnimTransition> transitions;
    std::string defaultState;
    bool unscaledTime = false;

    Animator() = default;
    Animator(const Animator& o);
    Animator& operator=(const Animator&) = delete;  // caches point into its own maps and tree

    // Building.
    AnimatorState& AddState(const std::string& name, std::shared_ptr<const AnimationClip> clip, float speed = 1.f);
    // A trigger that moves from any state to `to` (the usual "Show"/"Hide"/"Reward" pattern).
    void AddTriggerTransition(const std::string& trigger, const std::string& to, const std::string& from = "");
    void AddExitTransition(const std::string& from, const std::string& to);
    void BindEvent(const std::string& function, EventHandler handler) { handlers_[function] = std::move(handler); }
    // Binds an event to a member of a component on the animator's object or a parent.
    template <class T>
    void BindEvent(const std::string& function, void (T::*method)()) {
        handlers_[function] = [method](GameObject* self) {
            if (T* t = self->GetComponentInParent<T>()) (t->*method)();
        };
    }

    // Parameters. A changed parameter, a trigger or Play wakes an animator that sleeps in a
    // finished state.
    void SetTrigger(const std::string& name) {
        if (!IsTriggerSet(name)) triggers_.push_back(name);
        conditionsChanged_ = true;
        Wake();
    }
    void ResetTrigger(const std::string& name) { std::erase(triggers_, name); }
    bool IsTriggerSet(const std::string& name) const {
        return std::find(triggers_.begin(), triggers_.end(), name) != triggers_.end();
    }
    void SetBool(const std::string& name, bool v) { SetBool(BoolId(name), v); }
    bool GetBool(const std::string& name) const;
    void SetFloat(const std::string& name, float v) { SetFloat(FloatId(name), v); }
    float GetFloat(const std::string& name) const;
    // The slot of a parameter, made on first use, for callers that set it every step.
    int BoolId(const std::string& name);
    int FloatId(const std::string& name);
    void SetBool(int id, bool v) {
        auto& slot = bools_[static_cast<size_t>(id)];
        if (slot.value != v) slot.value = v, conditionsChanged_ = true, Wake();
    }
    void SetFloat(int id, float v) {
        auto& slot = floats_[static_cast<size_t>(id)];
        if (!(slot.value == v)) slot.value = v, conditionsChanged_ = true, Wake();
    }
    // True while in a finished state with nothing that could move it on (stepping does nothing).
    bool asleep() const { return asleep_; }

    // Playback.
    void Play(const std::string& state, float normalizedTime = 0.f);
    const std::string& currentState() const { return current_; }
    float normalizedTime() const;
    bool IsPlaying(const std::string& state) const { return current_ == state; }
    // Advances by dt: transitions, clip time, events, then applies the clip to the targets.
    void Step(float dt);

    void Start() override;
    void Update() override;
    void RemapReferences(const CloneMap&) override;
    void OnEnable() override { Wake(); }  // applies its clip once more when shown again
    int ExecutionOrder() const override { return 1000; }  // after game logic, like an animation pass

private:
    const AnimatorState* FindState(const std::string& name) const;
    // The current state, looked up by name only when the state or the state list changed.
    const AnimatorState* Current() {
        if (states.data() == statesData_ && states.size() == statesCount_ && currentIndex_ != -2) return currentData_;
        return ResolveCurrent();
    }
    const AnimatorState* ResolveCurrent();
    // Indices of each transition's from/to state (-1 any state or unknown), rebuilt when the
    // lists change, so a frame compares numbers instead of names.
    void IndexTransitions() {
        Current();  // notices a changed state list
        if (transitions.data() != transitionsData_ || transitions.size() != transitionsCount_) RebuildTransitionIndex();
    }
    void RebuildTransitionIndex();
    // A sleeping animator is out of the scene's update list; these put it out and back.
    void Sleep();
    void Wake() {
        if (asleep_) WakeUp();
    }
    void WakeUp();
    void ConsumeTriggers(const AnimTransition& t);
    void Enter(const std::string& state, float time);
    void Apply();
    GameObject* Target(const std::string& path);
    void ReserveTracks();
    void FireEvents(const AnimationClip& clip, float from, float to);
    // Runs the not yet reached `runIfCut` events of the current clip; called as the state is left.
    void FireCutEvents();

    std::map<std::string, EventHandler> handlers_;
    // A short list rather than a set: setting a trigger again and again allocates nothing.
    std::vector<std::string> triggers_;
    template <class V>
    struct Slot {
        std::string name;
        V value{};
    };
    // Parameters in slots that never move: conditions and callers keep their index.
    std::vector<Slot<bool>> bools_;
    std::vector<Slot<float>> floats_;
    std::string current_;
    float time_ = 0;
    bool finished_ = false;
    bool entered_ = false;
    bool asleep_ = false;
    // Whether anything a transition reads (state, parameters, triggers, the clip's end) changed
    // since the transitions were last tried and none held: until then they would not hold now.
    bool conditionsChanged_ = true;
    std::map<std::string, GameObject*> targets_;
    // Resolved once per state entry: the state, and the object of each of its clip's tracks.
    int currentIndex_ = -1;
    const AnimatorState* currentData_ = nullptr;
    const AnimatorState* statesData_ = nullptr;
    size_t statesCount_ = 0;
    const AnimationClip* targetsFor_ = nullptr;
    // Per track of that clip: its object, what it drives, and its curve: a value that never
    // changes (one key or none), or the key segment the curve was last read in.
    struct BoundTrack {
        GameObject* target = nullptr;
        const AnimationCurve* curve = nullptr;
        AnimProperty property = AnimProperty::Scale;
        bool constant = false;
        float value = 0;
        int hint = 0;
    };
    std::vector<BoundTrack> trackTargets_;
    struct TransitionIndex {
        int from = -1, to = -1;
        bool fromKnown = false;  // a named from-state that exists
        std::vector<int> slots;  // per condition: its parameter's slot (-1 for a trigger)
    };
    bool ConditionsMet(const AnimTransition& t, const TransitionIndex& x) const;
    bool TryTransition(size_t i);
    std::vector<TransitionIndex> transitionIndex_;
    // Per state: the transitions that can leave it, in the order they are tried ("any state"
    // ones first). Unused while a transition names a state that does not exist.
    std::vector<std::vector<int>> leaving_;
    bool namesUnknown_ = false;
    const AnimTransition* transitionsData_ = nullptr;
    size_t transitionsCount_ = 0;
};
