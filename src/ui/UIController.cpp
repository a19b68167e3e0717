/*
 * Opens and closes windows, mostly through triggers on their animators, and keeps the current one
 * in actualState. A Show method records its window and plays it in; a Hide method moves the state
 * back, usually to none, and plays it out. CloseActualWindow picks the exit from that state,
 * handing edit and move mode over to EditGrid. Links supplies the tutorial's progress and the
 * other hooks used here. A missing window or animator skips the animation, but the state still
 * changes.
 */
#include "ui/UIController.h"

#include "floor/EditGrid.h"
#include "floor/Links.h"
#include "platform/Animator.h"
#include "platform/UI.h"

const char* UIStateName(UIState s) {
    switch (s) {
        case UIState::Shop: return "Shop";
        case UIState::Unlock: return "Unlock";
        case UIState::NewHouse: return "NewHouse";
        case UIState::Achievements: return "Achievements";
        case UIState::Edit: return "Edit";
        case UIState::Move: return "Move";
        case UIState::Settings: return "Settings";
        case UIState::AdMoney: return "AdMoney";
        case UIState::Rating: return "Rating";
        case UIState::BitcoinAdd: return "BitcoinAdd";
        case UIState::Reward: return "Reward";
        case UIState::Apologize: return "Apologize";
        case UIState::SalePopularity: return "SalePopularity";
        case UIState::SaleRenew: return "SaleRenew";
        case UIState::Decorations: return "Decorations";
        case UIState::none: return "none";
        case UIState::yt: return "yt";
    }
    // Reached only by a value that matches no case, such as one cast from an integer.
    return "none";
}

// Each window pointer has to be listed here, because the default copy constructor leaves a clone's
// fields pointing where the source's did.
void UIController::RemapReferences(const CloneMap& m) {
    for (GameObject** f : {&Shop, &Achievements, &Edit, &MoveMode, &NewHouse, &StartEnd, &Unlock, &Settings,
                           &AdMoney, &MoneyLabel, &BitcoinLabel, &Rating, &youtube, &BitcoinAddUI, &Apologize,
                           &Reward, &SalePopularity, &SaleRenew, &Decorations, &AchAnimButton, &AchNormalButton,
                           &ShopAnimButton, &ShopNormalButton, &tutorialFirst})
        m.Remap(*f);
}

void UIController::Awake() { PublishInstanceNamed("UIController"); }

// Sets one trigger and clears none, which suits one-off effects; opening and closing go through
// ShowAnim and HideAnim.
void UIController::Trigger(GameObject* target, const char* trigger) {
    if (!target) return;
    if (auto* a = target->GetComponent<Animator>()) a->SetTrigger(trigger);
}

void UIController::ShowAnim(GameObject* window) {
    if (!window) return;
    if (auto* a = window->GetComponent<Animator>()) {
        a->SetTrigger("Show");
        // Drops a Hide still waiting from an earlier close, so a quick close and reopen does not
        // leave both triggers set.
        a->ResetTrigger("Hide");
    }
}

void UIController::HideAnim(GameObject* window) {
    if (!window) return;
    if (auto* a = window->GetComponent<Animator>()) {
        a->SetTrigger("Hide");
        a->ResetTrigger("Show");
    }
}

void UIController::ShowShopUI() {
    // Opening the shop is the action step 1 waits for. Testing for exactly 1 keeps a reopening at
    // a later step from setting the tutorial back to 2.
    if (Links::TutorialRuns() && Links::TutorialStep() == 1 && Links::showTutorialStep) Links::showTutorialStep(2);
    actualState = UIState::Shop;
    ShowAnim(Shop);
}

void UIController::HideShopUI() {
    // Tutorial step 2 points into the shop, so it stays open.
    if (Links::TutorialRuns() && Links::TutorialStep() == 2) return;
    actualState = UIState::none;
    HideAnim(Shop);
}

void UIController::ShowUnlockUI() {
    actualState = UIState::Unlock;
    ShowAnim(Unlock);
}
void UIController::HideUnlockUI() {
    actualState = UIState::none;
    HideAnim(Unlock);
}

