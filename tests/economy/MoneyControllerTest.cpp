/*
 * Checks the wallet: money and bitcoin balances, the price rules, and the offer that opens when
 * the player runs out. Calls with feedback change the balance, rewrite the label, trigger its
 * animation and store the result, while the WithoutUpdate variants change and store in silence.
 * Hooks in Links stand in for the save, the tutorial state and the ad, and the tests set them
 * before Begin(). Delays are driven by counted frames of a sixtieth of a second.
 */
#include <gtest/gtest.h>

#include "../floor/FloorFixture.h"
#include "platform/Application.h"
#include "platform/Log.h"

using fixture::Floor;

TEST(MoneyController, PriceRulesTruncateTowardZeroIn32BitFloat) {
    struct Case {
        int price, selling, refund, bitcoin;
    };
    // Selling is price * 1.25, refund is price * 0.95, and bitcoin is price / 20 less 2, each cut
    // toward zero before the 2 is taken off. Price 10 gives 12.5 cut to 12, 9.5 cut to 9, and 0.5
    // cut to 0, so -2. Price -45 gives -56.25 cut to -56, where rounding down would give -57.
    const Case cases[] = {
        {10, 12, 9, -2},   {7, 8, 6, -2},    {1, 1, 0, -2},      {3, 3, 2, -2},      {20, 25, 19, -1},
        {40, 50, 38, 0},   {59, 73, 56, 0},  {60, 75, 57, 1},    {100, 125, 95, 3},  {1000, 1250, 950, 48},
        {0, 0, 0, -2},     {-10, -12, -9, -2}, {-45, -56, -42, -4},
        // Large prices go through 32-bit float: 16777217 is not representable and rounds to 16777216.
        {16777217, 20971520, 15938355, 838858},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.price);
        EXPECT_EQ(MoneyController::GetPrice(c.price), c.selling);
        EXPECT_EQ(MoneyController::GetRefundPrice(c.price), c.refund);
        EXPECT_EQ(MoneyController::ConvertToBitcoin(c.price), c.bitcoin);
    }
}

TEST(MoneyController, PublishesOnceAndAimsAtSixtyFrames) {
    // A value other than 60 makes sure the check below sees what the start code wrote.
    Application::targetFrameRate = -1;
    Floor f;
    GameObject* second = f.scene->CreateObject("Second");
    second->AddComponent<MoneyController>();
    LogCapture cap;
    f.Begin();
    EXPECT_TRUE(cap.Contains("instance MoneyController is used"));
    EXPECT_EQ(MoneyController::instance, f.wallet);
    EXPECT_EQ(Application::targetFrameRate, 60);
    EXPECT_EQ(f.moneyText->text, "0");
}

TEST(MoneyController, PayingWithFeedback) {
    Floor f;
    f.Begin();
    f.wallet->money = 200;
    // Exactly enough: succeeds, label written, stored, "Substract" played.
    EXPECT_TRUE(f.wallet->SubstractMoney(200));
    EXPECT_EQ(f.wallet->money, 0);
    EXPECT_EQ(f.moneyText->text, "0");
    // The default -1 tells a stored 0 from a key that was never written.
    EXPECT_EQ(f.prefs.GetInt("Money", -1), 0);
    EXPECT_TRUE(f.ui->MoneyLabel->GetComponent<Animator>()->IsTriggerSet("Substract"));

    // One short: fails, animates anyway, opens the bitcoin offer, changes nothing else.
    f.Tick(2);
    f.wallet->money = 199;
    f.moneyText->text = "label";
    EXPECT_FALSE(f.wallet->SubstractMoney(200));
    EXPECT_EQ(f.wallet->money, 199);
    EXPECT_EQ(f.moneyText->text, "label");
    EXPECT_TRUE(f.ui->MoneyLabel->GetComponent<Animator>()->IsTriggerSet("Substract"));
    EXPECT_EQ(f.ui->actualState, UIState::BitcoinAdd);
    EXPECT_EQ(Floor::State(f.ui->BitcoinAddUI), "Show");
    EXPECT_EQ(f.prefs.GetInt("Money", -1), 0);
}

