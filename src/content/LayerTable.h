#pragma once
#include <vector>

#include "platform/Sprite.h"

// One list of layer sprites of a table kind. For key 0 of a table's map, entry 0 is the base
// picture and entry k (k >= 1) is drawn by layer slot k - 1.
struct LayerTable {
    std::vector<SpriteRef> layers;
};
