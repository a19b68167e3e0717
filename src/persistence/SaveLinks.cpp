/*
 * Passes calls from the saved game and edit mode on to whichever receiver exists at that moment.
 * The choice is made again on every call, so wiring a link, clearing it with ResetAll or creating
 * a controller takes effect from the next call. With no receiver, commands are dropped silently,
 * while the two queries return false so the caller can tell "no source" from a real value.
 */
#include "persistence/SaveLinks.h"

#include "chests/LootboxController.h"
#include "customers/AIController.h"
#include "customers/PopularityController.h"
#include "progression/UnlockController.h"
#include "services/AdsController.h"
#include "services/ApiController.h"

void SaveLinks::SetPularityPoints() {
    if (setPularityPoints)
        setPularityPoints();
    else if (PopularityController::instance)
        PopularityController::instance->SetPularityPoints();
}

void SaveLinks::HideStopAI() {
    if (hideStopAI)
        hideStopAI();
    else if (AIController::instance)
        AIController::instance->HideStopAI();
}

void SaveLinks::ShowStartAI() {
    if (showStartAI)
        showStartAI();
    else if (AIController::instance)
        AIController::instance->ShowStartAI();
}

// out is written only when the result is true; on false the caller's value stays as it was.
bool SaveLinks::LootProgress(int32_t& out) {
    if (lootProgress) {
        out = lootProgress();
        return true;
    }
    if (!LootboxController::instance) return false;
    out = LootboxController::instance->progress;
    return true;
}

// Reading and writing check separate links, so wire both or neither. With only lootProgress wired
// and returning 3, SetLootProgress(5) changes the controller's field while LootProgress still
// answers 3.
void SaveLinks::SetLootProgress(int32_t progress) {
    if (setLootProgress)
        setLootProgress(progress);
    else if (LootboxController::instance)
        LootboxController::instance->progress = progress;
}

void SaveLinks::ResetButtons() {
    if (resetButtons)
        resetButtons();
    else if (LootboxController::instance)
        LootboxController::instance->ResetButtons();
}

void SaveLinks::GenerateProgressBoxGoal() {
    if (generateProgressBoxGoal)
        generateProgressBoxGoal();
    else if (LootboxController::instance)
        LootboxController::instance->GenerateProgressBoxGoal();
}

void SaveLinks::UpdateGoalSliders() {
    if (updateGoalSliders)
        updateGoalSliders();
    else if (LootboxController::instance)
        LootboxController::instance->UpdateGoalSliders();
}

// Replaces the contents of out rather than appending. True with an empty list means that nothing
// is unlocked.
bool SaveLinks::GetUnlockedPopularity(std::vector<std::string>& out) {
    if (getUnlockedPopularity) {
        out = getUnlockedPopularity();
        return true;
    }
    if (!UnlockController::instance) return false;
    out = UnlockController::instance->GetUnlockedPopularity();
    return true;
}

void SaveLinks::UnlockPopularity(const std::string& name) {
    if (unlockPopularity)
        unlockPopularity(name);
    else if (UnlockController::instance)
        UnlockController::instance->Unlock(name);
}

void SaveLinks::SetShowAds(bool on) {
    if (setShowAds)
        setShowAds(on);
    else if (AdsController::instance)
        AdsController::instance->showAds = on;
}

void SaveLinks::TryCode(const std::string& code) {
    if (tryCode)
        tryCode(code);
    else if (ApiController::instance)
        ApiController::instance->Try(code);
}
