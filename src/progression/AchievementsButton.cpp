/*
 * Ties a requirement's skip button to a rewarded ad: SkipAchievement registers RewardAd and asks
 * for the ad, and RewardAd has the achievements controller fill the slot that matches this
 * widget's achievement.
 */
#include "progression/AchievementsButton.h"

#include "platform/Log.h"
#include "platform/UI.h"
#include "progression/AchievementsController.h"
#include "services/AdsController.h"

void AchievementsButton::RemapReferences(const CloneMap& m) {
    m.Remap(icon);
    m.Remap(radialSlider);
    m.Remap(horizonzalSlider);
    m.Remap(achName);
    m.Remap(achAmmount);
    m.Remap(skipButton);
}

void AchievementsButton::SkipAchievement() {
    if (!AdsController::instance) {
        Debug::LogWarning("No AdsController in the scene, skip ad not requested");
        return;
    }
    // Registered before the ad is requested; it captures this widget, which must still exist when
    // the reward arrives.
    AdsController::instance->myRewardedDelegate = [this] { RewardAd(); };
    AdsController::instance->ShowRewardedAd(adType::btc);
}

void AchievementsButton::RewardAd() {
    if (AchievementsController::instance) AchievementsController::instance->UnlockAchievement(achievement);
}

void AchievementsButton::SetSkipButton(bool setActive) {
    if (skipButton) skipButton->SetActive(setActive);
}
