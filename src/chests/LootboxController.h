/*
 * Holds the state and scene references of the chests and the key box. Keys accumulate in progress
 * and are measured against actualGoal; the sliders animate towards that ratio while setReward
 * tells whether the box can be opened. Scene references are optional and tested before use, so a
 * partly wired scene still works.
 */
#pragma once
#include <string>
#include <vector>

#include "chests/Loot.h"
#include "platform/Controller.h"
#include "platform/Sprite.h"
#include "platform/UI.h"

class LootCard;

// Runs the four chests (ad, progress, golden, promo), the key box with its sliders, and the
// reward window's cards.
class LootboxController : public Controller<LootboxController> {
public:
    enum class ChestType { bronze = 0, silver = 1, gold = 2, promo = 3 };
    // setReward means the bars are still filling and the box is locked; wait means it is openable
    // and waiting for the player.
    enum class SetReward { setReward = 0, wait = 1, notSetReward = 2 };
    // A bar with the value it shows now and the value it moves to.
    struct SmoothSlider {
        Image* img = nullptr;
        float oldValue = 0;
        float newValue = 0;
    };

    // Saved key count; it may exceed the goal, and the surplus survives an opening.
    int32_t progress = 0;
    // In use until GenerateProgressBoxGoal computes one from the unlocks.
    int32_t actualGoal = 5;
    std::vector<int32_t> goldenBoxPrice;
    std::vector<int32_t> goldenBoxPriceBtc;
    Text* goldenBoxMoneyText = nullptr;
    Text* goldenBoxBitcoinText = nullptr;
    GameObject* everythingUnlocked = nullptr;
    GameObject* canUnlock = nullptr;
    // Both golden prices are replaced by the decoration catalogue's whenever SetGoldenBoxPrice
    // finds something left to unlock.
    int32_t goldenMoney = 100000;
    int32_t goldenBitcoin = 1000;
    Text* sliderText = nullptr;
    Text* adKeys = nullptr;
    SmoothSlider innerSlider;
    SmoothSlider buttonSlider;
    std::vector<GameObject*> objsUnlock;
    std::vector<GameObject*> objsPassive;
    float speedSlider = 5;
    // Fraction of the current bar movement, restarted by each new target.
    float progressSlider = 0;
    SetReward setReward = SetReward::setReward;
    UIGradient* chest = nullptr;
    Image* slider1 = nullptr;
    Image* slider2 = nullptr;
    ColorGradient promoChest, goldChest, silverChest, bronzeChest;
    Color promoSlider, goldSlider, silverSlider, bronzeSlider;
    GameObject* progressBoxSliderPart = nullptr;
    GameObject* progressBoxUnlockedPart = nullptr;
    GameObject* bronzeAdButton = nullptr;
    GameObject* bronzeLockedAdButton = nullptr;
    Color moneyIconColor{0, 1, 0, 1};
    Color bitcoinIconColor{1, 0, 0, 1};
    Color keysIconColor{0.5f, 0.5f, 0.5f, 1};
    ColorGradient keysGradient, moneyGradient, bitcoinGradient, tableGradient, itemGradient, decorGradient;
    SpriteRef moneySprite = nullptr;
    SpriteRef keySprite = nullptr;
    SpriteRef btcSprite = nullptr;
    // Slots are filled from the front, one for each prize.
    std::vector<LootCard*> cards;

    void Awake() override;
    void Update() override;

    void ClickedAdBox();
    void UnlockAdBox();
    void UnlockProgressBox();
    void SetGoldenBoxPrice();
    void GoldenBoxMoney();
    void GoldenBoxBitcoin();
    void UnlockGoldenBox();
    void UnlockPromoBox(int32_t money, int32_t bitcoins, int32_t keys);
    void ClickedAdKeys();
    void RewardForKeyAd();
    // Updates the ad label as well as returning the amount.
    int32_t GetAdKeys();
    // Stops at the goal, while AddMoreProgress lets keys pile up beyond it.
    void AddProgress(int32_t ammout);
    void AddMoreProgress(int32_t ammout);
    void GenerateProgressBoxGoal();
    void UpdateGoalSliders();
    void ResetButtons();
    void UpdateSlidersUI();
    void SetPassive(bool passive);
    void SetChestVisuals(ChestType type);
    void GetLoot(const Loot& loot);
    void DisableCards();
    Color GetIconColor(LootType type) const;
    ColorGradient GetBorderColor(LootType type) const;

    // The goal for a number of unlocked tables and products (the polynomial of the key box).
    static int32_t GoalFor(int32_t unlockedNum);

private:
    // With payOut false the cards are only shown, for prizes granted elsewhere.
    void ShowCards(const std::vector<Loot>& loot, bool payOut);
    void SliderLabel(std::string& out) const;  // into `out` (a label's text), reusing its storage
    // Takes the openable look back when the keys no longer cover the goal.
    void MatchOpenableToGoal();
};
