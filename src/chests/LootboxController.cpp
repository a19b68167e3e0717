/*
 * Opens the chests, pays out their prizes and keeps the key count that fills the progress box. An
 * opening builds a list of Loot, passes it to ShowCards, then recomputes the goal or price,
 * recolours the chest and saves. The keys (progress) and the goal (actualGoal) are shared by
 * nearly all of it: the goal follows from the number of unlocks, so it must be recomputed after
 * prizes are granted. The setReward state decides whether the per-frame update animates the bars
 * or leaves the box openable.
 */
#include "chests/LootboxController.h"

#include <algorithm>
#include <charconv>
#include <climits>

#include "chests/LootCard.h"
#include "content/Decoration.h"
#include "content/Items.h"
#include "content/Table.h"
#include "customers/PopularityController.h"
#include "economy/MoneyController.h"
#include "persistence/SaveController.h"
#include "platform/Log.h"
#include "platform/Random.h"
#include "platform/Time.h"
#include "progression/CreateDecorUI.h"
#include "progression/CreateTablesUI.h"
#include "services/AdsController.h"
#include "ui/UIController.h"
#include "platform/SaveTogether.h"

namespace {
// Replaces {0}, {1} and so on, one index at a time, wherever they occur in the pattern.
std::string Format(std::string pattern, const std::vector<std::string>& args) {
    for (size_t i = 0; i < args.size(); ++i) {
        std::string key = "{" + std::to_string(i) + "}";
        // The search resumes behind the inserted text, so an argument that contains its own
        // placeholder cannot loop forever.
        for (size_t at = pattern.find(key); at != std::string::npos; at = pattern.find(key, at + args[i].size()))
            pattern.replace(at, key.size(), args[i]);
    }
    return pattern;
}
}  // namespace

void LootboxController::Awake() {
    // A second controller stops here and leaves its buttons untouched.
    if (!PublishInstance("instance LootboxController is already used")) return;
    ResetButtons();
}

void LootboxController::Update() { UpdateSlidersUI(); }

// ---- chests ----

void LootboxController::ShowCards(const std::vector<Loot>& loot, bool payOut) {
    // The previous opening may have used more cards than this one, so all are hidden before the
    // needed ones are shown.
    DisableCards();
    for (size_t i = 0; i < loot.size(); ++i) {
        if (i < cards.size() && cards[i]) cards[i]->Init(loot[i]);
        else Debug::LogWarning("Not enough reward cards for " + std::to_string(loot.size()) + " prizes");
        // Payment does not depend on a free card: with 3 prizes and 2 cards the third is logged as
        // a warning and still paid.
        if (payOut) GetLoot(loot[i]);
    }
}

void LootboxController::ClickedAdBox() {
    if (!AdsController::instance) return;
    // The reward is granted from the callback, so the delegate has to be in place before the ad is
    // requested. It captures this controller, which must still exist when the callback runs.
    AdsController::instance->myRewardedDelegate = [this] { UnlockAdBox(); };
    AdsController::instance->ShowRewardedAd(adType::bronze);
}

void LootboxController::UnlockAdBox() {
    std::vector<Loot> loot;
    loot.emplace_back(LootType::money, Random::Range(35, 110));
    // The keys centre on a third of the goal, give or take a sixth, in whole numbers. A goal of 30
    // gives t = 10 and s = 5, so the bounds are 5 and 15. A goal of 5 gives t = 1 and s = 0, which
    // is too small a range, and the fixed bounds 2 and 5 are used.
    int32_t t = actualGoal / 3, s = actualGoal / 6;
    int32_t keys = (t - s > 1) ? Random::Range(t - s, t + s) : Random::Range(2, 5);
    loot.emplace_back(LootType::keys, keys);
    ShowCards(loot, true);
    if (UIController::instance) {
        UIController::instance->HideAchievementsUI();
        UIController::instance->PlayRewardRewardUI();
    }
    GenerateProgressBoxGoal();
    SetChestVisuals(ChestType::bronze);
    if (SaveController::instance) SaveController::instance->SaveUnlockedThings();
    GetAdKeys();
}

