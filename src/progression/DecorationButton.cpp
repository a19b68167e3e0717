/*
 * Shows one catalogue entry and turns clicks on its row into purchases. SetUI stores the
 * decoration that the buy handlers later read, so a row does nothing on a buy click until it has
 * been filled. Both purchases check for floor space, then take the payment, and only then meet in
 * BuyDecor, which places the decoration, saves the floor and updates the popularity.
 */
#include "progression/DecorationButton.h"

#include "content/Decoration.h"
#include "customers/PopularityController.h"
#include "economy/MoneyController.h"
#include "floor/CreateGrid.h"
#include "floor/Links.h"
#include "persistence/SaveController.h"
#include "platform/Log.h"
#include "platform/UI.h"
#include "services/AdsController.h"
#include "ui/UIController.h"
#include "platform/SaveTogether.h"

// wired_ is not copied, so a clone starts unwired and its own Awake adds listeners that act on the
// clone.
DecorationButton::DecorationButton(const DecorationButton& o)
    : Behaviour<DecorationButton>(o),
      decor(o.decor),
      unlockText(o.unlockText),
      popularityText(o.popularityText),
      price(o.price),
      btcPrice(o.btcPrice),
      sprite(o.sprite),
      locked(o.locked),
      unlocked(o.unlocked),
      buyMoneyButton(o.buyMoneyButton),
      buyBitcoinButton(o.buyBitcoinButton),
      chestButton(o.chestButton) {}

void DecorationButton::RemapReferences(const CloneMap& m) {
    m.Remap(unlockText);
    m.Remap(popularityText);
    m.Remap(price);
    m.Remap(btcPrice);
    m.Remap(sprite);
    m.Remap(locked);
    m.Remap(unlocked);
    m.Remap(buyMoneyButton);
    m.Remap(buyBitcoinButton);
    m.Remap(chestButton);
}

void DecorationButton::Awake() {
    // A second Awake would add the listeners again, and one click would then buy twice.
    if (wired_) return;
    wired_ = true;
    if (buyMoneyButton) buyMoneyButton->onClick.AddListener([this] { BuyDecorationForMoney(); });
    if (buyBitcoinButton) buyBitcoinButton->onClick.AddListener([this] { BuyDecorationForBitcoins(); });
    if (chestButton) chestButton->onClick.AddListener([this] { GoToChest(); });
}

void DecorationButton::SetUI(const DecorLock& lockDecor) {
    Decoration* d = lockDecor.decor;
    decor = d;
    if (d) {
        if (unlockText) unlockText->text = d->assetName;
        if (popularityText) popularityText->text = "Popularity points: +" + std::to_string(d->popularity);
        if (price) price->text = std::to_string(d->price) + "$";
        // BuyDecorationForBitcoins charges through the same conversion, so the label and the
        // amount taken agree.
        if (btcPrice)
            btcPrice->text = std::to_string(MoneyController::ConvertToBitcoin(d->price)) +
                             "<sprite name=\"btc\" color=#FFFFFF>";
        if (sprite) sprite->sprite = d->Icon;
    }
    SetUnlocked(lockDecor.locked);
}

// The argument is true for a locked decoration, despite the method's name. Both looks are hidden
// first, so at most one is visible even if the other object is not set.
void DecorationButton::SetUnlocked(bool lockedDecor) {
    if (locked) locked->SetActive(false);
    if (unlocked) unlocked->SetActive(false);
    if (lockedDecor) {
        if (locked) locked->SetActive(true);
    } else if (unlocked) {
        unlocked->SetActive(true);
    }
}

// A missing grid counts as full, which stops the purchase before any money is taken.
bool DecorationButton::GridHasRoom() {
    if (CreateGrid::instance && !CreateGrid::instance->IsGridFull()) return true;
    Debug::Log("Fullka");
    if (UIController::instance) UIController::instance->HideDecorationsUI();
    return false;
}

void DecorationButton::BuyDecorationForMoney() {
    Links::Call(Links::playButton);
    if (!decor || !GridHasRoom()) return;
    SaveTogether together;  // the payment and the decoration on the floor
    if (!MoneyController::instance || !MoneyController::instance->SubstractMoney(decor->price)) return;
    if (AdsController::instance) AdsController::instance->CheckIntersticial();
    BuyDecor();
}

void DecorationButton::BuyDecorationForBitcoins() {
    Links::Call(Links::playButton);
    if (!decor || !GridHasRoom()) return;
    // Stays in scope until the function returns, so it spans both the payment and the floor save
    // made inside BuyDecor.
    SaveTogether together;
    if (!MoneyController::instance ||
        !MoneyController::instance->SubstractBitcoin(MoneyController::ConvertToBitcoin(decor->price)))
        return;
    BuyDecor();
}

// Takes no payment, so callers must have charged the price already. Placement comes before the
// save and the popularity update, which would otherwise work from a floor without the new
// decoration.
void DecorationButton::BuyDecor() {
    if (UIController::instance) UIController::instance->HideDecorationsUI();
    if (!decor) return;
    if (CreateGrid::instance) CreateGrid::instance->PlaceDecor(decor);
    if (SaveController::instance) SaveController::instance->SaveGrid();
    if (PopularityController::instance) PopularityController::instance->SetPularityPoints();
    ++bought;
}

void DecorationButton::GoToChest() {
    if (UIController::instance) {
        UIController::instance->HideDecorationsUI();
        UIController::instance->ShowAchievementsUI();
    }
    // The chests live on the window's second page.
    Links::Call(Links::openChestsTab);
}
