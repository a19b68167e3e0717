#pragma once
#include <cstdint>
#include <string>

#include "content/CameraBounds.h"
#include "platform/Math.h"
#include "platform/Sprite.h"

// One shop of the chain. Points are in the grid frame (cell (x, y) centred on (x, y)); the
// in-shop point lies on the entrance line y = -0.5 at a grid-line x.
struct ShopData {
    std::string assetName;
    std::string Name;
    int32_t sellProducts = 0;
    int32_t x = 0, y = 0;
    bool generateSquares = false;
    int32_t price = 2500;

    Vector3 frontShopPoint{0, 0, 0};
    Vector3 inShopPoint{0, 0, 0};

    // Layout art. `parentSprite` is the shop's picture (the next-shop window shows it); the floor
    // tile is drawn under every cell, the square is the random floor square of the cell
    // template, the wall runs along the back row, the front along the entrance line with the
    // door centred on the in-shop point, and the name board hangs centred on the back wall.
    SpriteRef parentSprite = nullptr;
    SpriteRef floorSprite = nullptr;
    SpriteRef floorSquareSprite = nullptr;
    SpriteRef wallSprite = nullptr;
    SpriteRef frontSprite = nullptr;
    SpriteRef doorSprite = nullptr;
    SpriteRef signSprite = nullptr;

    CameraBounds camera;
};
