/*
 * Lists sixteen UIController windows as data, so a test can loop over them instead of naming each
 * one. A caller applies a row's member pointers to its own controller to show a window, inspect
 * its object and hide it again. AnimatedWindowStates narrows the list to the fourteen rows that
 * are driven by animation.
 */
#pragma once
// Every window the interface's window states name, with how the state machine opens and closes it.
#include <vector>

#include "platform/GameObject.h"
#include "ui/UIController.h"

// Holds pointers to members, not to objects, so the table needs no controller to exist and works
// with any instance.
struct WindowState {
    // Spelled like the controller's field, not like the UIState value: "BitcoinAddUI" goes with
    // UIState::BitcoinAdd and "youtube" with UIState::yt.
    const char* name;
    GameObject* UIController::*field;
    void (UIController::*show)();
    void (UIController::*hide)();
    // The edit and move panels are shown by opacity and by switching them on, not by animation.
    bool animated = true;
};

// Rows that leave out the last value get animated = true, so a window without show and hide
// animations must say false explicitly, as Edit and MoveMode do.
inline const WindowState kWindowStates[] = {
    {"Shop", &UIController::Shop, &UIController::ShowShopUI, &UIController::HideShopUI},
    {"Unlock", &UIController::Unlock, &UIController::ShowUnlockUI, &UIController::HideUnlockUI},
    {"NewHouse", &UIController::NewHouse, &UIController::ShowNewHouseUI, &UIController::HideNewHouseUI},
    {"Achievements", &UIController::Achievements, &UIController::ShowAchievementsUI, &UIController::HideAchievementsUI},
    {"Edit", &UIController::Edit, &UIController::ShowEdit, &UIController::HideEdit, false},
    {"MoveMode", &UIController::MoveMode, &UIController::ShowMoveMode, &UIController::HideMoveMode, false},
    {"Settings", &UIController::Settings, &UIController::ShowSettingsUI, &UIController::HideSettingsUI},
    {"AdMoney", &UIController::AdMoney, &UIController::ShowAdMoneyUI, &UIController::HideAdMoneyUI},
    {"Rating", &UIController::Rating, &UIController::ShowRatingUI, &UIController::HideRatingUI},
    {"youtube", &UIController::youtube, &UIController::ShowYtUI, &UIController::HideYtUI},
    {"BitcoinAddUI", &UIController::BitcoinAddUI, &UIController::ShowBitcoinAddUI, &UIController::HideBitcoinAddUI},
    {"Reward", &UIController::Reward, &UIController::ShowRewardUI, &UIController::HideRewardUI},
    {"Apologize", &UIController::Apologize, &UIController::ShowApologizeUI, &UIController::HideApologizeUI},
    {"SalePopularity", &UIController::SalePopularity, &UIController::ShowSalePopularityUI, &UIController::HideSalePopularityUI},
    {"SaleRenew", &UIController::SaleRenew, &UIController::ShowSaleRenewUI, &UIController::HideSaleRenewUI},
    {"Decorations", &UIController::Decorations, &UIController::ShowDecorationsUI, &UIController::HideDecorationsUI},
};

// Returns copies in table order. They stay valid on their own, since the names are string literals
// and the rest are member pointers.
inline std::vector<WindowState> AnimatedWindowStates() {
    std::vector<WindowState> out;
    for (const WindowState& w : kWindowStates)
        if (w.animated) out.push_back(w);
    return out;
}
