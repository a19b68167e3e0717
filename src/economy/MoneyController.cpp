/*
 * Holds both balances and sends every change through Credit, which limits it, and then Save, which
 * stores it. The variants without update skip the labels, the interface calls and the broke test.
 * When CheckMoneyBalance finds the player broke it only raises waitForAdMoney; Update waits until
 * no window is open, then starts OpenBitcoinOffer, which shows the offer after a short delay.
 */
#include "economy/MoneyController.h"

#include <algorithm>
#include <climits>

#include "economy/CoinsController.h"

#include <cstdint>
#include <string>

#include "content/Items.h"
#include "floor/CreateGrid.h"
#include "floor/Links.h"
#include "floor/TableComponnent.h"
#include "platform/Application.h"
#include "platform/Log.h"
#include "platform/Math.h"
#include "platform/PlayerPrefs.h"
#include "platform/Scene.h"
#include "platform/UI.h"
#include "ui/UIController.h"

namespace {
// A wallet that wrapped round would turn a rich player broke; it stops at the edge instead.
int32_t Credit(int32_t balance, int64_t change, const char* what) {
    // Summed in 64 bits so the overflow can be seen: 2147483640 + 100 is stored as 2147483647.
    int64_t sum = static_cast<int64_t>(balance) + change;
    if (sum > INT32_MAX || sum < INT32_MIN) {
        Debug::LogWarning(std::string("The ") + what + " would pass its limit; it stops at the limit");
        return sum > INT32_MAX ? INT32_MAX : INT32_MIN;
    }
    return static_cast<int32_t>(sum);
}
}  // namespace

MoneyController::MoneyController(const MoneyController& o)
    : Controller<MoneyController>(o),
      money(o.money),
      bitcoin(o.bitcoin),
      moneyText(o.moneyText),
      bitcoinText(o.bitcoinText),
      waitForAdMoney(o.waitForAdMoney) {}

void MoneyController::RemapReferences(const CloneMap& m) {
    m.Remap(moneyText);
    m.Remap(bitcoinText);
}

void MoneyController::Awake() {
    // A controller that fails to publish itself leaves the frame rate alone.
    if (!PublishInstanceNamed("MoneyController")) return;
    Application::targetFrameRate = 60;
}

void MoneyController::Start() { UpdateMoneyUI(); }

void MoneyController::Update() {
    if (!waitForAdMoney) return;
    if (UIController::instance && UIController::instance->actualState != UIState::none) return;
    // Cleared before the routine starts, or every frame of its 0.2 second wait would start another
    // one.
    waitForAdMoney = false;
    StartRoutine(this, OpenBitcoinOffer());
}

Routine MoneyController::OpenBitcoinOffer() {
    co_await WaitForSeconds(0.2f);
    if (UIController::instance) UIController::instance->ShowBitcoinAddUI();
}

void MoneyController::Save() {
    // Coins still flying to the label are as good as paid: saving them now keeps a refund that
    // is saved together with its sale even if the game ends before they land.
    int64_t carried = CoinsController::instance ? CoinsController::instance->MoneyInFlight() : 0;
    // Only the stored number includes the flying coins; money itself stays unchanged until they
    // land. A hook in Links::saveMoney replaces the PlayerPrefs route entirely.
    const int32_t saved = static_cast<int32_t>(std::clamp<int64_t>(money + carried, INT32_MIN, INT32_MAX));
    if (Links::saveMoney) {
        Links::saveMoney(saved, bitcoin);
        return;
    }
    PlayerPrefs::SetInt("Money", saved);
    PlayerPrefs::SetInt("Bitcoin", bitcoin);
}

bool MoneyController::SubstractMoney(int32_t ammount) {
    if (UIController::instance) UIController::instance->MoneySubstract();
    // Spending the exact balance is allowed: 40 minus 40 leaves 0. A refusal changes nothing and
    // opens the bitcoin offer, after MoneySubstract has already been called.
    if (static_cast<int64_t>(money) - ammount < 0) {
        if (UIController::instance) UIController::instance->ShowBitcoinAddUI();
        return false;
    }
    money = Credit(money, -static_cast<int64_t>(ammount), "money");
    UpdateMoneyUI();
    Save();
    CheckMoneyBalance();
    return true;
}

