#pragma once
#include "platform/Sprite.h"

// A customer's body: torso from the front and from behind, the legs and one arm.
struct AiBody {
    SpriteRef bodyFront = nullptr;
    SpriteRef bodyBack = nullptr;
    SpriteRef leg = nullptr;
    SpriteRef arm = nullptr;
};