TEST(MoneyController, SilentPathsStoreButLeaveTheLabel) {
    Floor f;
    f.Begin();
    f.wallet->money = 50;
    f.moneyText->text = "old";
    f.wallet->AddMoneyWithoutUpdate(30);
    EXPECT_EQ(f.wallet->money, 80);
    EXPECT_EQ(f.prefs.GetInt("Money"), 80);
    EXPECT_TRUE(f.wallet->SubstractMoneyWithoutUpdate(80));
    EXPECT_EQ(f.wallet->money, 0);
    // Refused in silence: unlike SubstractMoney(), it opens no offer.
    EXPECT_FALSE(f.wallet->SubstractMoneyWithoutUpdate(1));
    EXPECT_EQ(f.wallet->money, 0);
    EXPECT_EQ(f.moneyText->text, "old");
    EXPECT_FALSE(f.ui->MoneyLabel->GetComponent<Animator>()->IsTriggerSet("Substract"));
    EXPECT_EQ(f.ui->actualState, UIState::none);
}

TEST(MoneyController, CreditingWithFeedbackAndBitcoins) {
    Floor f;
    f.Begin();
    f.wallet->money = 100;
    f.wallet->AddMoney(0);  // a zero credit still refreshes, animates and stores
    EXPECT_EQ(f.moneyText->text, "100");
    EXPECT_TRUE(f.ui->MoneyLabel->GetComponent<Animator>()->IsTriggerSet("Add"));
    EXPECT_EQ(f.prefs.GetInt("Money"), 100);
    // Nothing stops the balance at zero on this path: 100 - 150 is shown as -50.
    f.wallet->GiveMoney(-150);
    EXPECT_EQ(f.moneyText->text, "-50");

    f.wallet->AddBitcoin(7);
    EXPECT_EQ(f.bitcoinText->text, "7");
    EXPECT_TRUE(f.ui->BitcoinLabel->GetComponent<Animator>()->IsTriggerSet("Add"));
    EXPECT_EQ(f.prefs.GetInt("Bitcoin"), 7);
    EXPECT_TRUE(f.wallet->SubstractBitcoin(7));
    EXPECT_EQ(f.bitcoinText->text, "0");
    EXPECT_FALSE(f.wallet->SubstractBitcoin(1));
    EXPECT_TRUE(f.ui->BitcoinLabel->GetComponent<Animator>()->IsTriggerSet("Substract"));
    EXPECT_EQ(f.ui->actualState, UIState::BitcoinAdd);
    EXPECT_EQ(f.wallet->bitcoin, 0);
}

TEST(MoneyController, CreditsStopAtTheLimitInsteadOfWrappingRound) {
    Floor f;
    f.Begin();
    LogCapture cap;
    f.wallet->money = INT32_MAX - 10;
    f.wallet->AddMoney(100);
    EXPECT_EQ(f.wallet->money, INT32_MAX);
    EXPECT_EQ(f.prefs.GetInt("Money"), INT32_MAX);
    f.wallet->AddMoneyWithoutUpdate(INT32_MAX);
    EXPECT_EQ(f.wallet->money, INT32_MAX);
    // Paying a negative price is a credit too.
    f.wallet->money = 5;
    // INT32_MIN has no positive counterpart in 32 bits, so the credit has to be worked out without
    // negating it there: 5 + 2147483648 is past the limit and stops at it.
    EXPECT_TRUE(f.wallet->SubstractMoney(INT32_MIN));
    EXPECT_EQ(f.wallet->money, INT32_MAX);
    f.wallet->bitcoin = INT32_MAX;
    f.wallet->AddBitcoin(1);
    EXPECT_EQ(f.wallet->bitcoin, INT32_MAX);
    // One line for each of the three money credits; bitcoins have their own wording.
    EXPECT_EQ(cap.Count("The money would pass its limit; it stops at the limit"), 3);
    EXPECT_TRUE(cap.Contains("The bitcoin balance would pass its limit; it stops at the limit"));
}

