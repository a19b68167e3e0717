/*
 * Places one table or decoration on a fixture floor and checks what it shows, what a sale does to
 * the wallet, and what the capture methods write back into the shared product and table data. A
 * test builds a Floor, assigns the static Links hooks it needs, calls Begin and then loads a cell
 * through the grid. It changes the component directly, has it redraw, and reads the result from
 * the sprite slots, the wallet, the prefs and the hook counters. Product slots are chosen at
 * random on a redraw, so the tests compare counts and probabilities instead of one fixed picture.
 */
#include <gtest/gtest.h>

#include <set>

#include "FloorFixture.h"
#include "chests/LootboxController.h"
#include "platform/Log.h"

using fixture::Floor;

namespace {
// Uses the grid's own load path, so the table is set up as a saved one would be. The false before
// rotated turns auto refill off; a test that needs refill calls LoadTable itself. The cell is
// fixed, so call this once per Floor.
TableComponnent* PlaceLoaded(Floor& f, Table* t, Items* p, int stock, bool rotated = false) {
    f.grid->LoadTable({0, 0, 0}, t, p, stock, false, rotated);
    return f.grid->grid[0][0].table;
}
// Gives one flag per product slot in slot order. A vector of bool has an ordering, so whole
// patterns can be put in a std::set to count the distinct ones.
std::vector<bool> Pattern(const TableComponnent* t) {
    std::vector<bool> v;
    for (auto* s : t->itemSprites) v.push_back(s->gameObject->activeSelf());
    return v;
}
}  // namespace

TEST(TableComponnent, ShowsExactlyTheStockAsAFreshRandomChoiceEveryRedraw) {
    Floor f;
    f.Begin();
    // Capacity 5 (apple) on a template with 6 product slots.
    TableComponnent* t = PlaceLoaded(f, f.shelf, f.apple, 3);
    // Three shown out of five usable slots allow 10 different patterns, so the later demand for
    // more than 5 leaves room for patterns that happen not to turn up.
    std::set<std::vector<bool>> seen;
    std::vector<int> perSlot(6, 0);
    const int redraws = 400;
    for (int i = 0; i < redraws; ++i) {
        t->SetSprite();
        // ASSERT stops at the first wrong count, so a broken redraw is reported once and not 400
        // times.
        ASSERT_EQ(t->ShownProductSlots(), 3);
        auto p = Pattern(t);
        EXPECT_FALSE(p[5]);  // beyond the capacity: always hidden
        for (int j = 0; j < 6; ++j) perSlot[j] += p[j];
        seen.insert(p);
    }
    EXPECT_GT(seen.size(), 5u);  // the choice changes between redraws
    // Every slot of the capacity is shown with probability 3/5.
    for (int j = 0; j < 5; ++j) {
        // The expected count is 400 * 3 / 5 = 240, so 171 to 309 passes. For independent redraws
        // the standard deviation is about 10, which makes a chance failure at a distance of 70
        // practically impossible.
        EXPECT_GT(perSlot[j], redraws * 3 / 5 - 70);
        EXPECT_LT(perSlot[j], redraws * 3 / 5 + 70);
    }
}

TEST(TableComponnent, ShownSlotCountsOverStockLevels) {
    struct Case {
        // A pointer to member, because each case builds its own Floor and the product does not
        // exist yet when the table of cases is written.
        Items* Floor::*product;
        int stock;
        int shown;
    };
    // The shown count is the stock limited by the product's capacity: apple with 9 in stock still
    // shows 5. The nullptr row is a table without a product.
    const Case cases[] = {
        {&Floor::apple, 0, 0}, {&Floor::apple, 1, 1}, {&Floor::apple, 5, 5}, {&Floor::apple, 9, 5},
        {&Floor::pear, 2, 2},  {&Floor::pear, 4, 4},  {&Floor::milk, 3, 3},  {nullptr, 0, 0},
    };
    for (const Case& c : cases) {
        Floor f;
        f.Begin();
        // The member pointer must be tested before it is applied, since applying a null one is
        // undefined.
        Items* p = c.product ? f.*(c.product) : nullptr;
        TableComponnent* t = PlaceLoaded(f, f.shelf, p, c.stock);
        SCOPED_TRACE(std::string(p ? p->Name : "none") + " " + std::to_string(c.stock));
        // The slots are drawn anew each time, so the count has to hold over repeated redraws and
        // not just for one lucky choice.
        for (int i = 0; i < 20; ++i) {
            t->SetSprite();
            EXPECT_EQ(t->ShownProductSlots(), c.shown);
        }
        // Stock changes in steps, redrawn after each, as the stocking panel does.
        if (p) {
            // Running to 7 passes the capacity of every product used here. For the pear, 7 in
            // stock gives min(7, 4) = 4 shown. The stock field is written directly, so the limit
            // has to come from the redraw itself.
            for (int s = 0; s <= 7; ++s) {
                t->actualProducts = s;
                t->SetSprite();
                EXPECT_EQ(t->ShownProductSlots(), std::min<int>(s, static_cast<int>(p->positions.size())));
            }
        }
    }
}

