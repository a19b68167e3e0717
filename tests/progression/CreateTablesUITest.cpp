/*
 * Tests the catalogue of table kinds and products behind the shop window: identifier repair,
 * lookups, lock queries, the progress loot draw and the rows. Start-up repairs identifiers and
 * builds the rows, so tests fill the catalogue lists before Begin when those results matter. The
 * loot tests use the Catalogue helper, which replaces the default floor's stock with uniform kinds
 * and marks some as owned. Drawing loot leaves the locks alone, so one catalogue can serve
 * thousands of draws.
 */
#include <gtest/gtest.h>

#include "../floor/FloorFixture.h"
#include "chests/Loot.h"
#include "platform/Log.h"

using fixture::Floor;

// Products and table kinds are numbered separately. The first 7 stays, the second becomes 12 + 1 =
// 13, and the 0 after it becomes 14.
TEST(CreateTablesUI, RepairsDuplicateAndMissingProductIdentifiers) {
    Floor f;
    // Six products: entries 2 and 5 share 7, the largest is 12, one after them has 0.
    Table* kind = f.content.AddTable("Bin", 10, 1);
    std::vector<Items*> p;
    const int ids[] = {3, 12, 7, 5, 1, 7, 0};
    for (int i = 0; i < 7; ++i) {
        p.push_back(f.content.AddItem(kind, "P" + std::to_string(i), 5, 1));
        p.back()->ID = ids[i];
    }
    Table* noId = f.content.AddTable("NoId", 10, 1);
    noId->ID = 0;
    // This product is never put in the catalogue's item list, so its 40 does not count as the
    // largest identifier. Otherwise the repaired products would start at 41.
    f.content.AddItem(noId, "Q", 5, 1)->ID = 40;
    // The fridge is left out of this list, which leaves identifier 2 free for Bin.
    f.catalogue->tables = {{f.shelf, false}, {kind, true}, {noId, true}};
    f.catalogue->items.clear();
    for (Items* x : p) f.catalogue->items.push_back({x, true});
    f.Begin();
    EXPECT_EQ(p[2]->ID, 7);
    EXPECT_EQ(p[5]->ID, 13);
    EXPECT_EQ(p[6]->ID, 14);
    EXPECT_EQ(p[1]->ID, 12);
    // Tables in order: Bin (0) gets 1 + 1, then NoId gets 2 + 1.
    EXPECT_EQ(noId->ID, 3);
    EXPECT_EQ(kind->ID, 2);
}

TEST(CreateTablesUI, LookupsByIdentifier) {
    Floor f;
    f.Begin();
    // Capture starts after Begin, so the exact line counts below cover the lookups alone.
    LogCapture cap;
    // -1 gives null without a log line, while other unknown identifiers such as 999 or 0 log one
    // line per lookup.
    EXPECT_EQ(f.catalogue->GetItemByID(-1), nullptr);
    EXPECT_TRUE(cap.lines().empty());
    EXPECT_EQ(f.catalogue->GetItemByID(3), f.milk);
    EXPECT_EQ(f.catalogue->GetTableByID(2), f.fridge);
    EXPECT_TRUE(cap.lines().empty());
    EXPECT_EQ(f.catalogue->GetItemByID(999), nullptr);
    EXPECT_EQ(f.catalogue->GetTableByID(0), nullptr);
    ASSERT_EQ(cap.lines().size(), 2u);
    EXPECT_EQ(cap.lines()[0].text, "CHYBA ID");
    EXPECT_EQ(cap.lines()[1].text, "CHYBA ID");
}

