#include "platform/Animator.h"

#include <algorithm>
#include <cmath>

#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/SpriteRenderer.h"
#include "platform/Time.h"
#include "platform/UI.h"

Animator::Animator(const Animator& o)
    : Behaviour<Animator>(o),
      states(o.states),
      transitions(o.transitions),
      defaultState(o.defaultState),
      unscaledTime(o.unscaledTime),
      handlers_(o.handlers_),
      bools_(o.bools_),
      floats_(o.floats_) {}  // targets are looked up again in the copy (RemapReferences)

void Animator::RemapReferences(const CloneMap&) {
    // The copy's tree is complete here and nothing has run on it yet: its transitions are indexed
    // and its targets looked up now, so a pooled or placed copy that first plays in the middle
    // of the game allocates nothing then. A path that finds nothing yet is looked up again at
    // its first use.
    ReserveTracks();
    IndexTransitions();
    for (const auto& st : states)
        if (st.clip)
            for (const auto& track : st.clip->tracks)
                if (!track.path.empty() && !targets_.count(track.path))
                    if (GameObject* g = gameObject->Find(track.path)) targets_.emplace(track.path, g);
}

void Animator::ReserveTracks() {
    // Room for the longest clip of any state at once, so entering a state never allocates.
    size_t most = 0;
    for (const auto& st : states)
        if (st.clip) most = std::max(most, st.clip->tracks.size());
    trackTargets_.reserve(most);
}

AnimatorState& Animator::AddState(const std::string& name, std::shared_ptr<const AnimationClip> clip, float speed) {
    states.push_back({name, std::move(clip), speed});
    if (defaultState.empty()) defaultState = name;
    ReserveTracks();  // while the scene is built, not at the state's first play
    return states.back();
}

void Animator::AddTriggerTransition(const std::string& trigger, const std::string& to, const std::string& from) {
    AnimTransition t;
    t.from = from;
    t.to = to;
    t.conditions.push_back({AnimCondition::Trigger, trigger, 0});
    t.canTransitionToSelf = true;
    transitions.push_back(std::move(t));
}

void Animator::AddExitTransition(const std::string& from, const std::string& to) {
    AnimTransition t;
    t.from = from;
    t.to = to;
    t.hasExitTime = true;
    transitions.push_back(std::move(t));
}

template <class V>
static int FindSlot(const std::vector<V>& slots, const std::string& name) {
    for (size_t i = 0; i < slots.size(); ++i)
        if (slots[i].name == name) return static_cast<int>(i);
    return -1;
}

template <class V>
static int MakeSlot(std::vector<V>& slots, const std::string& name) {
    int i = FindSlot(slots, name);
    if (i >= 0) return i;
    slots.push_back({name, {}});
    return static_cast<int>(slots.size() - 1);
}

int Animator::BoolId(const std::string& name) { return MakeSlot(bools_, name); }
int Animator::FloatId(const std::string& name) { return MakeSlot(floats_, name); }

bool Animator::GetBool(const std::string& name) const {
    int i = FindSlot(bools_, name);
    return i >= 0 && bools_[static_cast<size_t>(i)].value;
}

float Animator::GetFloat(const std::string& name) const {
    int i = FindSlot(floats_, name);
    return i < 0 ? 0.f : floats_[static_cast<size_t>(i)].value;
}

const AnimatorState* Animator::FindState(const std::string& name) const {
    for (auto& s : states)
        if (s.name == name) return &s;
    return nullptr;
}

const AnimatorState* Animator::ResolveCurrent() {
    if (states.data() != statesData_ || states.size() != statesCount_) {
        statesData_ = states.data();
        statesCount_ = states.size();
        currentIndex_ = -2;  // look up again
        transitionsData_ = nullptr;
    }
    if (currentIndex_ == -2) {
        currentIndex_ = -1;
        for (size_t i = 0; i < states.size(); ++i)
            if (states[i].name == current_) { currentIndex_ = static_cast<int>(i); break; }
    }
    currentData_ = currentIndex_ >= 0 ? &states[currentIndex_] : nullptr;
    return currentData_;
}

