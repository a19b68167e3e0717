/*
 * Runs a chain of sales goals. WasBought and UnlockAchievement raise the slot counts of
 * actualAchievement; once all are full, CheckIfAchieved sets achieved and reveals the unlock
 * button. OnUnlockClick pays the money, AchRewardEnd waits briefly, and NextAchievement unlocks
 * the rewards and moves on, ending at noAchievement. The flags achieved, collecting_ and
 * waitingNext_ keep these steps from running twice for one goal. Restore finds the saved goal by
 * its ID, so the IDs must be settled by Start's first steps before it runs.
 */
#include "progression/AchievementsController.h"

#include <algorithm>

#include "content/Items.h"
#include "content/Table.h"
#include "economy/MoneyController.h"
#include "persistence/SaveController.h"
#include "platform/Analytics.h"
#include "platform/Animator.h"
#include "platform/Log.h"
#include "platform/Math.h"
#include "platform/Random.h"
#include "platform/SaveTogether.h"
#include "platform/Scene.h"
#include "platform/Time.h"
#include "platform/UI.h"
#include "progression/AchievementsButton.h"
#include "progression/CreateTablesUI.h"
#include "progression/UnlockShopController.h"
#include "ui/RatingController.h"
#include "ui/UIController.h"

// A new pointer to a widget or scene object needs its own line here. The achievement data is not
// passed through the map.
void AchievementsController::RemapReferences(const CloneMap& m) {
    for (auto& s : achUI) m.Remap(s.buttonScript);
    m.Remap(mainIcon);
    m.Remap(mainIconParent);
    m.Remap(mainIconLock);
    m.Remap(leftIcon);
    m.Remap(leftIconParent);
    m.Remap(leftIconLock);
    m.Remap(rightIcon);
    m.Remap(rightIconParent);
    m.Remap(rightIconLock);
    m.Remap(contentNormal);
    m.Remap(contentNothing);
    m.Remap(unlockButton);
    m.Remap(tablesScript);
}

void AchievementsController::Awake() { PublishInstanceNamed("AchievementsController"); }

// The order matters: FindSameID marks duplicates with 0, SetIDs numbers the zeros, and UpdateUI
// needs a current achievement to show.
void AchievementsController::Start() {
    FindSameID();
    SetIDs();
    SetStartAchievement();
    UpdateUI();
}

// UpdateSliders clears the flag itself once the bars have come to rest, so whoever changes a count
// must set it again.
void AchievementsController::Update() {
    if (updateSlider) UpdateSliders();
}

// The assigned catalogue wins over the global one. Both can be null, so callers check the result.
CreateTablesUI* AchievementsController::Catalogue() const {
    return tablesScript ? tablesScript : CreateTablesUI::instance;
}

void AchievementsController::SaveProgress() {
    if (SaveController::instance) SaveController::instance->SaveAchievements();
}

// The first holder of an ID keeps it and later ones drop to 0, which SetIDs reads as "needs a
// number". IDs 1, 2, 2 become 1, 2, 0 here and 1, 2, 3 there.
void AchievementsController::FindSameID() {
    for (size_t i = 0; i < achievements.size(); ++i)
        for (size_t j = i + 1; j < achievements.size(); ++j)
            if (achievements[i] && achievements[j] && achievements[i]->ID == achievements[j]->ID) achievements[j]->ID = 0;
}

void AchievementsController::SetIDs() {
    // Worked out afresh for every assignment, so two entries without an ID get different numbers.
    auto largest = [this] {
        int32_t m = 0;
        for (auto* a : achievements)
            if (a) m = std::max(m, a->ID);
        return m;
    };
    for (auto* a : achievements)
        if (a && a->ID == 0) a->ID = largest() + 1;
    // Numbered last, one above the whole chain, so a finished chain can be saved and found again
    // by ID like any other entry.
    if (noAchievement) noAchievement->ID = largest() + 1;
}

