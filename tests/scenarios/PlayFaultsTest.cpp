// Faults found by playing the real game scene: the key box, the achievement chain, the golden
// chest's prices, purchases pressed twice, the support code's wallet, the stock after a relaunch,
// the video-channel prompt and the customers' clothes.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "chests/LootboxController.h"
#include "content/Achievement.h"
#include "content/AiBody.h"
#include "content/Decoration.h"
#include "content/Items.h"
#include "content/Table.h"
#include "content/Unlockable.h"
#include "customers/AI.h"
#include "customers/AIController.h"
#include "economy/CoinsController.h"
#include "economy/MoneyController.h"
#include "floor/CreateGrid.h"
#include "floor/TableComponnent.h"
#include "persistence/SaveController.h"
#include "platform/SaveStore.h"
#include "platform/SpriteRenderer.h"
#include "progression/AchievementsController.h"
#include "progression/CreateDecorUI.h"
#include "progression/CreateTablesUI.h"
#include "progression/DecorationButton.h"
#include "progression/TableButton.h"
#include "progression/UnlockController.h"
#include "progression/UnlockShopController.h"
#include "progression/UnlockableButton.h"
#include "services/AdsController.h"
#include "services/ServiceSettings.h"
#include "ui/MenuManager.h"
#include "ui/Rotator.h"
#include "ui/UIController.h"
#include "GameRuntime.h"

namespace {

GameObject* Find(const std::string& path) { return SceneManager::active()->Find(path); }

template <class T>
std::vector<T*> All() {
    std::vector<T*> out;
    for (auto& root : SceneManager::active()->roots()) root->GetComponentsInChildren<T>(out, true);
    return out;
}

int OnFloor(GridType type) {
    int n = 0;
    CreateGrid* g = CreateGrid::instance;
    for (int x = 0; x < g->xSize; ++x)
        for (int y = 0; y < g->ySize; ++y) n += g->grid[x][y].type == type;
    return n;
}

bool Openable(const LootboxController* lc) {
    for (GameObject* g : lc->objsUnlock)
        if (g && g->activeSelf()) return true;
    return false;
}

}  // namespace

// 23 keys against a goal of 46 made the box openable at once after a relaunch: its look was set
// while the goal was still the scene's 5.
TEST(PlayFaults, KeyBoxIsNotOpenableBelowItsGoalAfterARelaunch) {
    TempDataDir dir("keybox");
    dir.ReturningPlayer(1000);
    int goal = 0, keys = 0;
    {
        GameLaunch first(dir.path);
        CreateTablesUI* cat = CreateTablesUI::instance;
        for (auto& t : cat->tables)
            if (t.table && cat->GetUnlockedNum() < 10) cat->UnlockTable(t.table);
        for (auto& i : cat->items)
            if (i.item && cat->GetUnlockedNum() < 10) cat->UnlockItem(i.item);
        SaveController::instance->SaveUnlockedThings();
        LootboxController* lc = LootboxController::instance;
        lc->GenerateProgressBoxGoal();
        goal = lc->actualGoal;
        ASSERT_GT(goal, 10);
        keys = goal / 2;
        lc->AddMoreProgress(keys - lc->progress);
        first.Seconds(1);
        EXPECT_FALSE(Openable(lc));
    }
    GameLaunch second(dir.path);
    LootboxController* lc = LootboxController::instance;
    EXPECT_EQ(lc->progress, keys);
    EXPECT_EQ(lc->actualGoal, goal);
    second.Seconds(2);
    EXPECT_FALSE(Openable(lc));
    EXPECT_NE(lc->setReward, LootboxController::SetReward::wait);
    EXPECT_EQ(lc->sliderText->text.substr(0, lc->sliderText->text.find('<')),
              std::to_string(keys) + "/" + std::to_string(goal));
    // It still opens once the keys reach the goal.
    lc->AddMoreProgress(goal - keys);
    second.Seconds(2);
    EXPECT_TRUE(Openable(lc));
}

