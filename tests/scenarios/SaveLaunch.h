#pragma once
// Pieces of the save-safety scenarios: folders, a returning player's preferences, the floor as
// loaded, buying the first table by taps.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "content/Items.h"
#include "content/Table.h"
#include "floor/CreateGrid.h"
#include "floor/Links.h"
#include "floor/TableComponnent.h"
#include "persistence/SaveLinks.h"
#include "platform/FileIO.h"
#include "platform/PlayerPrefs.h"
#include "progression/CreateTablesUI.h"
#include "GameRuntime.h"

namespace savetest {

inline std::string FreshFolder(const std::string& tag) {
    std::string dir = (std::filesystem::temp_directory_path() /
                       ("shopfront-" + tag + "-" + std::to_string(::getpid())))
                          .string();
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// A finished tutorial and some money, as an earlier day left them.
inline void ReturningPlayer(const std::string& dir, int money, int shop = 0, int sold = 0) {
    PrefsStore prefs(FileIO::Join(dir, "prefs.json"));
    prefs.SetInt("tutorial", 1);
    prefs.SetInt("version", 1);
    prefs.SetInt("Money", money);
    prefs.SetInt("actualShop", shop);
    prefs.SetInt("soldProducts", sold);
}

using Launch = GameLaunch;

struct PlacedTable {
    int kind, product, stock, x, y;
    bool operator==(const PlacedTable&) const = default;
};

// The tables on the floor of the running scene.
inline std::vector<PlacedTable> Floor() {
    std::vector<PlacedTable> out;
    CreateGrid* g = CreateGrid::instance;
    if (!g) return out;
    for (int x = 0; x < g->xSize; ++x)
        for (int y = 0; y < g->ySize; ++y)
            if (const TableComponnent* t = g->grid[x][y].type == GridType::table ? g->grid[x][y].table : nullptr)
                out.push_back({t->table->ID, t->item ? t->item->ID : -1, t->actualProducts, x, y});
    return out;
}

// The first table kind the player may buy, and the shop window's buy button for it.
inline Table* FirstUnlockedTable() {
    if (!CreateTablesUI::instance) return nullptr;
    for (auto& t : CreateTablesUI::instance->tables)
        if (!t.locked) return t.table;
    return nullptr;
}
inline std::string BuyTableScript(const Table* kind) {
    return "tap Canvas/ShopMenu/ShopButton\nwait 0.5\ntap Canvas/Windows/Shop/Panel/Card/Scroll/Content/" +
           kind->assetName + "/Unlocked/Buy\nwait 1\ntap Canvas/Windows/Edit/Panel/Close\nwait 1.5\n";
}

}  // namespace savetest
