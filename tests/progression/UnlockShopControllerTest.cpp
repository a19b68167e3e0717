/*
 * Tests the progress towards the next shop, from a sale to the move. ShopFixture stores the
 * current shop and the sold count in PlayerPrefs before it builds the scene, because start-up
 * reads them. SoldProduct then raises the count, saves it, refreshes texts and bar, and offers the
 * unlock button once the target is met. ChangeScene takes the money and stores the new shop index.
 */
#include <gtest/gtest.h>

#include <climits>

#include "../services/LoopTestEnv.h"
#include "economy/MoneyController.h"
#include "floor/ShopsController.h"
#include "platform/Animator.h"
#include "platform/Log.h"
#include "platform/SceneManager.h"
#include "platform/SpriteRenderer.h"
#include "platform/UI.h"
#include "progression/UnlockShopController.h"
#include "ui/UIController.h"

namespace {
// Builds a complete window with its controllers, already started when the constructor returns.
// Money is set by the tests afterwards.
struct ShopFixture {
    LoopTestEnv env;
    Scene scene{1, "shops"};
    ShopsController* shops = nullptr;
    UIController* ui = nullptr;
    MoneyController* wallet = nullptr;
    UnlockShopController* unlock = nullptr;
    GameObject *content, *noContent, *normal, *button, *animButton, *normalButton, *curtain;

    // Targets of the shops after the first; every shop is 6 by 8 cells more than the last.
    explicit ShopFixture(std::vector<int> targets, int actualShop = 0, int sold = 0) {
        PlayerPrefs::SetInt("actualShop", actualShop);
        PlayerPrefs::SetInt("soldProducts", sold);
        GameObject* g = scene.CreateObject("Controllers");
        shops = g->AddComponent<ShopsController>();
        // Index 0 is the starting shop and has no target. targets[i] therefore belongs to shop i +
        // 1, and the shop being worked towards is actualShop + 1.
        ShopsController::Shop first;
        first.x = 4;
        first.y = 6;
        shops->shops.push_back(first);
        for (size_t i = 0; i < targets.size(); ++i) {
            ShopsController::Shop s;
            s.sellProducts = targets[i];
            // The first target's shop is 6x8 and the second 8x10, the sizes that the title texts
            // show.
            s.x = 6 + 2 * static_cast<int>(i);
            s.y = 8 + 2 * static_cast<int>(i);
            s.price = i == 0 ? 2500 : 12500;
            s.parent = scene.CreateObject("Shop" + std::to_string(i + 1));
            s.parent->AddComponent<SpriteRenderer>();
            shops->shops.push_back(s);
        }
        ui = g->AddComponent<UIController>();
        animButton = scene.CreateObject("ShopAnim");
        normalButton = scene.CreateObject("ShopNormal");
        curtain = scene.CreateObject("StartEnd");
        curtain->AddComponent<Animator>();
        ui->ShopAnimButton = animButton;
        ui->ShopNormalButton = normalButton;
        ui->StartEnd = curtain;
        // This button and the unlock button start hidden, so a test that finds them active knows
        // the unlock did it.
        animButton->SetActive(false);
        wallet = g->AddComponent<MoneyController>();
        GameObject* w = scene.CreateObject("NewHouse");
        unlock = w->AddComponent<UnlockShopController>();
        content = w->CreateChild("Content");
        noContent = w->CreateChild("NoContent");
        normal = content->CreateChild("Normal");
        button = content->CreateChild("Unlock");
        button->AddComponent<Button>();
        button->AddComponent<Animator>();
        button->SetActive(false);
        unlock->content = content;
        unlock->noContent = noContent;
        unlock->normalContent = normal;
        unlock->unlockButton = button;
        unlock->title = content->CreateChild("Title")->AddComponent<Text>();
        unlock->titleSellProducts = content->CreateChild("Target")->AddComponent<Text>();
        unlock->soldProductsText = content->CreateChild("Progress")->AddComponent<Text>();
        unlock->priceText = button->CreateChild("Price")->AddComponent<Text>();
        unlock->icon = content->CreateChild("Icon")->AddComponent<Image>();
        GameObject* bar = content->CreateChild("Bar");
        unlock->slider = bar->AddComponent<Image>();
        unlock->slider->type = Image::Type::Filled;
        scene.Begin();
        scene.Tick(0.01f);
    }
    // Sells one at a time, so a test can stop exactly on either side of a target.
    void Sell(int n) {
        for (int i = 0; i < n; ++i) unlock->SoldProduct(true);
    }
};
}  // namespace

