/*
 * Plays the part of an ad network using countdowns that advance only in Tick. Initialize and Load
 * start timers, and Tick reports their results to the listener directly. Refusals and show events
 * go through Post into posted_, which the next Tick empties before it moves any timer.
 * Initialization has to finish before a Load is accepted, and a Show needs a loaded placement, no
 * other show running and an AdCard in the scene. Each successful Show uses up its load.
 */
#include "services/InHouseAdNetwork.h"

#include <algorithm>
#include <cmath>

#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/SceneManager.h"
#include "services/AdCard.h"

namespace {
// NaN becomes 1 because clamp can't order it; other values go to the nearer end, so 1.5 gives 1
// and -0.2 gives 0.
float Clamp01Setting(float v, const char* name) {
    if (std::isnan(v) || v < 0 || v > 1) {
        float fixed = std::isnan(v) ? 1.f : std::clamp(v, 0.f, 1.f);
        Debug::LogWarning(std::string("Ad network setting ") + name + " out of range, using " + std::to_string(fixed));
        return fixed;
    }
    return v;
}
float NonNegativeSetting(float v, const char* name) {
    if (std::isnan(v) || v < 0) {
        Debug::LogWarning(std::string("Ad network setting ") + name + " out of range, using 0");
        return 0;
    }
    return v;
}
}  // namespace

// fill_ is seeded from settings_, not from the moved-from parameter. This relies on settings_
// being declared before fill_ in the class.
InHouseAdNetwork::InHouseAdNetwork(Settings settings) : settings_(std::move(settings)), fill_(settings_.seed) {
    settings_.fillRate = Clamp01Setting(settings_.fillRate, "fillRate");
    settings_.initSeconds = NonNegativeSetting(settings_.initSeconds, "initSeconds");
    settings_.loadSeconds = NonNegativeSetting(settings_.loadSeconds, "loadSeconds");
    settings_.videoSeconds = NonNegativeSetting(settings_.videoSeconds, "videoSeconds");
    settings_.skipAfterSeconds = NonNegativeSetting(settings_.skipAfterSeconds, "skipAfterSeconds");
}

InHouseAdNetwork::~InHouseAdNetwork() {
    // The callback handed to the card captures this network, so a show still running is detached
    // before the object goes.
    if (card_) card_->Detach();
}

bool InHouseAdNetwork::Known(const std::string& placement) const {
    return std::find(settings_.placements.begin(), settings_.placements.end(), placement) != settings_.placements.end();
}

void InHouseAdNetwork::Initialize(const std::string& gameId, bool, IAdListener* listener) {
    // The listener is replaced even when the call is a repeat, but a running or finished
    // initialization is not restarted. initLeft_ is -1 when no countdown runs, so a wait of 0
    // still counts as running. An empty game id leaves it at -1, and a later call can try again.
    listener_ = listener;
    if (initialized_ || initLeft_ >= 0) return;
    if (gameId.empty()) {
        Post([this] {
            if (listener_) listener_->OnInitializationFailed(AdError::Internal, "game id is empty");
        });
        return;
    }
    initLeft_ = settings_.initSeconds;
}

void InHouseAdNetwork::Load(const std::string& placement) {
    if (!initialized_) {
        Post([this, placement] {
            if (listener_) listener_->OnAdFailedToLoad(placement, AdError::NotInitialized, "network not initialized");
        });
        return;
    }
    if (!Known(placement)) {
        Post([this, placement] {
            if (listener_) listener_->OnAdFailedToLoad(placement, AdError::Internal, "unknown placement");
        });
        return;
    }
    // Each call gets its own countdown and its own answer, even for a placement already waiting or
    // loaded. loaded_ is a set, so repeated fills still leave one ad to show.
    loads_.push_back({placement, settings_.loadSeconds});
}

