/*
 * Tests the decoration list of CreateDecorUI on a small simulated floor. DecorFixture fills the
 * catalogue and builds a row template before start-up, so a test can still change locks,
 * identifiers or prices. Its Begin then starts the floor, which repairs identifiers and builds the
 * rows. Tests of random unlocking and golden chest prices skip Begin, because those calls work
 * from the catalogue alone. The later tests press row buttons and follow the effect through the
 * wallet, the grid, the UI state and the ads controller.
 */
#include <gtest/gtest.h>

#include "../floor/FloorFixture.h"
#include "chests/LootboxController.h"
#include "platform/Analytics.h"
#include "platform/Log.h"
#include "progression/CreateDecorUI.h"
#include "progression/DecorationButton.h"
#include "services/AdsController.h"

namespace {
// A decoration catalogue on the test floor: `count` decorations "Decor1".."DecorN", with the
// given lock flags, and a row template with both looks and the three controls.
struct DecorFixture {
    // Declared first, so it is built before the members that point into its scene and destroyed
    // after them.
    fixture::Floor floor;
    CreateDecorUI* decor = nullptr;
    // Same pointers in the same order as decor->decorations, so an index found here also addresses
    // the lock flag there.
    std::vector<Decoration*> list;
    GameObject* content = nullptr;

    // Leaves the scene unstarted. Tests that need rows or repaired identifiers must call Begin
    // themselves, after any change that start-up should see.
    DecorFixture(int xSize, int ySize, std::vector<bool> locked, std::vector<int> ids = {}) : floor(xSize, ySize) {
        GameObject* g = floor.scene->CreateObject("CreateDecorUI");
        decor = g->AddComponent<CreateDecorUI>();
        for (size_t i = 0; i < locked.size(); ++i) {
            Decoration* d = floor.content.AddDecor("Decor" + std::to_string(i + 1), 400, 5);
            d->assetName = "Decor" + std::to_string(i + 1);
            // Identifiers missing from `ids` fall back to the position plus one. With no `ids`,
            // three decorations get 1, 2 and 3; an explicit 0 or duplicate is kept for the repair
            // to find.
            d->ID = i < ids.size() ? ids[i] : static_cast<int>(i + 1);
            decor->decorations.push_back({d, locked[i]});
            list.push_back(d);
        }
        content = floor.scene->Find("Canvas")->CreateChild("DecorContent");
        content->AddComponent<RectTransform>();
        decor->decorContent = content;
        GameObject* templates = floor.scene->CreateObject("DecorTemplates");
        GameObject* row = templates->CreateChild("Row");
        row->AddComponent<RectTransform>();
        auto* b = row->AddComponent<DecorationButton>();
        b->unlockText = row->CreateChild("Name")->AddComponent<Text>();
        b->popularityText = row->CreateChild("Popularity")->AddComponent<Text>();
        b->sprite = row->CreateChild("Icon")->AddComponent<Image>();
        b->locked = row->CreateChild("Locked");
        b->unlocked = row->CreateChild("Unlocked");
        // Prices and buy buttons hang under `unlocked`, and the chest link under `locked`.
        // Switching those two parents therefore swaps the complete look of a row.
        b->price = b->unlocked->CreateChild("Price")->AddComponent<Text>();
        b->btcPrice = b->unlocked->CreateChild("BtcPrice")->AddComponent<Text>();
        b->buyMoneyButton = b->unlocked->CreateChild("BuyMoney")->AddComponent<Button>();
        b->buyBitcoinButton = b->unlocked->CreateChild("BuyBitcoin")->AddComponent<Button>();
        b->chestButton = b->locked->CreateChild("GoToChest")->AddComponent<Button>();
        row->SetActive(false);
        decor->UIprefab = row;
    }
    // Start-up has to come before Row, since the row list is filled from the template during it.
    void Begin() {
        floor.Begin();
        floor.Tick(2);
    }
    // Uses at(), so a row that was never built throws instead of reading past the end of the list.
    DecorationButton* Row(size_t i) { return decor->decorButtonList.at(i); }
};
}  // namespace

