#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct Table;
struct Items;

// A research bundle: a named group of products and table kinds with one price.
struct Bundles {
    int32_t ID = 0;
    std::string Name = "Bundle";
    int32_t price = 0;
    bool free = false;
    std::vector<Table*> tables;
    std::vector<Items*> items;

    std::string assetName;
};