AdCard* InHouseAdNetwork::FindCard() const {
    // An explicitly set scene wins, then the SceneManager's active one, then Scene::current(). The
    // first card found under the roots is used.
    Scene* s = scene ? scene : SceneManager::active() ? SceneManager::active() : Scene::current();
    if (!s) return nullptr;
    std::vector<AdCard*> cards;
    for (auto& root : s->roots()) root->GetComponentsInChildren<AdCard>(cards, true);
    return cards.empty() ? nullptr : cards.front();
}

void InHouseAdNetwork::Show(const std::string& placement) {
    // Builds a refusal that is delivered on the next Tick. All refusals come before loaded_ is
    // touched, so a refused show keeps its load.
    auto fail = [this, placement](AdError e, std::string m) {
        Post([this, placement, e, m] {
            if (listener_) listener_->OnAdShowFailure(placement, e, m);
        });
    };
    if (!initialized_) return fail(AdError::NotInitialized, "network not initialized");
    if (card_) return fail(AdError::ShowFailed, "another ad is showing");
    if (!loaded_.count(placement)) return fail(AdError::NotReady, "placement not loaded");
    AdCard* card = FindCard();
    if (!card) return fail(AdError::ShowFailed, "no ad card in the scene");
    loaded_.erase(placement);
    // Set before Begin, because the completion callback clears both fields; setting them
    // afterwards could undo that reset.
    card_ = card;
    showing_ = placement;
    card->Begin(placement, settings_.videoSeconds, settings_.skipAfterSeconds, [this, placement](AdShowCompletion c) {
        // The card is released at once, while the listener hears of it on a later Tick. By then
        // card_ no longer blocks a new Show, so the listener may start one from OnAdShowComplete.
        card_ = nullptr;
        showing_.clear();
        Post([this, placement, c] {
            if (listener_) listener_->OnAdShowComplete(placement, c);
        });
    });
    Post([this, placement] {
        if (listener_) listener_->OnAdShowStart(placement);
    });
}

void InHouseAdNetwork::ShowBanner(const std::string& placement) {
    banner_ = placement;
    Debug::Log("Banner shown: " + placement);
}

void InHouseAdNetwork::HideBanner() { banner_.clear(); }

void InHouseAdNetwork::Tick(float unscaledDt) {
    if (std::isnan(unscaledDt) || unscaledDt < 0) unscaledDt = 0;
    // Answers posted before this frame go out first, in order.
    auto work = std::move(posted_);
    // Callbacks run below may Post again. Those answers land in the emptied posted_ and wait for
    // the next Tick, instead of growing the list being walked.
    posted_.clear();
    for (auto& fn : work) fn();

    if (initLeft_ >= 0) {
        // With 0.2 seconds to wait and frames of 0.15, the first Tick leaves 0.05 and the second
        // goes below zero and completes.
        initLeft_ -= unscaledDt;
        if (initLeft_ <= 0) {
            // State is settled before the listener is told, so it can call Load from the callback.
            // Such a load joins loads_ and has this frame's time taken off it in the loop below.
            initLeft_ = -1;
            initialized_ = true;
            if (listener_) listener_->OnInitializationComplete();
        }
    }
    // Walked by index because a listener may call Load in the middle and make the vector
    // reallocate. After an erase the next entry slides into place i, so i moves on only past loads
    // that are still waiting.
    for (size_t i = 0; i < loads_.size();) {
        loads_[i].left -= unscaledDt;
        if (loads_[i].left > 0) {
            ++i;
            continue;
        }
        // Copied out because the erase destroys the entry, and the listener still needs the name.
        std::string placement = loads_[i].placement;
        loads_.erase(loads_.begin() + static_cast<std::ptrdiff_t>(i));
        // A fill rate of 1 always fills; the draw is inclusive at both ends.
        bool fills = settings_.fillRate >= 1.f || (settings_.fillRate > 0 && fill_.value() < settings_.fillRate);
        if (fills) {
            // Recorded before the callback, so a listener can call Show straight from OnAdLoaded.
            loaded_.insert(placement);
            if (listener_) listener_->OnAdLoaded(placement);
        } else if (listener_) {
            listener_->OnAdFailedToLoad(placement, AdError::NoFill, "no ad to show for this placement");
        }
    }
}