void Animator::RebuildTransitionIndex() {
    conditionsChanged_ = true;
    transitionsData_ = transitions.data();
    transitionsCount_ = transitions.size();
    transitionIndex_.assign(transitions.size(), {});
    auto indexOf = [&](const std::string& name) {
        for (size_t i = 0; i < states.size(); ++i)
            if (states[i].name == name) return static_cast<int>(i);
        return -1;
    };
    namesUnknown_ = false;
    size_t triggers = 0;
    for (size_t i = 0; i < transitions.size(); ++i) {
        const AnimTransition& t = transitions[i];
        TransitionIndex& x = transitionIndex_[i];
        x.from = t.from.empty() ? -1 : indexOf(t.from);
        x.fromKnown = x.from >= 0;
        x.to = indexOf(t.to);
        if ((!t.from.empty() && !x.fromKnown) || x.to < 0) namesUnknown_ = true;
        // A parameter never set reads as false or 0, which is what a fresh slot holds.
        x.slots.clear();
        for (auto& c : t.conditions) {
            triggers += c.kind == AnimCondition::Trigger ? 1 : 0;
            bool isBool = c.kind == AnimCondition::BoolTrue || c.kind == AnimCondition::BoolFalse;
            x.slots.push_back(c.kind == AnimCondition::Trigger ? -1 : isBool ? BoolId(c.parameter) : FloatId(c.parameter));
        }
    }
    triggers_.reserve(triggers);  // every trigger a transition waits for can be set at once
    leaving_.assign(states.size(), {});
    for (size_t s = 0; s < states.size(); ++s) {
        for (size_t i = 0; i < transitions.size(); ++i)
            if (transitions[i].from.empty()) leaving_[s].push_back(static_cast<int>(i));
        for (size_t i = 0; i < transitions.size(); ++i)
            if (transitionIndex_[i].fromKnown && transitionIndex_[i].from == static_cast<int>(s))
                leaving_[s].push_back(static_cast<int>(i));
    }
}

void Animator::Play(const std::string& state, float normalizedTime) {
    const AnimatorState* s = FindState(state);
    if (!s) {
        Debug::LogWarning("Animator state not found: " + state);
        return;
    }
    float len = s->clip ? s->clip->length : 0.f;
    Wake();
    FireCutEvents();
    Enter(state, normalizedTime * len);
    Apply();
}

float Animator::normalizedTime() const {
    const AnimatorState* s = FindState(current_);
    if (!s || !s->clip || s->clip->length <= 0) return finished_ ? 1.f : 0.f;
    return time_ / s->clip->length;
}

void Animator::Enter(const std::string& state, float time) {
    conditionsChanged_ = true;
    if (current_ != state) {
        current_ = state;
        currentIndex_ = -2;
    }
    time_ = time;
    finished_ = false;
    entered_ = true;
}

bool Animator::ConditionsMet(const AnimTransition& t, const TransitionIndex& x) const {
    for (size_t i = 0; i < t.conditions.size(); ++i) {
        const AnimCondition& c = t.conditions[i];
        const size_t slot = static_cast<size_t>(x.slots[i]);
        switch (c.kind) {
            case AnimCondition::Trigger:
                if (!IsTriggerSet(c.parameter)) return false;
                break;
            case AnimCondition::BoolTrue:
                if (!bools_[slot].value) return false;
                break;
            case AnimCondition::BoolFalse:
                if (bools_[slot].value) return false;
                break;
            case AnimCondition::FloatGreater:
                if (!(floats_[slot].value > c.threshold)) return false;
                break;
            case AnimCondition::FloatLess:
                if (!(floats_[slot].value < c.threshold)) return false;
                break;
        }
    }
    return true;
}

