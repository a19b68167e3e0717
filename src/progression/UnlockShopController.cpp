/*
 * Tracks how many products have been sold against the next shop's target and carries out the paid
 * move to that shop. A sale enters through SoldProduct, which looks up the next shop, raises the
 * counter, redraws the window and, at the target, swaps in the unlock button. Update then eases
 * the progress bar toward its share. ChangeScene does the payment, writes the new shop index to
 * the preferences and starts the scene reload, and that stored index is what the lookup reads
 * back.
 */
#include "progression/UnlockShopController.h"

#include <algorithm>
#include <cstdlib>

#include "economy/MoneyController.h"
#include "platform/Analytics.h"
#include "platform/Animator.h"
#include "platform/Log.h"
#include "platform/Math.h"
#include "platform/PlayerPrefs.h"
#include "platform/SceneManager.h"
#include "platform/SpriteRenderer.h"
#include "platform/Time.h"
#include "platform/UI.h"
#include "ui/UIController.h"
#include "platform/SaveTogether.h"

void UnlockShopController::RemapReferences(const CloneMap& m) {
    m.Remap(title);
    m.Remap(titleSellProducts);
    m.Remap(soldProductsText);
    m.Remap(icon);
    m.Remap(slider);
    m.Remap(content);
    m.Remap(noContent);
    m.Remap(normalContent);
    m.Remap(unlockButton);
    m.Remap(priceText);
}

void UnlockShopController::Awake() { PublishInstanceNamed("UnlockShopController"); }

void UnlockShopController::Start() {
    soldProducts = PlayerPrefs::GetCount("soldProducts");
    // Passing false redraws without adding a sale, and it offers the unlock button again if the
    // stored count already meets the target.
    SoldProduct(false);
}

void UnlockShopController::Update() {
    if (updateSlider) UpdateSliders();
}

int32_t UnlockShopController::ShopCount() const {
    return ShopsController::instance ? static_cast<int32_t>(ShopsController::instance->shops.size()) : 0;
}

int32_t UnlockShopController::ActualShop() const {
    return ShopsController::instance ? ShopsController::instance->actualShop : 0;
}

std::string UnlockShopController::GroupDigits(int32_t value) {
    // Widening to 64 bits first keeps the absolute value of the lowest int32_t from overflowing.
    std::string digits = std::to_string(std::llabs(static_cast<long long>(value)));
    std::string out;
    // Length of the short first group: 12500 has five digits, so lead is 2 and a blank goes in
    // before index 2, giving 12 500. With six digits lead is 0, and the i > 0 test prevents a
    // leading blank.
    int lead = static_cast<int>(digits.size() % 3);
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (static_cast<int>(i) - lead) % 3 == 0) out += ' ';
        out += digits[i];
    }
    return value < 0 ? "-" + out : out;
}

std::string UnlockShopController::PriceText(int32_t price) { return "Unlock for " + GroupDigits(price) + "$"; }

void UnlockShopController::SetActualShop() {
    // nextShop points into the shops list, so it is looked up afresh here; it stays null in the
    // last shop, which callers take as nothing left to unlock.
    nextShop = nullptr;
    if (!ShopsController::instance) return;
    ShopsController& shops = *ShopsController::instance;
    int32_t count = static_cast<int32_t>(shops.shops.size());
    // Same reading as the shop chain's: a damaged preference stays inside the list.
    shops.actualShop = std::clamp(PlayerPrefs::GetInt("actualShop", 0), 0, std::max(0, count - 1));
    if (shops.actualShop >= 0 && shops.actualShop < count - 1)
        nextShop = &shops.shops[static_cast<size_t>(shops.actualShop + 1)];
}

void UnlockShopController::SoldProduct(bool count) {
    SetActualShop();
    if (count) soldProducts = Mathf::AddClamped(soldProducts, 1);
    UpdateUI();
    if (nextShop && soldProducts >= nextShop->sellProducts) {
        UnlockNexShop();
        if (priceText) priceText->text = PriceText(nextShop->price);
    }
    PlayerPrefs::SetInt("soldProducts", soldProducts);
}