// Closing the achievements window within the 0.35 s reward animation paid 75 but never moved
// the chain on, and the next launch paid the same achievement again.
TEST(PlayFaults, ACollectedAchievementMovesTheChainOnceHoweverTheWindowCloses) {
    const std::vector<std::pair<const char*, std::function<void(GameLaunch&)>>> ways = {
        {"close button", [](GameLaunch& g) { EXPECT_TRUE(g.Tap(Find("Canvas/Windows/Achievements/Panel/Card/Close"))); }},
        {"back key", [](GameLaunch& g) { g.Back(); }},
        {"quit at once", nullptr},
    };
    for (const auto& [name, close] : ways) {
        SCOPED_TRACE(name);
        TempDataDir dir(std::string("collect-") + (close ? "c" : "q") + std::to_string(std::string(name).size()));
        dir.ReturningPlayer(1000);
        int paid = 0;
        int32_t nextId = 0;
        {
            GameLaunch g(dir.path);
            AchievementsController* ach = AchievementsController::instance;
            ASSERT_GE(ach->achievements.size(), 2u);
            nextId = ach->achievements[1]->ID;
            for (auto& slot : ach->achUI)
                if (!slot.achieve.empty()) ach->UnlockAchievement(slot.achieve);
            ASSERT_TRUE(ach->achieved);
            UIController::instance->ShowAchievementsUI();
            g.Seconds(0.5f);
            const int before = MoneyController::instance->money;
            ASSERT_TRUE(g.Tap(ach->unlockButton));
            paid = before + 75;
            if (close) {
                close(g);
                g.Seconds(2);
                EXPECT_EQ(MoneyController::instance->money, paid);
                EXPECT_EQ(ach->actualAchievement, ach->achievements[1]);
                EXPECT_FALSE(ach->achieved);
                EXPECT_FALSE(ach->unlockButton->activeSelf());
            }
            // "quit at once": the launch ends within the reward animation.
        }
        GameLaunch again(dir.path);
        again.Seconds(1);
        EXPECT_EQ(MoneyController::instance->money, paid);
        EXPECT_EQ(AchievementsController::instance->actualAchievement->ID, nextId);
        EXPECT_FALSE(AchievementsController::instance->achieved);
    }
}

// A new game never loads saved unlocks, so the golden chest read "0$" and "0" all session.
TEST(PlayFaults, GoldenChestShowsItsPricesFromTheFirstFrameOfANewGame) {
    TempDataDir dir("golden-new");
    GameLaunch g(dir.path);
    LootboxController* lc = LootboxController::instance;
    CreateDecorUI* decor = CreateDecorUI::instance;
    ASSERT_GT(decor->GetPrice(), 0);
    EXPECT_EQ(lc->goldenMoney, decor->GetPrice());
    EXPECT_EQ(lc->goldenBitcoin, decor->GetBtcPrice());
    EXPECT_EQ(lc->goldenBoxMoneyText->text, std::to_string(decor->GetPrice()) + "$");
    EXPECT_EQ(lc->goldenBoxBitcoinText->text.substr(0, lc->goldenBoxBitcoinText->text.find('<')),
              std::to_string(decor->GetBtcPrice()));
    // The listed bitcoin price buys the chest.
    MoneyController::instance->bitcoin = decor->GetBtcPrice();
    const int unlocked = decor->GetNumberDecorationsUnlocked();
    lc->GoldenBoxBitcoin();
    EXPECT_EQ(MoneyController::instance->bitcoin, 0);
    EXPECT_EQ(decor->GetNumberDecorationsUnlocked(), unlocked + 1);
}