void LootboxController::UnlockProgressBox() {
    // It lives until the function returns, so the key count and the unlocks are both saved within
    // its scope.
    SaveTogether together;  // the keys spent and what they unlocked
    std::vector<Loot> loot;
    if (CreateTablesUI::instance) loot = CreateTablesUI::instance->UnlockProgressLoot();
    loot.emplace_back(LootType::money, Random::Range(15, 75));
    ShowCards(loot, true);
    // Surplus keys carry over: 14 keys against a goal of 12 leave 2. This must come before
    // GenerateProgressBoxGoal, which replaces actualGoal with the goal of the next box.
    progress = std::max(0, progress - actualGoal);
    if (SaveController::instance) SaveController::instance->SaveProgress();
    if (UIController::instance) {
        UIController::instance->HideAchievementsUI();
        UIController::instance->PlayRewardRewardUI();
    }
    // The prizes above may have raised the number of unlocks, and the next goal is computed from
    // that number.
    GenerateProgressBoxGoal();
    SetChestVisuals(ChestType::silver);
    if (SaveController::instance) SaveController::instance->SaveUnlockedThings();
    GetAdKeys();
    // Runs after the new goal is known, since it compares the leftover keys with it and may make
    // the box openable again at once. UpdateGoalSliders follows because the reset puts both bars
    // at zero and only a new target makes them move.
    ResetButtons();
    UpdateGoalSliders();
}

void LootboxController::SetGoldenBoxPrice() {
    // Both panels are hidden first, so whichever branch runs shows exactly one of them.
    if (everythingUnlocked) everythingUnlocked->SetActive(false);
    if (canUnlock) canUnlock->SetActive(false);
    CreateDecorUI* decor = CreateDecorUI::instance;
    if (decor && decor->IsEverythingUnlocked()) {
        if (everythingUnlocked) everythingUnlocked->SetActive(true);
        return;
    }
    if (canUnlock) canUnlock->SetActive(true);
    // Without the decoration catalogue the prices already held in the fields stay in force and are
    // shown.
    if (decor) {
        goldenMoney = decor->GetPrice();
        goldenBitcoin = decor->GetBtcPrice();
    }
    if (goldenBoxMoneyText) goldenBoxMoneyText->text = std::to_string(goldenMoney) + "$";
    if (goldenBoxBitcoinText) goldenBoxBitcoinText->text = std::to_string(goldenBitcoin) + "<sprite name=\"btc\" color=#FFFFFF>";
}

void LootboxController::GoldenBoxMoney() {
    SaveTogether together;  // the price and the decoration it unlocks
    // The chest opens only when the wallet reports that the price was taken; goldenMoney is the
    // amount last set by SetGoldenBoxPrice.
    if (MoneyController::instance && MoneyController::instance->SubstractMoney(goldenMoney)) UnlockGoldenBox();
}

void LootboxController::GoldenBoxBitcoin() {
    SaveTogether together;
    if (MoneyController::instance && MoneyController::instance->SubstractBitcoin(goldenBitcoin)) UnlockGoldenBox();
}

void LootboxController::UnlockGoldenBox() {
    // Stays null without a catalogue; the card then shows neither name nor picture.
    Decoration* d = nullptr;
    if (CreateDecorUI::instance) d = CreateDecorUI::instance->UnlockRandomDecor();
    // Nothing is paid out here: the decoration comes from UnlockRandomDecor, and GetLoot has no
    // work for this type.
    ShowCards({Loot(LootType::decor, d)}, false);
    if (UIController::instance) {
        UIController::instance->HideAchievementsUI();
        UIController::instance->PlayRewardRewardUI();
    }
    SetChestVisuals(ChestType::gold);
    if (SaveController::instance) SaveController::instance->SaveUnlockedDecors();
    if (CreateDecorUI::instance) CreateDecorUI::instance->UpdateDecorationUI();
    // The unlock can change the price or exhaust the decorations, so the panel is built again
    // last.
    SetGoldenBoxPrice();
}

