#pragma once
#include <string>
#include <vector>

#include "platform/AnimationCurve.h"
#include "platform/GameObject.h"
#include "platform/Sprite.h"

class Animator;
class SpriteRenderer;

// The figure's own motion while it walks, which the shared animation clips don't hold: every
// customer wears its own legs and arms, so the walk cycle steps the legs through
// "<leg>_walk_<k>" while the customer walks and the buying animation shows the arms as "<arm>_buy";
// and the step's bob, which the animator's walk poses leave out so that the animator sleeps
// while the customer walks straight on.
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
    // The bob: `figure`'s local y follows `walkBob` over a cycle of `walkCycle` seconds (at the
    // animator's speed) in every state but the purchase, restarting whenever a state is entered.
    GameObject* figure = nullptr;
    AnimationCurve walkBob;
    float walkCycle = 0.48f;

    void RemapReferences(const CloneMap& m) override;
    void Update() override;
    void FixedUpdate() override;
    void OnDisable() override;
    // After the animator, so the swaps win over its frame (and after the customer's step).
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
    // Whether a renderer no longer shows what the figure last gave it (dressed anew).
    bool Redressed() const;
    // Give the legs the picture of the walk frame, the arms that of the purchase (or not).
    void ShowLegs(int legFrame);
    void ShowArms(bool buying);
    // Follows the awake animator's state; true when one was entered since the last frame.
    bool FollowState();

    std::vector<Look> legLooks_;
    std::vector<Look> armLooks_;
    // Whether the latest physics step moved the customer, and where it left it. Frames come
    // faster than steps (60 to 50 a second), so a frame without a step still walks on.
    Vector3 stepPosition_{};
    bool stepMoved_ = false;
    float walkTime_ = 0;
    // The animator's state as last seen and whether it is the purchase. A sleeping animator has
    // not moved since it was last seen awake, so its name is compared only while it is awake.
    std::string seenState_;
    bool buying_ = false;
    // Time into the bob's cycle.
    float bobTime_ = 0;
    // What the pictures were last chosen for: the walk frame (before wrapping; -1 standing) and
    // the purchase. While both and the dressing stay the same, nothing needs writing.
    int shownLegFrame_ = -1;
    bool shownBuying_ = false;
};