TEST(CreateTablesUI, LockQueriesAndUnlocking) {
    Floor f;
    f.Begin();
    // shelf unlocked, fridge locked; apple unlocked, pear and milk locked.
    Items stranger;
    // A product the catalogue does not know counts as locked.
    EXPECT_TRUE(f.catalogue->CheckIfLocked(&stranger));
    EXPECT_FALSE(f.catalogue->CheckIfLocked(f.apple));
    EXPECT_TRUE(f.catalogue->GetItemLockedState(f.pear));
    EXPECT_EQ(f.catalogue->GetAmmountUnlockedItems(), 1);
    // Counts unlocked kinds plus unlocked products whose kind is unlocked too: here the shelf and
    // the apple.
    EXPECT_EQ(f.catalogue->GetUnlockedNum(), 2);
    f.catalogue->UnlockItem(f.milk);  // its table kind is still locked
    EXPECT_EQ(f.catalogue->GetAmmountUnlockedItems(), 2);
    EXPECT_EQ(f.catalogue->GetUnlockedNum(), 2);
    EXPECT_EQ(f.catalogue->GetUnlockedItemsList(), (std::vector<Items*>{f.apple, f.milk}));
    f.catalogue->UnlockTable(f.fridge);
    // Opening the fridge adds two at once, the kind itself and the milk that was waiting for it:
    // shelf, fridge, apple and milk.
    EXPECT_EQ(f.catalogue->GetUnlockedNum(), 4);
    EXPECT_FALSE(f.catalogue->IsEverythingUnlocked());
    f.catalogue->UnlockItem(&stranger);  // not in the catalogue: nothing
    Table strangerTable;
    f.catalogue->UnlockTable(&strangerTable);
    f.catalogue->UnlockEverything();
    EXPECT_TRUE(f.catalogue->IsEverythingUnlocked());
    // Two kinds and three products. The two strangers passed in above were not added, or the
    // number would be higher.
    EXPECT_EQ(f.catalogue->GetUnlockedNum(), 5);
}

TEST(CreateTablesUI, CheapestProductAndFillingTheList) {
    Floor f;
    Table* kind = f.content.AddTable("Bin", 10, 1);
    f.content.AddItem(kind, "A", 30, 1);
    Items* b = f.content.AddItem(kind, "B", 20, 1);
    f.content.AddItem(kind, "C", 20, 1);
    f.Begin();
    // B and C both cost 20, and the tie goes to the one listed first. The kind is not in the
    // catalogue's table list yet, so the search goes by the kind's own products.
    EXPECT_EQ(f.catalogue->GetCheapestLockedItem(kind), b);
    f.catalogue->tables.push_back({kind, true});
    // Lists the products of the table kinds in table order, with the argument as their lock flag:
    // apple, pear, milk, A, B, C. The pear was locked before and ends up unlocked, so existing
    // flags are overwritten too.
    f.catalogue->FillItemsArray(false);
    ASSERT_EQ(f.catalogue->items.size(), 6u);
    EXPECT_EQ(f.catalogue->items[0].item, f.apple);
    EXPECT_EQ(f.catalogue->items[2].item, f.milk);
    EXPECT_EQ(f.catalogue->items[4].item, b);
    for (auto& i : f.catalogue->items) EXPECT_FALSE(i.locked);
}

namespace {
// A catalogue of `kinds` table kinds with `perKind` products each, priced so the first product
// of each kind is the cheapest.
struct Catalogue {
    Floor f;
    std::vector<Table*> kinds;
    Catalogue(int kindCount, int perKind) {
        f.catalogue->tables.clear();
        f.catalogue->items.clear();
        for (int k = 0; k < kindCount; ++k) {
            Table* t = f.content.AddTable("K" + std::to_string(k), 10, 1);
            kinds.push_back(t);
            f.catalogue->tables.push_back({t, true});
            for (int i = 0; i < perKind; ++i)
                f.catalogue->items.push_back({f.content.AddItem(t, "I" + std::to_string(k) + "_" + std::to_string(i), 10 + i, 1), true});
        }
        f.Begin();
    }
    // Unlocks a kind and its first `products` products. The number must not exceed perKind,
    // because tableItems is indexed without a check.
    void Own(int kind, int products) {
        f.catalogue->UnlockTable(kinds[kind]);
        for (int i = 0; i < products; ++i) f.catalogue->UnlockItem(kinds[kind]->tableItems[i]);
    }
};
}  // namespace