void LootboxController::UnlockPromoBox(int32_t money, int32_t bitcoins, int32_t keys) {
    std::vector<Loot> loot;
    // Amounts below 1 get neither a card nor a payment, so a zero or negative value cannot take
    // anything from the player.
    if (money >= 1) loot.emplace_back(LootType::money, money);
    if (bitcoins >= 1) loot.emplace_back(LootType::bitcoin, bitcoins);
    if (keys >= 1) loot.emplace_back(LootType::keys, keys);
    ShowCards(loot, true);
    if (UIController::instance) {
        UIController::instance->HideSettingsUI();
        UIController::instance->PlayRewardRewardUI();
    }
    GenerateProgressBoxGoal();
    SetChestVisuals(ChestType::promo);
    if (SaveController::instance) SaveController::instance->SaveUnlockedThings();
    GetAdKeys();
}

void LootboxController::ClickedAdKeys() {
    if (!AdsController::instance) return;
    AdsController::instance->myRewardedDelegate = [this] { RewardForKeyAd(); };
    AdsController::instance->ShowRewardedAd(adType::keys);
}

void LootboxController::RewardForKeyAd() {
    // The amount is worked out when the reward arrives, so it matches the goal of that moment and
    // not the one when the button was clicked.
    int32_t keys = GetAdKeys();
    Debug::Log("getting keys: " + std::to_string(keys));
    AddMoreProgress(keys);
}

int32_t LootboxController::GetAdKeys() {
    // Six tenths of the goal, cut to a whole number: a goal of 12 gives 7. The label and the
    // returned amount come from the same value, so the offer on screen matches what RewardForKeyAd
    // pays.
    int32_t keys = static_cast<int32_t>(static_cast<float>(actualGoal) * 0.6f);
    if (adKeys) adKeys->text = Format("Get {0}<sprite name=\"btc\" color=#575757>", {std::to_string(keys)});
    return keys;
}

// ---- keys ----

namespace {
// Keys add up without wrapping around; the count stops at the largest saved number.
int32_t AddKeys(int32_t progress, int32_t ammout) {
    // The sum is taken in 64 bits, where two 32-bit numbers cannot overflow, and only then limited
    // to the 32-bit range.
    return static_cast<int32_t>(std::clamp<int64_t>(static_cast<int64_t>(progress) + ammout, INT32_MIN, INT32_MAX));
}
}  // namespace

void LootboxController::AddProgress(int32_t ammout) {
    int32_t old = progress;
    progress = AddKeys(old, ammout);
    // Keys added this way stop at the goal but never reduce a surplus. With a goal of 10, 8 keys
    // plus 5 become 10, while 12 keys plus 1 stay at 12.
    if (progress > actualGoal) progress = std::max(old, actualGoal);
    if (SaveController::instance) SaveController::instance->SaveProgress();
    UpdateGoalSliders();
}

void LootboxController::AddMoreProgress(int32_t ammout) {
    // Unlike AddProgress this has no cap at the goal, so keys from chests and ads can count
    // towards the next box.
    progress = AddKeys(progress, ammout);
    if (SaveController::instance) SaveController::instance->SaveProgress();
    UpdateGoalSliders();
}

// A fourth-degree polynomial in the unlocks beyond the first two, cut towards zero. With 2
// unlocked x is 0 and the goal is 4; with 3 unlocked the sum is about 11.47 and the goal is 11.
// The result can be below 1, which the caller has to handle.
int32_t LootboxController::GoalFor(int32_t unlockedNum) {
    float x = static_cast<float>(unlockedNum - 2);
    float x2 = x * x, x3 = x2 * x, x4 = x3 * x;
    double sum = 6.996153 * static_cast<double>(x);
    sum += 4.777881;
    sum += -0.3116689 * static_cast<double>(x2);
    sum += 0.01122653 * static_cast<double>(x3);
    sum += -0.0001005072 * static_cast<double>(x4);
    return static_cast<int32_t>(sum);
}

