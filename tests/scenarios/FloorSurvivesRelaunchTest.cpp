/*
 * Checks what the game leaves on disk when it quits, leaves move mode or goes to the background.
 * Each test writes a returning player's preferences into its own folder, then runs the real scene
 * through a Launch in an inner block; the end of that block is the quit. Where a second Launch
 * follows on the same folder, its floor is compared with a snapshot taken in the first. The folder
 * is the link between the two launches, so the blocks must not overlap.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include <unistd.h>

#include "content/Items.h"
#include "content/Table.h"
#include "economy/CoinsController.h"
#include "economy/MoneyController.h"
#include "floor/CreateGrid.h"
#include "floor/EditGrid.h"
#include "floor/EditSetProducts.h"
#include "floor/Links.h"
#include "floor/TableComponnent.h"
#include "persistence/SaveController.h"
#include "persistence/SaveLinks.h"
#include "platform/AdNetwork.h"
#include "platform/Analytics.h"
#include "platform/Camera.h"
#include "platform/FileIO.h"
#include "platform/Http.h"
#include "platform/PlayerPrefs.h"
#include "platform/RemoteConfig.h"
#include "platform/SaveStore.h"
#include "platform/Runtime.h"
#include "platform/SceneManager.h"
#include "platform/headless/HeadlessBackend.h"
#include "platform/headless/ScriptPlayer.h"
#include "progression/CreateTablesUI.h"
#include "scene/Scenes.h"
#include "ui/UIController.h"
#include "GameRuntime.h"

namespace {

// One launch of the real game scene on a data folder.
struct Launch : GameLaunch {
    using GameLaunch::GameLaunch;
    // Gives the screen position of a cell as the camera sees it now, dropping the depth. It needs
    // a running scene, and x and y must lie inside the grid because they are not checked.
    static Vector2 CellPoint(int x, int y) {
        Vector3 s = Camera::main->WorldToScreenPoint(CreateGrid::instance->grid[x][y].obj->transform().position());
        return {s.x, s.y};
    }
};

// Holds ids and plain values instead of pointers, so a snapshot stays usable after the launch it
// came from is destroyed. The defaulted comparison covers every field, so a change in stock, place
// or mirroring makes two floors differ.
struct SavedTable {
    int kind, product, stock, x, y;
    bool autoRefill, rotated;
    bool operator==(const SavedTable&) const = default;
};

// Walks the grid by x and then y, so equal floors give equal lists whatever order the tables were
// placed in. A table without a product is recorded with product -1.
std::vector<SavedTable> Floor() {
    std::vector<SavedTable> out;
    CreateGrid* g = CreateGrid::instance;
    for (int x = 0; x < g->xSize; ++x)
        for (int y = 0; y < g->ySize; ++y)
            if (const TableComponnent* t = g->grid[x][y].type == GridType::table ? g->grid[x][y].table : nullptr)
                out.push_back({t->table->ID, t->item ? t->item->ID : -1, t->actualProducts, x, y, t->autoRefill,
                               t->rotated});
    return out;
}

}  // namespace

// A returning player places a table, stocks it, moves it and quits; the next launch shows the
// same floor and the same wallet.
TEST(FloorScenario, PlaceStockMoveQuitAndRelaunch) {
    const std::string dir =
        (std::filesystem::temp_directory_path() / ("shopfront-relaunch-" + std::to_string(::getpid()))).string();
    std::filesystem::remove_all(dir);
    // The folder must exist before the preferences are written into it, which happens ahead of the
    // first launch.
    FileIO::MakeDirs(dir);
    {
        // The tutorial was finished on an earlier day.
        PrefsStore prefs(FileIO::Join(dir, "prefs.json"));
        // These values are set in a block of their own, so this store is gone before the game
        // opens the same file.
        prefs.SetInt("tutorial", 1);
        prefs.SetInt("version", 1);
        prefs.SetInt("Money", 3000);
        prefs.SetInt("Bitcoin", 5);
    }

    // Declared outside the launch blocks because the second launch is compared with what the first
    // one left.
    std::vector<SavedTable> before;
    int moneyBefore = 0;
    {
        Launch first(dir);
        if (!CreateGrid::instance) GTEST_SKIP() << "the game scene has no shop floor yet";
        ASSERT_NE(SaveController::instance, nullptr);
        ASSERT_TRUE(SaveController::instance->canSave);
        ASSERT_EQ(MoneyController::instance->money, 3000);
        CreateTablesUI* cat = CreateTablesUI::instance;
        ASSERT_NE(cat, nullptr);
        // The first unlocked table kind in the shop window.
        Table* kind = nullptr;
        for (auto& t : cat->tables)
            if (!t.locked) {
                kind = t.table;
                break;
            }
        ASSERT_NE(kind, nullptr);
        // Built from the kind found above, so the test follows the catalogue if another table
        // becomes the first unlocked one.
        const std::string row = "Canvas/Windows/Shop/Panel/Card/Scroll/Content/" + kind->assetName + "/Unlocked/Buy";

        first.Run("tap Canvas/ShopMenu/ShopButton\nwait 0.5\ntap " + row + "\nwait 1\n");
        ASSERT_EQ(Floor().size(), 1u);
        ASSERT_TRUE(EditGrid::instance->FocusMode);
        // Buying selects the new table for editing. This pointer is kept so that the checks after
        // the taps read the live table.
        TableComponnent* table = EditSetProducts::instance->tableComp;
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(EditSetProducts::instance->textOfProduct->text, "No product");

        // Choose the centred product of the carousel, switch on the automatic refill, mirror the
        // table, then fill it.
        first.Run(
            "tap Canvas/Windows/Edit/Panel/TablePage/Products/Content/Product0\nwait 0.3\n"
            "tap Canvas/Windows/Edit/Panel/TablePage/AutoRefill\nwait 0.1\n"
            "tap Canvas/Windows/Edit/Panel/TablePage/Mirror\nwait 0.1\n"
            "tap Canvas/Windows/Edit/Panel/TablePage/Refill\nwait 1.5\n");
        ASSERT_NE(table->item, nullptr);
        EXPECT_TRUE(table->autoRefill);
        EXPECT_TRUE(table->rotated);
        // A full refill puts one product on each position the item defines, so an item with 4
        // positions gives a stock of 4.
        EXPECT_EQ(table->actualProducts, static_cast<int>(table->item->positions.size()));
        EXPECT_FALSE(EditGrid::instance->FocusMode);  // refill closed the panel

        // Move it one cell along the row and leave move mode.
        const int fromX = Floor()[0].x, fromY = Floor()[0].y;
        // Steps to the right unless the table stands in the last column. With a width of 5, x = 0
        // goes to 1, while x = 4 fails 4 + 1 < 5 and goes to 3.
        const int toX = fromX + 1 < CreateGrid::instance->xSize ? fromX + 1 : fromX - 1;
        first.Run("tap Canvas/SideButtons/MoveButton\nframes 5\n");
        ASSERT_TRUE(EditGrid::instance->MoveMode);
        first.backend.Drag(Launch::CellPoint(fromX, fromY), Launch::CellPoint(toX, fromY), 8);
        // The drag is input for the frames that follow, so the game must step before the move can
        // show on the floor.
        first.Frames(15);
        first.Run("tap Canvas/Windows/MoveMode/Done\nframes 5\n");
        EXPECT_FALSE(EditGrid::instance->MoveMode);
        // Taken after Done, so the snapshot holds the stock, the refill switch, the mirroring and
        // the new place together.
        before = Floor();
        ASSERT_EQ(before.size(), 1u);
        EXPECT_EQ(before[0].x, toX);
        moneyBefore = MoneyController::instance->money;
        EXPECT_LT(moneyBefore, 3000);
        first.Frames(120);  // coins land
        // Read again because coins still in flight during those 120 frames, two seconds of play,
        // can change the balance. The relaunch is compared with this later value.
        moneyBefore = MoneyController::instance->money;
    }

    {
        // The constructor also resets the static links, so the floor seen here has to come from
        // the files.
        Launch second(dir);
        EXPECT_EQ(Floor(), before);
        EXPECT_EQ(MoneyController::instance->money, moneyBefore);
        EXPECT_EQ(MoneyController::instance->moneyText->text, std::to_string(moneyBefore));
    }
    // With an error code, a failed cleanup does not throw and so cannot fail the test.
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

// Found by the soak: Back in move mode only hid the move panel. The floor stayed editable with
// the customers frozen, the moves were never saved, and the next launch put the tables back.
TEST(FloorScenario, BackLeavesMoveModeTheWayDoneDoes) {
    const std::string dir =
        (std::filesystem::temp_directory_path() / ("shopfront-back-move-" + std::to_string(::getpid()))).string();
    std::filesystem::remove_all(dir);
    FileIO::MakeDirs(dir);
    {
        PrefsStore prefs(FileIO::Join(dir, "prefs.json"));
        prefs.SetInt("tutorial", 1);
        prefs.SetInt("version", 1);
        prefs.SetInt("Money", 3000);
    }
    std::vector<SavedTable> moved;
    {
        Launch first(dir);
        if (!CreateGrid::instance) GTEST_SKIP() << "the game scene has no shop floor yet";
        Table* kind = nullptr;
        for (auto& t : CreateTablesUI::instance->tables)
            if (!t.locked) {
                kind = t.table;
                break;
            }
        ASSERT_NE(kind, nullptr);
        // The purchase opens the edit panel, so it is closed here before the test goes on to the
        // move button.
        first.Run("tap Canvas/ShopMenu/ShopButton\nwait 0.5\ntap Canvas/Windows/Shop/Panel/Card/Scroll/Content/" +
                  kind->assetName + "/Unlocked/Buy\nwait 1\ntap Canvas/Windows/Edit/Panel/Close\nwait 1.5\n");
        ASSERT_EQ(Floor().size(), 1u);
        const int fromX = Floor()[0].x, fromY = Floor()[0].y;
        const int toX = fromX + 1 < CreateGrid::instance->xSize ? fromX + 1 : fromX - 1;
        first.Run("tap Canvas/SideButtons/MoveButton\nframes 5\n");
        ASSERT_TRUE(EditGrid::instance->MoveMode);
        first.backend.Drag(Launch::CellPoint(fromX, fromY), Launch::CellPoint(toX, fromY), 8);
        first.Frames(15);
        // Fatal, because the saved position below proves nothing unless the table really moved
        // first.
        ASSERT_EQ(Floor()[0].x, toX);

        InputFrame back;
        // The Escape key stands for the phone's Back button.
        back.keysDown = {KeyCode::Escape};
        first.backend.QueueKeys(back);
        first.Frames(5);
        EXPECT_FALSE(EditGrid::instance->MoveMode);
        EXPECT_EQ(UIController::instance->actualState, UIState::none);
        EXPECT_FALSE(SceneManager::active()->Find("Canvas/Windows/MoveMode")->activeSelf());
        EXPECT_EQ(SceneManager::active()->Find("Canvas/Menu")->transform().localScale.x, 1.f);
        // Read while the first launch is still running, so the save must come from leaving move
        // mode and not from quitting.
        auto saved = SaveSystem::store().Read("Grid");
        // The first half guards the second: saved is empty when the file can't be read, and the
        // next line indexes into it.
        ASSERT_TRUE(saved && saved->size() == 1u);
        EXPECT_EQ((*saved)[0]["x"], toX);
        moved = Floor();
    }
    {
        Launch second(dir);
        EXPECT_EQ(Floor(), moved);
    }
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

// Found by the soak: a refund still flying when the phone sent the game to the background was
// not in the flushed save, so a phone ending the app there lost it.
TEST(FloorScenario, GoingToTheBackgroundPutsFlyingMoneyInTheFlushedSave) {
    const std::string dir =
        (std::filesystem::temp_directory_path() / ("shopfront-away-" + std::to_string(::getpid()))).string();
    std::filesystem::remove_all(dir);
    FileIO::MakeDirs(dir);
    {
        PrefsStore prefs(FileIO::Join(dir, "prefs.json"));
        prefs.SetInt("tutorial", 1);
        prefs.SetInt("version", 1);
        prefs.SetInt("Money", 300);
    }
    {
        Launch game(dir);
        ASSERT_NE(CoinsController::instance, nullptr);
        // Starts a coin worth 19 on its flight; the wallet still has the 300 from the preferences.
        CoinsController::instance->SetCoin({0, 0, 0}, 19);
        game.Frames(1);
        InputFrame away;
        away.backgrounded = true;
        game.backend.QueueKeys(away);
        // The trip to the background gets a single frame, so crediting the coin and writing the
        // file must both be finished within it.
        game.Frames(1);
        EXPECT_TRUE(game.runtime->inBackground());
        // What is on disk now is what a phone ending the app keeps.
        std::string bytes;
        // Reads the file itself, not the running game's preferences, which could hold a balance
        // that was not yet written.
        ASSERT_TRUE(FileIO::ReadAll(FileIO::Join(dir, "prefs.json"), bytes));
        std::map<std::string, int> ints;
        std::map<std::string, float> floats;
        std::string why;
        ASSERT_TRUE(PrefsStore::Decode(bytes, ints, floats, why)) << why;
        // 300 in the wallet plus the 19 still flying.
        EXPECT_EQ(ints["Money"], 319);
    }
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}