// A refusal is reported by the return value alone, and after a success the label shows the old
// amount until UpdateMoneyUI runs.
bool MoneyController::SubstractMoneyWithoutUpdate(int32_t ammount) {
    if (static_cast<int64_t>(money) - ammount < 0) return false;
    money = Credit(money, -static_cast<int64_t>(ammount), "money");
    Save();
    return true;
}

void MoneyController::AddMoney(int32_t ammount) {
    money = Credit(money, ammount, "money");
    UpdateMoneyUI();
    if (UIController::instance) UIController::instance->MoneyAdd();
    Save();
    CheckMoneyBalance();
}

void MoneyController::AddMoneyWithoutUpdate(int32_t ammount) {
    money = Credit(money, ammount, "money");
    Save();
}

void MoneyController::GiveMoney(int32_t ammount) { AddMoney(ammount); }

bool MoneyController::SubstractBitcoin(int32_t ammount) {
    if (UIController::instance) UIController::instance->BitcoinSubstract();
    if (static_cast<int64_t>(bitcoin) - ammount < 0) {
        if (UIController::instance) UIController::instance->ShowBitcoinAddUI();
        return false;
    }
    // The amount is widened before it is negated, since negating the lowest 32-bit value would
    // overflow.
    bitcoin = Credit(bitcoin, -static_cast<int64_t>(ammount), "bitcoin balance");
    UpdateBitcoinUI();
    Save();
    return true;
}

void MoneyController::AddBitcoin(int32_t ammount) {
    bitcoin = Credit(bitcoin, ammount, "bitcoin balance");
    UpdateBitcoinUI();
    if (UIController::instance) UIController::instance->BitcoinAdd();
    Save();
}

void MoneyController::UpdateMoneyUI() {
    if (moneyText) moneyText->text = std::to_string(money);
}

void MoneyController::UpdateBitcoinUI() {
    if (bitcoinText) bitcoinText->text = std::to_string(bitcoin);
}

// The selling price adds a quarter: 15 gives 18.75, cut to 18.
int32_t MoneyController::GetPrice(int32_t price) {
    return Mathf::TruncToInt(static_cast<float>(price) * 1.25f);
}

// A refund returns a little less than was paid: 15 gives 14.25, cut to 14.
int32_t MoneyController::GetRefundPrice(int32_t price) {
    return Mathf::TruncToInt(static_cast<float>(price) * 0.95f);
}

// The 2 is taken off after truncation, so 100 gives 3 and 60 gives 1, while 59 gives 0 and prices
// under 20 give a negative result.
int32_t MoneyController::ConvertToBitcoin(int32_t price) {
    return Mathf::TruncToInt(static_cast<float>(price) / 20.f) - 2;
}

// Broke means at most 54 money and no stock value on the tables. Three units with a base price of
// 10 count as 3 * 12 = 36, so no offer is raised while they can still be sold.
void MoneyController::CheckMoneyBalance() {
    if (money > 54) return;
    int64_t stock = 0;
    if (CreateGrid* g = CreateGrid::instance) {
        for (int32_t x = 0; x < g->xSize; ++x)
            for (int32_t y = 0; y < g->ySize; ++y) {
                const Grid* cell = g->Cell(x, y);
                if (!cell || cell->type != GridType::table || !cell->table || !cell->table->item) continue;
                stock += static_cast<int64_t>(cell->table->actualProducts) * GetPrice(cell->table->item->price);
            }
    }
    if (stock == 0) {
        Debug::Log("Došli peniaze!!!!!!!!!!");
        waitForAdMoney = true;
    } else {
        waitForAdMoney = false;
    }
}

void MoneyController::WatchAd() {
    // Without the link nothing happens; the reward goes to whichever controller is published when
    // the ad ends.
    if (Links::rewardedMoneyAd) Links::rewardedMoneyAd([] {
            if (MoneyController::instance) MoneyController::instance->AfterAd();
        });
}

void MoneyController::AfterAd() {
    AddMoney(125);
    if (UIController::instance) UIController::instance->HideAdMoneyUI();
}
