#pragma once
// The head pictures a customer is dressed with (front and back views). The record itself lives
// with the other content records.
#if __has_include("content/AiHead.h")
#include "content/AiHead.h"
#else
#include "platform/Sprite.h"
struct AiHead {
    SpriteRef headFront = nullptr;
    SpriteRef headBack = nullptr;
};
#endif
