/*
 * Plays one long stretch of the game headless, from a save written to disk through a sale, the
 * shop's growth, a collected reward and the move to the next shop. SetUp writes the prefs and the
 * grid first and then starts the runtime, which loads them like any earlier save. The test acts
 * through windows, buttons and stands, and lets frames pass between steps so that the controllers
 * can react. Each stage depends on the money, sales and achievement left by the one before, so the
 * order of the steps matters.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "content/Items.h"
#include "economy/MoneyController.h"
#include "economy/SaleController.h"
#include "floor/CreateGrid.h"
#include "floor/Links.h"
#include "floor/TableComponnent.h"
#include "platform/Math.h"
#include "platform/PlayerPrefs.h"
#include "platform/Runtime.h"
#include "platform/SaveStore.h"
#include "platform/SceneManager.h"
#include "platform/headless/HeadlessBackend.h"
#include "progression/AchievementsController.h"
#include "progression/UnlockShopController.h"
#include "scene/Scenes.h"
#include "services/AdsController.h"
#include "ui/UIController.h"
#include "../scenarios/GameRuntime.h"

namespace fs = std::filesystem;

namespace {
// A returning player: tutorial done, plenty of money, 140 products sold, and two stocked mouse
// stands with automatic refill at the front of the first shop. Purchases are made on the stands
// the way a customer's finished buying animation makes them.
struct LoopPlay : ::testing::Test {
    HeadlessBackend backend{1080, 1920};
    std::unique_ptr<Runtime> runtime;
    std::string dir;

    void SetUp() override {
        dir = (fs::temp_directory_path() / ("shopfront-loop-play-" + std::to_string(::getpid()))).string();
        fs::remove_all(dir);
        fs::create_directories(dir);
        {
            // The inner scope closes both stores before the runtime opens the same folder, so two
            // sets of stores are not live on it at once.
            PrefsStore prefs((fs::path(dir) / "prefs.json").string());
            prefs.SetInt("tutorial", 1);
            prefs.SetInt("version", 1);
            prefs.SetInt("Money", 20000);
            prefs.SetInt("Bitcoin", 0);
            // Ten short of the 150 at which the test expects the next shop to open.
            prefs.SetInt("soldProducts", 140);
            prefs.SetInt("actualShop", 0);
            SaveStore saves(dir);
            SaveStore::json grid = SaveStore::json::array();
            // Two stands side by side, in cells (0,0) and (1,0), each holding six pieces of item
            // 1.
            for (int x = 0; x < 2; ++x) {
                SaveStore::json g;
                g["tableID"] = 1;
                g["itemID"] = 1;
                g["ammount"] = 6;
                g["x"] = x;
                g["y"] = 0;
                g["autoFill"] = true;
                g["rotated"] = false;
                g["type"] = "table";
                grid.push_back(g);
            }
            saves.Write("Grid", grid);
            saves.Write("tables", SaveStore::json::array({1}));
            saves.Write("items", SaveStore::json::array({1}));
        }
        runtime = MakeGameRuntime(backend, dir, 5);
        ASSERT_TRUE(runtime->Start());
        Seconds(0.5f);
    }
    void TearDown() override {
        // The runtime goes first, while the registry, the links and the data folder it was started
        // with still exist.
        runtime.reset();
        SceneManager::ClearRegistry();
        Links::ResetAll();
        fs::remove_all(dir);
    }
    void Seconds(float s) {
        // Time moves in fixed steps of 1/60 s, so half a second is about 30 frames however fast
        // the machine is.
        for (float t = 0; t < s; t += 1 / 60.f) runtime->Frame(1 / 60.f);
    }
    GameObject* Find(const std::string& path) { return SceneManager::active()->Find(path); }
    void Press(const std::string& path) {
        GameObject* g = Find(path);
        // A wrong path fails here with its text and leaves the helper before the pointer is used.
        ASSERT_NE(g, nullptr) << path;
        g->GetComponent<Button>()->Press();
    }
};
}  // namespace

TEST_F(LoopPlay, SalesPayMoreTheNextShopOpensAndAnAchievementIsSoldOff) {
    // These checks show that the written save was loaded; the sums below rely on both stands being
    // there.
    ASSERT_NE(CreateGrid::instance, nullptr);
    ASSERT_EQ(CreateGrid::instance->GetTablesCount(), 2);
    ASSERT_NE(AchievementsController::instance->actualAchievement, nullptr);
    EXPECT_EQ(AchievementsController::instance->actualAchievement->ID, 1);
    EXPECT_TRUE(AdsController::instance->showAds);

    // One product unlocked: the free sale puts it on sale.
    UIController::instance->ShowSalePopularityUI();
    Seconds(0.5f);
    Press("Canvas/Windows/SalePopularity/Panel/Card/Offers/StartButton");
    SaleController* sale = SaleController::instance;
    ASSERT_EQ(sale->itemsInSale.size(), 1u);
    EXPECT_EQ(sale->itemsInSale[0].item->ID, 1);
    const int keysPerUnit = sale->itemsInSale[0].keys;
    EXPECT_EQ(keysPerUnit, 2);

    UnlockShopController* shop = UnlockShopController::instance;
    // Taken before the first purchase, so that the difference after the loop counts just the sales
    // made here.
    const int soldBefore = shop->soldProducts;
    // Customers' purchases, as the buying animation ends them: alternate between the two stands.
    TableComponnent* stands[2] = {CreateGrid::instance->Cell(0, 0)->table, CreateGrid::instance->Cell(1, 0)->table};
    ASSERT_NE(stands[0], nullptr);
    ASSERT_NE(stands[1], nullptr);
    const float multiplier = sale->itemsInSale[0].money;
    const int unitPrice = stands[0]->item->price;  // the basic mouse, as the content prices it
    // The multiplier applies to the selling price and the result is rounded to whole money. If an
    // item cost 10, sold for 20 and the multiplier were 1.5, perUnit would be 30, and with the
    // refill at 10 each sale would add 20.
    const int perUnit = Mathf::RoundToInt(multiplier * static_cast<float>(MoneyController::GetPrice(unitPrice)));
    // The loop ends once the count reaches 150. The cap of 100 rounds keeps a count that stands
    // still from hanging the test.
    for (int i = 0; shop->soldProducts < 150 && i < 100; ++i) {
        // Read again each round, because the check is on the change from this one sale and not on
        // the running total.
        const int before = MoneyController::instance->money;
        ASSERT_TRUE(stands[i % 2]->SellItem());
        // The sale's multiplier on the selling price, less the automatic refill at the purchase price.
        EXPECT_EQ(MoneyController::instance->money - before, perUnit - unitPrice) << i;
        Seconds(0.1f);
    }
    const int sold = shop->soldProducts - soldBefore;
    EXPECT_GE(sold, 1);
    EXPECT_GT(perUnit, MoneyController::GetPrice(unitPrice));
    EXPECT_TRUE(shop->UnlockedNewShop);
    EXPECT_TRUE(Find("Canvas/Windows/NewHouse/Panel/Card/Content/UnlockButton")->activeSelf());
    ASSERT_NE(shop->nextShop, nullptr);
    std::string price = std::to_string(shop->nextShop->price);
    // Puts a space before each group of three digits, working from the right so that earlier
    // inserts don't shift later positions. For 1000000 the first insert is at 4, giving "1000
    // 000", and the next at 1, giving "1 000 000".
    for (int i = static_cast<int>(price.size()) - 3; i > 0; i -= 3) price.insert(static_cast<size_t>(i), " ");
    EXPECT_EQ(shop->priceText->text, "Unlock for " + price + "$");

    // Selling 8 basic mice completed the first achievement.
    AchievementsController* ach = AchievementsController::instance;
    EXPECT_TRUE(ach->achieved);
    UIController::instance->HideSalePopularityUI();
    UIController::instance->ShowAchievementsUI();
    Seconds(0.5f);
    // Read after the sale window is closed and just before the press, so the reward of 75 is the
    // whole difference.
    const int money = MoneyController::instance->money;
    Press("Canvas/Windows/Achievements/Panel/Card/AchievementsPage/Collect");
    EXPECT_EQ(MoneyController::instance->money, money + 75);
    // The reward is paid at the press, but the next achievement is looked for only after two
    // seconds of frames.
    Seconds(2.f);
    EXPECT_EQ(ach->actualAchievement->ID, 2);

    // The move: pay, reload, and the floor comes along into the bigger shop.
    UIController::instance->ShowNewHouseUI();
    Seconds(0.5f);
    Press("Canvas/Windows/NewHouse/Panel/Card/Content/UnlockButton");
    Seconds(3.f);
    EXPECT_EQ(runtime->prefs().GetInt("actualShop", 0), 1);
    // The move reloads the scene, so the controllers are looked up again from here on. Pointers
    // taken earlier, such as shop, ach and stands, belong to the old scene and must not be used
    // below.
    ASSERT_NE(CreateGrid::instance, nullptr);
    EXPECT_EQ(CreateGrid::instance->xSize, 5);
    EXPECT_EQ(CreateGrid::instance->GetTablesCount(), 2);
    EXPECT_EQ(CreateGrid::instance->Cell(0, 0)->type, GridType::table);
    EXPECT_EQ(CreateGrid::instance->Cell(1, 0)->type, GridType::table);
    EXPECT_GE(UnlockShopController::instance->soldProducts, 150);
    EXPECT_EQ(AchievementsController::instance->actualAchievement->ID, 2);
}
