/*
 * Checks how the floor grid is built, filled, loaded, sold from and queried, and how the shops
 * controller picks the shop that sizes it. A test makes a Floor fixture, replaces the Links
 * callbacks it wants to watch, begins the scene, then calls the grid directly and reads the cells
 * back as grid[x][y]. The callback that loads the saved game has to be in place before the scene
 * begins, because the grid calls it while starting. Money from a sale travels in coins, so the
 * scene is ticked before the wallet is checked.
 */
#include <gtest/gtest.h>

#include <set>

#include "FloorFixture.h"
#include "customers/AIController.h"
#include "platform/Log.h"

using fixture::Floor;

namespace {
// Finds what a placement just added by comparing object pointers with a snapshot from Occupied
// taken right before it. Without a new object the result is {-1, -1}, which matches no expected
// cell and must not be used as an index.
Vector2Int LastPlaced(const Floor& f, const std::set<GameObject*>& before) {
    for (int x = 0; x < f.grid->xSize; ++x)
        for (int y = 0; y < f.grid->ySize; ++y) {
            const Grid& c = f.grid->grid[x][y];
            if (c.type != GridType::nothing && !before.count(c.obj)) return {x, y};
        }
    return {-1, -1};
}
// The type decides, not the pointer: a freshly built empty cell already has an object of its own,
// so testing obj for null would count the whole floor as taken.
std::set<GameObject*> Occupied(const Floor& f) {
    std::set<GameObject*> s;
    for (auto& col : f.grid->grid)
        for (auto& c : col)
            if (c.type != GridType::nothing) s.insert(c.obj);
    return s;
}
}  // namespace

TEST(CreateGrid, BuildsCellsWithFrameCollidersAndHiddenLines) {
    Floor f(4, 3);
    int loads = 0;
    // Set before Begin, since the load runs inside it and would otherwise be missed.
    Links::loadGame = [&] { ++loads; };
    f.Begin();
    ASSERT_EQ(f.grid->grid.size(), 4u);
    ASSERT_EQ(f.grid->grid[0].size(), 3u);
    EXPECT_EQ(loads, 1);  // the saved game loads as the grid's last step
    for (int x = 0; x < 4; ++x)
        for (int y = 0; y < 3; ++y) {
            const Grid& c = f.grid->grid[x][y];
            EXPECT_EQ(c.type, GridType::nothing);
            ASSERT_NE(c.obj, nullptr);
            EXPECT_EQ(c.obj->parent(), f.grid->gridParent);
            EXPECT_FLOAT_EQ(c.obj->transform().localPosition.x, static_cast<float>(x));
            EXPECT_FLOAT_EQ(c.obj->transform().localPosition.y, static_cast<float>(y));
            ASSERT_NE(c.boxCollider, nullptr);
            EXPECT_FLOAT_EQ(c.boxCollider->size.z, 0.5f);  // template size until first occupied
            ASSERT_NE(c.sprite, nullptr);
            EXPECT_FALSE(c.sprite->enabled);
        }
    f.grid->HideOrShowGridSprites(true);
    EXPECT_TRUE(f.grid->grid[3][2].sprite->enabled);
}

TEST(CreateGrid, FloorSquaresFollowTheShopFlagButTheRandomSequenceAlwaysAdvances) {
    for (bool squares : {false, true}) {
        SCOPED_TRACE(squares);
        Floor f(4, 3, /*withShops=*/true);
        f.shops->shops[0].generateSquares = squares;
        // Seeded right before the scene begins, so the draws for the cells start where the replay
        // below starts: 4 by 3 cells, 12 draws.
        Random::InitState(11);
        f.scene->Begin();
        f.Tick();
        int shown = 0;
        for (auto& col : f.grid->grid)
            for (auto& c : col) shown += c.obj->transform().GetChild(0)->gameObject()->activeSelf();
        // Replay the draws: one per cell, whatever the flag.
        Random::InitState(11);
        int expected = 0;
        for (int i = 0; i < 12; ++i) expected += Random::value() > 0.66f;
        EXPECT_EQ(shown, squares ? expected : 0);
        // With no square expected, both settings of the flag would give 0 and the comparison would
        // prove nothing.
        EXPECT_GT(expected, 0);
    }
}

