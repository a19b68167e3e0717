/*
 * Applies a decoration's icon, mirroring, offset and scale to the placed object, and can write
 * icon, offset and scale back into the Decoration.
 */
#include "floor/DecorComponent.h"

#include "content/Decoration.h"
#include "floor/Links.h"
#include "platform/SpriteRenderer.h"

void DecorComponent::SetSprite() {
    if (!decor) return;
    if (sprite) {
        sprite->sprite = decor->Icon;
        sprite->flipX = rotated;
    }
    if (spriteTransform) {
        spriteTransform->transform().localPosition = decor->decorPos;
        spriteTransform->transform().localScale = decor->decorScale;
    }
}

void DecorComponent::RotateDecor() {
    rotated = !rotated;
    SetSprite();
    Links::Call(Links::saveGrid);
}

// The reverse of SetSprite. It changes the Decoration itself, so other objects pointing at it
// follow at their next SetSprite.
void DecorComponent::AssignDecor() {
    if (!decor) return;
    if (sprite) decor->Icon = sprite->sprite;
    if (spriteTransform) {
        decor->decorPos = spriteTransform->transform().localPosition;
        decor->decorScale = spriteTransform->transform().localScale;
    }
}