TEST(TableComponnent, NoProductHidesEverySlotAndListsNothing) {
    Floor f;
    f.Begin();
    TableComponnent* t = PlaceLoaded(f, f.shelf, nullptr, 0);
    EXPECT_EQ(t->ShownProductSlots(), 0);
    EXPECT_TRUE(t->GetItemsList(true).empty());
    EXPECT_TRUE(t->GetItemsList(false).empty());
    // Base and layers are still drawn.
    EXPECT_EQ(t->thisSprite->sprite, f.shelf->layerSprites[0].layers[0]);
    // tableSprites[0] draws layer 1, because layer 0 belongs to thisSprite. Hiding the product
    // slots must not touch either of them.
    EXPECT_TRUE(t->tableSprites[0]->gameObject->activeSelf());
}

// The flag picks the shown slots (true) or the hidden ones (false), and both lists look only at
// slots below the product's capacity. With one pear in stock that is 1 + 3 = 4, although the
// template has 6 slots.
TEST(TableComponnent, GetItemsListSplitsTheFirstCapacitySlots) {
    Floor f;
    f.Begin();
    TableComponnent* t = PlaceLoaded(f, f.shelf, f.pear, 1);  // capacity 4 of 6 slots
    EXPECT_EQ(t->GetItemsList(true).size(), 1u);
    EXPECT_EQ(t->GetItemsList(false).size(), 3u);  // slots 4 and 5 are not counted
    for (auto* s : t->GetItemsList(true)) EXPECT_TRUE(s->gameObject->activeSelf());
}

// Runs the same layout unrotated and rotated. An authored x of 0.4 would have to become -0.4 when
// rotated, while y, the scale and the sprite stay as authored.
TEST(TableComponnent, MirroringNegatesProductXOnlyAndFlipsEveryRenderer) {
    for (bool rotated : {false, true}) {
        SCOPED_TRACE(rotated);
        Floor f;
        f.Begin();
        // The stock equals the apple's capacity, so all five slots are in use and the checks do
        // not depend on the random choice.
        TableComponnent* t = PlaceLoaded(f, f.shelf, f.apple, 5, rotated);
        for (int j = 0; j < 5; ++j) {
            const Vector3 authored = f.apple->positions[j];
            const Vector3 p = t->itemSprites[j]->transform().localPosition;
            EXPECT_FLOAT_EQ(p.x, rotated ? -authored.x : authored.x);
            EXPECT_FLOAT_EQ(p.y, authored.y);
            // The scale keeps its sign in both directions: the picture is mirrored by flipX, and a
            // negative scale on top of that would turn it back.
            EXPECT_EQ(t->itemSprites[j]->transform().localScale, f.apple->scale);
            EXPECT_EQ(t->itemSprites[j]->sprite->sprite, f.apple->productSprite);
            EXPECT_EQ(t->itemSprites[j]->GetRenterer()->flipX, rotated);
        }
        EXPECT_EQ(t->thisSprite->flipX, rotated);
        for (int i = 0; i < 2; ++i) {
            // Layer positions are not negated by a rotation, unlike the product positions. The
            // index is i + 1 because entry 0 is the base's.
            EXPECT_EQ(t->tableSprites[i]->transform().localPosition, f.shelf->layerPos[i + 1]);
            EXPECT_EQ(t->tableSprites[i]->GetRenterer()->flipX, rotated);
        }
    }
}

// The first layer is drawn by the base sprite, so a kind with n layers shows n - 1 layer slots, at
// most 4. With 3 layers slots 0 and 1 are shown; with 6 layers the last one has no slot and must
// not cause an access past the end.
TEST(TableComponnent, LayerSlotsBeyondTheLayersAreHidden) {
    struct Case {
        int layers;
        std::vector<bool> shown;  // of 4 layer slots
    };
    const Case cases[] = {{1, {false, false, false, false}}, {3, {true, true, false, false}}, {5, {true, true, true, true}},
                          {6, {true, true, true, true}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layers);
        Floor f;
        Table* kind = f.content.AddTable("Layered", 50, c.layers);
        f.Begin();
        TableComponnent* t = PlaceLoaded(f, kind, nullptr, 0);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(t->tableSprites[i]->gameObject->activeSelf(), c.shown[i]);
            if (c.shown[i]) {
                EXPECT_EQ(t->tableSprites[i]->sprite->sprite, kind->layerSprites[0].layers[i + 1]);
            }
        }
    }
}

