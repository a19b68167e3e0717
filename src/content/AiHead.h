#pragma once
#include "platform/Sprite.h"

// A customer's head, seen from the front and from behind.
struct AiHead {
    SpriteRef headFront = nullptr;
    SpriteRef headBack = nullptr;
};