// Groups of three are counted from the right and split by a space. A minus sign is not a digit, so
// -2500 gives "-2 500", and 500 gets no space.
TEST(UnlockShopController, PriceTextGroupsDigits) {
    const std::vector<std::pair<int, std::string>> cases = {
        {2500, "Unlock for 2 500$"}, {12500, "Unlock for 12 500$"}, {500, "Unlock for 500$"},
        {1000000, "Unlock for 1 000 000$"}, {0, "Unlock for 0$"}, {-2500, "Unlock for -2 500$"}};
    for (auto& [price, text] : cases) EXPECT_EQ(UnlockShopController::PriceText(price), text);
}

// Starts at 98, so the first sale gives 99 and must change nothing, while the second meets the
// target exactly. Equality is enough.
TEST(UnlockShopController, TargetReachedOnTheHundredthSale) {
    ShopFixture f({100, 300}, 0, 98);
    EXPECT_EQ(f.unlock->title->text, "Shop 6x8");
    EXPECT_EQ(f.unlock->titleSellProducts->text, "Sell 100 products");
    EXPECT_EQ(f.unlock->soldProductsText->text, "98/100");
    f.Sell(1);
    EXPECT_FALSE(f.unlock->UnlockedNewShop);
    EXPECT_FALSE(f.button->activeSelf());
    EXPECT_FALSE(f.animButton->activeSelf());
    f.Sell(1);
    EXPECT_TRUE(f.unlock->UnlockedNewShop);
    EXPECT_TRUE(f.button->activeSelf());
    EXPECT_FALSE(f.normal->activeSelf());
    // The animated shop button replaces the normal one, so exactly one of the two is visible.
    EXPECT_TRUE(f.animButton->activeSelf());
    EXPECT_FALSE(f.normalButton->activeSelf());
    EXPECT_EQ(f.unlock->priceText->text, "Unlock for 2 500$");
    EXPECT_EQ(PlayerPrefs::GetInt("soldProducts", 0), 100);
    // Sales past the target keep counting, and the text may exceed it: 101/100.
    f.Sell(1);
    EXPECT_TRUE(f.unlock->UnlockedNewShop);
    EXPECT_EQ(f.unlock->soldProductsText->text, "101/100");
    EXPECT_EQ(PlayerPrefs::GetInt("soldProducts", 0), 101);
    // The window opens with its unlock animation now.
    f.ui->ShowNewHouseUI();
    EXPECT_EQ(f.ui->actualState, UIState::NewHouse);
}

// The count is a running total, not a count per shop. The 150 sold so far go straight towards the
// second target of 300.
TEST(UnlockShopController, SecondShopShowsTheTotalSoldAtOnce) {
    ShopFixture f({100, 300}, 1, 150);
    EXPECT_EQ(f.unlock->soldProductsText->text, "150/300");
    EXPECT_EQ(f.unlock->title->text, "Shop 8x10");
    EXPECT_FALSE(f.unlock->UnlockedNewShop);
    EXPECT_TRUE(f.content->activeSelf());
}

TEST(UnlockShopController, LastShopShowsNoContentAndStillCounts) {
    // One target makes two shops, so actualShop 1 is already the last and there is no next entry
    // to read.
    ShopFixture f({100}, 1, 400);
    EXPECT_FALSE(f.content->activeSelf());
    EXPECT_TRUE(f.noContent->activeSelf());
    f.Sell(3);
    EXPECT_EQ(PlayerPrefs::GetInt("soldProducts", 0), 403);
    LogCapture cap;
    // Asking for a shop beyond the end logs a line and leaves the flag off.
    f.unlock->UnlockNexShop();
    EXPECT_TRUE(cap.Contains("nie je dalsi store"));
    EXPECT_FALSE(f.unlock->UnlockedNewShop);
}

