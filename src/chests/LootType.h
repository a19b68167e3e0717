#pragma once
#include <cstdint>

// What a prize of a chest is.
enum class LootType : int32_t { money = 0, item = 1, table = 2, keys = 3, decor = 4, bitcoin = 5 };
