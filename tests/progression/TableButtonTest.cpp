/*
 * Tests the buttons of a shop row, from the press to the wallet, the grid and the UI state. Links
 * hooks stand in for other systems and record what the button calls. Rows exist after Begin, and a
 * test opens the shop before pressing.
 */
#include <gtest/gtest.h>

#include "../floor/FloorFixture.h"
#include "platform/Log.h"

using fixture::Floor;

namespace {
// Row 0 is the unlocked shelf at 100$, row 1 the locked fridge.
TableButton* Row(Floor& f, int i) { return f.shopContent->children()[i]->GetComponent<TableButton>(); }
}  // namespace

TEST(TableButton, BuyingPaysClosesTheShopPlacesAndSaves) {
    Floor f;
    std::vector<std::string> calls;
    Links::playButton = [&] { calls.push_back("sound"); };
    Links::checkIntersticial = [&] { calls.push_back("ad"); };
    // The hook replaces the real close action, so it must hide the shop itself or the state checks
    // below would fail.
    Links::closeShopButton = [&] {
        calls.push_back("close");
        UIController::instance->HideShopUI();
    };
    Links::openStocking = [&](TableComponnent*) { calls.push_back("panel"); };
    Links::saveGrid = [&] { calls.push_back("save"); };
    f.Begin();
    f.wallet->money = 250;
    f.ui->ShowShopUI();
    Row(f, 0)->BuyTable();
    EXPECT_EQ(f.wallet->money, 150);
    EXPECT_EQ(f.prefs.GetInt("Money"), 150);
    EXPECT_EQ(f.grid->grid[0][0].type, GridType::table);
    EXPECT_EQ(f.grid->grid[0][0].table->table, f.shelf);
    // The order matters: the shop closes before the new table's panel opens, and the grid is saved
    // last, when the table is already in it.
    EXPECT_EQ(calls, (std::vector<std::string>{"sound", "ad", "close", "panel", "save"}));
    EXPECT_EQ(Floor::State(f.ui->Shop), "Hide");
    EXPECT_EQ(f.ui->actualState, UIState::Edit);  // the new table is selected
}

TEST(TableButton, NotEnoughMoneyPlacesNothing) {
    Floor f;
    f.Begin();
    // One below the shelf's price of 100.
    f.wallet->money = 99;
    f.ui->ShowShopUI();
    Row(f, 0)->BuyTable();
    EXPECT_EQ(f.wallet->money, 99);
    EXPECT_EQ(f.grid->GetTablesCount(), 0);
    EXPECT_EQ(f.ui->actualState, UIState::BitcoinAdd);
    EXPECT_TRUE(f.ui->MoneyLabel->GetComponent<Animator>()->IsTriggerSet("Substract"));
}

TEST(TableButton, AFullGridClosesTheShopWithoutCharging) {
    for (bool tutorialStep2 : {false, true}) {
        SCOPED_TRACE(tutorialStep2);
        // Two cells, both occupied below, so no table fits.
        Floor f(2, 1);
        int step = tutorialStep2 ? 2 : 0;
        std::vector<int> shown;
        Links::isTutorial = [&] { return tutorialStep2; };
        Links::tutorialStep = [&] { return step; };
        // Also moves `step`, so later reads through tutorialStep see the new value, as in a
        // running tutorial.
        Links::showTutorialStep = [&](int s) { step = s, shown.push_back(s); };
        f.Begin();
        f.Occupy(0, 0);
        f.Occupy(1, 0);
        f.wallet->money = 1000;
        f.ui->ShowShopUI();
        LogCapture cap;
        Row(f, 0)->BuyTable();
        EXPECT_TRUE(cap.Contains("Fullka"));
        EXPECT_EQ(f.wallet->money, 1000);
        // In tutorial step 2 the step moves to 3 first, so the shop can close.
        EXPECT_EQ(f.ui->actualState, UIState::none);
        EXPECT_EQ(shown, tutorialStep2 ? std::vector<int>{3} : std::vector<int>{});
    }
}

TEST(TableButton, ResearchLinkClosesTheShopAndOpensResearch) {
    Floor f;
    int research = 0;
    Links::openResearch = [&] { ++research; };
    f.Begin();
    f.ui->ShowShopUI();
    Row(f, 1)->GoToReasearch();
    EXPECT_EQ(f.ui->actualState, UIState::none);
    EXPECT_EQ(research, 1);
}
