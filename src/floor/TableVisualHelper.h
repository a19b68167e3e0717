#pragma once
#include <cstdint>

#include "platform/GameObject.h"
#include "platform/Sprite.h"

class SpriteRenderer;

// The kind of a slot of a table template.
enum class HelpType : int32_t { table = 0, item = 1 };

// Marks one slot of a table template: a layer slot or a product slot.
class TableVisualHelper : public Behaviour<TableVisualHelper> {
public:
    HelpType type = HelpType::table;
    SpriteRenderer* sprite = nullptr;

    TableVisualHelper() = default;
    TableVisualHelper(const TableVisualHelper& o) = default;
    void RemapReferences(const CloneMap& m) override { m.Remap(sprite); }

    // Picture of the slot object's own renderer.
    SpriteRef GetSprite() const;
    // `sprite` when set, else the slot object's own renderer.
    SpriteRenderer* GetRenterer() const;
    void SetSprite(SpriteRef _sprite);
};
