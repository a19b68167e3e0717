#pragma once
#include <cstdint>
#include <string>

#include "platform/Math.h"
#include "platform/Sprite.h"

struct Decoration {
    int32_t ID = 0;
    std::string Name = "Decoration";
    int32_t popularity = 5;
    int32_t price = 0;
    SpriteRef Icon = nullptr;
    Vector3 decorPos{0, 0, 0};
    Vector3 decorScale{0, 0, 0};

    // The name the entry was authored under; the decoration window shows it as the row title.
    std::string assetName;
};
