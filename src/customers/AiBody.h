#pragma once
// The body pictures a customer is dressed with. The record itself lives with the other content
// records.
#if __has_include("content/AiBody.h")
#include "content/AiBody.h"
#else
#include "platform/Sprite.h"
struct AiBody {
    SpriteRef bodyFront = nullptr;
    SpriteRef bodyBack = nullptr;
    SpriteRef leg = nullptr;
    SpriteRef arm = nullptr;
};
#endif
