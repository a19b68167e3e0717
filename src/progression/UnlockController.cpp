/*
 * Fills the unlockables window with one row per entry and records which entries are unlocked. Each
 * row holds a pointer into the entry list, so the list must keep its size once the rows exist.
 * Unlocking shows the entry's object, sets its flag and saves, then hides the window and refreshes
 * the popularity points even when no name matched.
 */
#include "progression/UnlockController.h"

#include "customers/PopularityController.h"
#include "persistence/SaveController.h"
#include "platform/UI.h"
#include "progression/UnlockableButton.h"
#include "ui/UIController.h"

void UnlockController::Awake() { PublishInstanceNamed("UnlockController"); }

void UnlockController::Start() { CreateUnlockableUI(); }

void UnlockController::CreateUnlockableUI() {
    if (!unlockableContent) return;
    if (auto* rt = unlockableContent->GetComponent<RectTransform>())
        rt->sizeDelta = {880, tableContentHeight * static_cast<float>(unlockable.size())};
    // Destroyed children may still be listed for a while, which is why UpdateUnlockableUI skips
    // them.
    for (auto& child : unlockableContent->children()) child->Destroy();
    if (!UIprefab) return;
    for (auto& entry : unlockable) {
        GameObject* row = Instantiate(*UIprefab, unlockableContent);
        row->SetActive(true);
        if (auto* b = row->GetComponent<UnlockableButton>()) b->SetUI(&entry);
    }
}

void UnlockController::UpdateUnlockableUI() {
    if (!unlockableContent) return;
    size_t i = 0;
    for (auto& child : unlockableContent->children()) {
        if (child->destroyed()) continue;
        auto* b = child->GetComponent<UnlockableButton>();
        if (!b) continue;
        if (i >= unlockable.size()) break;
        // Rows and entries are paired by order, not by name.
        b->SetUI(&unlockable[i++]);
    }
}

void UnlockController::Unlock(const std::string& unlockableName) {
    for (auto& entry : unlockable) {
        // The loop does not stop at a match, so entries that share a name unlock together.
        if (entry.name != unlockableName) continue;
        if (entry.parent) entry.parent->SetActive(true);
        entry.unlocked = true;
        if (SaveController::instance) SaveController::instance->SavePopularity();
    }
    if (UIController::instance) UIController::instance->HideUnlockUI();
    if (PopularityController::instance) PopularityController::instance->SetPularityPoints();
}

std::vector<std::string> UnlockController::GetUnlockedPopularity() const {
    std::vector<std::string> names;
    for (auto& entry : unlockable)
        if (entry.unlocked) names.push_back(entry.name);
    return names;
}

int32_t UnlockController::GetPopularity() const {
    int32_t sum = 0;
    for (auto& entry : unlockable)
        if (entry.unlocked) sum += entry.popularity;
    return sum;
}
