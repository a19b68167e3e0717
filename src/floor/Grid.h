#pragma once
#include <cstdint>

#include "floor/GridType.h"

class GameObject;
class SpriteRenderer;
class BoxCollider;
class TableComponnent;
class DecorComponent;

// A cell address (column x, row y).
struct Vector2Int {
    int32_t x = 0;
    int32_t y = 0;
    bool operator==(const Vector2Int&) const = default;
};

// One cell of the shop floor.
struct Grid {
    GridType type = GridType::nothing;
    // The placed object while the cell is occupied (a freshly built cell holds its own object).
    GameObject* obj = nullptr;
    // Grid-line picture, drawn only while edit mode moves objects.
    SpriteRenderer* sprite = nullptr;
    BoxCollider* boxCollider = nullptr;
    TableComponnent* table = nullptr;
    DecorComponent* decoration = nullptr;

    // Empties the cell; the cell's own picture and hit volume stay.
    void ResetCell() {
        type = GridType::nothing;
        obj = nullptr;
        table = nullptr;
        decoration = nullptr;
    }
};
