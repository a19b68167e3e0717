#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Math.h"
#include "platform/Sprite.h"

struct Table;

// One product. The number of `positions` is the capacity of a table stocked with it.
struct Items {
    int32_t ID = 0;
    Table* table = nullptr;
    std::string Name;
    int32_t price = 0;
    SpriteRef Icon = nullptr;
    std::vector<SpriteRef> sprites;
    SpriteRef productSprite = nullptr;
    Vector3 scale{0, 0, 0};
    std::vector<Vector3> positions;

    // The name the entry was authored under; labels and log lines show it.
    std::string assetName;
};