void UIController::ShowNewHouseUI() {
    actualState = UIState::NewHouse;
    // The hook may be unset, so it is tested before the call; without it the window opens the
    // ordinary way.
    if (Links::unlockedNewShop && Links::unlockedNewShop())
        Trigger(NewHouse, "Unlock");
    else
        ShowAnim(NewHouse);
}
void UIController::HideNewHouseUI() {
    actualState = UIState::none;
    HideAnim(NewHouse);
}

void UIController::ShowAchievementsUI() {
    actualState = UIState::Achievements;
    ShowAnim(Achievements);
}
// Leaves actualState alone, so it relies on the achievements window having been opened already.
void UIController::PlayAchievementsRewardUI() { Trigger(Achievements, "Reward"); }
void UIController::HideAchievementsUI() {
    actualState = UIState::none;
    HideAnim(Achievements);
}

void UIController::SetEditShown(bool shown) {
    if (!Edit) return;
    if (auto* g = Edit->GetComponent<CanvasGroup>()) {
        // The panel object stays active and is only made transparent. Opacity alone would leave an
        // invisible panel catching taps, so input is switched along with it.
        g->alpha = shown ? 1.f : 0.f;
        g->interactable = shown;
        g->blocksRaycasts = shown;
    }
}
void UIController::ShowEdit() {
    actualState = UIState::Edit;
    SetEditShown(true);
}
void UIController::HideEdit() {
    actualState = UIState::none;
    SetEditShown(false);
}

void UIController::ShowMoveMode() {
    actualState = UIState::Move;
    // This panel has no Show or Hide trigger; it is switched on and off as an object.
    if (MoveMode) MoveMode->SetActive(true);
}
void UIController::HideMoveMode() {
    actualState = UIState::none;
    if (MoveMode) MoveMode->SetActive(false);
}

void UIController::ShowSettingsUI() {
    actualState = UIState::Settings;
    ShowAnim(Settings);
}
void UIController::HideSettingsUI() {
    actualState = UIState::none;
    HideAnim(Settings);
}

void UIController::ShowAdMoneyUI() {
    actualState = UIState::AdMoney;
    ShowAnim(AdMoney);
}
void UIController::HideAdMoneyUI() {
    actualState = UIState::none;
    HideAnim(AdMoney);
}

void UIController::ShowRatingUI() {
    actualState = UIState::Rating;
    ShowAnim(Rating);
}
void UIController::HideRatingUI() {
    actualState = UIState::none;
    HideAnim(Rating);
}

void UIController::ShowBitcoinAddUI() {
    if (Links::TutorialRuns()) return;
    // Has to come before the new state is set: closing works from the old actualState and usually
    // resets it to none, which would wipe out BitcoinAdd.
    CloseActualWindow();
    Links::Call(Links::refreshBitcoinOffers);
    actualState = UIState::BitcoinAdd;
    ShowAnim(BitcoinAddUI);
}
void UIController::HideBitcoinAddUI() {
    actualState = UIState::none;
    HideAnim(BitcoinAddUI);
}

void UIController::ShowRewardUI() {
    actualState = UIState::Reward;
    ShowAnim(Reward);
}
void UIController::PlayRewardRewardUI() {
    Trigger(Reward, "Reward");
    // Setting the state here too lets CloseActualWindow close the window even when ShowRewardUI
    // was not called first.
    actualState = UIState::Reward;
}
void UIController::HideRewardUI() {
    actualState = UIState::none;
    HideAnim(Reward);
}

void UIController::ShowApologizeUI() {
    actualState = UIState::Apologize;
    ShowAnim(Apologize);
}
void UIController::HideApologizeUI() {
    actualState = UIState::none;
    HideAnim(Apologize);
}

void UIController::ShowSalePopularityUI() {
    actualState = UIState::SalePopularity;
    ShowAnim(SalePopularity);
}
void UIController::HideSalePopularityUI() {
    actualState = UIState::none;
    HideAnim(SalePopularity);
}

void UIController::ShowSaleRenewUI() {
    actualState = UIState::SaleRenew;
    ShowAnim(SaleRenew);
}
void UIController::HideSaleRenewUI() {
    // The renew window returns to the popularity window instead of none. After SalePopularity,
    // SaleRenew and this call, the state is SalePopularity again, and the next CloseActualWindow
    // closes that one.
    actualState = UIState::SalePopularity;
    HideAnim(SaleRenew);
}
void UIController::TryHideRenewUI() {
    // Does nothing unless the renew window is current, so a late call cannot overwrite another
    // window's state.
    if (actualState != UIState::SaleRenew) return;
    actualState = UIState::SalePopularity;
    HideAnim(SaleRenew);
}

