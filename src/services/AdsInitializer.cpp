/*
 * Drives the ad network for the current scene, from start-up through load and show to the result.
 * Loading and showing are one flow: a Load call ends in OnAdLoaded, which shows the placement at
 * once. The network's callbacks arrive through one relay object with static lifetime, which looks
 * up the live AdsInitializer at the moment of the call. While a show runs, Time::timeScale is 0
 * and pausedByShow_ remembers who stopped it, so the paths that end a show, or the scene, can
 * start time again.
 */
#include "services/AdsInitializer.h"

#include "platform/Log.h"
#include "platform/Time.h"
#include "services/AdsController.h"

namespace {
class ListenerRelay : public IAdListener {
public:
    // Looked up for each callback rather than stored, because the instance changes with the scene.
    // It can be null, so the callers below test it.
    IAdListener* target() const { return AdsInitializer::instance; }
    void OnInitializationComplete() override {
        if (auto* t = target()) t->OnInitializationComplete();
    }
    void OnInitializationFailed(AdError e, const std::string& m) override {
        if (auto* t = target()) t->OnInitializationFailed(e, m);
        else Debug::LogWarning("Ads initialization failed: " + AdsInitializer::ErrorName(e) + " - " + m);
    }
    void OnAdLoaded(const std::string& p) override {
        if (auto* t = target()) t->OnAdLoaded(p);
        else Debug::Log("Ad loaded with no scene to show it in: " + p);
    }
    // Dropped between scenes without harm to game time: the pause begins at OnAdShowStart, which a
    // failed load does not reach.
    void OnAdFailedToLoad(const std::string& p, AdError e, const std::string& m) override {
        if (auto* t = target()) t->OnAdFailedToLoad(p, e, m);
    }
    // With no live instance nothing stops time, so a show that starts between scenes leaves
    // timeScale as it is.
    void OnAdShowStart(const std::string& p) override {
        if (auto* t = target()) t->OnAdShowStart(p);
    }
    void OnAdShowComplete(const std::string& p, AdShowCompletion c) override {
        if (auto* t = target()) t->OnAdShowComplete(p, c);
        else Time::timeScale = 1.f;  // the scene went away mid-show; never leave time stopped
    }
    void OnAdShowFailure(const std::string& p, AdError e, const std::string& m) override {
        if (auto* t = target()) t->OnAdShowFailure(p, e, m);
        else Time::timeScale = 1.f;
    }
};

// Static storage keeps the pointer given to the network valid after the scene and its
// AdsInitializer are gone.
ListenerRelay g_relay;
const char* kBanner = "Banner_Android";
}  // namespace

IAdListener* AdsInitializer::Relay() { return &g_relay; }

std::string AdsInitializer::ErrorName(AdError error) {
    switch (error) {
        case AdError::NotInitialized: return "NOT_INITIALIZED";
        case AdError::NoFill: return "NO_FILL";
        case AdError::NotReady: return "NOT_READY";
        case AdError::ShowFailed: return "SHOW_FAILED";
        case AdError::Internal: return "INTERNAL_ERROR";
    }
    // Reached for a value outside the named ones, so the log still gets some text.
    return "UNKNOWN";
}

std::string AdsInitializer::CompletionName(AdShowCompletion state) {
    switch (state) {
        case AdShowCompletion::Skipped: return "SKIPPED";
        case AdShowCompletion::Completed: return "COMPLETED";
        case AdShowCompletion::Unknown: return "UNKNOWN";
    }
    return "UNKNOWN";
}

// The first live instance wins. A duplicate disables itself before it touches the instance pointer
// or the network, so callbacks keep going to the first one.
void AdsInitializer::Awake() {
    if (instance && instance != this) {
        Debug::LogWarning("Instance " + instance->gameObject->name + " (AdsInitializer) already exists!");
        enabled = false;
        return;
    }
    instance = this;
    IAdNetwork* net = Ads::network();
    // The network outlives scenes, so a later scene can find it initialized already. A null
    // network also goes to InitializeAds, which logs the warning.
    if (net && net->isInitialized()) Debug::Log("Advertisement is Initialized");
    else InitializeAds();
}

