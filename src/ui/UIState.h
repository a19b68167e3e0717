/*
 * Gives each full-screen window a fixed number, with none at 15 rather than last, and declares a
 * lookup from state to name.
 */
#pragma once
#include <cstdint>

// The full-screen window open now, or none.
enum class UIState : int32_t {
    Shop = 0,
    Unlock = 1,
    NewHouse = 2,
    Achievements = 3,
    Edit = 4,
    Move = 5,
    Settings = 6,
    AdMoney = 7,
    Rating = 8,
    BitcoinAdd = 9,
    Reward = 10,
    Apologize = 11,
    SalePopularity = 12,
    SaleRenew = 13,
    Decorations = 14,
    none = 15,
    yt = 16,
};

const char* UIStateName(UIState s);
