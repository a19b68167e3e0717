#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/AdNetwork.h"
#include "platform/Controller.h"
#include "services/adType.h"

// The game's side of advertising: the rewarded-ad contract (the asking part stores its reward in
// `myRewardedDelegate`, then calls ShowRewardedAd) and the pacing of interstitials.
class AdsController : public Controller<AdsController> {
public:
    using RewardedFunction = std::function<void()>;

    RewardedFunction myRewardedDelegate;
    std::string gameId;
    std::string intersticialVideo = "video";
    std::string rewardedVideo = "RealRewardedVideo";
    bool testMode = false;
    std::vector<GameObject*> adsButtons;
    adType AdType = adType::btc;
    float timer = 0;
    int32_t askedTimes = 0;
    bool showAds = false;
    int32_t adsThisRun = 0;
    static inline int32_t overallAdsShowTreshold = 4;
    static inline int32_t maxAdsPerRun = 2;
    bool showIntersticial = false;

    void Awake() override;
    void Start() override;
    void Update() override;

    void ShowRewardedAd(adType type);
    void CheckIntersticial();
    void ShowIntersticial();
    void ResetIntersticial();
    void SendAdType();
    void OnAdFinished(const std::string& placementId, AdShowCompletion showResult);

    // Seconds the interstitial waits for with the current counter.
    float IntersticialWait() const { return 180.f + 120.f * static_cast<float>(askedTimes); }

    // Counts over the whole run (all scene loads), for the run report.
    static inline int rewardedShown = 0;
    static inline int intersticialsRequested = 0;
    static inline int intersticialsShown = 0;
};
