/*
 * Checks the coins that fly to the money label. SetCoin() takes a free coin from a pool of five,
 * and the amount it carries is credited and stored when it lands. The later tests cover the ways a
 * flight can fail to start or to finish: a full pool, a scene that is destroyed and an app sent to
 * the background.
 */
#include <gtest/gtest.h>

#include "../floor/FloorFixture.h"
#include "platform/Log.h"

using fixture::Floor;

TEST(CoinsController, FillsItsPoolHiddenAndHandsOutTheFirstFreeCoin) {
    Floor f;
    f.Begin();
    ASSERT_EQ(f.coins->pool.size(), 5u);
    // pool and money run in parallel: money[i] is what coin i carries.
    ASSERT_EQ(f.coins->money.size(), 5u);
    for (auto* c : f.coins->pool) {
        EXPECT_FALSE(c->activeSelf());
        EXPECT_EQ(c->parent(), f.coins->gameObject);
    }
    EXPECT_EQ(f.coins->GetCoin(), 0);
    f.coins->SetCoin({0, 0, 0}, 9);
    f.coins->SetCoin({0, 0, 0}, 4);
    EXPECT_EQ(f.coins->GetCoin(), 2);
    EXPECT_EQ(f.coins->money[0], 9);
    EXPECT_EQ(f.coins->money[1], 4);
    // An amount of 0 still takes a coin, so 2 + 3 fill the pool, and -5 is the answer for no free
    // coin.
    for (int i = 0; i < 3; ++i) f.coins->SetCoin({0, 0, 0}, 0);
    EXPECT_EQ(f.coins->GetCoin(), -5);
}

TEST(CoinsController, ACoinStartsAtTheScreenPointAndLandsWithItsAmount) {
    Floor f;
    int sounds = 0;
    Links::playCoin = [&] { ++sounds; };
    f.Begin();
    const Vector3 world{1, 2, 0};
    f.coins->SetCoin(world, 19);
    const Vector3 s = Camera::main->WorldToScreenPoint(world);
    EXPECT_FLOAT_EQ(f.coins->CoinScreenPosition(0).x, s.x);
    EXPECT_FLOAT_EQ(f.coins->CoinScreenPosition(0).y, s.y);
    // It approaches the target, the label waits for the landing.
    f.Tick(2);
    const Vector2 t = f.coins->TargetScreenPosition();
    const float d0 = std::hypot(s.x - t.x, s.y - t.y);
    const Vector2 p = f.coins->CoinScreenPosition(0);
    EXPECT_LT(std::hypot(p.x - t.x, p.y - t.y), d0);
    EXPECT_EQ(f.wallet->money, 0);
    f.Tick(240);
    EXPECT_FALSE(f.coins->pool[0]->activeSelf());
    EXPECT_EQ(f.wallet->money, 19);
    EXPECT_EQ(f.moneyText->text, "19");
    // Cleared on landing, so the amount can't be paid again when the coin is reused.
    EXPECT_EQ(f.coins->money[0], 0);
    EXPECT_EQ(sounds, 1);
    EXPECT_EQ(f.prefs.GetInt("Money"), 19);
}

TEST(CoinsController, SixSalesInOneFlightShowFiveCoinsButCreditAllSix) {
    Floor f;
    f.Begin();
    f.grid->LoadTable({0, 0, 0}, f.shelf, f.apple, 5, false, false);
    f.grid->LoadTable({1, 0, 0}, f.shelf, f.apple, 5, false, false);
    TableComponnent* a = f.grid->grid[0][0].table;
    TableComponnent* b = f.grid->grid[1][0].table;
    LogCapture cap;
    for (int i = 0; i < 3; ++i) {
        a->SellItem();
        b->SellItem();
    }
    EXPECT_TRUE(cap.Contains("došli coiny?!!!!!!!!!!"));
    EXPECT_EQ(cap.lines().back().level, LogLevel::Error);
    // A sale credits the wallet at once, 12 for each unit priced 10; its coin only brings the
    // label up to date. That is why the sixth sale, which finds no coin, loses nothing.
    EXPECT_EQ(f.wallet->money, 6 * 12);
    f.Tick(240);
    EXPECT_EQ(f.moneyText->text, std::to_string(6 * 12));
}

TEST(CoinsController, ARefundWithoutAFreeCoinIsPaidAtOnce) {
    Floor f;
    f.Begin();
    // Unlike a sale, a refund travels in its coin, so the pool is filled first to force the path
    // without one.
    for (int i = 0; i < 5; ++i) f.coins->SetCoin({0, 0, 0}, 0);
    f.grid->PlaceDecor(f.plant, {0, 0, 0}, false);
    LogCapture cap;
    f.grid->SellDecor(0, 0);
    EXPECT_TRUE(cap.Contains("došli coiny?!!!!!!!!!!"));
    EXPECT_EQ(f.wallet->money, 190);
    EXPECT_EQ(f.moneyText->text, "190");
    EXPECT_EQ(f.prefs.GetInt("Money"), 190);
    f.Tick(240);  // the five empty coins land and add nothing more
    EXPECT_EQ(f.wallet->money, 190);
}

// Found by the soak: selling a table and leaving the app within the coin's flight removed the
// table from the saved floor but never paid its refund.
TEST(CoinsController, MoneyInTheAirIsPaidWhenTheSceneGoes) {
    Floor f;
    f.Begin();
    f.wallet->money = 100;
    f.coins->SetCoin({0, 0, 0}, 19);
    f.coins->SetCoin({1, 0, 0}, 0);
    f.Tick(2);
    EXPECT_EQ(f.prefs.GetInt("Money", 0), 0);  // still flying
    // The wallet dies with the scene, so the result is read from the store: 100 + 19.
    f.scene.reset();
    EXPECT_EQ(f.prefs.GetInt("Money"), 119);
}

TEST(CoinsController, GoingToTheBackgroundLandsEveryCoinAtOnce) {
    Floor f;
    f.Begin();
    f.coins->SetCoin({0, 0, 0}, 19);
    f.coins->SetCoin({1, 0, 0}, 4);
    f.scene->ApplicationPause(true);
    EXPECT_EQ(f.wallet->money, 23);
    EXPECT_EQ(f.prefs.GetInt("Money"), 23);
    EXPECT_EQ(f.moneyText->text, "23");
    EXPECT_FALSE(f.coins->pool[0]->activeSelf());
    EXPECT_FALSE(f.coins->pool[1]->activeSelf());
    f.Tick(240);  // nothing is paid twice
    EXPECT_EQ(f.wallet->money, 23);
}