TEST(CreateGrid, NewObjectsTakeTheFirstFreeCellAlongTheRows) {
    struct Case {
        std::vector<Vector2Int> occupied;
        Vector2Int expected;
    };
    // The search runs along x first and then moves up in y: with (0, 0) to (3, 0) taken the next
    // cell is (0, 1). The last case leaves a gap at (1, 0), which is filled before anything after
    // (2, 0).
    const Case cases[] = {
        {{}, {0, 0}},
        {{{0, 0}}, {1, 0}},
        {{{0, 0}, {1, 0}, {2, 0}, {3, 0}}, {0, 1}},
        {{{0, 0}, {1, 0}, {2, 0}, {3, 0}, {0, 1}}, {1, 1}},
        {{{0, 0}, {2, 0}}, {1, 0}},
    };
    for (const Case& c : cases) {
        Floor f(4, 3);
        f.Begin();
        for (auto p : c.occupied) f.Occupy(p.x, p.y);
        // Taken after Occupy, so the cells filled as preparation don't count as new.
        auto before = Occupied(f);
        f.grid->PlaceTable(f.shelf);
        EXPECT_EQ(LastPlaced(f, before), c.expected);
        auto before2 = Occupied(f);
        f.grid->PlaceDecor(f.plant);  // the next one goes to the next free cell
        Vector2Int d = LastPlaced(f, before2);
        EXPECT_EQ(f.grid->grid[d.x][d.y].type, GridType::decor);
    }
}

TEST(CreateGrid, OnlyTheLastCellFreeThenFull) {
    Floor f(3, 2);
    f.Begin();
    for (int x = 0; x < 3; ++x)
        for (int y = 0; y < 2; ++y)
            if (!(x == 2 && y == 1)) f.Occupy(x, y);
    EXPECT_FALSE(f.grid->IsGridFull());
    f.grid->PlaceTable(f.shelf);
    EXPECT_EQ(f.grid->grid[2][1].type, GridType::table);
    EXPECT_TRUE(f.grid->IsGridFull());
    // The capture starts after the placement that succeeds, so the two lines counted below come
    // from the two refused ones.
    LogCapture cap;
    f.grid->PlaceTable(f.shelf);
    f.grid->PlaceDecor(f.plant);
    int maxLines = 0;
    for (auto& l : cap.lines()) maxLines += l.text == "max!";
    EXPECT_EQ(maxLines, 2);  // once per attempt
    // Five from Occupy plus the one shelf that fitted; the refused attempts add nothing.
    EXPECT_EQ(f.grid->GetTablesCount(), 6);
}

TEST(CreateGrid, PlacedTableIsSelectedFocusedAndOpensItsPanel) {
    Floor f(4, 3);
    int sx = -1, sy = -1, focusCalls = 0, plainCalls = 0;
    TableComponnent* panelFor = nullptr;
    // Records the selected cell and bumps one of two counters by the focus flag, so the test can
    // tell a table, which asks for focus, from a decoration, which doesn't.
    Links::selectCell = [&](int x, int y, bool focus) { sx = x, sy = y, (focus ? focusCalls : plainCalls)++; };
    Links::openStocking = [&](TableComponnent* t) { panelFor = t; };
    f.Begin();
    f.Occupy(0, 0);
    f.grid->PlaceTable(f.fridge);
    const Grid& cell = f.grid->grid[1][0];
    ASSERT_EQ(cell.type, GridType::table);
    ASSERT_NE(cell.table, nullptr);
    EXPECT_EQ(cell.table->table, f.fridge);
    EXPECT_EQ(cell.table->item, nullptr);
    EXPECT_EQ(cell.table->actualProducts, 0);
    EXPECT_FALSE(cell.table->rotated);
    EXPECT_FALSE(cell.table->autoRefill);
    EXPECT_TRUE(cell.obj->activeSelf());
    EXPECT_EQ(cell.obj->parent(), f.grid->gameObject);
    EXPECT_FLOAT_EQ(cell.obj->transform().localPosition.x, 1.3f);
    EXPECT_FLOAT_EQ(cell.obj->transform().localPosition.y, 0.3f);
    // The collider depth follows the cell's state: 0.5 as built, 1.2 while occupied, 0.2 once
    // emptied again.
    EXPECT_FLOAT_EQ(cell.boxCollider->size.z, 1.2f);
    EXPECT_EQ(sx, 1);
    EXPECT_EQ(sy, 0);
    EXPECT_EQ(focusCalls, 1);
    EXPECT_EQ(panelFor, cell.table);
    EXPECT_EQ(f.ui->actualState, UIState::Edit);
    EXPECT_EQ(cell.table->thisSprite->sprite, f.fridge->layerSprites[0].layers[0]);

    // A decoration only moves the selection.
    f.ui->HideEdit();
    // The panel was closed just before, so the state check below shows that a decoration doesn't
    // open it again. (0, 0) and (1, 0) are taken, which sends the plant to (2, 0), and the
    // requested mirroring is dropped with the requested place.
    f.grid->PlaceDecor(f.plant, {0, 0, 0}, true);
    const Grid& d = f.grid->grid[2][0];
    ASSERT_EQ(d.type, GridType::decor);
    EXPECT_EQ(d.decoration->decor, f.plant);
    EXPECT_FALSE(d.decoration->rotated);  // it had to move on from (0, 0), so unmirrored
    EXPECT_EQ(d.decoration->sprite->sprite, f.plant->Icon);
    EXPECT_EQ(plainCalls, 1);
    EXPECT_EQ(sx, 2);
    EXPECT_EQ(f.ui->actualState, UIState::none);
    // (3, 2) is free, so the plant stays where it was asked for and keeps its mirroring, in the
    // flag and in the sprite.
    f.grid->PlaceDecor(f.plant, {3, 2, 0}, true);
    EXPECT_TRUE(f.grid->grid[3][2].decoration->rotated);
    EXPECT_TRUE(f.grid->grid[3][2].decoration->sprite->flipX);
}