// Each purchase pressed twice in quick succession, while its window closes, is charged once.
TEST(PlayFaults, APurchasePressedTwiceWhileItsWindowClosesIsChargedOnce) {
    struct Purchase {
        const char* name;
        // Opens the window and returns the buy button with the money and bitcoins it costs.
        std::function<GameObject*(GameLaunch&, int& money, int& bitcoins)> open;
        // What one purchase leaves behind, checked after the presses.
        std::function<void()> once;
    };
    static int floorBefore = 0;
    auto unlockRow = [](GameLaunch& g, const char* button, Unlockable*& u) -> GameObject* {
        UIController::instance->ShowUnlockUI();
        g.Seconds(0.5f);
        for (UnlockableButton* row : All<UnlockableButton>())
            if (row->unlockable && !row->unlockable->unlocked && row->gameObject->activeInHierarchy()) {
                u = row->unlockable;
                return row->gameObject->Find(std::string("NotBought/") + button);
            }
        return nullptr;
    };
    static Unlockable* bought = nullptr;
    const std::vector<Purchase> purchases = {
        {"popularity unlockable for money",
         [&](GameLaunch& g, int& money, int&) {
             GameObject* b = unlockRow(g, "BuyMoney", bought);
             money = bought ? bought->price : 0;
             return b;
         },
         [] { EXPECT_TRUE(bought->unlocked); }},
        {"popularity unlockable for bitcoins",
         [&](GameLaunch& g, int&, int& bitcoins) {
             GameObject* b = unlockRow(g, "BuyBitcoin", bought);
             bitcoins = bought ? MoneyController::ConvertToBitcoin(bought->price) : 0;
             return b;
         },
         [] { EXPECT_TRUE(bought->unlocked); }},
        {"table",
         [](GameLaunch& g, int& money, int&) -> GameObject* {
             floorBefore = OnFloor(GridType::table);
             UIController::instance->ShowShopUI();
             g.Seconds(0.5f);
             for (TableButton* row : All<TableButton>())
                 if (row->tableAsset && row->buyButton && row->buyButton->gameObject->activeInHierarchy()) {
                     money = row->tableAsset->price;
                     return row->buyButton->gameObject;
                 }
             return nullptr;
         },
         [] { EXPECT_EQ(OnFloor(GridType::table), floorBefore + 1); }},
        {"decoration",
         [](GameLaunch& g, int& money, int&) -> GameObject* {
             floorBefore = OnFloor(GridType::decor);
             CreateDecorUI* d = CreateDecorUI::instance;
             d->decorations[0].locked = false;
             d->UpdateDecorationUI();
             UIController::instance->ShowDecorationsUI();
             g.Seconds(0.5f);
             DecorationButton* row = d->decorButtonList[0];
             money = row->decor->price;
             return row->buyMoneyButton ? row->buyMoneyButton->gameObject : nullptr;
         },
         [] { EXPECT_EQ(OnFloor(GridType::decor), floorBefore + 1); }},
        {"golden chest",
         [](GameLaunch& g, int& money, int&) -> GameObject* {
             floorBefore = CreateDecorUI::instance->GetNumberDecorationsUnlocked();
             UIController::instance->ShowAchievementsUI();
             g.Seconds(0.5f);
             g.Tap(Find("Canvas/Windows/Achievements/Panel/Card/Tabs/Chests"));
             money = LootboxController::instance->goldenMoney;
             return LootboxController::instance->goldenBoxMoneyText->gameObject->parent();
         },
         [] { EXPECT_EQ(CreateDecorUI::instance->GetNumberDecorationsUnlocked(), floorBefore + 1); }},
    };
    for (const Purchase& p : purchases) {
        SCOPED_TRACE(p.name);
        TempDataDir dir("twice-" + std::to_string(&p - purchases.data()));
        dir.ReturningPlayer(1000000, 100000);
        GameLaunch g(dir.path);
        int money = 0, bitcoins = 0;
        GameObject* button = p.open(g, money, bitcoins);
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(button->activeInHierarchy());
        g.Seconds(2);  // flying coins and refills settle
        const int moneyBefore = MoneyController::instance->money, btcBefore = MoneyController::instance->bitcoin;
        ASSERT_TRUE(g.Tap(button));
        // The window is still closing: neither a second tap on the same spot nor a press that
        // lands on the button itself (another window may have come up over it) counts.
        g.Tap(button);
        if (button->activeInHierarchy()) button->GetComponent<Button>()->Press();
        g.Seconds(1);
        EXPECT_EQ(MoneyController::instance->money, moneyBefore - money);
        EXPECT_EQ(MoneyController::instance->bitcoin, btcBefore - bitcoins);
        p.once();
    }
}