void AchievementsController::SetStartAchievement() {
    if (!actualAchievement && !achievements.empty()) actualAchievement = achievements.front();
}

// A table takes precedence over an item; a reference with neither leaves the sprite as it was.
void AchievementsController::SetIconScriptable(const ContentRef& scObj, Image* img) {
    if (!img) return;
    if (scObj.table) img->sprite = scObj.table->Icon;
    else if (scObj.item) img->sprite = scObj.item->Icon;
}

void AchievementsController::WriteCount(AchievementUI& slot) {
    if (slot.buttonScript && slot.buttonScript->achAmmount)
        slot.buttonScript->achAmmount->text = std::to_string(slot.achieved) + "/" + std::to_string(slot.ammount);
}

void AchievementsController::ShowIcon(Image* icon, GameObject* parent, GameObject* lock, const ContentRef& reward) {
    SetIconScriptable(reward, icon);
    if (icon) icon->gameObject->SetActive(true);
    if (parent) parent->SetActive(true);
    if (lock) lock->SetActive(true);
}

// Rebuilds the window from actualAchievement: everything is hidden first, then only the slots and
// reward icons in use are shown again. The counts come from the slots, so a caller that changes
// achievement resets them beforehand.
void AchievementsController::UpdateUI() {
    SaveProgress();
    for (auto& s : achUI)
        if (s.buttonScript) s.buttonScript->gameObject->SetActive(false);
    for (Image* i : {mainIcon, leftIcon, rightIcon})
        if (i) i->gameObject->SetActive(false);
    for (GameObject* g : {mainIconParent, mainIconLock, leftIconParent, leftIconLock, rightIconParent, rightIconLock})
        if (g) g->SetActive(false);
    // With no current achievement the window stays blank.
    if (!actualAchievement) return;
    if (actualAchievement == noAchievement) {
        for (auto& s : achUI) {
            if (contentNothing) contentNothing->SetActive(true);
            s.achieved = 0;
        }
        return;
    }
    const auto& reqs = actualAchievement->toAchieve;
    // Bounded by both lists: requirements beyond the available slots are not shown, and
    // CheckIfAchieved does not ask for them either.
    for (size_t i = 0; i < reqs.size() && i < achUI.size(); ++i) {
        AchievementUI& slot = achUI[i];
        slot.achieve = reqs[i].achieve;
        slot.ammount = reqs[i].ammount;
        AchievementsButton* w = slot.buttonScript;
        if (!w) continue;
        w->achievement = slot.achieve;
        w->gameObject->SetActive(true);
        if (const Table* t = slot.achieve.table) {
            if (w->icon && !t->tableItems.empty()) {
                // A table stands for any of its products, so a random one lends its icon, and the
                // picture can differ from one refresh to the next.
                Items* pick = t->tableItems[static_cast<size_t>(Random::Range(0, static_cast<int32_t>(t->tableItems.size())))];
                w->icon->sprite = pick ? pick->Icon : nullptr;
            }
            if (w->achName) w->achName->text = "Sell any " + t->ProductName;
        } else if (const Items* it = slot.achieve.item) {
            if (w->icon) w->icon->sprite = it->Icon;
            if (w->achName) w->achName->text = "Sell " + it->Name;
        }
        WriteCount(slot);
        // The bars start empty and are then animated up to the current count by UpdateSliders.
        if (w->horizonzalSlider) w->horizonzalSlider->fillAmount = 0;
        if (w->radialSlider) w->radialSlider->fillAmount = 0;
    }
    const auto& r = actualAchievement->reward;
    // Three rewards go main, right, left in list order, two go left and right, and one goes in the
    // middle. Any other number shows no reward icon.
    if (r.size() == 3) {
        ShowIcon(mainIcon, mainIconParent, mainIconLock, r[0]);
        ShowIcon(leftIcon, leftIconParent, leftIconLock, r[2]);
        ShowIcon(rightIcon, rightIconParent, rightIconLock, r[1]);
    } else if (r.size() == 2) {
        ShowIcon(leftIcon, leftIconParent, leftIconLock, r[0]);
        ShowIcon(rightIcon, rightIconParent, rightIconLock, r[1]);
    } else if (r.size() == 1) {
        ShowIcon(mainIcon, mainIconParent, mainIconLock, r[0]);
    }
    updateSlider = true;
    CheckIfSkip();
}