void UIController::ShowDecorationsUI() {
    actualState = UIState::Decorations;
    ShowAnim(Decorations);
}
void UIController::HideDecorationsUI() {
    actualState = UIState::none;
    HideAnim(Decorations);
}

void UIController::ShowYtUI() {
    actualState = UIState::yt;
    ShowAnim(youtube);
}
void UIController::HideYtUI() {
    actualState = UIState::none;
    HideAnim(youtube);
}

// Three kinds of case: those with their own exit return early, those left open return untouched,
// and the rest pick a window for the shared close at the end.
void UIController::CloseActualWindow() {
    GameObject* window = nullptr;
    switch (actualState) {
        // Goes through HideShopUI to keep its tutorial check: at step 2 the shop stays open and
        // actualState remains Shop.
        case UIState::Shop: HideShopUI(); return;
        case UIState::Edit:
            // The panel goes now, and the selection ends as the panel's close button ends it:
            // otherwise edit mode keeps the camera and a drag on the floor opens a table.
            HideEdit();
            if (EditGrid::instance) EditGrid::instance->CancelEditMode();
            return;
        case UIState::Move:
            // Move mode's one full way out: the floor saved, the customers back, the interface
            // restored. Hiding only its panel would leave the floor editable and frozen.
            if (EditGrid::instance && EditGrid::instance->MoveMode)
                EditGrid::instance->cancel0();
            else
                HideMoveMode();
            return;
        case UIState::SaleRenew:
            // Both sale windows go together here, whereas HideSaleRenewUI would leave the
            // popularity window open underneath.
            HideAnim(SaleRenew);
            HideAnim(SalePopularity);
            actualState = UIState::none;
            return;
        // The bitcoin offer and the apology are not closed from here; they keep their state until
        // their own Hide methods run.
        case UIState::BitcoinAdd:
        case UIState::Apologize:
        case UIState::none: return;
        case UIState::Unlock: window = Unlock; break;
        case UIState::NewHouse: window = NewHouse; break;
        case UIState::Achievements: window = Achievements; break;
        case UIState::Settings: window = Settings; break;
        case UIState::AdMoney: window = AdMoney; break;
        case UIState::Rating: window = Rating; break;
        case UIState::Reward: window = Reward; break;
        case UIState::SalePopularity: window = SalePopularity; break;
        case UIState::Decorations: window = Decorations; break;
        case UIState::yt: window = youtube; break;
    }
    actualState = UIState::none;
    HideAnim(window);
}

// The label effects leave actualState alone, so they can play over any open window.
void UIController::MoneyAdd() { Trigger(MoneyLabel, "Add"); }
void UIController::MoneySubstract() { Trigger(MoneyLabel, "Substract"); }
void UIController::BitcoinAdd() { Trigger(BitcoinLabel, "Add"); }
void UIController::BitcoinSubstract() { Trigger(BitcoinLabel, "Substract"); }

// The animated and the plain button stand in for each other, so both are switched together. Each
// is checked separately, and a missing one does not stop the other.
void UIController::AchAnimStart() {
    if (AchAnimButton) AchAnimButton->SetActive(true);
    if (AchNormalButton) AchNormalButton->SetActive(false);
}
void UIController::AchAnimStop() {
    if (AchAnimButton) AchAnimButton->SetActive(false);
    if (AchNormalButton) AchNormalButton->SetActive(true);
}
void UIController::ShopAnimStart() {
    if (ShopAnimButton) ShopAnimButton->SetActive(true);
    if (ShopNormalButton) ShopNormalButton->SetActive(false);
}
void UIController::ShopAnimStop() {
    if (ShopAnimButton) ShopAnimButton->SetActive(false);
    if (ShopNormalButton) ShopNormalButton->SetActive(true);
}

// Only starts the curtain. The scene is reloaded when that animation ends, so code after this call
// still runs in the current scene.
void UIController::PlayEndAnim() { Trigger(StartEnd, "Reset"); }
