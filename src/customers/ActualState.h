#pragma once
#include <cstdint>

// Where a customer is in its visit.
enum class ActualState : int32_t {
    GoInFrontShop = 0,
    GoInShop = 1,
    GoForProduct = 2,
    TakeProduct = 3,
    GoAwayInShop = 4,
    GoOutShop = 5,
    GoAway = 6,
};