TEST(UnlockShopController, BarRefillsFromEmptyToTheShare) {
    struct Case {
        int sold;
        float settles;
    };
    for (Case c : {Case{30, 0.3f}, Case{100, 1.f}, Case{250, 1.f}}) {
        // Saves one less than the wanted count, so the sale below lands on it and starts the bar.
        ShopFixture f({100, 300}, 0, c.sold - 1);
        f.Sell(1);
        // A sale empties the bar and sets updateSlider; the ticks then fill it. For 30 of 100 it
        // settles at 0.3, and 250 of 100 is held at 1.
        EXPECT_EQ(f.unlock->slider->fillAmount, 0.f);
        EXPECT_TRUE(f.unlock->updateSlider);
        f.scene.Tick(0.1f);
        // Strictly between empty and the final share after one tick, which rules out a jump
        // straight to the end.
        float early = f.unlock->slider->fillAmount;
        EXPECT_GT(early, 0.f);
        EXPECT_LT(early, c.settles);
        // Ends when the bar reports it is done. The limit of 600 ticks, ten seconds of game time,
        // keeps a bar that never settles from hanging the test.
        for (int i = 0; i < 600 && f.unlock->updateSlider; ++i) f.scene.Tick(1 / 60.f);
        EXPECT_FALSE(f.unlock->updateSlider) << c.sold;
        EXPECT_NEAR(f.unlock->slider->fillAmount, c.settles, 0.0011f) << c.sold;
        if (c.settles == 1.f) {
            // A partial bar may stop within the small tolerance, but a full one must end at
            // exactly 1.
            EXPECT_EQ(f.unlock->slider->fillAmount, 1.f);
        }
    }
}

TEST(UnlockShopController, MovingPaysStoresTheShopAndStartsTheCurtain) {
    ShopFixture f({100, 300}, 0, 100);
    // One below the price of 2500. The refused move must leave money, stored shop, button and
    // analytics untouched.
    f.wallet->money = 2499;
    f.unlock->ChangeScene();
    EXPECT_EQ(PlayerPrefs::GetInt("actualShop", 0), 0);
    EXPECT_EQ(f.wallet->money, 2499);
    EXPECT_TRUE(f.button->GetComponent<Button>()->interactable);
    EXPECT_EQ(f.env.analytics.events.size(), 0u);

    f.wallet->money = 3000;
    f.unlock->ChangeScene();
    // 3000 - 2500 = 500. The new balance and the shop index are both in PlayerPrefs right after
    // the call.
    EXPECT_EQ(f.wallet->money, 500);
    EXPECT_EQ(PlayerPrefs::GetInt("actualShop", 0), 1);
    EXPECT_EQ(PlayerPrefs::GetInt("Money", 0), 500);
    ASSERT_EQ(f.env.analytics.events.size(), 1u);
    EXPECT_EQ(f.env.analytics.events[0].name, "Unlocked Shop1");
    EXPECT_TRUE(f.curtain->GetComponent<Animator>()->IsTriggerSet("Reset"));
    // The button is switched off once the move is paid for, while the curtain runs.
    EXPECT_FALSE(f.button->GetComponent<Button>()->interactable);
    EXPECT_FALSE(f.button->GetComponent<Animator>()->enabled);
    // Nothing else changed: the count carries over to the next shop.
    EXPECT_EQ(PlayerPrefs::GetInt("soldProducts", 0), 100);
}

// A saved count at either 32-bit edge: the next sale neither wraps nor keeps a negative count.
TEST(UnlockShopController, SoldCountAtTheLimitsNeverWraps) {
    // At the top the count stays at INT_MAX instead of overflowing. A negative saved count is
    // first taken as 0, so one sale gives 1 for both -5 and INT_MIN.
    const std::vector<std::pair<int, int>> cases = {{INT_MAX, INT_MAX}, {INT_MAX - 1, INT_MAX}, {-5, 1}, {INT_MIN, 1}};
    for (auto [saved, after] : cases) {
        SCOPED_TRACE(saved);
        // Created before the fixture, because the saved count is read, and a negative one
        // reported, while the fixture starts the scene.
        LogCapture cap;
        ShopFixture f({100, 300}, 0, saved);
        f.Sell(1);
        EXPECT_EQ(f.unlock->soldProducts, after);
        EXPECT_EQ(PlayerPrefs::GetInt("soldProducts", 0), after);
        EXPECT_EQ(cap.Contains("Saved soldProducts " + std::to_string(saved) + " is negative; using 0"), saved < 0);
    }
}