// Tries one transition from the current state; true when it was taken.
bool Animator::TryTransition(size_t i) {
    const AnimTransition& t = transitions[i];
    const TransitionIndex& x = transitionIndex_[i];
    bool anyState = t.from.empty();
    // A named from-state matches only while it is current; names of states that don't exist are
    // compared as text.
    if (!anyState && (x.fromKnown ? x.from != currentIndex_ : t.from != current_)) return false;
    if (anyState && (x.to >= 0 ? x.to == currentIndex_ : t.to == current_) && !t.canTransitionToSelf) return false;
    if (t.hasExitTime && !finished_) return false;
    if (!ConditionsMet(t, x)) return false;
    // Before the triggers are consumed: a handler that asks for this same transition again
    // (closing the window it belongs to) is then already satisfied.
    FireCutEvents();
    ConsumeTriggers(t);
    Enter(t.to, 0);
    Current();
    return true;
}

void Animator::ConsumeTriggers(const AnimTransition& t) {
    for (auto& c : t.conditions)
        if (c.kind == AnimCondition::Trigger) ResetTrigger(c.parameter);
}

void Animator::Start() {
    if (!entered_ && !defaultState.empty()) Enter(defaultState, 0);
    Apply();
}

void Animator::Update() { Step(unscaledTime ? Time::unscaledDeltaTime() : Time::deltaTime()); }

void Animator::FireEvents(const AnimationClip& clip, float from, float to) {
    for (auto& e : clip.events) {
        bool crossed = (e.time > from && e.time <= to) || (from == 0 && e.time == 0 && to > 0);
        if (!crossed) continue;
        auto it = handlers_.find(e.function);
        if (it == handlers_.end()) {
            Debug::LogWarning("Animation event has no receiver: " + e.function);
            continue;
        }
        it->second(gameObject);
    }
}

void Animator::FireCutEvents() {
    if (!entered_ || finished_) return;
    const AnimatorState* s = Current();
    if (!s || !s->clip) return;
    const float at = time_;
    // Copied first: a handler may change the state or the clip list.
    std::vector<std::string> due;
    for (auto& e : s->clip->events)
        if (e.runIfCut && (e.time > at || (at == 0 && e.time == 0))) due.push_back(e.function);
    finished_ = true;  // the clip is over; nothing fires twice if a handler plays another state
    for (auto& name : due) {
        auto it = handlers_.find(name);
        if (it != handlers_.end()) it->second(gameObject);
    }
}

void Animator::Step(float dt) {
    if (asleep_ && states.data() == statesData_ && states.size() == statesCount_ &&
        transitions.data() == transitionsData_ && transitions.size() == transitionsCount_)
        return;
    Wake();
    if (!entered_ && !defaultState.empty()) Enter(defaultState, 0);
    const bool wasFinished = finished_;

    // Transitions: the first whose conditions hold wins; "any state" ones are checked first.
    IndexTransitions();
    bool moved = false;
    if (!conditionsChanged_) {
        // Nothing they read has changed since none held.
    } else if (!namesUnknown_ && currentIndex_ >= 0 && static_cast<size_t>(currentIndex_) < leaving_.size()) {
        for (int i : leaving_[static_cast<size_t>(currentIndex_)])
            if (TryTransition(static_cast<size_t>(i))) { moved = true; break; }
    } else {
        for (int pass = 0; pass < 2 && !moved; ++pass)
            for (size_t i = 0; i < transitions.size(); ++i) {
                if ((pass == 0) != transitions[i].from.empty()) continue;
                if (TryTransition(i)) { moved = true; break; }
            }
    }
    if (!moved) conditionsChanged_ = false;

    const AnimatorState* s = Current();
    if (s && s->clip && !finished_) {
        const AnimationClip& clip = *s->clip;
        float from = time_;
        float to = time_ + dt * s->speed;
        if (clip.loop && clip.length > 0) {
            if (to >= clip.length) {
                FireEvents(clip, from, clip.length);
                to = std::fmod(to, clip.length);
                FireEvents(clip, -1.f, to);
            } else {
                FireEvents(clip, from, to);
            }
            time_ = to;
        } else {
            if (to >= clip.length) {
                to = clip.length;
                finished_ = true;
                conditionsChanged_ = true;  // exit-time transitions may leave now
            }
            time_ = to;
            Apply();
            // Events last: a handler may start another state or hide the object.
            FireEvents(clip, from, to);
            return;
        }
    } else if (s && !s->clip) {
        if (!finished_) conditionsChanged_ = true;
        finished_ = true;
    }
    Apply();
    // Finished before this step and nothing moved it on: every later step would apply the same
    // values again, until a trigger, a changed parameter, Play or being shown again.
    if (wasFinished && finished_ && !moved && entered_) Sleep();
}