TEST(CreateTablesUI, ProgressLootWithOneOwnedKindIsAlwaysTheFirstLockedKind) {
    Catalogue c(4, 3);
    c.Own(0, 1);
    c.f.catalogue->UnlockTable(c.kinds[2]);  // owning two kinds changes the rule
    // Writes the flag directly to lock the kind again. Index 2 matches kinds[2] because both lists
    // were filled together.
    c.f.catalogue->tables[2].locked = true;   // back to one owned kind
    // Repeating the draw shows two things: no chance is involved with one owned kind, and the call
    // only proposes loot. If it unlocked anything, the second round would return another kind.
    for (int i = 0; i < 50; ++i) {
        auto loot = c.f.catalogue->UnlockProgressLoot();
        ASSERT_EQ(loot.size(), 2u);
        EXPECT_EQ(loot[0].type, LootType::table);
        EXPECT_EQ(loot[0].table, c.kinds[1]);
        EXPECT_EQ(loot[1].type, LootType::item);
        EXPECT_EQ(loot[1].item, c.kinds[1]->tableItems[0]);
    }
}

// `a` is the owned share of the owned kinds' products. For two kinds with two products each it is
// 0.4, so the chance is 0.6 / 8.5 + 0.4 / 7.5, about 0.124. With four products each it is about
// 0.216.
TEST(CreateTablesUI, ProgressLootChancesOverManySeededDraws) {
    struct Case {
        int ownedKinds;     // of 5 kinds with 5 products each
        int ownedProducts;  // per owned kind
        float tableChance;  // expected share of draws giving a new kind
    };
    // p = (1 - |U| / (|U| + |L|)) / 8.5 + a / d
    const Case cases[] = {
        {2, 5, 1.f},                                   // a = 1: always a new kind
        {2, 1, 0.f},                                   // a = 0.2 <= 0.28: never
        {2, 2, (1 - 2.f / 5) / 8.5f + 0.4f / 7.5f},    // a = 0.4
        {2, 4, (1 - 2.f / 5) / 8.5f + 0.8f / 5.5f},    // a = 0.8
        {4, 5, 1.f},
        {4, 4, (1 - 4.f / 5) / 8.5f + 0.8f / 5.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.ownedKinds) + "/" + std::to_string(c.ownedProducts));
        Catalogue cat(5, 5);
        for (int k = 0; k < c.ownedKinds; ++k) cat.Own(k, c.ownedProducts);
        // A fixed seed after setup makes the measured share repeatable from run to run.
        Random::InitState(1234);
        const int draws = 4000;
        int tablesDrawn = 0;
        std::set<Table*> kindsSeen;
        for (int i = 0; i < draws; ++i) {
            auto loot = cat.f.catalogue->UnlockProgressLoot();
            ASSERT_FALSE(loot.empty());
            // A new kind comes as a pair, the table first and then its cheapest product, so the
            // buyer has something to put on it. Otherwise the loot is one product.
            if (loot[0].type == LootType::table) {
                ++tablesDrawn;
                ASSERT_EQ(loot.size(), 2u);
                EXPECT_TRUE(cat.f.catalogue->IsTableLocked(loot[0].table));
                EXPECT_EQ(loot[1].item, loot[0].table->tableItems[0]);
                kindsSeen.insert(loot[0].table);
            } else {
                ASSERT_EQ(loot.size(), 1u);
                EXPECT_EQ(loot[0].type, LootType::item);
                EXPECT_TRUE(cat.f.catalogue->CheckIfLocked(loot[0].item));
                // A product of a kind that is still locked could not be used, so single products
                // must come from owned kinds.
                EXPECT_FALSE(cat.f.catalogue->IsTableLocked(loot[0].item->table));  // of an owned kind
            }
        }
        // With 4000 draws the standard deviation near 0.216 is about 0.0065, so 0.03 leaves wide
        // room for chance while still telling the listed cases apart.
        EXPECT_NEAR(static_cast<float>(tablesDrawn) / draws, c.tableChance, 0.03f);
        // At chance 1 there are enough draws to expect each locked kind: three with two owned, one
        // with four owned. At low chances this is not checked.
        if (c.tableChance > 0.5f) {
            EXPECT_EQ(kindsSeen.size(), static_cast<size_t>(5 - c.ownedKinds));
        }
    }
}

