#pragma once

struct Items;

// A product of the catalogue with its lock flag.
struct ItemLock {
    Items* item = nullptr;
    bool locked = true;
};