// The draw is limited to the first two locked entries in list order. With 3, 4 and 7 locked, 7
// must never come out; with 7 alone locked, it is the sole candidate.
TEST(CreateDecorUI, UnlockRandomDecorTakesTheFirstOrSecondLocked) {
    struct Case {
        std::vector<bool> locked;
        std::set<int> allowed;  // indices that may come out
    };
    auto flags = [](std::initializer_list<int> lockedAt, int n) {
        std::vector<bool> v(static_cast<size_t>(n), false);
        for (int i : lockedAt) v[static_cast<size_t>(i)] = true;
        return v;
    };
    const std::vector<Case> cases = {
        {flags({3, 4, 7}, 8), {3, 4}},
        {flags({7}, 8), {7}},
        {flags({0, 1, 2}, 3), {0, 1}},
    };
    for (const Case& c : cases) {
        std::set<int> seen;
        for (uint32_t seed = 1; seed <= 40; ++seed) {
            // Unlocking changes the flags, so each seed gets a fresh catalogue. Reusing one would
            // let 7 become a valid candidate after the first draw.
            DecorFixture f(4, 3, c.locked);
            // Seeded after the fixture is built, so random numbers used during construction cannot
            // shift the draw.
            Random::InitState(seed);
            Decoration* d = f.decor->UnlockRandomDecor();
            auto it = std::find(f.list.begin(), f.list.end(), d);
            // Must be an ASSERT: a null or foreign result would make the index below point past
            // the end.
            ASSERT_NE(it, f.list.end());
            int index = static_cast<int>(it - f.list.begin());
            EXPECT_TRUE(c.allowed.count(index)) << index;
            EXPECT_FALSE(f.decor->decorations[static_cast<size_t>(index)].locked);
            seen.insert(index);
        }
        EXPECT_EQ(seen, c.allowed);  // both candidates come up over the seeds
    }
    // With nothing left to unlock, the result is null instead of an already unlocked decoration.
    DecorFixture none(4, 3, {false, false});
    LogCapture cap;
    EXPECT_EQ(none.decor->UnlockRandomDecor(), nullptr);
    EXPECT_TRUE(none.decor->IsEverythingUnlocked());
}

TEST(CreateDecorUI, GoldenChestPriceClampsToTheList) {
    struct Case {
        int unlocked;
        int price, btc;
    };
    // The number of unlocked decorations is the index into both price lists, and each list is
    // clamped to its own length. Two unlocked gives 300 from index 2, but 8 bitcoins from index 1,
    // the last of the shorter list. Five unlocked gives the same pair.
    for (Case c : {Case{0, 100, 5}, Case{1, 200, 8}, Case{2, 300, 8}, Case{5, 300, 8}}) {
        std::vector<bool> locked(6, true);
        for (int i = 0; i < c.unlocked; ++i) locked[static_cast<size_t>(i)] = false;
        DecorFixture f(4, 3, locked);
        auto* chests = f.floor.scene->CreateObject("Chests")->AddComponent<LootboxController>();
        chests->goldenBoxPrice = {100, 200, 300};
        chests->goldenBoxPriceBtc = {5, 8};
        // The chest controller joins the scene after the fixture, so it gets a tick before prices
        // are read through it.
        f.floor.Tick();
        EXPECT_EQ(f.decor->GetNumberDecorationsUnlocked(), c.unlocked);
        EXPECT_EQ(f.decor->GetPrice(), c.price) << c.unlocked;
        EXPECT_EQ(f.decor->GetBtcPrice(), c.btc) << c.unlocked;
    }
    // An empty list has no last entry to clamp to, so the price is 0.
    EXPECT_EQ(CreateDecorUI::PriceAt({}, 3), 0);
}

// The first holder of an identifier keeps it. Later duplicates and zeros are numbered upwards from
// the largest one in the list. In {2, 0, 2, 5} the largest is 5, so 0 becomes 6, the second 2
// becomes 7 and 5 stays.
TEST(CreateDecorUI, IdentifierRepairAndLookup) {
    struct Case {
        std::vector<int> ids, repaired;
    };
    const std::vector<Case> cases = {
        {{3, 9, 3}, {3, 9, 10}},
        {{0, 0, 0}, {1, 2, 3}},
        {{2, 0, 2, 5}, {2, 6, 7, 5}},  // the largest in the whole list counts, also later entries
    };
    for (const Case& c : cases) {
        DecorFixture f(4, 3, std::vector<bool>(c.ids.size(), true), c.ids);
        f.Begin();
        std::vector<int> got;
        for (auto* d : f.list) got.push_back(d->ID);
        EXPECT_EQ(got, c.repaired);
        // Looks up the last entry by its repaired number, which shows that lookups use the
        // identifiers as they are after the repair.
        EXPECT_EQ(f.decor->GetDecorByID(c.repaired.back()), f.list.back());
    }
    // Begin is not called here: the lookup searches the catalogue, not the rows. An unknown
    // identifier gives null and a log line.
    DecorFixture f(4, 3, {true});
    LogCapture cap;
    EXPECT_EQ(f.decor->GetDecorByID(42), nullptr);
    EXPECT_TRUE(cap.Contains("CHYBA ID"));
}

