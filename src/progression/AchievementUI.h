#pragma once
#include <cstdint>

#include "content/ContentRef.h"

class AchievementsButton;

// One requirement slot of the achievements window: what to sell, how many, and how many so far.
struct AchievementUI {
    AchievementsButton* buttonScript = nullptr;
    ContentRef achieve;
    int32_t ammount = 0;
    int32_t achieved = 0;
};