// Moves each bar a fraction of the remaining gap per frame, so it starts fast and slows near its
// target. Slots without a horizontal bar are passed over and do not hold up the finish.
void AchievementsController::UpdateSliders() {
    if (!actualAchievement) {
        updateSlider = false;
        return;
    }
    bool allSettled = true;
    size_t n = std::min(actualAchievement->toAchieve.size(), achUI.size());
    // At 0.02 s a frame the step is 0.04: a bar at 0 heading for 0.5 moves to 0.02 first.
    float step = 2.f * Time::deltaTime();
    for (size_t i = 0; i < n; ++i) {
        AchievementUI& slot = achUI[i];
        AchievementsButton* w = slot.buttonScript;
        if (!w || !w->horizonzalSlider) continue;
        // Selling 3 of 4 gives 0.75; a requirement of 0 counts as full, which also avoids dividing
        // by zero.
        float t = slot.ammount > 0 ? static_cast<float>(slot.achieved) / static_cast<float>(slot.ammount) : 1.f;
        Image* bar = w->horizonzalSlider;
        bar->fillAmount = Mathf::Clamp01(Mathf::Lerp(bar->fillAmount, t, step));
        if (w->radialSlider) w->radialSlider->fillAmount = Mathf::Clamp01(Mathf::Lerp(bar->fillAmount, t, step));
        // Easing never quite arrives, so a gap under 0.01 counts as settled. A bar heading for 0.5
        // rests just above 0.49, while one heading for 1 is snapped to exactly full.
        if (bar->fillAmount >= 1.f || t - bar->fillAmount < 0.01f) {
            if (bar->fillAmount >= 0.98f) {
                bar->fillAmount = 1.f;
                if (w->radialSlider) w->radialSlider->fillAmount = 1.f;
            }
        } else {
            allSettled = false;
        }
    }
    if (allSettled) updateSlider = false;
}

// Fills the first slot asking for this content, whatever its count was, and then follows the same
// path as a last sale. Content that no slot asks for changes nothing.
void AchievementsController::UnlockAchievement(const ContentRef& achievement) {
    for (auto& slot : achUI) {
        if (slot.achieve.empty() || !(slot.achieve == achievement)) continue;
        slot.achieved = slot.ammount;
        WriteCount(slot);
        updateSlider = true;
        CheckIfAchieved();
        SaveProgress();
        CheckIfSkip();
        return;
    }
}

// Once achieved is set this returns at once, so the unlock button's start animation is not
// triggered again until NextAchievement clears the flag.
void AchievementsController::CheckIfAchieved() {
    if (achieved) return;
    if (actualAchievement && actualAchievement == noAchievement) {
        achieved = false;
        UpdateUI();
        return;
    }
    if (!actualAchievement) {
        Debug::Log("Something went wrong!");
        return;
    }
    size_t n = std::min(actualAchievement->toAchieve.size(), achUI.size());
    // One unfilled slot is enough to stop; an achievement without requirements passes straight
    // away.
    for (size_t i = 0; i < n; ++i)
        if (achUI[i].achieved < achUI[i].ammount) return;
    achieved = true;
    SetUnlockButton();
}

// Swaps the window's content for the unlock button and makes it clickable again, undoing what
// OnUnlockClick switched off for the previous achievement.
void AchievementsController::SetUnlockButton() {
    if (contentNormal) contentNormal->SetActive(false);
    if (contentNothing) contentNothing->SetActive(false);
    if (unlockButton) unlockButton->SetActive(false);
    if (UIController::instance) UIController::instance->AchAnimStart();
    if (achieved && unlockButton) {
        unlockButton->SetActive(true);
        if (auto* b = unlockButton->GetComponentInChildren<Button>(true)) b->interactable = true;
        if (auto* a = unlockButton->GetComponentInChildren<Animator>(true)) a->enabled = true;
    }
}