void LootboxController::GenerateProgressBoxGoal() {
    if (progressBoxSliderPart) progressBoxSliderPart->SetActive(true);
    if (progressBoxUnlockedPart) progressBoxUnlockedPart->SetActive(false);
    CreateTablesUI* catalogue = CreateTablesUI::instance;
    // With nothing left to unlock the goal is not recomputed: the box shows its finished panel and
    // the bronze ad button gives way to the locked one.
    if (catalogue && catalogue->IsEverythingUnlocked()) {
        if (progressBoxSliderPart) progressBoxSliderPart->SetActive(false);
        if (progressBoxUnlockedPart) progressBoxUnlockedPart->SetActive(true);
        if (bronzeAdButton) bronzeAdButton->SetActive(false);
        if (bronzeLockedAdButton) bronzeLockedAdButton->SetActive(true);
        SetPassive(true);
        // The early return skips the call at the end, so the ad label is refreshed here.
        GetAdKeys();
        return;
    }
    if (catalogue) {
        int32_t goal = GoalFor(catalogue->GetUnlockedNum());
        // Outside the range the content is made for, the polynomial drops below 1; a goal of 0
        // would make the box open itself on every frame, so keep at least one key.
        if (goal < 1) {
            Debug::LogWarning("Key goal below 1 for " + std::to_string(catalogue->GetUnlockedNum()) + " unlocks; using 1");
            goal = 1;
        }
        // Only a catalogue can change the goal; without one the current goal stays.
        actualGoal = goal;
    }
    Debug::Log(Format("Actual keys: {0} actual goal: {1}", {std::to_string(progress), std::to_string(actualGoal)}));
    // A box that was openable against the old goal may be short of keys now.
    MatchOpenableToGoal();
    GetAdKeys();
    if (PopularityController::instance) PopularityController::instance->SetPularityPoints();
}

// ---- sliders ----

void LootboxController::SliderLabel(std::string& out) const {
    // "{0}/{1}<sprite name="btc" color=#575757>" with the keys and the goal; set on every sale.
    char num[16];
    // The 16 characters hold any 32-bit number, which needs at most 11 with its sign. to_chars
    // writes no terminator, so the returned end pointer marks the length.
    out.assign(num, std::to_chars(num, num + sizeof num, progress).ptr);
    out += '/';
    out.append(num, std::to_chars(num, num + sizeof num, actualGoal).ptr);
    out += "<sprite name=\"btc\" color=#575757>";
}

void LootboxController::MatchOpenableToGoal() {
    // The look may have been set against an older goal: the saved unlocks reset the box while the
    // goal was still the scene's, and only the key step raises it.
    if (setReward != SetReward::wait || progress >= actualGoal) return;
    SetPassive(true);
    setReward = SetReward::setReward;
}

void LootboxController::UpdateGoalSliders() {
    // Must run first: while the state is wait, UpdateSlidersUI returns early and the bars would
    // not move to the new target.
    MatchOpenableToGoal();
    progressSlider = 0;
    // The target can exceed 1 when there are surplus keys: 15 of 12 gives 1.25. A goal of 0 counts
    // as full to avoid dividing by zero.
    innerSlider.newValue = actualGoal != 0 ? static_cast<float>(progress) / static_cast<float>(actualGoal) : 1.f;
    // The animation starts from what the bar shows now, so a sale in the middle of a movement
    // causes no jump.
    innerSlider.oldValue = innerSlider.img ? innerSlider.img->fillAmount : 0.f;
    if (sliderText) SliderLabel(sliderText->text);
}

void LootboxController::UpdateSlidersUI() {
    // A full-looking bar is not enough: against a goal above 200, one key short already fills
    // it past 0.995.
    if (innerSlider.oldValue > 0.995f && setReward == SetReward::setReward && progress >= actualGoal) {
        SetPassive(false);
        setReward = SetReward::wait;
        return;
    }
    // An openable box is left alone until MatchOpenableToGoal or ResetButtons puts the state back.
    if (setReward == SetReward::wait) return;
    SetPassive(true);
    setReward = SetReward::setReward;
    if (innerSlider.newValue == innerSlider.oldValue) return;
    // The fraction itself eases towards 1 and is applied to a start that moves each frame, so the
    // bar picks up speed after a change. UpdateGoalSliders sets it back to 0.
    progressSlider = Mathf::Lerp(progressSlider, 1.f, Time::deltaTime() * speedSlider);
    float p = Mathf::Lerp(innerSlider.oldValue, innerSlider.newValue, progressSlider);
    if (innerSlider.img) innerSlider.img->fillAmount = p;
    innerSlider.oldValue = p;
    // The second bar starts from the value just reached, so it runs ahead of the first. Going from
    // 0 to 1 with a fraction of 0.5, the first shows 0.5 and the second 0.75.
    float q = Mathf::Lerp(innerSlider.oldValue, innerSlider.newValue, progressSlider);
    if (buttonSlider.img) buttonSlider.img->fillAmount = q;
    buttonSlider.oldValue = q;
}

