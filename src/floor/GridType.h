#pragma once
#include <cstdint>

// What a cell of the shop floor holds. Saved games store it by name.
enum class GridType : int32_t { nothing = 0, table = 1, decor = 2 };

inline const char* GridTypeName(GridType t) {
    switch (t) {
        case GridType::table: return "table";
        case GridType::decor: return "decor";
        default: return "nothing";
    }
}