TEST(CreateTablesUI, ProgressLootWhenEveryKindIsOwned) {
    Catalogue c(3, 2);
    for (int k = 0; k < 3; ++k) c.Own(k, 2);
    // Item 3 is the second product of kind 1. It is the one locked entry left, so the draw has no
    // other choice.
    c.f.catalogue->items[3].locked = true;
    for (int i = 0; i < 20; ++i) {
        auto loot = c.f.catalogue->UnlockProgressLoot();
        ASSERT_EQ(loot.size(), 1u);
        EXPECT_EQ(loot[0].item, c.f.catalogue->items[3].item);
    }
    c.f.catalogue->UnlockEverything();
    EXPECT_TRUE(c.f.catalogue->UnlockProgressLoot().empty());
}

// An empty result does not mean that everything is unlocked: here everything is locked. The draw
// needs at least one owned kind to start from.
TEST(CreateTablesUI, ProgressLootWithNothingOwnedIsEmpty) {
    Catalogue c(3, 2);
    EXPECT_TRUE(c.f.catalogue->UnlockProgressLoot().empty());
}

TEST(CreateTablesUI, ShopWindowRowsShowNamePriceProductsAndLock) {
    Floor f;
    Table* big = f.content.AddTable("Big", 150, 1);
    big->ID = 3;
    std::vector<Items*> six;
    for (int i = 0; i < 6; ++i) six.push_back(f.content.AddItem(big, "B" + std::to_string(i), 5, 1));
    f.catalogue->tables.push_back({big, true});
    for (Items* p : six) f.catalogue->items.push_back({p, true});
    // Height of one row, set before Begin because the content is sized then: 3 rows * 250 = 750.
    f.catalogue->tableContentHeight = 250;
    f.Begin();
    auto* rt = f.shopContent->GetComponent<RectTransform>();
    EXPECT_EQ(rt->sizeDelta, (Vector2{650, 750}));
    ASSERT_EQ(f.shopContent->children().size(), 3u);
    struct Row {
        std::string name, price;
        int products;
        bool locked;
    };
    // A row has four product pictures. Big has six products and shows four, while Fridge has one
    // and must switch the spare pictures off.
    const Row rows[] = {{"Shelf", "100$", 2, false}, {"Fridge", "300$", 1, true}, {"Big", "150$", 4, true}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(rows[i].name);
        auto* b = f.shopContent->children()[i]->GetComponent<TableButton>();
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->tableText->text, rows[i].name);
        EXPECT_EQ(b->price->text, rows[i].price);
        EXPECT_EQ(b->sprite->sprite, b->tableAsset->Icon);
        int enabled = 0;
        for (auto* im : b->productsImages) enabled += im->enabled;
        EXPECT_EQ(enabled, rows[i].products);
        EXPECT_EQ(b->lockedTable->activeSelf(), rows[i].locked);
        EXPECT_EQ(b->unlockedTable->activeSelf(), !rows[i].locked);
        EXPECT_EQ(b->gameObject->GetComponent<Image>()->color, rows[i].locked ? b->colorLocked : b->colorUnlocked);
    }
    auto* bigRow = f.shopContent->children()[2]->GetComponent<TableButton>();
    // The fourth picture belongs to the fourth product in the kind's own order.
    EXPECT_EQ(bigRow->productsImages[3]->sprite, six[3]->Icon);

    // Refreshing after an unlock.
    f.catalogue->UnlockTable(f.fridge);
    f.catalogue->UpdateTableUI();
    auto* fridgeRow = f.shopContent->children()[1]->GetComponent<TableButton>();
    EXPECT_FALSE(fridgeRow->lockedTable->activeSelf());

    LogCapture cap;
    // A row without a table logs the problem and returns before touching its texts, so the old
    // name stays.
    fridgeRow->tableAsset = nullptr;
    fridgeRow->tableText->text = "kept";
    fridgeRow->SetTableUI();
    EXPECT_TRUE(cap.Contains("nie je priradeny stol"));
    EXPECT_EQ(fridgeRow->tableText->text, "kept");
}
