/*
 * Paces interstitials by a timer and pays out rewarded ads. Update only raises the
 * showIntersticial flag when the wait is over; the request goes out when CheckIntersticial is
 * called, which then restarts the wait. ShowRewardedAd notes the reward type, and OnAdFinished
 * pays it on completion.
 */
#include "services/AdsController.h"

#include "floor/Links.h"
#include "platform/Math.h"
#include "platform/Analytics.h"
#include "platform/Log.h"
#include "platform/PlayerPrefs.h"
#include "platform/Screen.h"
#include "platform/Time.h"
#include "services/AdsInitializer.h"

void AdsController::Awake() {
    if (!PublishInstanceNamed("AdsController")) return;
}

void AdsController::Start() {
    Screen::sleepTimeoutNever = true;
    // The count of requests carries over between runs through the saved value, while the per-run
    // count starts again.
    askedTimes = PlayerPrefs::GetCount("ADS");
    adsThisRun = 0;
    timer = 0;
}

void AdsController::Update() {
    // Time spent in the tutorial does not count towards the wait.
    if (!showAds || Links::TutorialRuns()) return;
    timer += Time::deltaTime();
    if (timer > IntersticialWait()) ShowIntersticial();
}

void AdsController::ShowRewardedAd(adType type) {
    // Kept here because the finish report carries only the placement and the result, not which
    // reward was asked for.
    AdType = type;
    if (!AdsInitializer::instance) {
        Debug::LogWarning("No AdsInitializer in the scene, rewarded ad not requested");
        return;
    }
    AdsInitializer::instance->LoadRewardedAd();
}

void AdsController::CheckIntersticial() {
    if (!showIntersticial) return;
    if (AdsInitializer::instance) AdsInitializer::instance->LoadInerstitialAd();
    else Debug::LogWarning("No AdsInitializer in the scene, interstitial not requested");
    timer = 0;
    askedTimes = Mathf::AddClamped(askedTimes, 1);
    adsThisRun += 1;
    ++intersticialsRequested;
    PlayerPrefs::SetInt("ADS", askedTimes);
    showIntersticial = false;
}

void AdsController::ShowIntersticial() {
    if (showIntersticial) return;
    // The per-run cap applies only once the overall threshold is reached. The count is then pinned
    // there: with a threshold of 10, 12 goes back to 10.
    if (askedTimes >= overallAdsShowTreshold) {
        if (adsThisRun >= maxAdsPerRun) showAds = false;
        askedTimes = overallAdsShowTreshold;
    }
    showIntersticial = true;
}

// A paid rewarded ad restarts the wait and counts as two requests towards the threshold.
void AdsController::ResetIntersticial() {
    timer = 0;
    askedTimes = Mathf::AddClamped(askedTimes, 2);
    PlayerPrefs::SetInt("ADS", askedTimes);
}

void AdsController::SendAdType() {
    switch (AdType) {
        case adType::btc: Analytics::CustomEvent("BTC Ad Watched"); break;
        case adType::keys: Analytics::CustomEvent("Keys Ad Watched"); break;
        case adType::bronze: Analytics::CustomEvent("Bronze Ad Watched"); break;
        case adType::sale: Analytics::CustomEvent("Sale Ad Watched"); break;
        case adType::none: break;
    }
}

void AdsController::OnAdFinished(const std::string& placementId, AdShowCompletion showResult) {
    if (placementId != rewardedVideo) {  // an interstitial ended: it never pays
        ++intersticialsShown;
        return;
    }
    if (showResult == AdShowCompletion::Unknown) {
        Analytics::CustomEvent("Ad Failed");
        Debug::LogWarning("The ad did not finish due to an error.");
        return;
    }
    // A skipped ad pays nothing and leaves the interstitial timer alone.
    if (showResult != AdShowCompletion::Completed) return;
    if (AdType == adType::none) {
        Debug::Log("NotInicialized ad reward");
        return;
    }
    // Must run before the type is cleared, since it picks the event from AdType.
    SendAdType();
    // Back to none before paying, so a repeated completion report cannot pay twice.
    AdType = adType::none;
    Analytics::CustomEvent("Ad Watched");
    Debug::Log("AdFinished");
    ++rewardedShown;
    // The type is already cleared here, so a reward handler that asks for another ad keeps its new
    // type.
    if (myRewardedDelegate) myRewardedDelegate();
    ResetIntersticial();
}