TEST(CreateGrid, LoadingPutsTablesInTheirExactCellOrDropsThem) {
    Floor f(4, 3);
    bool selected = false;
    Links::selectCell = [&](int, int, bool) { selected = true; };
    f.Begin();
    f.grid->LoadTable({2.f, 1.f, 0}, f.shelf, f.apple, 3, true, true);
    const Grid& c = f.grid->grid[2][1];
    ASSERT_EQ(c.type, GridType::table);
    EXPECT_EQ(c.table->item, f.apple);
    EXPECT_EQ(c.table->actualProducts, 3);
    EXPECT_TRUE(c.table->rotated);
    EXPECT_TRUE(c.table->autoRefill);
    EXPECT_EQ(c.table->ShownProductSlots(), 3);
    EXPECT_FALSE(selected);

    LogCapture cap;
    // Loading doesn't search for another cell as PlaceTable does: with (2, 1) taken, the fridge is
    // dropped with a log line and the shelf stays.
    f.grid->LoadTable({2.f, 1.f, 0}, f.fridge, f.milk, 1, false, false);
    EXPECT_TRUE(cap.Contains("WTF?"));
    EXPECT_EQ(f.grid->grid[2][1].table->table, f.shelf);
    EXPECT_EQ(f.grid->GetTablesCount(), 1);

    // A damaged save pointing outside the grid is skipped, not written past the edge.
    for (Vector3 bad : {Vector3{4, 0, 0}, Vector3{0, 3, 0}, Vector3{-1, 0, 0}, Vector3{100, 100, 0}}) {
        // A new capture for each position, so exactly one warning is required per position. On a 4
        // by 3 grid x = 4 and y = 3 are the first values past the edge.
        LogCapture c2;
        f.grid->LoadTable(bad, f.shelf, nullptr, 0, false, false);
        EXPECT_EQ(c2.lines().size(), 1u);
        EXPECT_EQ(c2.lines()[0].level, LogLevel::Warning);
    }
    EXPECT_EQ(f.grid->GetTablesCount(), 1);
    // A decoration saved outside the grid goes to the first free cell instead.
    f.grid->PlaceDecor(f.plant, {9, 9, 0}, true);
    EXPECT_EQ(f.grid->grid[0][0].type, GridType::decor);
    EXPECT_FALSE(f.grid->grid[0][0].decoration->rotated);
}

