#pragma once
#include <cstdint>
#include <string>

#include "platform/Math.h"
#include "platform/Sprite.h"

// A popularity unlockable: bought once, it shows its object in the scene and adds popularity.
class GameObject;

struct Unlockable {
    std::string name;  // display name and the key its purchase is saved under
    SpriteRef icon = nullptr;
    int32_t price = 0;
    int32_t popularity = 0;
    bool unlocked = false;

    // The scene object shown once bought: its name, picture and place in the grid frame.
    std::string parentName;
    SpriteRef parentSprite = nullptr;
    Vector3 parentPosition{0, 0, 0};
    // The object itself, made by the scene from the three fields above.
    GameObject* parent = nullptr;
};