// Both conditions matter: a duplicate leaves time alone, and so does an instance whose show did
// not stop it, since something else may have set timeScale.
void AdsInitializer::OnDestroy() {
    // Leaving the scene during a show must not keep the next scene frozen.
    if (instance == this && pausedByShow_) Time::timeScale = 1.f;
}

// Can be called repeatedly: once the network reports itself initialized this does nothing. Load
// calls it first, so an initialization that failed in Awake is tried again with the next ad.
void AdsInitializer::InitializeAds() {
    IAdNetwork* net = Ads::network();
    if (!net) {
        Debug::LogWarning("No ad network available");
        return;
    }
    if (!net->isInitialized()) net->Initialize(gameId, testMode, Relay());
}

void AdsInitializer::Load(const std::string& placement) {
    InitializeAds();
    IAdNetwork* net = Ads::network();
    // InitializeAds has already logged the missing network, so this returns quietly.
    if (!net) return;
    Debug::Log("Loading Ad: " + placement);
    net->Load(placement);
}

void AdsInitializer::LoadInerstitialAd() { Load(intersticialVideo); }
void AdsInitializer::LoadRewardedAd() { Load(rewardedVideo); }

void AdsInitializer::LoadBannerAd() {
    // The in-house network keeps its banner ready, so loading succeeds at once.
    if (!Ads::network()) {
        OnBannerError("No ad network available");
        return;
    }
    OnBannerLoaded();
}

void AdsInitializer::OnBannerLoaded() {
    if (IAdNetwork* net = Ads::network()) net->ShowBanner(kBanner);
}

void AdsInitializer::OnBannerError(const std::string&) {}

void AdsInitializer::OnInitializationComplete() { Debug::Log("Ads initialization complete."); }

void AdsInitializer::OnInitializationFailed(AdError error, const std::string& message) {
    Debug::LogWarning("Ads initialization failed: " + ErrorName(error) + " - " + message);
}

// Showing starts right here, so request a load at the moment the ad should appear, not ahead of
// time.
void AdsInitializer::OnAdLoaded(const std::string& placement) {
    Debug::Log("Ad Loaded: " + placement);
    if (IAdNetwork* net = Ads::network()) net->Show(placement);
}

void AdsInitializer::OnAdFailedToLoad(const std::string& placement, AdError error, const std::string& message) {
    Debug::Log("Error showing Ad Unit " + placement + ": " + ErrorName(error) + " - " + message);
}

// Stops game time until the show completes or fails. The flag is set together with timeScale so
// that OnAdShowFailure and OnDestroy undo only this pause.
void AdsInitializer::OnAdShowStart(const std::string& placement) {
    Debug::Log("Ad show started: " + placement);
    Time::timeScale = 0.f;
    pausedByShow_ = true;
}

void AdsInitializer::OnAdShowClick(const std::string& placement) { Debug::Log("Ad clicked: " + placement); }

// A failure can come before OnAdShowStart. The flag is then still false and timeScale keeps
// whatever value the game gave it.
void AdsInitializer::OnAdShowFailure(const std::string& placement, AdError error, const std::string& message) {
    Debug::Log("Error showing Ad Unit " + placement + ": " + ErrorName(error) + " - " + message);
    // A show that fails after it started would otherwise leave the game paused for good.
    if (pausedByShow_) {
        Time::timeScale = 1.f;
        pausedByShow_ = false;
    }
}

void AdsInitializer::OnAdShowComplete(const std::string& placement, AdShowCompletion state) {
    Debug::Log("Ad show complete: " + placement + " " + CompletionName(state));
    // Runs while time is still stopped. A timeScale set inside OnAdFinished does not last, because
    // the next line puts it back to 1.
    if (AdsController::instance) AdsController::instance->OnAdFinished(placement, state);
    Time::timeScale = 1.f;
    pausedByShow_ = false;
}
