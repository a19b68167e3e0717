#pragma once
#include "platform/Controller.h"
#include "ui/UIState.h"

// Opens and closes the game's windows and remembers which one is open. One state, not a stack:
// opening a window leaves the previous one shown (except the bitcoin offer, which closes it).
class UIController : public Controller<UIController> {
public:
    UIState actualState = UIState::none;
    GameObject* Shop = nullptr;
    GameObject* Achievements = nullptr;
    GameObject* Edit = nullptr;
    GameObject* MoveMode = nullptr;
    GameObject* NewHouse = nullptr;
    GameObject* StartEnd = nullptr;
    GameObject* Unlock = nullptr;
    GameObject* Settings = nullptr;
    GameObject* AdMoney = nullptr;
    GameObject* MoneyLabel = nullptr;
    GameObject* BitcoinLabel = nullptr;
    GameObject* Rating = nullptr;
    GameObject* youtube = nullptr;
    GameObject* BitcoinAddUI = nullptr;
    GameObject* Apologize = nullptr;
    GameObject* Reward = nullptr;
    GameObject* SalePopularity = nullptr;
    GameObject* SaleRenew = nullptr;
    GameObject* Decorations = nullptr;
    GameObject* AchAnimButton = nullptr;
    GameObject* AchNormalButton = nullptr;
    GameObject* ShopAnimButton = nullptr;
    GameObject* ShopNormalButton = nullptr;
    GameObject* tutorialFirst = nullptr;

    UIController() = default;
    UIController(const UIController& o) = default;
    void RemapReferences(const CloneMap& m) override;
    void Awake() override;

    void ShowShopUI();
    void HideShopUI();
    void ShowUnlockUI();
    void HideUnlockUI();
    void ShowNewHouseUI();
    void HideNewHouseUI();
    void ShowAchievementsUI();
    void PlayAchievementsRewardUI();
    void HideAchievementsUI();
    void ShowEdit();
    void HideEdit();
    // The edit panel's look alone (opacity, taps), leaving `actualState` as it is.
    void SetEditShown(bool shown);
    void ShowMoveMode();
    void HideMoveMode();
    void ShowSettingsUI();
    void HideSettingsUI();
    void ShowAdMoneyUI();
    void HideAdMoneyUI();
    void ShowRatingUI();
    void HideRatingUI();
    void ShowBitcoinAddUI();
    void HideBitcoinAddUI();
    void ShowRewardUI();
    void PlayRewardRewardUI();
    void HideRewardUI();
    void ShowApologizeUI();
    void HideApologizeUI();
    void ShowSalePopularityUI();
    void HideSalePopularityUI();
    void ShowSaleRenewUI();
    void HideSaleRenewUI();
    void TryHideRenewUI();
    void ShowDecorationsUI();
    void HideDecorationsUI();
    void ShowYtUI();
    void HideYtUI();
    void CloseActualWindow();

    void MoneyAdd();
    void MoneySubstract();
    void BitcoinAdd();
    void BitcoinSubstract();
    void AchAnimStart();
    void AchAnimStop();
    void ShopAnimStart();
    void ShopAnimStop();
    void PlayEndAnim();

    // Trigger "Show" then reset "Hide" on the window's animator (and the reverse).
    static void ShowAnim(GameObject* window);
    static void HideAnim(GameObject* window);

private:
    static void Trigger(GameObject* target, const char* trigger);
};