TEST(TableComponnent, RotateTableTogglesRedrawsAndSaves) {
    Floor f;
    int saves = 0;
    Links::saveGrid = [&] { ++saves; };
    f.Begin();
    TableComponnent* t = PlaceLoaded(f, f.shelf, f.apple, 2);
    t->RotateTable();
    EXPECT_TRUE(t->rotated);
    EXPECT_TRUE(t->thisSprite->flipX);
    EXPECT_EQ(t->ShownProductSlots(), 2);
    // The counter has been running since before Begin, so a total of 1 also shows that loading the
    // table did not trigger a save of its own.
    EXPECT_EQ(saves, 1);
}

TEST(TableComponnent, SellingFromAnEmptyTableFails) {
    Floor f;
    f.Begin();
    TableComponnent* t = PlaceLoaded(f, f.shelf, f.apple, 0);
    // Capturing starts after the table is placed, so the message found can only come from the sale
    // attempt.
    LogCapture cap;
    EXPECT_FALSE(t->SellItem());
    EXPECT_TRUE(cap.Contains("0 produktov"));
    EXPECT_EQ(f.wallet->money, 0);
}

// The credit is worked out in two steps. The purchase price times 1.25 is first cut to a whole
// number, then a sale multiplies that and rounds half to even. So 7 gives 8.75 and credits 8, and
// 10 on a double sale gives 12 * 2 = 24, not 25. Without a sale the progress grows by 1; with one
// it grows by the sale's keys.
TEST(TableComponnent, SellingCreditsTheSellingPriceWithSalesRoundedHalfToEven) {
    struct Case {
        int price;  // purchase price
        bool onSale;
        float multiplier;
        int keys;
        int credited;
        int progress;
    };
    const Case cases[] = {
        {28, false, 1.f, 0, 35, 1},  // 28 * 1.25 = 35
        {28, true, 1.5f, 4, 52, 4},  // 52.5 goes to 52
        {36, true, 1.5f, 2, 68, 2},  // 67.5 goes to 68
        {10, true, 2.f, 3, 24, 3},
        {7, false, 1.f, 0, 8, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.price);
        Floor f;
        f.apple->price = c.price;
        int progress = 0, sold = 0;
        Links::addProgress = [&](int k) { progress += k; };
        Links::soldProduct = [&] { ++sold; };
        if (c.onSale)
            Links::saleOf = [&](const Items* p) -> std::optional<Links::SaleInfo> {
                // Only the apple is on sale. Any other product gets nullopt, which means the
                // normal price.
                if (p == f.apple) return Links::SaleInfo{c.keys, c.multiplier};
                return std::nullopt;
            };
        f.Begin();
        TableComponnent* t = PlaceLoaded(f, f.shelf, f.apple, 3);
        // A marker that no refresh would write, so an early update of the label is noticed even if
        // it shows the right amount.
        f.moneyText->text = "before";
        EXPECT_TRUE(t->SellItem());
        EXPECT_EQ(t->actualProducts, 2);
        EXPECT_EQ(t->ShownProductSlots(), 2);
        EXPECT_EQ(f.wallet->money, c.credited);
        EXPECT_EQ(f.prefs.GetInt("Money"), c.credited);
        EXPECT_EQ(f.moneyText->text, "before");  // silent until the coin lands
        EXPECT_EQ(progress, c.progress);
        EXPECT_EQ(sold, 1);
        // One coin carrying nothing; its arrival refreshes the label.
        int flying = 0;
        // The pool and the money list are parallel: entry i of one belongs to entry i of the
        // other.
        for (size_t i = 0; i < f.coins->pool.size(); ++i)
            if (f.coins->pool[i]->activeSelf()) {
                ++flying;
                EXPECT_EQ(f.coins->money[i], 0);
            }
        EXPECT_EQ(flying, 1);
        f.Tick(240);
        EXPECT_EQ(f.moneyText->text, std::to_string(c.credited));
        // The wallet was already credited by the sale, so the landing coin must refresh the label
        // without paying a second time.
        EXPECT_EQ(f.wallet->money, c.credited);
    }
}

