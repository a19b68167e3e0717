#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "content/LayerTable.h"
#include "platform/Math.h"
#include "platform/Sprite.h"

struct Items;

// A kind of table (display stand). Owned by ContentStore; everything else holds references.
struct Table {
    using LayerSprites = std::map<int, LayerTable>;

    int32_t ID = 0;
    std::string Name = "Table";
    std::string ProductName = "ProductName";
    int32_t price = 0;
    SpriteRef Icon = nullptr;
    SpriteRef EmptySprite = nullptr;
    LayerSprites layerSprites;
    std::vector<Vector3> layerPos;
    std::vector<Items*> tableItems;

    // The name the entry was authored under; labels and log lines show it.
    std::string assetName;
};