TEST(CreateDecorUI, RowsShowNamePopularityPricesAndLook) {
    DecorFixture f(4, 3, {true, false, true});
    f.list[0]->popularity = 5;
    f.list[0]->price = 400;
    f.Begin();
    ASSERT_EQ(f.decor->decorButtonList.size(), 3u);
    // Three rows of 325 each make 975. Row 2 starts two rows down, at -650, because y falls
    // towards the bottom.
    EXPECT_EQ(f.content->GetComponent<RectTransform>()->sizeDelta.y, 975.f);
    EXPECT_EQ(f.Row(2)->gameObject->GetComponent<RectTransform>()->anchoredPosition.y, -650.f);
    EXPECT_EQ(f.content->GetComponent<RectTransform>()->sizeDelta.x, 880.f);
    DecorationButton* row = f.Row(0);
    EXPECT_EQ(row->unlockText->text, "Decor1");
    EXPECT_EQ(row->popularityText->text, "Popularity points: +5");
    EXPECT_EQ(row->price->text, "400$");
    EXPECT_EQ(row->btcPrice->text, "18<sprite name=\"btc\" color=#FFFFFF>");
    EXPECT_EQ(row->sprite->sprite, f.list[0]->Icon);
    EXPECT_TRUE(row->locked->activeSelf());
    EXPECT_FALSE(row->unlocked->activeSelf());
    EXPECT_TRUE(f.Row(1)->unlocked->activeSelf());
    // A later unlock shows after the refresh, and the golden chest's prices follow.
    auto* chests = f.floor.scene->CreateObject("Chests")->AddComponent<LootboxController>();
    chests->goldenBoxPrice = {100, 200, 300};
    chests->goldenBoxMoneyText = f.floor.scene->CreateObject("GoldenPrice")->AddComponent<Text>();
    f.floor.Tick();
    f.decor->decorations[0].locked = false;
    f.decor->UpdateDecorationUI();
    // `row` was fetched before the unlock, so this also requires the refresh to update the
    // existing row object.
    EXPECT_TRUE(row->unlocked->activeSelf());
    // Decorations 0 and 1 are now unlocked, so the price index is 2 and the text shows 300.
    EXPECT_EQ(chests->goldenBoxMoneyText->text, "300$");
    // The saved game's form of the flags.
    EXPECT_EQ(f.decor->UnlockedIds(), (std::vector<int32_t>{1, 2}));
    // Replaces the whole set of unlocked decorations instead of adding to it: identifier 1 was
    // unlocked a moment ago and becomes locked again.
    f.decor->SetUnlocked({2});
    EXPECT_TRUE(f.decor->decorations[0].locked);
    EXPECT_FALSE(f.decor->decorations[1].locked);
}

// Room is checked as well as funds, and a full grid refuses even a buyer who can pay. The short
// cases sit one below the price: 399 against 400 money, and 17 against 18 bitcoins.
TEST(CreateDecorUI, BuyingPlacesAndChargesOnlyWithRoom) {
    struct Case {
        const char* name;
        bool full;
        bool bitcoins;
        int money, bitcoin;
        bool placed;
        int moneyAfter, bitcoinAfter;
    };
    // Decoration price 400: 18 bitcoins.
    const std::vector<Case> cases = {
        {"money", false, false, 500, 0, true, 100, 0},
        {"money short", false, false, 399, 0, false, 399, 0},
        {"bitcoins", false, true, 0, 20, true, 0, 2},
        {"bitcoins short", false, true, 0, 17, false, 0, 17},
        {"full grid", true, false, 500, 20, false, 500, 20},
        {"full grid bitcoins", true, true, 500, 20, false, 500, 20},
    };
    for (const Case& c : cases) {
        // A 2 by 1 floor, so occupying two cells is enough to fill it.
        DecorFixture f(2, 1, {false});
        f.Begin();
        auto* ads = f.floor.scene->CreateObject("Ads")->AddComponent<AdsController>();
        f.floor.Tick();
        // Set after the tick and before the press, so a cleared flag can be traced to the
        // purchase.
        ads->showIntersticial = true;
        if (c.full) {
            f.floor.Occupy(0, 0);
            f.floor.Occupy(1, 0);
        }
        f.floor.wallet->money = c.money;
        f.floor.wallet->bitcoin = c.bitcoin;
        f.floor.ui->ShowDecorationsUI();
        LogCapture cap;
        // Compared as a difference, so the check does not depend on what the grid held before the
        // press.
        int before = f.floor.grid->GetDecorationsCount();
        (c.bitcoins ? f.Row(0)->buyBitcoinButton : f.Row(0)->buyMoneyButton)->Press();
        EXPECT_EQ(f.floor.grid->GetDecorationsCount() - before, c.placed ? 1 : 0) << c.name;
        EXPECT_EQ(f.floor.wallet->money, c.moneyAfter) << c.name;
        EXPECT_EQ(f.floor.wallet->bitcoin, c.bitcoinAfter) << c.name;
        EXPECT_EQ(cap.Contains("Fullka"), c.full) << c.name;
        // Both a placement and a full grid close the window. The cases with too little money are
        // left out because their UI state differs.
        if (c.full || c.placed) {
            EXPECT_EQ(f.floor.ui->actualState, UIState::none) << c.name;
        }
        // Only a money purchase reaches the interstitial break.
        EXPECT_EQ(ads->showIntersticial, !(c.placed && !c.bitcoins)) << c.name;
    }
}

// The link has to close the decoration window as well as open the other one, so both animator
// states are checked along with the UI state.
TEST(CreateDecorUI, ChestLinkOpensTheAchievements) {
    DecorFixture f(4, 3, {true});
    f.Begin();
    f.floor.ui->ShowDecorationsUI();
    f.Row(0)->chestButton->Press();
    EXPECT_EQ(f.floor.ui->actualState, UIState::Achievements);
    EXPECT_EQ(fixture::Floor::State(f.floor.ui->Decorations), "Hide");
    EXPECT_EQ(fixture::Floor::State(f.floor.ui->Achievements), "Show");
}
