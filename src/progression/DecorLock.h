#pragma once

struct Decoration;

// A decoration of the catalogue with its lock flag.
struct DecorLock {
    Decoration* decor = nullptr;
    bool locked = true;
};
