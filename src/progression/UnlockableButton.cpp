/*
 * Shows one unlockable entry as a shop row and sells it for money, for bitcoin or for watching an
 * ad. SetUI binds the row to an entry, and the purchase methods do nothing until that has
 * happened. The three ways end in UnlockController::Unlock, called with the entry's name; the row
 * reads the unlocked flag but does not set it itself.
 */
#include "progression/UnlockableButton.h"

#include "content/Unlockable.h"
#include "economy/MoneyController.h"
#include "platform/UI.h"
#include "progression/UnlockController.h"
#include "services/AdsController.h"
#include "ui/MusicController.h"
#include "ui/UIController.h"
#include "platform/SaveTogether.h"

void UnlockableButton::SetUI(Unlockable* unlock) {
    if (!unlock) return;
    if (unlockText) unlockText->text = unlock->name;
    if (popularityText) popularityText->text = "Popularity: +" + std::to_string(unlock->popularity);
    if (price) price->text = std::to_string(unlock->price) + "$";
    if (btcPrice)
        btcPrice->text = std::to_string(MoneyController::ConvertToBitcoin(unlock->price)) + "<sprite name=\"btc\" color=#FFFFFF>";
    if (sprite) sprite->sprite = unlock->icon;
    // Kept as a plain pointer to the caller's entry, so purchases read the current flag and the
    // entry must outlive the row's use of it.
    unlockable = unlock;
    SetBought(unlock->unlocked);
}

void UnlockableButton::SetBought(bool boughtBool) {
    if (notBought) notBought->SetActive(!boughtBool);
    if (bought) bought->SetActive(boughtBool);
}

// A bought entry is never charged again: a second press can land while the window closes.
void UnlockableButton::BuyTable() {
    if (!unlockable) return;
    if (MusicController::instance) MusicController::instance->PlayButton();
    // Checked after the sound, so pressing a bought row still clicks but costs nothing.
    if (unlockable->unlocked) return;
    MoneyController* wallet = MoneyController::instance;
    if (!wallet) return;
    SaveTogether together;  // the payment and the unlockable
    if (!wallet->SubstractMoney(unlockable->price)) {
        if (UIController::instance) UIController::instance->MoneySubstract();
        return;
    }
    if (AdsController::instance) AdsController::instance->CheckIntersticial();
    if (UnlockController::instance) UnlockController::instance->Unlock(unlockable->name);
}

void UnlockableButton::BuyBtcTable() {
    if (!unlockable) return;
    if (MusicController::instance) MusicController::instance->PlayButton();
    if (unlockable->unlocked) return;
    MoneyController* wallet = MoneyController::instance;
    if (!wallet) return;
    SaveTogether together;
    if (wallet->SubstractBitcoin(MoneyController::ConvertToBitcoin(unlockable->price)) && UnlockController::instance)
        UnlockController::instance->Unlock(unlockable->name);
}

void UnlockableButton::WatchAd() {
    if (!AdsController::instance || !unlockable || unlockable->unlocked) return;
    // The reward callback is set before the ad is requested, and it captures this row, which must
    // still exist when the ad finishes.
    AdsController::instance->myRewardedDelegate = [this] { AfterAd(); };
    AdsController::instance->ShowRewardedAd(adType::btc);
}

void UnlockableButton::AfterAd() {
    if (unlockable && UnlockController::instance) UnlockController::instance->Unlock(unlockable->name);
}
