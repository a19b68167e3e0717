#pragma once
#include <string>

struct Table;
struct Items;
struct Decoration;

// A reference to one content record of any kind, as achievement requirements and rewards hold
// them. At most one pointer is set; an empty reference stands for a kind the game ignores.
struct ContentRef {
    Table* table = nullptr;
    Items* item = nullptr;
    Decoration* decor = nullptr;

    bool empty() const { return !table && !item && !decor; }
    bool operator==(const ContentRef&) const = default;
    // Asset name, a blank and the kind in parentheses, e.g. "MouseStand (Table)".
    std::string DisplayName() const;
};