// The next shop pressed twice paid for the shop after it as well.
TEST(PlayFaults, TheNextShopPressedTwiceIsPaidOnce) {
    TempDataDir dir("next-shop");
    dir.ReturningPlayer(10000000);
    GameLaunch g(dir.path);
    UnlockShopController* shop = UnlockShopController::instance;
    ASSERT_NE(shop->nextShop, nullptr);
    const int price = shop->nextShop->price;
    shop->soldProducts = 1000000;
    shop->SoldProduct(false);
    UIController::instance->ShowNewHouseUI();
    g.Seconds(0.5f);
    ASSERT_TRUE(shop->unlockButton->activeInHierarchy());
    const int before = MoneyController::instance->money;
    shop->ChangeScene();
    shop->ChangeScene();
    g.Seconds(2);  // the curtain closes and the scene reloads
    EXPECT_EQ(PlayerPrefs::GetInt("actualShop"), 1);
    EXPECT_EQ(PlayerPrefs::GetInt("Money"), before - price);
    EXPECT_EQ(MoneyController::instance->money, before - price);
}

// A coin landing during the support code's closing curtain saved the old wallet over the code's.
TEST(PlayFaults, TheSupportCodeWalletIsNotOverwrittenByTheOldSession) {
    TempDataDir dir("support");
    dir.ReturningPlayer(1000, 3);
    GameLaunch g(dir.path);
    SaveController* save = SaveController::instance;
    save->cheatString = "support-test";
    const int money = save->moneyCheat, bitcoins = save->bitcoinCheat;
    ASSERT_NE(money, 1000);
    for (int i = 0; i < 4; ++i) CoinsController::instance->SetCoin({0, 0, 0}, 71);
    save->CheckInput("support-test");
    g.Seconds(3);  // coins land under the curtain, then the scene reloads
    EXPECT_EQ(PlayerPrefs::GetInt("Money"), money);
    EXPECT_EQ(PlayerPrefs::GetInt("Bitcoin"), bitcoins);
    EXPECT_EQ(MoneyController::instance->money, money);
    EXPECT_EQ(MoneyController::instance->bitcoin, bitcoins);
    // The new session saves again.
    MoneyController::instance->AddMoney(5);
    EXPECT_EQ(PlayerPrefs::GetInt("Money"), money + 5);
}

// Sales and automatic refills changed the stock without saving the floor: a relaunch after a run
// of sales put the sold units back while the money stayed.
TEST(PlayFaults, SoldStockStaysSoldAfterARelaunch) {
    const std::vector<std::pair<const char*, bool>> ends = {{"a quiet moment", false}, {"going to the background", true}};
    for (const auto& [name, background] : ends) {
        SCOPED_TRACE(name);
        TempDataDir dir(std::string("stock-") + (background ? "bg" : "quiet"));
        dir.ReturningPlayer(100000);
        int stock = 0;
        {
            GameLaunch g(dir.path);
            CreateTablesUI* cat = CreateTablesUI::instance;
            Table* kind = nullptr;
            for (auto& t : cat->tables)
                if (!t.locked) kind = kind ? kind : t.table;
            ASSERT_NE(kind, nullptr);
            Items* product = kind->tableItems.front();
            const int cap = static_cast<int>(product->positions.size());
            ASSERT_GE(cap, 3);
            CreateGrid::instance->LoadTable({1, 1, 0}, kind, product, cap, false, false);
            SaveController::instance->SaveGrid();
            TableComponnent* table = CreateGrid::instance->grid[1][1].table;
            ASSERT_NE(table, nullptr);
            table->SellItem();
            table->SellItem();
            stock = table->actualProducts;
            ASSERT_EQ(stock, cap - 2);
            if (background) {
                InputFrame away;
                away.backgrounded = true;
                g.backend.QueueKeys(away);
                g.Frames(1);
                // What is on disk now is what a phone ending the app keeps.
                SaveStore disk(dir.path);
                auto saved = disk.Read("Grid");
                ASSERT_TRUE(saved && saved->size() == 1u);
                EXPECT_EQ((*saved)[0]["ammount"], stock);
                continue;
            }
            g.Seconds(6);
        }
        GameLaunch again(dir.path);
        ASSERT_NE(CreateGrid::instance->grid[1][1].table, nullptr);
        EXPECT_EQ(CreateGrid::instance->grid[1][1].table->actualProducts, stock);
    }
}

