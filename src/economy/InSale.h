#pragma once
#include <cstdint>

struct Items;

// One product of the running sale: the keys each sold unit brings instead of one, and the
// multiplier on its selling price (one decimal).
struct InSale {
    Items* item = nullptr;
    int32_t keys = 1;
    float money = 1.f;
};
