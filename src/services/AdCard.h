#pragma once
#include <functional>
#include <string>

#include "platform/AdNetwork.h"
#include "platform/GameObject.h"
#include "platform/UI.h"

// The full-screen card the in-house network plays as its "video": a countdown, a skip button
// once skipping is allowed, and a close button when the video has run to the end. It counts in
// real time, since game time stands still while an ad plays.
class AdCard : public Behaviour<AdCard> {
public:
    Text* titleText = nullptr;
    Text* countdownText = nullptr;
    GameObject* closeButton = nullptr;
    GameObject* skipButton = nullptr;

    AdCard() = default;
    AdCard(const AdCard& o);
    void RemapReferences(const CloneMap& m) override;

    void Awake() override;
    void Update() override;
    void OnDestroy() override;

    // Shows the card. `done` gets the outcome once, when the player closes or skips it, or with
    // Unknown if the card goes away before that.
    void Begin(const std::string& placement, float videoSeconds, float skipAfterSeconds,
               std::function<void(AdShowCompletion)> done);
    void Close();  // close button: only once the video has run to the end
    void Skip();   // skip button: only once skipping is allowed
    // Drops the outcome callback (the network is going away).
    void Detach() { done_ = nullptr; }

    bool showing() const { return showing_; }
    float remaining() const { return remaining_; }
    bool canSkip() const { return showing_ && elapsed_ >= skipAfter_ && remaining_ > 0; }
    bool canClose() const { return showing_ && remaining_ <= 0; }
    // Up, or answered Back this frame: either way Back belongs to the card, not the windows below.
    bool ownsBack() const;

    static std::string CountdownText(float remaining);

private:
    void Finish(AdShowCompletion c);
    void Refresh();
    bool wired_ = false;
    int64_t backFrame_ = -1;
    bool showing_ = false;
    float elapsed_ = 0;
    float remaining_ = 0;
    float skipAfter_ = 0;
    std::string placement_;
    std::function<void(AdShowCompletion)> done_;
};