// Nothing called AskForYt, so the video-channel prompt, its reward and its "yt" key never
// happened; the spinning accents and the settings' page stack were never in the scene.
TEST(PlayFaults, TheVideoChannelPromptOpensFromTheBitcoinOffers) {
    ServiceSettings saved = ServiceSettings::current();
    ServiceSettings s = saved;
    s.channelUrl = "https://channel.test/";
    ServiceSettings::SetCurrent(s);
    {
        TempDataDir dir("channel");
        dir.ReturningPlayer(1000, 2);
        GameLaunch g(dir.path);
        UIController::instance->ShowBitcoinAddUI();
        g.Seconds(0.5f);
        GameObject* gift = Find("Canvas/Windows/BitcoinAddUI/Panel/Card/ChannelReward");
        ASSERT_NE(gift, nullptr);
        ASSERT_TRUE(gift->activeInHierarchy());
        const float timer = AdsController::instance->timer;
        ASSERT_TRUE(g.Tap(gift));
        g.Seconds(0.5f);
        EXPECT_EQ(UIController::instance->actualState, UIState::yt);
        EXPECT_EQ(PlayerPrefs::GetInt("yt"), 1);
        EXPECT_LT(AdsController::instance->timer, timer - 25.f);
        ASSERT_TRUE(g.Tap(Find("Canvas/Windows/youtube/Panel/Card/VisitButton")));
        g.Seconds(0.5f);
        EXPECT_EQ(MoneyController::instance->bitcoin, 7);
        // Shown once: the offer is gone afterwards.
        UIController::instance->ShowBitcoinAddUI();
        g.Seconds(0.5f);
        EXPECT_FALSE(gift->activeSelf());
        UIController::instance->HideBitcoinAddUI();

        // The reward window's accents turn.
        auto rotators = All<Rotator>();
        ASSERT_FALSE(rotators.empty());
        UIController::instance->ShowRewardUI();
        const float angle = rotators[0]->transform().localEulerAngles.z;
        g.Seconds(1);
        EXPECT_NE(rotators[0]->transform().localEulerAngles.z, angle);
        UIController::instance->HideRewardUI();

        // The settings' credits page is a screen on the settings' menu stack.
        UIController::instance->ShowSettingsUI();
        g.Seconds(0.5f);
        auto* menu = Find("Canvas/Windows/Settings/Panel/Card")->GetComponent<MenuManager>();
        ASSERT_NE(menu, nullptr);
        GameObject* credits = Find("Canvas/Windows/Settings/Panel/Card/Credits");
        ASSERT_TRUE(g.Tap(Find("Canvas/Windows/Settings/Panel/Card/CreditsButton")));
        g.Seconds(0.5f);
        EXPECT_TRUE(credits->activeInHierarchy());
        EXPECT_EQ(menu->m_navigationHistory.size(), 2u);
        ASSERT_TRUE(g.Tap(credits->Find("Back")));
        g.Seconds(0.5f);
        EXPECT_FALSE(credits->activeSelf());
        EXPECT_EQ(menu->m_navigationHistory.size(), 1u);
    }
    ServiceSettings::SetCurrent(saved);
}

// The figure has one leg renderer and two arm renderers; the front arm kept the template's.
TEST(PlayFaults, EveryCustomerIsDressedFromItsOwnBody) {
    TempDataDir dir("skins");
    GameLaunch g(dir.path);
    AIController* spawner = AIController::instance;
    std::vector<AiBody> bodies = spawner->menBody;
    bodies.insert(bodies.end(), spawner->womenBody.begin(), spawner->womenBody.end());
    ASSERT_GE(bodies.size(), 2u);
    const auto men = spawner->menBody, women = spawner->womenBody;
    std::vector<AI*> customers = All<AI>();
    ASSERT_FALSE(customers.empty());
    for (const AiBody& body : bodies) {
        spawner->menBody = {body};
        spawner->womenBody = {body};
        for (AI* ai : customers) {
            ai->SetRandomSkin();
            ASSERT_EQ(ai->arms.size(), 2u);
            for (SpriteRenderer* r : ai->arms) EXPECT_EQ(r->sprite, body.arm);
            for (SpriteRenderer* r : ai->legs) EXPECT_EQ(r->sprite, body.leg);
            for (SpriteRenderer* r : ai->bodyFront) EXPECT_EQ(r->sprite, body.bodyFront);
            for (SpriteRenderer* r : ai->bodyBack) EXPECT_EQ(r->sprite, body.bodyBack);
        }
    }
    spawner->menBody = men;
    spawner->womenBody = women;
}