// The skip button is offered only while something is missing: shown at 3/10, hidden at 10/10.
void AchievementsController::CheckIfSkip() {
    for (auto& slot : achUI)
        if (slot.buttonScript) slot.buttonScript->SetSkipButton(slot.achieved < slot.ammount);
}

void AchievementsController::OnUnlockClick() {
    UnlockAchievements();
    // The chain has not moved yet, since NextAchievement runs later from the reward animation's
    // end, so this still names the achievement being collected.
    if (actualAchievement) Analytics::CustomEvent("Unlocked achievement " + actualAchievement->DisplayName());
    if (unlockButton) {
        if (auto* b = unlockButton->GetComponentInChildren<Button>(true)) b->interactable = false;
        if (auto* a = unlockButton->GetComponentInChildren<Animator>(true)) a->enabled = false;
    }
}

void AchievementsController::UnlockAchievements() {
    // One collection pays once, however often the button is pressed before the hand-over.
    if (!achieved || collecting_) return;
    // Must be set before SaveProgress: from here on SavedAchievementId reports the next
    // achievement and SavedSlotCount reports 0.
    collecting_ = true;
    {
        // The payment and the record that the chain has moved on reach the disk together.
        SaveTogether together;
        SaveProgress();
        if (MoneyController::instance) MoneyController::instance->AddMoney(75);
    }
    Debug::Log("Prehraj rewardAnim");
    if (UIController::instance) {
        UIController::instance->AchAnimStop();
        UIController::instance->PlayAchievementsRewardUI();
    }
}

void AchievementsController::AchRewardEnd() {
    if (UIController::instance) UIController::instance->HideAchievementsUI();
    // One collection moves one step along the chain, however often the animation reports its end.
    if (waitingNext_) return;
    waitingNext_ = true;
    StartRoutine(this, WaitNextAchievement());
}

// waitingNext_ is cleared only after the half second, so further end reports during the wait are
// ignored.
Routine AchievementsController::WaitNextAchievement() {
    co_await WaitForSeconds(0.5f);
    waitingNext_ = false;
    NextAchievement();
}

// The last entry, or one that is not in the list, is followed by noAchievement.
Achievement* AchievementsController::NextInChain() const {
    auto it = std::find(achievements.begin(), achievements.end(), actualAchievement);
    if (it != achievements.end() && it + 1 != achievements.end()) return *(it + 1);
    return noAchievement;
}

// While a collection is under way the next achievement is reported already, so reloading at that
// moment does not offer the paid one again. Without a current achievement the answer is 1.
int32_t AchievementsController::SavedAchievementId() const {
    const Achievement* a = collecting_ && actualAchievement != noAchievement ? NextInChain() : actualAchievement;
    return a ? a->ID : 1;
}

// Slots are numbered from 1 here; a number out of range gives 0. During a collection the counts
// still belong to the finished achievement, so they are reported as 0 too.
int32_t AchievementsController::SavedSlotCount(int slot) const {
    if (slot < 1 || slot > static_cast<int>(achUI.size()) || collecting_) return 0;
    return achUI[static_cast<size_t>(slot - 1)].achieved;
}

