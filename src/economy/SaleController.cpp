/*
 * Draws random sales from the unlocked products, runs their countdown and shows them. GenerateSale
 * and GeneratePremiumSale set the timer, pick products through GetInSaleList, then refresh the
 * entries and switch the interface over. Update counts down while activeTimer is set, and Timer
 * switches the interface back at zero. itemsInSale stays filled after that, which lets the next
 * free draw leave out the previous products.
 */
#include "economy/SaleController.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "content/Items.h"
#include "economy/MoneyController.h"
#include "platform/Log.h"
#include "platform/Math.h"
#include "platform/Random.h"
#include "platform/Time.h"
#include "platform/UI.h"
#include "progression/CreateTablesUI.h"
#include "services/AdsController.h"
#include "ui/UIController.h"

void SaleController::RemapReferences(const CloneMap& m) {
    for (auto*& c : saleComps) m.Remap(c);
    for (auto*& c : saleCompsLabel) m.Remap(c);
    m.Remap(timerText);
    m.Remap(timerSlider);
    for (auto*& g : actualSaleGO) m.Remap(g);
    for (auto*& g : changeSaleGO) m.Remap(g);
}

void SaleController::Awake() { PublishInstanceNamed("SaleController"); }

void SaleController::Start() { SetSaleUI(false); }

void SaleController::Update() {
    if (activeTimer) Timer();
}

// Without CreateTablesUI the count is 0 and the product list empty, so a sale starts with nothing
// in it.
int32_t SaleController::UnlockedCount() const {
    return CreateTablesUI::instance ? CreateTablesUI::instance->GetAmmountUnlockedItems() : 0;
}

std::vector<Items*> SaleController::UnlockedItems() const {
    return CreateTablesUI::instance ? CreateTablesUI::instance->GetUnlockedItemsList() : std::vector<Items*>{};
}

// The ranges are products, keys and price multiplier, growing with the unlocked count. With 12
// unlocked, a free sale has 1 or 2 products, 2 or 3 keys and a multiplier from 1.2 to 1.4.
SaleController::Strength SaleController::FreeStrength(int32_t u) {
    if (u <= 5) return {{1, 1}, {2, 2}, {1.1f, 1.3f}};
    if (u <= 20) return {{1, 2}, {2, 3}, {1.2f, 1.4f}};
    return {{2, 3}, {3, 4}, {1.3f, 1.5f}};
}

SaleController::Strength SaleController::PremiumStrength(int32_t u) {
    if (u <= 5) return {{2, 2}, {2, 3}, {1.2f, 1.4f}};
    if (u <= 20) return {{2, 3}, {3, 4}, {1.3f, 1.6f}};
    return {{3, 3}, {4, 5}, {1.5f, 1.7f}};
}

// Rounds to the nearest tenth: 1.26 becomes 12.6, then 13, then 1.3.
float SaleController::OneDecimal(float draw) {
    return static_cast<float>(Mathf::RoundToInt(draw * 10.f)) / 10.f;
}

void SaleController::GenerateSale() {
    activeTimer = true;
    actualSaleTime = timer = saleTime;
    int32_t u = UnlockedCount();
    // With one product the old sale must go, or nothing could ever be on sale again.
    if (u == 1) itemsInSale.clear();
    Strength s = FreeStrength(u);
    // The list is replaced only after the draw, because GetInSaleList reads the old one to exclude
    // its products.
    itemsInSale = GetInSaleList(s.products, s.keys, s.money);
    ++salesStarted;
    UpdateUI();
    SetSaleUI(true);
}

void SaleController::GeneratePremiumSale() {
    activeTimer = true;
    actualSaleTime = timer = premiumSaleTime;
    // Emptied before the draw, so a premium sale may pick any unlocked product, including those
    // just on sale.
    itemsInSale.clear();
    Strength s = PremiumStrength(UnlockedCount());
    itemsInSale = GetInSaleList(s.products, s.keys, s.money);
    ++salesStarted;
    UpdateUI();
    SetSaleUI(true);
}

void SaleController::ClickedBitcoinSale() {
    if (!MoneyController::instance) {
        Debug::LogWarning("No wallet in the scene, premium sale not bought");
        return;
    }
    // Payment comes first: if it is refused, the running sale and the renew window stay as they
    // are.
    if (!MoneyController::instance->SubstractBitcoin(5)) return;
    if (UIController::instance) UIController::instance->TryHideRenewUI();
    GeneratePremiumSale();
}

void SaleController::ClickedAdSale() {
    if (AdsController::instance) {
        // The sale starts when the reward arrives, not on the click; the renew window closes right
        // away in either case.
        AdsController::instance->myRewardedDelegate = [this] { GeneratePremiumSale(); };
        AdsController::instance->ShowRewardedAd(adType::sale);
    } else {
        Debug::LogWarning("No AdsController in the scene, premium sale ad not requested");
    }
    if (UIController::instance) UIController::instance->TryHideRenewUI();
}

