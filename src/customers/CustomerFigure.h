#pragma once
#include <vector>

#include "platform/GameObject.h"
#include "platform/Sprite.h"

class Animator;
class SpriteRenderer;

// The figure's picture swaps that the shared animation clips can't hold, because every customer
// wears its own legs and arms: the walk cycle steps the legs through "<leg>_walk_<k>" while the
// figure moves, and the buying animation shows the arms as "<arm>_buy".
class CustomerFigure : public Behaviour<CustomerFigure> {
public:
    Animator* animator = nullptr;
    std::vector<SpriteRenderer*> legs;
    std::vector<SpriteRenderer*> arms;
    int walkFrames = 4;
    float walkFrameTime = 0.12f;
    // The animator state that plays the purchase.
    const char* buyState = "Buy";
    // The bubble's animation and its empty state: a figure going back to the pool takes no
    // bubble with it into its next visit.
    Animator* bubble = nullptr;
    const char* bubbleOffState = "Off";

    void RemapReferences(const CloneMap& m) override;
    void Update() override;
    void OnDisable() override;
    // After the animator, so the swaps win over its frame.
    int ExecutionOrder() const override { return 1001; }

private:
    // One renderer's own picture (as dressed) and the pictures derived from it.
    struct Look {
        SpriteRef base = nullptr;
        SpriteRef shown = nullptr;
        std::vector<SpriteRef> frames;
    };
    void Refresh(SpriteRenderer* r, Look& look, bool isLeg);
    static SpriteRef Named(const std::string& name);

    std::vector<Look> legLooks_;
    std::vector<Look> armLooks_;
    Vector3 lastPosition_{};
    float walkTime_ = 0;
};