void LootboxController::ResetButtons() {
    if (sliderText) SliderLabel(sliderText->text);
    if (innerSlider.img) innerSlider.img->fillAmount = 0;
    if (buttonSlider.img) buttonSlider.img->fillAmount = 0;
    SetPassive(true);
    progressSlider = 0;
    // Equal values mean no movement is pending; UpdateGoalSliders has to supply the next target.
    innerSlider.oldValue = innerSlider.newValue = 0;
    setReward = SetReward::setReward;
    // With enough keys the box is openable immediately, without waiting for the bar to fill.
    if (progress >= actualGoal) {
        SetPassive(false);
        setReward = SetReward::wait;
    }
    GetAdKeys();
}

void LootboxController::SetPassive(bool passive) {
    // The two lists are opposites: this one shows while the box is locked, objsUnlock while it can
    // be opened.
    for (GameObject* g : objsPassive)
        if (g) g->SetActive(passive);
    for (GameObject* g : objsUnlock)
        if (g) g->SetActive(!passive);
}

void LootboxController::SetChestVisuals(ChestType type) {
    const ColorGradient* g = &bronzeChest;
    const Color* c = &bronzeSlider;
    switch (type) {
        case ChestType::bronze: break;
        case ChestType::silver: g = &silverChest; c = &silverSlider; break;
        case ChestType::gold: g = &goldChest; c = &goldSlider; break;
        case ChestType::promo: g = &promoChest; c = &promoSlider; break;
    }
    if (chest) chest->gradient = *g;
    if (slider1) slider1->color = *c;
    if (slider2) slider2->color = *c;
}

void LootboxController::GetLoot(const Loot& loot) {
    MoneyController* wallet = MoneyController::instance;
    switch (loot.type) {
        case LootType::money:
            Debug::Log("give " + std::to_string(loot.integer) + "$");
            if (wallet) wallet->AddMoney(loot.integer);
            break;
        case LootType::item:
            // A prize without its record is skipped, since the log line below already reads its
            // name.
            if (!loot.item) break;
            Debug::Log("unlock item: " + loot.item->Name);
            if (CreateTablesUI::instance) CreateTablesUI::instance->UnlockItem(loot.item);
            break;
        case LootType::table:
            if (!loot.table) break;
            Debug::Log("unlock table: " + loot.table->Name);
            if (CreateTablesUI::instance) CreateTablesUI::instance->UnlockTable(loot.table);
            break;
        case LootType::keys:
            Debug::Log("give " + std::to_string(loot.integer) + " keys");
            // This saves and updates the bars as well, so key prizes are stored before the caller
            // goes on to its own saves.
            AddMoreProgress(loot.integer);
            break;
        case LootType::bitcoin:
            if (wallet) wallet->AddBitcoin(loot.integer);
            break;
        case LootType::decor:
            break;
    }
}

void LootboxController::DisableCards() {
    for (LootCard* c : cards)
        if (c) c->gameObject->SetActive(false);
}

Color LootboxController::GetIconColor(LootType type) const {
    switch (type) {
        case LootType::money: return moneyIconColor;
        case LootType::keys: return keysIconColor;
        case LootType::bitcoin: return bitcoinIconColor;
        // Catalogue prizes get white, the same colour a card uses when there is no controller.
        default: return Color::white();
    }
}

ColorGradient LootboxController::GetBorderColor(LootType type) const {
    switch (type) {
        case LootType::money: return moneyGradient;
        case LootType::keys: return keysGradient;
        case LootType::bitcoin: return bitcoinGradient;
        case LootType::table: return tableGradient;
        case LootType::decor: return decorGradient;
        default: return itemGradient;
    }
}
