#pragma once
#include <cstdint>
#include <string>

class GameObject;

// One set of pooled objects: `size` copies of `prefab` handed out under `tag`.
struct Pool {
    std::string tag;
    GameObject* prefab = nullptr;
    int32_t size = 0;
};