TEST(CreateGrid, SellingATableSendsOneCoinPerUnitPlusItsRefund) {
    Floor f(4, 3);
    f.Begin();
    f.grid->LoadTable({1, 1, 0}, f.shelf, f.apple, 3, false, false);
    // Kept from before the sale, because the cell forgets its table; the object is hidden rather
    // than destroyed, so the pointer can still be read afterwards.
    TableComponnent* t = f.grid->grid[1][1].table;
    // The stocking panel takes every unit off, each with its own refund coin.
    Links::sellAllProducts = [&] {
        while (t->actualProducts > 0) {
            --t->actualProducts;
            CoinsController::instance->SetCoin(t->transform().position(), MoneyController::GetRefundPrice(t->item->price));
        }
    };
    int saves = 0;
    Links::saveGrid = [&] { ++saves; };
    f.grid->SellItem(1, 1);
    int flying = 0, carried = 0;
    // pool and money run in parallel: money[i] is what coin i carries while it flies.
    for (size_t i = 0; i < f.coins->pool.size(); ++i)
        if (f.coins->pool[i]->activeSelf()) ++flying, carried += f.coins->money[i];
    EXPECT_EQ(flying, 4);
    // Three apples at 9 and the shelf at 95 make 122, on four coins.
    EXPECT_EQ(carried, 3 * 9 + 95);
    EXPECT_FALSE(t->gameObject->activeSelf());
    EXPECT_FALSE(t->gameObject->destroyed());
    EXPECT_EQ(f.grid->grid[1][1].type, GridType::nothing);
    EXPECT_EQ(f.grid->grid[1][1].table, nullptr);
    // A sold cell has no object, unlike an empty cell that was just built, so code that walks the
    // grid must look at type before it uses obj.
    EXPECT_EQ(f.grid->grid[1][1].obj, nullptr);
    EXPECT_FLOAT_EQ(f.grid->grid[1][1].boxCollider->size.z, 0.2f);
    EXPECT_EQ(saves, 1);
    // The refunds arrive with the coins.
    f.Tick(240);
    EXPECT_EQ(f.wallet->money, 3 * 9 + 95);

    f.grid->PlaceDecor(f.plant, {2, 2, 0}, false);
    GameObject* d = f.grid->grid[2][2].obj;
    f.grid->SellDecor(2, 2);
    EXPECT_FALSE(d->activeSelf());
    EXPECT_EQ(f.grid->grid[2][2].type, GridType::nothing);
    EXPECT_EQ(saves, 2);
    f.Tick(240);
    EXPECT_EQ(f.wallet->money, 3 * 9 + 95 + 190);
}

TEST(CreateGrid, MovingKeepsTheObjectAndSwapsColliders) {
    Floor f(4, 3);
    f.Begin();
    f.grid->LoadTable({0, 0, 0}, f.shelf, f.apple, 2, false, false);
    GameObject* obj = f.grid->grid[0][0].obj;
    TableComponnent* t = f.grid->grid[0][0].table;
    // The pointers taken above must turn up unchanged in the target cell: the table is moved, not
    // sold and rebuilt.
    f.grid->MoveCell({0, 0}, {3, 2});
    EXPECT_EQ(f.grid->grid[3][2].obj, obj);
    EXPECT_EQ(f.grid->grid[3][2].table, t);
    EXPECT_EQ(f.grid->grid[3][2].type, GridType::table);
    EXPECT_EQ(f.grid->grid[0][0].type, GridType::nothing);
    EXPECT_FLOAT_EQ(obj->transform().localPosition.x, 3.3f);
    EXPECT_FLOAT_EQ(obj->transform().localPosition.y, 2.3f);
    EXPECT_EQ(f.grid->grid[0][0].boxCollider->size, (Vector3{1, 1, 0.2f}));
    EXPECT_EQ(f.grid->grid[3][2].boxCollider->size, (Vector3{1, 1, 1.2f}));
    EXPECT_TRUE(f.grid->IsEmptyPos(0, 0));
    EXPECT_FALSE(f.grid->IsEmptyPos(3, 2));
    EXPECT_FALSE(f.grid->IsEmptyPos(4, 0));  // outside is never free
}

TEST(CreateGrid, FloorQueries) {
    Floor f(4, 3);
    f.Begin();
    EXPECT_TRUE(f.grid->GetItemsList().empty());
    // Three tables with A, A, B give [A, B].
    f.grid->LoadTable({0, 0, 0}, f.shelf, f.apple, 1, false, false);
    f.grid->LoadTable({0, 1, 0}, f.shelf, f.apple, 0, false, false);
    f.grid->LoadTable({2, 0, 0}, f.shelf, f.pear, 0, false, false);
    // Items are listed once, in the order the scan meets them; the pear table holds no stock and
    // still counts.
    EXPECT_EQ(f.grid->GetItemsList(), (std::vector<Items*>{f.apple, f.pear}));
    // A table without a product adds one empty entry, once.
    f.grid->LoadTable({3, 0, 0}, f.fridge, nullptr, 0, false, false);
    f.grid->LoadTable({3, 1, 0}, f.fridge, nullptr, 0, false, false);
    EXPECT_EQ(f.grid->GetItemsList(), (std::vector<Items*>{f.apple, f.pear, nullptr}));
    EXPECT_EQ(f.grid->GetTablesCount(), 5);
    f.grid->PlaceDecor(f.plant, {1, 2, 0}, false);
    f.grid->PlaceDecor(f.plant, {2, 2, 0}, false);
    EXPECT_EQ(f.grid->GetDecorationsPoints(), 14);
    EXPECT_EQ(f.grid->GetDecorationsCount(), 2);
}

