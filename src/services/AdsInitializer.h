#pragma once
#include <string>

#include "platform/AdNetwork.h"
#include "platform/Controller.h"

// Talks to the ad network: initialises it, loads a placement and shows it as soon as it has
// loaded, pauses game time while it plays and hands the outcome to AdsController.
class AdsInitializer : public Controller<AdsInitializer>, public IAdListener {
public:
    std::string gameId = "shopfront-inhouse";
    std::string intersticialVideo = "video";
    std::string rewardedVideo = "RealRewardedVideo";
    bool testMode = false;

    void Awake() override;
    void OnDestroy() override;

    void InitializeAds();
    void LoadInerstitialAd();
    void LoadRewardedAd();
    void LoadBannerAd();
    void OnBannerLoaded();
    void OnBannerError(const std::string& message);

    // Network callbacks.
    void OnInitializationComplete() override;
    void OnInitializationFailed(AdError error, const std::string& message) override;
    void OnAdLoaded(const std::string& placement) override;
    void OnAdFailedToLoad(const std::string& placement, AdError error, const std::string& message) override;
    void OnAdShowStart(const std::string& placement) override;
    void OnAdShowComplete(const std::string& placement, AdShowCompletion state) override;
    void OnAdShowFailure(const std::string& placement, AdError error, const std::string& message) override;
    void OnAdShowClick(const std::string& placement);

    // The listener handed to the network. The network outlives scenes, so it talks to this relay,
    // which forwards to whichever AdsInitializer is live (or drops the call between scenes).
    static IAdListener* Relay();

    static std::string ErrorName(AdError error);
    static std::string CompletionName(AdShowCompletion state);

private:
    void Load(const std::string& placement);
    bool pausedByShow_ = false;
};
