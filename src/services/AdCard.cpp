/*
 * Runs one ad at a time from Begin to a single outcome. Update advances the clocks, which decide
 * through canSkip and canClose which button shows and what Escape does. Close and Skip both end in
 * Finish, while destruction during an ad reports through OnDestroy.
 */
#include "services/AdCard.h"

#include <cmath>

#include "platform/Input.h"
#include "platform/Time.h"

// Copies only the widget references. A clone starts idle, with no callback and its buttons
// unwired, so it wires its own in Awake.
AdCard::AdCard(const AdCard& o)
    : Behaviour<AdCard>(o),
      titleText(o.titleText),
      countdownText(o.countdownText),
      closeButton(o.closeButton),
      skipButton(o.skipButton) {}

void AdCard::RemapReferences(const CloneMap& m) {
    m.Remap(titleText);
    m.Remap(countdownText);
    m.Remap(closeButton);
    m.Remap(skipButton);
}

void AdCard::Awake() {
    // Begin also calls Awake directly; without this guard each button would get its listener
    // twice.
    if (wired_) return;
    wired_ = true;
    if (closeButton)
        if (auto* b = closeButton->GetComponent<Button>()) b->onClick.AddListener([this] { Close(); });
    if (skipButton)
        if (auto* b = skipButton->GetComponent<Button>()) b->onClick.AddListener([this] { Skip(); });
}

std::string AdCard::CountdownText(float remaining) {
    if (remaining <= 0) return "Thanks for watching!";
    // Rounds up, so 4.2 shows 5 and the count never reads 0 while time is left.
    return "Ad ends in " + std::to_string(static_cast<int>(std::ceil(remaining))) + " s";
}

// With a 15 second video and a skip time of 5, Skip is offered from 5 seconds until the end, then
// Close replaces it. A length of zero or less can be closed at once and never skipped.
void AdCard::Begin(const std::string& placement, float videoSeconds, float skipAfterSeconds,
                   std::function<void(AdShowCompletion)> done) {
    placement_ = placement;
    remaining_ = videoSeconds > 0 ? videoSeconds : 0;
    skipAfter_ = skipAfterSeconds > 0 ? skipAfterSeconds : 0;
    elapsed_ = 0;
    done_ = std::move(done);
    showing_ = true;
    gameObject->SetActive(true);
    Awake();  // wire the buttons even if the scene wakes the card later
    transform().SetAsLastSibling();
    Refresh();
}

void AdCard::Update() {
    if (!showing_) return;
    float dt = Time::unscaledDeltaTime();
    elapsed_ += dt;
    if (remaining_ > 0) remaining_ = std::max(0.f, remaining_ - dt);
    if (Input::GetKeyDown(KeyCode::Escape)) {
        // Noted before closing, because Finish clears showing_ and ownsBack must still hold for
        // the rest of this frame.
        backFrame_ = Time::frameCount();
        if (canClose()) Close();
        else if (canSkip()) Skip();
        return;
    }
    Refresh();
}

bool AdCard::ownsBack() const { return showing_ || backFrame_ == Time::frameCount(); }

void AdCard::Refresh() {
    if (countdownText) countdownText->text = CountdownText(remaining_);
    if (skipButton) skipButton->SetActive(canSkip());
    if (closeButton) closeButton->SetActive(canClose());
}

void AdCard::Close() {
    if (canClose()) Finish(AdShowCompletion::Completed);
}

void AdCard::Skip() {
    if (canSkip()) Finish(AdShowCompletion::Skipped);
}

void AdCard::Finish(AdShowCompletion c) {
    showing_ = false;
    gameObject->SetActive(false);
    // Takes the callback out before calling it, so a callback that begins another ad does not have
    // its new one wiped.
    auto done = std::move(done_);
    done_ = nullptr;
    if (done) done(c);
}

void AdCard::OnDestroy() {
    if (!showing_) return;
    showing_ = false;
    auto done = std::move(done_);
    done_ = nullptr;
    if (done) done(AdShowCompletion::Unknown);
}