void Animator::Sleep() {
    asleep_ = true;
    if (gameObject && gameObject->scene()) gameObject->scene()->Unlist(this);
}

void Animator::WakeUp() {
    asleep_ = false;
    if (gameObject && gameObject->scene()) gameObject->scene()->Relist(this);
}

GameObject* Animator::Target(const std::string& path) {
    if (path.empty()) return gameObject;
    auto it = targets_.find(path);
    if (it != targets_.end()) return it->second;
    GameObject* g = gameObject->Find(path);
    targets_[path] = g;
    return g;
}

static void SetAlpha(GameObject* g, float a) {
    if (auto* cg = g->GetComponent<CanvasGroup>()) { cg->alpha = a; return; }
    if (auto* gr = g->GetComponent<Graphic>()) { gr->color.a = a; return; }
    if (auto* sr = g->GetComponent<SpriteRenderer>()) sr->color.a = a;
}

void Animator::Apply() {
    const AnimatorState* s = Current();
    if (!s || !s->clip) return;
    const AnimationClip& clip = *s->clip;
    const size_t count = clip.tracks.size();
    if (targetsFor_ != &clip || trackTargets_.size() != count) {
        targetsFor_ = &clip;
        trackTargets_.clear();
        if (trackTargets_.capacity() < count) ReserveTracks();  // states added behind AddState's back
        for (auto& track : clip.tracks) {
            const auto& keys = track.curve.keys();
            // Clips are built once and only read from then on.
            trackTargets_.push_back({Target(track.path), &track.curve, track.property, keys.size() <= 1,
                                     keys.empty() ? 0.f : keys.front().value, 0});
        }
    }
    // Showing or hiding an object runs its components' code, which may play another state here
    // (and rebuild the lists): the loop then reads them afresh, as indexing them each time would.
    const float time = time_;
    const AnimTrack* tracks = clip.tracks.data();
    BoundTrack* bound = trackTargets_.data();
    size_t n = std::min(clip.tracks.size(), trackTargets_.size());
    for (size_t i = 0; i < n; ++i) {
        BoundTrack& b = bound[i];
        GameObject* g = b.target;
        if (!g) continue;
        const AnimProperty property = b.property;
        if (property == AnimProperty::Sprite) {
            SpriteRef pick = nullptr;
            for (auto& [t, sp] : tracks[i].frames)
                if (t <= time || pick == nullptr) pick = sp;
            if (auto* sr = g->GetComponent<SpriteRenderer>()) sr->sprite = pick;
            else if (auto* im = g->GetComponent<Image>()) im->sprite = pick;
            continue;
        }
        const float v = b.constant ? b.value : b.curve->Evaluate(time, b.hint);
        Transform& tr = g->transform();
        switch (property) {
            case AnimProperty::ScaleX: tr.localScale.x = v; break;
            case AnimProperty::ScaleY: tr.localScale.y = v; break;
            case AnimProperty::Scale: tr.localScale = {v, v, tr.localScale.z}; break;
            case AnimProperty::PositionX: tr.localPosition.x = v; break;
            case AnimProperty::PositionY: tr.localPosition.y = v; break;
            case AnimProperty::RotationZ: tr.localEulerAngles.z = v; break;
            case AnimProperty::Alpha: SetAlpha(g, v); break;
            case AnimProperty::Interactable:
                if (auto* cg = g->GetComponent<CanvasGroup>()) cg->interactable = v > 0.5f;
                break;
            case AnimProperty::Active:
                if (g->activeSelf() != (v > 0.5f)) {
                    g->SetActive(v > 0.5f);
                    tracks = clip.tracks.data();
                    bound = trackTargets_.data();
                    n = std::min(clip.tracks.size(), trackTargets_.size());
                }
                break;
            case AnimProperty::Sprite: break;
        }
    }
}
