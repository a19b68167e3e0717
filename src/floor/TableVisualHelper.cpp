/*
 * Gives access to a slot's picture: GetSprite reads the slot object's own renderer, while
 * SetSprite writes only through `sprite` and does nothing without it.
 */
#include "floor/TableVisualHelper.h"

#include "platform/SpriteRenderer.h"

SpriteRef TableVisualHelper::GetSprite() const {
    auto* own = gameObject ? gameObject->GetComponent<SpriteRenderer>() : nullptr;
    return own ? own->sprite : nullptr;
}

SpriteRenderer* TableVisualHelper::GetRenterer() const {
    if (sprite) return sprite;
    return gameObject ? gameObject->GetComponent<SpriteRenderer>() : nullptr;
}

void TableVisualHelper::SetSprite(SpriteRef _sprite) {
    if (sprite) sprite->sprite = _sprite;
}
