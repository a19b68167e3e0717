#include "customers/CustomerFigure.h"

#include <cmath>
#include <string>

#include "platform/Animator.h"
#include "platform/Assets.h"
#include "platform/SpriteRenderer.h"
#include "platform/Time.h"

void CustomerFigure::RemapReferences(const CloneMap& m) {
    m.Remap(animator);
    m.Remap(bubble);
    for (SpriteRenderer*& r : legs) m.Remap(r);
    for (SpriteRenderer*& r : arms) m.Remap(r);
}

SpriteRef CustomerFigure::Named(const std::string& name) {
    // Missing frames are not an error: the figure just keeps its dressed picture.
    return Assets::sprites().Has(name) ? Assets::sprites().Find(name) : nullptr;
}

void CustomerFigure::Refresh(SpriteRenderer* r, Look& look, bool isLeg) {
    if (r->sprite == look.shown && look.base) return;
    // Dressed anew (or first seen): derive this picture's frames once.
    look.base = r->sprite;
    look.frames.clear();
    if (!look.base) return;
    if (isLeg) {
        for (int k = 0; k < walkFrames; ++k)
            if (SpriteRef f = Named(look.base->name + "_walk_" + std::to_string(k))) look.frames.push_back(f);
    } else if (SpriteRef f = Named(look.base->name + "_buy")) {
        look.frames.push_back(f);
    }
}

void CustomerFigure::Update() {
    legLooks_.resize(legs.size());
    armLooks_.resize(arms.size());
    Vector3 pos = transform().position();
    bool moving = Vector3::Distance(pos, lastPosition_) > 1e-5f;
    lastPosition_ = pos;
    bool buying = animator && animator->currentState() == buyState;

    float speed = 1.f;
    if (animator && !animator->states.empty()) speed = animator->states.front().speed;
    if (moving && !buying) walkTime_ += Time::deltaTime() * speed;
    else walkTime_ = 0;

    for (size_t i = 0; i < legs.size(); ++i) {
        SpriteRenderer* r = legs[i];
        if (!r) continue;
        Look& look = legLooks_[i];
        Refresh(r, look, true);
        SpriteRef show = look.base;
        if (moving && !buying && !look.frames.empty() && walkFrameTime > 0) {
            int k = static_cast<int>(walkTime_ / walkFrameTime) % static_cast<int>(look.frames.size());
            show = look.frames[k];
        }
        r->sprite = show;
        look.shown = show;
    }
    for (size_t i = 0; i < arms.size(); ++i) {
        SpriteRenderer* r = arms[i];
        if (!r) continue;
        Look& look = armLooks_[i];
        Refresh(r, look, false);
        SpriteRef show = buying && !look.frames.empty() ? look.frames[0] : look.base;
        r->sprite = show;
        look.shown = show;
    }
}

void CustomerFigure::OnDisable() {
    if (!bubble) return;
    bubble->ResetTrigger("Show");
    bubble->ResetTrigger("Hide");
    bubble->Play(bubbleOffState);
}
