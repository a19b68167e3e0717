#pragma once

struct Table;

// A table kind of the catalogue with its lock flag.
struct TableLock {
    Table* table = nullptr;
    bool locked = true;
};