// A sale of the apple brings in 12 (12.5 cut down) and the refill costs its price of 10, so each
// sale nets 2 and the wallet goes 20, 22, 24, 26. When the refill cannot be paid the sale still
// stands, but the stock drops and nothing is charged.
TEST(TableComponnent, AutoRefillBuysTheUnitBackOrComplains) {
    Floor f;
    f.Begin();
    f.grid->LoadTable({0, 0, 0}, f.shelf, f.apple, 3, true, false);
    TableComponnent* t = f.grid->grid[0][0].table;
    auto* anim = t->gameObject->GetComponent<Animator>();
    // Switched off first, so finding it enabled after the sales proves that they turned it on.
    anim->enabled = false;
    f.wallet->money = 20;
    for (int sale = 1; sale <= 3; ++sale) {
        ASSERT_TRUE(t->SellItem());
        EXPECT_EQ(t->actualProducts, 3);
        EXPECT_EQ(t->ShownProductSlots(), 3);
        EXPECT_EQ(f.wallet->money, 20 + sale * (12 - 10));
    }
    EXPECT_TRUE(anim->enabled);

    // After the sale's credit of 125 the wallet holds -5, short of the refill price of 100.
    f.apple->price = 100;
    f.wallet->money = -130;
    LogCapture cap;
    ASSERT_TRUE(t->SellItem());
    EXPECT_TRUE(cap.Contains("nemas peniaze na autoRefill"));
    EXPECT_TRUE(f.ui->MoneyLabel->GetComponent<Animator>()->IsTriggerSet("Substract"));
    EXPECT_EQ(t->actualProducts, 2);
    EXPECT_EQ(f.wallet->money, -5);
}

TEST(TableComponnent, AuthoringCaptureWritesTheTemplateLayout) {
    Floor f;
    f.Begin();
    TableComponnent* t = PlaceLoaded(f, f.shelf, nullptr, 0);
    // Lay out the template by hand: two visible product slots, one hidden; three layer slots.
    for (int j = 0; j < 6; ++j) t->itemSprites[j]->gameObject->SetActive(j < 2);
    t->itemSprites[0]->transform().localPosition = {0.4f, 0.5f, 0};
    t->itemSprites[1]->transform().localPosition = {-0.4f, 0.6f, 0};
    t->itemSprites[1]->transform().localScale = {0.7f, 0.7f, 1};
    t->itemSprites[1]->sprite->sprite = f.milk->productSprite;
    // Lists the products that receive the captured layout. The table itself carries no product, so
    // the pear can only get its data through this list.
    t->itemsToSave = {f.pear};
    t->SaveItemVisuals();
    ASSERT_EQ(f.pear->positions.size(), 2u);
    EXPECT_EQ(f.pear->positions[1], (Vector3{-0.4f, 0.6f, 0}));
    // A product has one scale and one sprite for all its slots. The values expected here are those
    // of slot 1, the last visible one.
    EXPECT_EQ(f.pear->scale, (Vector3{0.7f, 0.7f, 1}));
    EXPECT_EQ(f.pear->productSprite, f.milk->productSprite);

    // Hiding slot 2 leaves a gap that the capture closes: entry 0 is the base at the origin, and
    // slots 0, 1 and 3 become entries 1, 2 and 3. That is why layerPos[3] is compared with slot 3.
    for (int i = 0; i < 4; ++i) t->tableSprites[i]->gameObject->SetActive(i != 2);
    t->SaveTableVisuals();
    ASSERT_EQ(f.shelf->layerPos.size(), 4u);
    EXPECT_EQ(f.shelf->layerPos[0], (Vector3{0, 0, 0}));
    EXPECT_EQ(f.shelf->layerPos[3], t->tableSprites[3]->transform().localPosition);
}

TEST(DecorComponent, DrawsMirrorsSavesAndCaptures) {
    Floor f;
    int saves = 0;
    Links::saveGrid = [&] { ++saves; };
    f.Begin();
    f.grid->PlaceDecor(f.plant, {1, 1, 0}, false);
    DecorComponent* d = f.grid->grid[1][1].decoration;
    EXPECT_EQ(d->spriteTransform->transform().localPosition, f.plant->decorPos);
    EXPECT_EQ(d->spriteTransform->transform().localScale, f.plant->decorScale);
    EXPECT_FALSE(d->sprite->flipX);
    d->RotateDecor();
    EXPECT_TRUE(d->sprite->flipX);
    // As with tables, only the rotation saves; placing the decoration has not raised the counter.
    EXPECT_EQ(saves, 1);
    d->spriteTransform->transform().localPosition = {0.5f, 0.25f, 0};
    // Copies the current transform into the shared decoration data, the reverse of the drawing
    // checked above.
    d->AssignDecor();
    EXPECT_EQ(f.plant->decorPos, (Vector3{0.5f, 0.25f, 0}));
}

// No addProgress hook is assigned here, so the keys have to reach the controller in the scene
// directly. The goal of 10 is far enough away that two sales cannot complete a box.
TEST(TableComponnent, SalesAddKeysToTheProgressBox) {
    Floor f;
    auto* loot = f.scene->CreateObject("LootboxController")->AddComponent<LootboxController>();
    loot->actualGoal = 10;
    f.Begin();
    TableComponnent* t = PlaceLoaded(f, f.shelf, f.apple, 3);
    ASSERT_TRUE(t->SellItem());
    ASSERT_TRUE(t->SellItem());
    EXPECT_EQ(loot->progress, 2);
}
