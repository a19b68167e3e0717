#pragma once
#include <string>

#include "platform/GameObject.h"
#include "platform/Sprite.h"

// Draws a sprite at its object's world transform. Drawing order: sortingLayer, then
// sortingOrder, then lower world y in front (for the shop floor), then scene order.
class SpriteRenderer : public Behaviour<SpriteRenderer> {
public:
    SpriteRef sprite = nullptr;
    Color color = Color::white();
    bool flipX = false;
    bool flipY = false;
    int sortingLayer = 0;  // see SortingLayers
    int sortingOrder = 0;
    // When set, a sliced sprite is drawn at this size (world units) instead of its own.
    Vector2 drawSize{0, 0};
};

// Named sorting layers of the world, back to front.
namespace SortingLayers {
constexpr int Background = 0;
constexpr int Floor = 10;
constexpr int Objects = 20;
constexpr int Characters = 30;
constexpr int Effects = 40;
}  // namespace SortingLayers
