#pragma once
#include <cstdint>

#include "chests/LootType.h"

struct Items;
struct Table;
struct Decoration;

// One prize of a chest opening: an amount (money, keys, bitcoins) or a catalogue record.
struct Loot {
    LootType type = LootType::money;
    int32_t integer = 0;
    Items* item = nullptr;
    Table* table = nullptr;
    Decoration* decor = nullptr;

    Loot() = default;
    Loot(LootType t, int32_t amount) : type(t), integer(amount) {}
    Loot(LootType t, Items* product) : type(t), item(product) {}
    Loot(LootType t, Table* kind) : type(t), table(kind) {}
    Loot(LootType t, Decoration* decoration) : type(t), decor(decoration) {}
};