// Completes a collection: grants the rewards, clears the window and the counts, then steps along
// the chain. The rewards must be read before actualAchievement changes.
void AchievementsController::NextAchievement() {
    achieved = false;
    collecting_ = false;
    if (!actualAchievement) {
        Debug::Log("AchievementController: ?");
        return;
    }
    for (const ContentRef& r : actualAchievement->reward) {
        if (CreateTablesUI* cat = Catalogue()) {
            if (r.table) cat->UnlockTable(r.table);
            else if (r.item) cat->UnlockItem(r.item);
        }
        if (SaveController::instance) SaveController::instance->SaveUnlockedThings();
    }
    if (actualAchievement != noAchievement) ++collected;
    // Cleared before UpdateUI, which writes these counts into the new achievement's labels.
    for (auto& s : achUI) s.achieved = 0;
    if (contentNormal) contentNormal->SetActive(false);
    if (contentNothing) contentNothing->SetActive(false);
    if (unlockButton) unlockButton->SetActive(false);
    auto it = std::find(achievements.begin(), achievements.end(), actualAchievement);
    // An achievement outside the list gets the list's size as its index, which leads to the
    // finished branch below.
    size_t k = it == achievements.end() ? achievements.size() : static_cast<size_t>(it - achievements.begin());
    if (k + 1 < achievements.size()) {
        if (contentNormal) contentNormal->SetActive(true);
        actualAchievement = achievements[k + 1];
        // The index is that of the achievement just collected and starts at 0, so the question
        // comes from the sixth one on, provided another follows.
        if (k >= 5 && RatingController::instance) RatingController::instance->AchievementAskRate();
    } else {
        if (contentNothing) contentNothing->SetActive(true);
        Debug::Log("došli achievementy");
        actualAchievement = noAchievement;
    }
    UpdateUI();
}

// Gives the ID of the first achievement in the chain that rewards this table, or 0 when none does.
int32_t AchievementsController::FindTable(const Table* table) const {
    if (!table) return 0;
    for (auto* a : achievements) {
        if (!a) continue;
        for (const auto& r : a->reward)
            if (r.table == table) return a->ID;
    }
    return 0;
}

int32_t AchievementsController::FindItem(const Items* item) const {
    if (!item) return 0;
    for (auto* a : achievements) {
        if (!a) continue;
        for (const auto& r : a->reward)
            if (r.item == item) return a->ID;
    }
    return 0;
}

// The highest ID among achievements whose rewards are in the save's unlocked lists, or 0 if there
// are none. It serves as a measure of how far the chain was paid out, which relies on IDs rising
// along it.
int32_t AchievementsController::FindOutAchievement() const {
    if (!SaveController::instance) return 0;
    int32_t best = 0;
    for (const Table* t : SaveController::instance->tables) best = std::max(best, FindTable(t));
    for (const Items* i : SaveController::instance->items) best = std::max(best, FindItem(i));
    return best;
}

// Checks the saved ID against the rewards already unlocked. With ID 3 saved but a reward of
// achievement 5 present, the player is shown the apology and resumes at 6. An ID found nowhere is
// replaced in the same way.
Achievement* AchievementsController::GetAchievementByID(int32_t id) {
    auto apologize = [] {
        if (UIController::instance) UIController::instance->ShowApologizeUI();
    };
    int32_t paidOut = FindOutAchievement();
    if (paidOut > id) {
        apologize();
        id = paidOut + 1;
    }
    auto lookup = [this](int32_t want) -> Achievement* {
        for (auto* a : achievements)
            if (a && a->ID == want) return a;
        // Reached when the number lies one past the chain, as it does after the last achievement
        // was paid out.
        if (noAchievement && noAchievement->ID == want) return noAchievement;
        return nullptr;
    };
    if (Achievement* a = lookup(id)) return a;
    Debug::Log("CHYBA ID");
    apologize();
    id = FindOutAchievement() + 1;
    if (Achievement* a = lookup(id)) return a;
    // The identifiers have a gap: asking again would give the same answer for ever.
    Debug::LogWarning("Achievement " + std::to_string(id) +
                      " is not in the chain either; resuming with the chain finished");
    return noAchievement;
}

void AchievementsController::UnlocknScriptable(const ContentRef& scObj) {
    if (CreateTablesUI* cat = Catalogue()) {
        if (scObj.table) cat->UnlockTable(scObj.table);
        else if (scObj.item) cat->UnlockItem(scObj.item);
    }
    if (SaveController::instance) SaveController::instance->SaveUnlockedThings();
}

