/*
 * Holds the process-wide network pointer and the scripted network's delayed answers. Initialize,
 * Load and Show record the call and queue a callback; Tick runs the queue, so a listener is never
 * called from inside its own request.
 */
#include "platform/AdNetwork.h"

namespace {
IAdNetwork* g_network = nullptr;
}

namespace Ads {
IAdNetwork* network() { return g_network; }
// The pointer is not owned: clear or replace it before the network is destroyed.
void SetNetwork(IAdNetwork* n) { g_network = n; }
}  // namespace Ads

void ScriptedAdNetwork::Initialize(const std::string&, bool, IAdListener* listener) {
    calls.push_back("init");
    listener_ = listener;
    // isInitialized also changes only when this runs in Tick, not on return from Initialize.
    pending_.push_back([this] {
        initialized_ = initSucceeds;
        if (!listener_) return;
        if (initSucceeds) listener_->OnInitializationComplete();
        else listener_->OnInitializationFailed(AdError::Internal, "scripted failure");
    });
}

void ScriptedAdNetwork::Load(const std::string& placement) {
    calls.push_back("load:" + placement);
    // The answer is taken at request time, so the script follows the order of the calls however
    // many are made before a Tick.
    LoadAnswer a = loadAnswers.empty() ? LoadAnswer::Fill : loadAnswers.front();
    if (!loadAnswers.empty()) loadAnswers.pop_front();
    pending_.push_back([this, placement, a] {
        if (!listener_) return;
        if (a == LoadAnswer::Fill) listener_->OnAdLoaded(placement);
        else listener_->OnAdFailedToLoad(placement, AdError::NoFill, "no fill");
    });
}

void ScriptedAdNetwork::Show(const std::string& placement) {
    calls.push_back("show:" + placement);
    ShowAnswer a = showAnswers.empty() ? ShowAnswer::Completed : showAnswers.front();
    if (!showAnswers.empty()) showAnswers.pop_front();
    pending_.push_back([this, placement, a] {
        if (!listener_) return;
        if (a == ShowAnswer::Fail) {
            listener_->OnAdShowFailure(placement, AdError::ShowFailed, "scripted failure");
            return;
        }
        listener_->OnAdShowStart(placement);
        AdShowCompletion c = a == ShowAnswer::Completed ? AdShowCompletion::Completed
                             : a == ShowAnswer::Skipped ? AdShowCompletion::Skipped
                                                        : AdShowCompletion::Unknown;
        listener_->OnAdShowComplete(placement, c);
    });
}

void ScriptedAdNetwork::Tick(float) {
    // Moved out first because a callback may call Load or Show: that work lands in the new queue
    // and waits for the next Tick instead of growing the vector being looped over.
    auto work = std::move(pending_);
    pending_.clear();
    for (auto& fn : work) fn();
}