TEST(CreateGrid, GridItemsListOrderFollowsTheScanColumnsFirst) {
    Floor f(3, 3);
    f.Begin();
    // Scan is x outer, y inner: (0,2) comes before (1,0).
    f.grid->LoadTable({1, 0, 0}, f.shelf, f.pear, 0, false, false);
    // Loaded second but listed first, because column 0 is scanned before column 1. Placement
    // searches the other way round, along the rows, so the two orders must not be mixed up.
    f.grid->LoadTable({0, 2, 0}, f.shelf, f.apple, 0, false, false);
    EXPECT_EQ(f.grid->GetItemsList(), (std::vector<Items*>{f.apple, f.pear}));
}

TEST(ShopsController, ShowsTheCurrentShopAndSizesTheGrid) {
    struct Case {
        int stored;
        bool hasKey;
        int expectedShop;
        bool warns;
    };
    // There are two shops, 0 and 1. A stored 2 is pulled back to 1 and -3 up to 0, both with a
    // warning; a missing key means shop 0 and is no reason to warn.
    const Case cases[] = {{0, false, 0, false}, {1, true, 1, false}, {2, true, 1, true}, {-3, true, 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        Floor f(4, 3, true);
        if (c.hasKey) f.prefs.SetInt("actualShop", c.stored);
        f.shops->shops[1].frontShopTransform->transform().localPosition = {5, -2, 0};
        f.shops->shops[1].inShopTransform->transform().localPosition = {2.5f, -0.5f, 0};
        auto* ai = f.scene->CreateObject("AIController")->AddComponent<AIController>();
        ai->stop = true;
        ai->frontShopPoint = f.scene->CreateObject("FrontMarker");
        ai->inShopPoint = f.scene->CreateObject("InMarker");
        LogCapture cap;
        f.scene->Begin();
        f.Tick();
        EXPECT_EQ(f.shops->actualShop, c.expectedShop);
        bool warned = false;
        for (auto& l : cap.lines()) warned |= l.level == LogLevel::Warning;
        EXPECT_EQ(warned, c.warns);
        const auto& shop = f.shops->shops[c.expectedShop];
        EXPECT_TRUE(shop.parent->activeSelf());
        // 1 - n is the other one of two shops; a third would need a loop here.
        EXPECT_FALSE(f.shops->shops[1 - c.expectedShop].parent->activeSelf());
        EXPECT_EQ(f.grid->xSize, shop.x);
        EXPECT_EQ(f.grid->ySize, shop.y);
        EXPECT_EQ(static_cast<int>(f.grid->grid.size()), shop.x);
        if (c.expectedShop == 1) {
            EXPECT_EQ(ai->frontShopPoint->transform().position(), (Vector3{5, -2, 0}));
            EXPECT_EQ(ai->inShopPoint->transform().position(), (Vector3{2.5f, -0.5f, 0}));
        }
    }
}

TEST(ShopsController, DuplicatesKeepTheFirstAndSayTheirLine) {
    Floor f(4, 3, true);
    f.scene->CreateObject("Grid2")->AddComponent<CreateGrid>();
    f.scene->CreateObject("Shops2")->AddComponent<ShopsController>();
    f.scene->CreateObject("UI2")->AddComponent<UIController>();
    f.scene->CreateObject("Cat2")->AddComponent<CreateTablesUI>();
    // Must be listening before Begin, where the second instances report themselves.
    LogCapture cap;
    f.scene->Begin();
    EXPECT_TRUE(cap.Contains("instance createGrid is used"));
    EXPECT_TRUE(cap.Contains("instance ShopsController is used"));
    EXPECT_TRUE(cap.Contains("instance UIController is used"));
    EXPECT_TRUE(cap.Contains("instance CreateTablesUI is used"));
    EXPECT_EQ(CreateGrid::instance, f.grid);
    EXPECT_EQ(ShopsController::instance, f.shops);
    f.Tick();
    EXPECT_EQ(f.grid->grid.size(), 4u);
}