const InSale* SaleController::GetInSaleItem(const Items* item) const {
    for (const auto& s : itemsInSale)
        if (s.item == item) return &s;
    return nullptr;
}

std::vector<InSale> SaleController::GetInSaleList(IntRange saleAmmount, IntRange keysAmmount, FloatRange money) {
    std::vector<Items*> candidates;
    for (Items* item : UnlockedItems())
        if (!GetInSaleItem(item)) candidates.push_back(item);
    // The upper end of an integer Range is exclusive, hence the + 1. The number is then cut to the
    // available candidates, so a draw of 3 from 2 products yields 2.
    int32_t n = Random::Range(saleAmmount.min, saleAmmount.max + 1);
    int32_t count = std::min<int32_t>(n, static_cast<int32_t>(candidates.size()));
    std::vector<InSale> out;
    for (Items* item : GetSaleItems(std::move(candidates), count)) {
        InSale s;
        s.item = item;
        s.keys = Random::Range(keysAmmount.min, keysAmmount.max + 1);
        s.money = OneDecimal(Random::Range(money.min, money.max));
        out.push_back(s);
    }
    return out;
}

std::vector<Items*> SaleController::GetSaleItems(std::vector<Items*> candidates, int32_t count) {
    std::vector<Items*> chosen;
    while (static_cast<int32_t>(chosen.size()) < count && !candidates.empty()) {
        int32_t i = Random::Range(0, static_cast<int32_t>(candidates.size()));
        chosen.push_back(candidates[static_cast<size_t>(i)]);
        // Removing the pick keeps a product from being drawn twice; the list is a copy, so the
        // caller's is untouched.
        candidates.erase(candidates.begin() + i);
    }
    return chosen;
}

void SaleController::Timer() {
    timer -= Time::deltaTime();
    TimerUI();
    if (timer <= 0) {
        activeTimer = false;
        SetSaleUI(false);
    }
}

std::string SaleController::TimerText(float secondsLeft) {
    std::string out;
    TimerText(secondsLeft, out);
    return out;
}

void SaleController::TimerText(float secondsLeft, std::string& out) {
    // Both parts are rounded down and not padded: 125.7 seconds reads 2:5. Sixteen characters hold
    // any 32-bit number.
    int m = static_cast<int>(std::floor(secondsLeft / 60.f));
    int s = static_cast<int>(std::floor(secondsLeft - static_cast<float>(m) * 60.f));
    char num[16];
    out.assign("Sale ends in: ");
    out.append(num, std::to_chars(num, num + sizeof num, m).ptr);
    out += ':';
    out.append(num, std::to_chars(num, num + sizeof num, s).ptr);
}

void SaleController::TimerUI() {
    if (timer < 0) return;
    // The text shows whole seconds: it is formatted again only when they change.
    int shown = static_cast<int>(std::floor(timer / 60.f)) * 100 +
                static_cast<int>(std::floor(timer - std::floor(timer / 60.f) * 60.f));
    // shown packs minutes and seconds into one number, 125.7 seconds becoming 205. The label is
    // compared as well, so a replaced one gets its text at once.
    if (timerText && (timerText != timerTextFor_ || shown != timerShown_)) {
        TimerText(timer, timerText->text);
        timerTextFor_ = timerText;
        timerShown_ = shown;
    }
    // Fills from 0 to 1 as time runs out: 90 of 120 seconds left gives 0.25. A zero duration shows
    // full instead of dividing by zero.
    if (timerSlider) timerSlider->SetValue(actualSaleTime > 0 ? 1.f - timer / actualSaleTime : 1.f);
}

void SaleController::SetSaleUI(bool actualSale) {
    for (GameObject* g : actualSaleGO)
        if (g) g->SetActive(actualSale);
    for (GameObject* g : changeSaleGO)
        if (g) g->SetActive(!actualSale);
}

void SaleController::UpdateUI() {
    for (size_t i = 0; i < saleComps.size(); ++i) {
        SaleComponent* big = saleComps[i];
        // Labels pair with the large entries by index and may be fewer. Entries beyond the number
        // of products are hidden, which clears what a longer sale left behind.
        SaleComponent* small = i < saleCompsLabel.size() ? saleCompsLabel[i] : nullptr;
        if (i < itemsInSale.size()) {
            const InSale& s = itemsInSale[i];
            SpriteRef icon = s.item ? s.item->Icon : nullptr;
            std::string name = s.item ? s.item->Name : std::string();
            if (big) big->SetSale(icon, name, s.keys, s.money);
            if (small) small->SetSale(icon, name, s.keys, s.money);
        } else {
            if (big) big->UnSetSale();
            if (small) small->UnSetSale();
        }
    }
}
