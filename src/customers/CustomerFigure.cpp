#include "customers/CustomerFigure.h"

#include <charconv>
#include <cmath>
#include <string>

#include "platform/Animator.h"
#include "platform/Assets.h"
#include "platform/SpriteRenderer.h"
#include "platform/Time.h"

void CustomerFigure::RemapReferences(const CloneMap& m) {
    m.Remap(animator);
    m.Remap(bubble);
    m.Remap(figure);
    for (SpriteRenderer*& r : legs) m.Remap(r);
    for (SpriteRenderer*& r : arms) m.Remap(r);
}

SpriteRef CustomerFigure::Named(const std::string& name) {
    // Missing frames are not an error: the figure just keeps its dressed picture.
    return Assets::sprites().Has(name) ? Assets::sprites().Find(name) : nullptr;
}

// The name of a frame of `base`: base + suffix (+ number). Built in one kept string, so a pooled
// customer dressed anew doesn't allocate once names have been this long before.
static const std::string& FrameName(const std::string& base, const char* suffix, int number = -1) {
    static std::string name;
    name.assign(base);
    name += suffix;
    if (number >= 0) {
        char digits[16];
        auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
        name.append(digits, end);
    }
    return name;
}

void CustomerFigure::Refresh(SpriteRenderer* r, Look& look, bool isLeg) {
    if (r->sprite == look.shown && look.base) return;
    // Dressed anew (or first seen): derive this picture's frames once.
    look.base = r->sprite;
    look.frames.clear();
    if (!look.base) return;
    if (isLeg) {
        for (int k = 0; k < walkFrames; ++k)
            if (SpriteRef f = Named(FrameName(look.base->name, "_walk_", k))) look.frames.push_back(f);
    } else if (SpriteRef f = Named(FrameName(look.base->name, "_buy"))) {
        look.frames.push_back(f);
    }
}

bool CustomerFigure::Redressed() const {
    const Look* look = legLooks_.data();
    for (const SpriteRenderer* r : legs) {
        if (r && r->sprite != look->shown) return true;
        ++look;
    }
    look = armLooks_.data();
    for (const SpriteRenderer* r : arms) {
        if (r && r->sprite != look->shown) return true;
        ++look;
    }
    return false;
}

void CustomerFigure::ShowLegs(int legFrame) {
    for (size_t i = 0; i < legs.size(); ++i) {
        SpriteRenderer* r = legs[i];
        if (!r) continue;
        Look& look = legLooks_[i];
        Refresh(r, look, true);
        SpriteRef show = look.base;
        if (legFrame >= 0 && !look.frames.empty())
            show = look.frames[static_cast<size_t>(legFrame % static_cast<int>(look.frames.size()))];
        r->sprite = show;
        look.shown = show;
    }
    shownLegFrame_ = legFrame;
}

void CustomerFigure::ShowArms(bool buying) {
    for (size_t i = 0; i < arms.size(); ++i) {
        SpriteRenderer* r = arms[i];
        if (!r) continue;
        Look& look = armLooks_[i];
        Refresh(r, look, false);
        SpriteRef show = buying && !look.frames.empty() ? look.frames[0] : look.base;
        r->sprite = show;
        look.shown = show;
    }
    shownBuying_ = buying;
}

bool CustomerFigure::FollowState() {
    const std::string& state = animator->currentState();
    if (state == seenState_) return false;
    seenState_ = state;
    buying_ = state == buyState;
    return true;
}

void CustomerFigure::Update() {
    // First seen (or parts added): every renderer gets its look worked out.
    bool anew = false;
    if (legLooks_.size() != legs.size() || armLooks_.size() != arms.size()) {
        legLooks_.resize(legs.size());
        armLooks_.resize(arms.size());
        anew = true;
    }
    const bool moving = stepMoved_;
    const bool entered = animator && !animator->asleep() && FollowState();
    const bool buying = buying_;

    float speed = 1.f;
    if (animator && !animator->states.empty()) speed = animator->states.front().speed;
    const float step = Time::deltaTime() * speed;
    const bool walking = moving && !buying;
    if (walking) walkTime_ += step;
    else walkTime_ = 0;

    // The bob runs on the animator's clock: from the entry of the state, wrapping each cycle.
    if (animator && !buying && figure) {
        float t = (entered ? 0.f : bobTime_) + step;
        if (walkCycle > 0 && t >= walkCycle) t = std::fmod(t, walkCycle);
        bobTime_ = t;
        figure->transform().localPosition.y = walkBob.Evaluate(t);
    }

    // The legs step through their frames only while walking; -1 shows them as dressed.
    const int legFrame = walking && walkFrameTime > 0 ? static_cast<int>(walkTime_ / walkFrameTime) : -1;
    const bool redressed = anew || Redressed();
    if (redressed || legFrame != shownLegFrame_) ShowLegs(legFrame);
    if (redressed || buying != shownBuying_) ShowArms(buying);
}

void CustomerFigure::FixedUpdate() {
    // After the customer's own step (a later order): did it walk?
    Vector3 local = transform().localPosition;
    stepMoved_ = Vector3::Distance(local, stepPosition_) > 1e-5f;
    stepPosition_ = local;
}

void CustomerFigure::OnDisable() {
    if (!bubble) return;
    bubble->ResetTrigger("Show");
    bubble->ResetTrigger("Hide");
    bubble->Play(bubbleOffState);
}