TEST(MoneyController, SavesThroughTheSavedGameWhenWired) {
    Floor f;
    int saves = 0, lastMoney = -1, lastBtc = -1;
    Links::saveMoney = [&](int m, int b) { ++saves, lastMoney = m, lastBtc = b; };
    f.Begin();
    f.wallet->bitcoin = 4;
    f.wallet->AddMoney(12);
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(lastMoney, 12);
    EXPECT_EQ(lastBtc, 4);
    // The hook gets both balances and takes the place of the prefs, so no key is written.
    EXPECT_FALSE(f.prefs.HasKey("Money"));
}

TEST(MoneyController, BrokeTestOpensTheBitcoinOfferAfterAFifthOfASecond) {
    struct Case {
        int moneyAfter;
        int stockUnits;  // units of a product priced 10 on one table
        bool broke;
    };
    // With empty tables the line lies at 55: 54 is broke, 55 is not. Stock counts in the player's
    // favour, so 54 with a single unit left is not broke.
    const Case cases[] = {{54, 0, true}, {55, 0, false}, {0, 0, true}, {30, 2, false}, {54, 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.moneyAfter);
        Floor f;
        f.Begin();
        f.grid->LoadTable({0, 0, 0}, f.shelf, f.apple, c.stockUnits, false, false);
        // Paying 5 below brings the balance down to moneyAfter, so the check is reached through a
        // real payment.
        f.wallet->money = c.moneyAfter + 5;
        LogCapture cap;
        EXPECT_TRUE(f.wallet->SubstractMoney(5));
        EXPECT_EQ(cap.Contains("Došli peniaze!!!!!!!!!!"), c.broke);
        EXPECT_EQ(f.wallet->waitForAdMoney, c.broke);
        f.Tick(6);  // 0.1 s
        EXPECT_EQ(f.ui->actualState, UIState::none);
        f.Tick(9);  // past 0.2 s
        EXPECT_EQ(f.ui->actualState, c.broke ? UIState::BitcoinAdd : UIState::none);
        EXPECT_FALSE(f.wallet->waitForAdMoney);
    }
}

TEST(MoneyController, AnOpenWindowDelaysTheOfferUntilItCloses) {
    Floor f;
    f.Begin();
    f.ui->ShowSettingsUI();
    f.wallet->money = 10;
    f.wallet->CheckMoneyBalance();
    // A full second, five times the usual delay: the offer keeps waiting while a window is open.
    f.Tick(60);
    EXPECT_TRUE(f.wallet->waitForAdMoney);
    EXPECT_EQ(f.ui->actualState, UIState::Settings);
    f.ui->HideSettingsUI();
    // The first frame without a window clears the flag; the 15 frames after it are 0.25 s, enough
    // for the delay to pass.
    f.Tick(1);
    EXPECT_FALSE(f.wallet->waitForAdMoney);
    f.Tick(15);
    EXPECT_EQ(f.ui->actualState, UIState::BitcoinAdd);
}

TEST(MoneyController, TheOfferStaysClosedDuringTheTutorial) {
    Floor f;
    Links::isTutorial = [] { return true; };
    f.Begin();
    f.wallet->money = 10;
    EXPECT_FALSE(f.wallet->SubstractMoney(20));
    EXPECT_EQ(f.ui->actualState, UIState::none);
    f.wallet->CheckMoneyBalance();
    f.Tick(30);
    EXPECT_EQ(f.ui->actualState, UIState::none);
}

TEST(MoneyController, MoneyAdPaysOneHundredTwentyFiveAndClosesItsWindow) {
    Floor f;
    std::function<void()> reward;
    Links::rewardedMoneyAd = [&](std::function<void()> r) { reward = std::move(r); };
    f.Begin();
    f.wallet->money = 100;
    f.ui->ShowAdMoneyUI();
    f.wallet->WatchAd();
    // Calling an empty std::function throws, so the test stops here if the hook was never reached.
    ASSERT_TRUE(reward);
    EXPECT_EQ(f.wallet->money, 100);  // nothing before the ad ends
    reward();
    EXPECT_EQ(f.wallet->money, 225);
    EXPECT_EQ(f.moneyText->text, "225");
    EXPECT_EQ(f.ui->actualState, UIState::none);
    EXPECT_EQ(Floor::State(f.ui->AdMoney), "Hide");
}
