/*
 * Plays the real game scene on a headless screen, starting each test from an empty data folder.
 * Scripts of taps and waits go through the ScriptPlayer into the running game, and the tests then
 * read the outcome from the controllers' static instances, the scene objects and the stored
 * preferences. A purchase is followed from the shop row to the grid cell, the wallet and the money
 * label; other tests cover the window state and the delayed payment of a refund.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "economy/CoinsController.h"
#include "economy/MoneyController.h"
#include "progression/CreateTablesUI.h"
#include "floor/CreateGrid.h"
#include "floor/Links.h"
#include "floor/TableComponnent.h"
#include "content/Table.h"
#include "platform/AdNetwork.h"
#include "platform/FileIO.h"
#include "platform/Analytics.h"
#include "platform/Http.h"
#include "platform/RemoteConfig.h"
#include "platform/Runtime.h"
#include "platform/SceneManager.h"
#include "platform/headless/HeadlessBackend.h"
#include "platform/headless/ScriptPlayer.h"
#include "scene/Scenes.h"
#include "progression/TableButton.h"
#include "ui/UIController.h"
#include "GameRuntime.h"

namespace {
// The backend is declared first because the runtime and the player are both built on it, and
// members are destroyed in reverse order.
struct GameRun : ::testing::Test {
    HeadlessBackend backend{1080, 1920};
    std::unique_ptr<Runtime> runtime;
    std::unique_ptr<ScriptPlayer> player;
    std::string dir;

    void SetUp() override {
        // The process id keeps test processes that run at the same time out of each other's
        // folders.
        dir = (std::filesystem::temp_directory_path() / ("shopfront-buy-" + std::to_string(::getpid()))).string();
        // A folder left by an interrupted run would load as a saved game, and the tests count on a
        // new one with an empty floor.
        std::filesystem::remove_all(dir);
        runtime = MakeGameRuntime(backend, dir);
        // A fatal failure here leaves player null; the test body is then not run, but TearDown
        // still is, and resetting a null pointer does nothing.
        ASSERT_TRUE(runtime->Start());
        player = std::make_unique<ScriptPlayer>(*runtime, backend, 1 / 60.f);
        Run("frames 10");
    }
    void TearDown() override {
        // The player holds on to the runtime, so it goes first. The scene registry and the links
        // are static and would otherwise carry over into the next test in this process.
        player.reset();
        runtime.reset();
        SceneManager::ClearRegistry();
        Links::ResetAll();
        std::filesystem::remove_all(dir);
    }
    // The whole script is parsed before its first command runs, so a malformed line stops it with
    // nothing played. A fatal assertion in here returns from Run only: the calling test is marked
    // failed but carries on with its next line.
    void Run(const std::string& script) {
        std::vector<std::string> errors;
        auto cmds = ScriptPlayer::Parse(script, errors);
        ASSERT_TRUE(errors.empty());
        for (auto& c : cmds) ASSERT_TRUE(player->Run(c)) << c.verb << " " << (c.args.empty() ? "" : c.args[0]);
    }
};
}  // namespace

TEST_F(GameRun, OpenTheShopBuyATableAndFindItOnTheFloor) {
    ASSERT_NE(CreateGrid::instance, nullptr);
    ASSERT_NE(MoneyController::instance, nullptr);
    CreateGrid* grid = CreateGrid::instance;
    MoneyController* wallet = MoneyController::instance;
    EXPECT_GT(grid->xSize, 0);
    // The outer vector is indexed by x, so its length has to match the width.
    EXPECT_EQ(static_cast<int>(grid->grid.size()), grid->xSize);
    EXPECT_EQ(grid->GetTablesCount(), 0);

    // The first tutorial hint, then the shop button it reveals.
    Run("tap TutorialCanvas/FirstTutorial/NextButton\ntap Canvas/ShopMenu/ShopButton\nwait 0.5\n");
    EXPECT_EQ(UIController::instance->actualState, UIState::Shop);
    const std::string rowPath = "Canvas/Windows/Shop/Panel/Card/Scroll/Content/MouseStand";
    GameObject* row = SceneManager::active()->Find(rowPath);
    ASSERT_NE(row, nullptr);
    ASSERT_TRUE(row->activeInHierarchy());
    auto* button = row->GetComponent<TableButton>();
    ASSERT_NE(button, nullptr);
    // The price comes from the row's own asset, so the test still holds when the content is
    // rebalanced.
    const int price = button->tableAsset->price;
    EXPECT_EQ(button->price->text, std::to_string(price) + "$");
    EXPECT_EQ(button->tableText->text, button->tableAsset->Name);
    const int before = wallet->money;
    // Without enough money the purchase below could not go through, and its checks would fail for
    // the wrong reason.
    ASSERT_GE(before, price);
    EXPECT_EQ(SceneManager::active()->Find("Canvas/TopBar/MoneyLabel/Text")->GetComponent<Text>()->text,
              std::to_string(before));

    Run("tap " + rowPath + "/Unlocked/Buy\nwait 0.5\n");
    EXPECT_EQ(grid->GetTablesCount(), 1);
    // The floor was empty before, and the first table is expected in the corner cell.
    const Grid* cell = grid->Cell(0, 0);
    ASSERT_NE(cell, nullptr);
    ASSERT_EQ(cell->type, GridType::table);
    ASSERT_NE(cell->table, nullptr);
    EXPECT_EQ(cell->table->table, button->tableAsset);
    EXPECT_TRUE(cell->obj->activeInHierarchy());
    EXPECT_EQ(wallet->money, before - price);
    // The fallback of -1 makes a missing key differ from a stored balance, so this shows that the
    // purchase reached the preferences.
    EXPECT_EQ(runtime->prefs().GetInt("Money", -1), wallet->money);
    EXPECT_EQ(SceneManager::active()->Find("Canvas/TopBar/MoneyLabel/Text")->GetComponent<Text>()->text,
              std::to_string(wallet->money));
    // The shop closed and the new table is selected for stocking.
    EXPECT_FALSE(SceneManager::active()->Find("Canvas/Windows/Shop/Panel")->activeSelf());
    EXPECT_EQ(UIController::instance->actualState, UIState::Edit);
}

// The same purchase from the script that shopfront-sim plays.
TEST_F(GameRun, TheSimScriptBuysTheFirstTable) {
    std::string text;
    ASSERT_TRUE(FileIO::ReadAll(std::string(SHOPFRONT_TEST_FIXTURES) + "/../scenarios/buy_first_table.sim", text));
    // Read before the script runs, because the script spends from this balance.
    const int before = MoneyController::instance->money;
    Run(text);
    // Fatal on purpose: the next line follows the table pointer of cell (0, 0), which needs a
    // table to be there.
    ASSERT_EQ(CreateGrid::instance->GetTablesCount(), 1);
    const int price = CreateGrid::instance->Cell(0, 0)->table->table->price;
    EXPECT_EQ(MoneyController::instance->money, before - price);
    EXPECT_EQ(UIController::instance->actualState, UIState::Edit);
}

// Every window shell of the game scene opens and closes through the window state: shown and
// taking hits after "Show", gone after "Hide".
TEST_F(GameRun, WindowShellsOpenAndCloseThroughTheWindowState) {
    UIController* ui = UIController::instance;
    ASSERT_NE(ui, nullptr);
    // Pointers to members let one loop drive every window: each case names the method that shows
    // it, the method that hides it and the field that holds its object.
    struct Case {
        void (UIController::*show)();
        void (UIController::*hide)();
        GameObject* UIController::*window;
    };
    const Case cases[] = {
        {&UIController::ShowShopUI, &UIController::HideShopUI, &UIController::Shop},
        {&UIController::ShowUnlockUI, &UIController::HideUnlockUI, &UIController::Unlock},
        {&UIController::ShowNewHouseUI, &UIController::HideNewHouseUI, &UIController::NewHouse},
        {&UIController::ShowAchievementsUI, &UIController::HideAchievementsUI, &UIController::Achievements},
        {&UIController::ShowSettingsUI, &UIController::HideSettingsUI, &UIController::Settings},
        {&UIController::ShowAdMoneyUI, &UIController::HideAdMoneyUI, &UIController::AdMoney},
        {&UIController::ShowRatingUI, &UIController::HideRatingUI, &UIController::Rating},
        {&UIController::ShowRewardUI, &UIController::HideRewardUI, &UIController::Reward},
        {&UIController::ShowApologizeUI, &UIController::HideApologizeUI, &UIController::Apologize},
        {&UIController::ShowSalePopularityUI, &UIController::HideSalePopularityUI, &UIController::SalePopularity},
        {&UIController::ShowSaleRenewUI, &UIController::HideSaleRenewUI, &UIController::SaleRenew},
        {&UIController::ShowDecorationsUI, &UIController::HideDecorationsUI, &UIController::Decorations},
        {&UIController::ShowYtUI, &UIController::HideYtUI, &UIController::youtube},
    };
    for (const Case& c : cases) {
        GameObject* w = ui->*(c.window);
        ASSERT_NE(w, nullptr);
        SCOPED_TRACE(w->name);
        // The window object is only the shell; its Panel child is what gets switched on and off.
        GameObject* panel = w->Find("Panel");
        ASSERT_NE(panel, nullptr);
        EXPECT_FALSE(panel->activeSelf());
        (ui->*(c.show))();
        Run("wait 0.4");
        EXPECT_TRUE(panel->activeInHierarchy());
        // The wait has to outlast the opening animation, since the panel must be at its full scale
        // of 1 by now.
        EXPECT_FLOAT_EQ(panel->transform().localScale.x, 1.f);
        (ui->*(c.hide))();
        Run("wait 0.4");
        EXPECT_FALSE(panel->activeSelf());
        // Closing SaleRenew is followed by hiding SalePopularity too, so that window is not left
        // open for the cases after it or for the final state check.
        if (c.window == &UIController::SaleRenew) ui->HideSalePopularityUI();
        Run("wait 0.4");
    }
    EXPECT_EQ(ui->actualState, UIState::none);
}

// Selling back in the real scene: the refund rides a coin from the table to the money label
// and is credited when it lands.
TEST_F(GameRun, ARefundCoinFliesToTheMoneyLabelAndPays) {
    CreateGrid* grid = CreateGrid::instance;
    MoneyController* wallet = MoneyController::instance;
    CoinsController* coins = CoinsController::instance;
    ASSERT_NE(coins, nullptr);
    ASSERT_FALSE(coins->pool.empty());
    Table* kind = CreateTablesUI::instance->tables[0].table;
    // Placed directly on cell (1, 1) instead of being bought, and the balance is read only
    // afterwards, so the later difference is the refund alone.
    grid->LoadTable({1, 1, 0}, kind, nullptr, 0, false, false);
    const int before = wallet->money;
    grid->SellItem(1, 1);
    // The sale took pool entry 0, so the next one offered is 1. The same entry 0 is checked for
    // having landed further down.
    ASSERT_EQ(coins->GetCoin(), 1);  // coin 0 is flying
    // Two frames are a thirtieth of a second, too short for the flight, so an unchanged balance
    // shows that the sale itself does not pay.
    Run("frames 2");
    EXPECT_EQ(wallet->money, before);
    Run("wait 3");
    EXPECT_FALSE(coins->pool[0]->activeSelf());
    EXPECT_EQ(wallet->money, before + MoneyController::GetRefundPrice(kind->price));
    EXPECT_EQ(SceneManager::active()->Find("Canvas/TopBar/MoneyLabel/Text")->GetComponent<Text>()->text,
              std::to_string(wallet->money));
}