// Unlocks again what the achievements before the current one gave, so the catalogue agrees with
// the restored position.
void AchievementsController::LoadAchievements() {
    for (auto* a : achievements) {
        if (!a) continue;
        // The current achievement's rewards are not earned yet, so the walk stops there; with the
        // chain finished it runs to the end.
        if (a == actualAchievement && actualAchievement != noAchievement) break;
        for (const auto& r : a->reward) UnlocknScriptable(r);
    }
}

// Puts a saved position back. The achievement is chosen first, because UpdateUI copies its
// requirements into the slots that the counts are then checked against.
void AchievementsController::Restore(int32_t id, int32_t ach1, int32_t ach2, int32_t ach3) {
    actualAchievement = GetAchievementByID(id);
    UpdateUI();
    const int32_t counts[3] = {ach1, ach2, ach3};
    for (size_t i = 0; i < achUI.size(); ++i) {
        int32_t c = counts[i];
        if (c < 0) {
            Debug::LogWarning("Saved achievement progress " + std::to_string(c) + " is negative, using 0");
            c = 0;
        }
        achUI[i].achieved = actualAchievement == noAchievement ? 0 : c;
        // The window was filled before the counts came back; show them.
        WriteCount(achUI[i]);
    }
    updateSlider = true;
    CheckIfSkip();
    // If the saved counts already fill every slot, this brings the unlock button back, so a goal
    // reached but not collected can still be collected.
    CheckIfAchieved();
    LoadAchievements();
    SaveProgress();
}

// Counts one sale. The shop's own progress hears of it even when the chain is finished, while the
// slots move only for a running achievement.
void AchievementsController::WasBought(const Table* table, const Items* item) {
    if (UnlockShopController::instance) UnlockShopController::instance->SoldProduct(true);
    if (actualAchievement && actualAchievement != noAchievement) {
        size_t n = std::min(actualAchievement->toAchieve.size(), achUI.size());
        for (size_t i = 0; i < n; ++i) {
            AchievementUI& slot = achUI[i];
            // A slot may ask for a table or for one item, so a single sale can advance two slots
            // at once. Full slots are skipped, which keeps a count from passing its target.
            bool matches = (slot.achieve.table && slot.achieve.table == table) || (slot.achieve.item && slot.achieve.item == item);
            if (!matches || slot.achieved >= slot.ammount) continue;
            slot.achieved += 1;
            WriteCount(slot);
            updateSlider = true;
            CheckIfAchieved();
        }
    }
    CheckIfSkip();
    SaveProgress();
}

// A check of the content that only writes to the log: rewards given by more than one achievement,
// then catalogue entries that no achievement gives.
void AchievementsController::CheckAchievements() {
    for (size_t i = 0; i < achievements.size(); ++i) {
        if (!achievements[i]) continue;
        for (const auto& r : achievements[i]->reward)
            for (size_t j = i + 1; j < achievements.size(); ++j) {
                if (!achievements[j]) continue;
                for (const auto& later : achievements[j]->reward)
                    if (!r.empty() && later == r) Debug::Log("Same reward: " + r.DisplayName());
            }
    }
    CreateTablesUI* cat = Catalogue();
    if (!cat) return;
    std::vector<ContentRef> left;
    // Both lists start at index 1, so the first table and the first item are not reported as
    // unused.
    for (size_t i = 1; i < cat->tables.size(); ++i) left.push_back(ContentRef{cat->tables[i].table, nullptr, nullptr});
    for (size_t i = 1; i < cat->items.size(); ++i) left.push_back(ContentRef{nullptr, cat->items[i].item, nullptr});
    for (auto* a : achievements) {
        if (!a) continue;
        // Whatever some achievement rewards is struck off; what remains is logged below.
        for (const auto& r : a->reward) left.erase(std::remove(left.begin(), left.end(), r), left.end());
    }
    for (const auto& r : left) Debug::Log("Non used item: " + r.DisplayName());
}