void UnlockShopController::UpdateUI() {
    if (!nextShop) {
        if (content) content->SetActive(false);
        if (noContent) noContent->SetActive(true);
        return;
    }
    if (content) content->SetActive(true);
    if (noContent) noContent->SetActive(false);
    if (title) title->text = "Shop " + std::to_string(nextShop->x) + "x" + std::to_string(nextShop->y);
    if (titleSellProducts) titleSellProducts->text = "Sell " + std::to_string(nextShop->sellProducts) + " products";
    if (soldProductsText)
        soldProductsText->text = std::to_string(soldProducts) + "/" + std::to_string(nextShop->sellProducts);
    if (icon && nextShop->parent)
        if (auto* r = nextShop->parent->GetComponent<SpriteRenderer>()) icon->sprite = r->sprite;
    if (slider) slider->fillAmount = 0;
    updateSlider = true;
}

float UnlockShopController::Share() const {
    if (!nextShop) return 1.f;
    // A target of 0 is reached from the start.
    if (nextShop->sellProducts <= 0) return 1.f;
    return static_cast<float>(soldProducts) / static_cast<float>(nextShop->sellProducts);
}

void UnlockShopController::UpdateSliders() {
    if (!slider) {
        updateSlider = false;
        return;
    }
    float share = Share();
    // Closes a part of the remaining gap per frame: from 0 toward 0.5 with a frame of 0.02 s the
    // factor is 0.04 and the fill becomes 0.02. A share above 1 ends at 1 through the clamp.
    slider->fillAmount = Mathf::Clamp01(Mathf::Lerp(slider->fillAmount, share, 2.f * Time::deltaTime()));
    if (slider->fillAmount >= 1.f || share - slider->fillAmount < 0.001f) {
        // The easing gets close to its goal without landing on it, so a nearly full bar is snapped
        // to full.
        if (slider->fillAmount >= 0.999f) slider->fillAmount = 1.f;
        updateSlider = false;
    }
}

void UnlockShopController::UnlockNexShop() {
    if (ActualShop() + 1 >= ShopCount()) {
        Debug::Log("nie je dalsi store");
        return;
    }
    UnlockedNewShop = true;
    if (normalContent) normalContent->SetActive(false);
    if (unlockButton) unlockButton->SetActive(true);
    if (UIController::instance) UIController::instance->ShopAnimStart();
}

void UnlockShopController::ChangeScene() {
    // Paid once: a second press before the reload would read the shop just written and pay for
    // the one after it.
    if (movingOn_) return;
    SetActualShop();
    if (!nextShop) {
        Debug::Log("nie je dalsi store");
        return;
    }
    if (!MoneyController::instance) {
        Debug::LogWarning("No wallet in the scene, cannot pay for the next shop");
        return;
    }
    // SetActualShop has just refreshed actualShop from the preferences, so this is the index of
    // nextShop.
    int32_t next = ActualShop() + 1;
    {
        SaveTogether together;  // the price and the move
        if (!MoneyController::instance->SubstractMoney(nextShop->price)) return;
        // Set after the payment went through, so a refused one leaves the button usable for
        // another try.
        movingOn_ = true;
        PlayerPrefs::SetInt("actualShop", next);
    }
    Analytics::CustomEvent("Unlocked Shop" + std::to_string(next));
    UIController* ui = UIController::instance;
    // The curtain reloads the scene when it has closed; without one, reload at once.
    if (ui && ui->StartEnd && ui->StartEnd->GetComponent<Animator>()) ui->PlayEndAnim();
    else SceneManager::LoadScene(1);
    if (unlockButton) {
        if (auto* b = unlockButton->GetComponentInChildren<Button>(true)) b->interactable = false;
        if (auto* a = unlockButton->GetComponentInChildren<Animator>(true)) a->enabled = false;
    }
}
