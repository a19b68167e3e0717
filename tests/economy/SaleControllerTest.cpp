/*
 * Checks the timed sales: which products are drawn, how strong the bonus is, how long it runs and
 * what it does to a sold unit. A draw fills itemsInSale with records of product, keys and money
 * multiplier, starts the timer and switches the window; a table that sells a unit then pays by the
 * record of its product. Free draws leave out the products of the previous sale unless only one is
 * unlocked, while premium ones, paid with bitcoins or an ad, may repeat them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "../services/LoopTestEnv.h"
#include "economy/MoneyController.h"
#include "economy/SaleController.h"
#include "floor/Links.h"
#include "floor/TableComponnent.h"
#include "platform/Log.h"
#include "platform/UI.h"
#include "scene/LoopBuilder.h"
#include "services/AdsController.h"
#include "services/AdsInitializer.h"

namespace {
struct SaleFixture {
    // Order matters: members are built from top to bottom, so env is ready before the scene and
    // outlives it, and cat needs the scene.
    LoopTestEnv env;
    Scene scene{1, "sale"};
    TestCatalogue cat;
    SaleController* sale = nullptr;

    SaleFixture(int tables, int perTable, int unlocked) : cat(scene, tables, perTable, unlocked) {
        sale = scene.CreateObject("Sale")->AddComponent<SaleController>();
        scene.Begin();
        scene.Tick(0.01f);
    }
    bool Has(const InSale& s, const std::vector<Items*>& pool) const {
        return std::find(pool.begin(), pool.end(), s.item) != pool.end();
    }
};

// Values such as 1.3 are not exact in binary, so ten times the value is compared with the nearest
// whole number within a small tolerance.
bool OneDecimalValue(float m) { return std::fabs(m * 10.f - std::round(m * 10.f)) < 1e-4f; }
}  // namespace

TEST(SaleController, StrengthTablesOverSeededDraws) {
    // Strength rises in steps at 6 and 21 unlocked products, and a premium sale is stronger than a
    // free one at the same step. The product counts are further limited by how many are unlocked.
    struct Case {
        int unlocked;
        bool premium;
        int minProducts, maxProducts, minKeys, maxKeys;
        float minMoney, maxMoney;
    };
    const std::vector<Case> cases = {
        {1, false, 1, 1, 2, 2, 1.1f, 1.3f},   {5, false, 1, 1, 2, 2, 1.1f, 1.3f},
        {6, false, 1, 2, 2, 3, 1.2f, 1.4f},   {20, false, 1, 2, 2, 3, 1.2f, 1.4f},
        {21, false, 2, 3, 3, 4, 1.3f, 1.5f},  {5, true, 2, 2, 2, 3, 1.2f, 1.4f},
        {6, true, 2, 3, 3, 4, 1.3f, 1.6f},    {20, true, 2, 3, 3, 4, 1.3f, 1.6f},
        {21, true, 3, 3, 4, 5, 1.5f, 1.7f},
    };
    for (const Case& c : cases) {
        SaleFixture f(1, 30, c.unlocked);
        std::set<int> counts, keys;
        float lowMoney = 9, highMoney = 0;
        for (int draw = 0; draw < 300; ++draw) {
            // A fixed seed for each draw makes the 300 results repeatable.
            Random::InitState(static_cast<uint32_t>(draw + 1));
            // Forgets the previous draw, whose products a free sale would otherwise leave out, so
            // the draws do not depend on each other.
            f.sale->itemsInSale.clear();
            if (c.premium) f.sale->GeneratePremiumSale();
            else f.sale->GenerateSale();
            int n = static_cast<int>(f.sale->itemsInSale.size());
            // Only the unlocked products go on sale, each once.
            std::set<Items*> distinct;
            for (auto& s : f.sale->itemsInSale) {
                EXPECT_FALSE(f.cat.ui->CheckIfLocked(s.item));
                distinct.insert(s.item);
                keys.insert(s.keys);
                EXPECT_TRUE(OneDecimalValue(s.money)) << s.money;
                lowMoney = std::min(lowMoney, s.money);
                highMoney = std::max(highMoney, s.money);
            }
            EXPECT_EQ(static_cast<int>(distinct.size()), n);
            counts.insert(std::min(n, c.unlocked));
        }
        int maxPossible = std::min(c.maxProducts, c.unlocked);
        // A std::set is sorted, so begin and rbegin are the lowest and highest counts seen.
        // Equality means both ends of the range really turned up in the 300 draws.
        EXPECT_EQ(*counts.begin(), std::min(c.minProducts, c.unlocked)) << c.unlocked << c.premium;
        EXPECT_EQ(*counts.rbegin(), maxPossible) << c.unlocked << c.premium;
        EXPECT_EQ(*keys.begin(), c.minKeys) << c.unlocked << c.premium;
        EXPECT_EQ(*keys.rbegin(), c.maxKeys) << c.unlocked << c.premium;
        EXPECT_GE(lowMoney, c.minMoney - 1e-4f);
        EXPECT_LE(highMoney, c.maxMoney + 1e-4f);
        // Bounds alone would pass for a constant, so the extremes must also come close to both
        // ends: for 1.1 to 1.3, something below 1.25 and something above 1.15.
        EXPECT_LT(lowMoney, c.minMoney + 0.15f);
        EXPECT_GT(highMoney, c.maxMoney - 0.15f);
    }
}

TEST(SaleController, MultiplierKeepsOneDecimalWithHalvesToEven) {
    // In tenths, 12.5 goes to 12 and 13.5 to 14, each to the even neighbour. 14.49 and 14.5001 are
    // not halves and go to the nearest, 14 and 15.
    const std::vector<std::pair<float, float>> cases = {
        {1.25f, 1.2f}, {1.35f, 1.4f}, {1.3f, 1.3f}, {1.1f, 1.1f}, {1.449f, 1.4f}, {1.45001f, 1.5f}, {1.7f, 1.7f}};
    for (auto [draw, kept] : cases) EXPECT_FLOAT_EQ(SaleController::OneDecimal(draw), kept) << draw;
}

TEST(SaleController, NextFreeSaleExcludesTheLastOneUnlessOnlyOneProduct) {
    {
        // One product: it is on sale every time.
        SaleFixture f(1, 3, 1);
        for (int i = 0; i < 5; ++i) {
            f.sale->GenerateSale();
            ASSERT_EQ(f.sale->itemsInSale.size(), 1u);
            EXPECT_EQ(f.sale->itemsInSale[0].item, f.cat.item(0));
            EXPECT_EQ(f.sale->itemsInSale[0].keys, 2);
        }
    }
    {
        SaleFixture f(1, 3, 3);
        for (int i = 0; i < 20; ++i) {
            // Null in the first round, when there is no earlier sale to leave out.
            Items* before = f.sale->itemsInSale.empty() ? nullptr : f.sale->itemsInSale[0].item;
            f.sale->GenerateSale();
            ASSERT_EQ(f.sale->itemsInSale.size(), 1u);
            EXPECT_NE(f.sale->itemsInSale[0].item, before);
        }
    }
    {
        // Two products both in a premium sale: the next free sale is empty but its timer runs.
        SaleFixture f(1, 2, 2);
        f.sale->GeneratePremiumSale();
        ASSERT_EQ(f.sale->itemsInSale.size(), 2u);
        f.sale->GenerateSale();
        EXPECT_TRUE(f.sale->itemsInSale.empty());
        EXPECT_TRUE(f.sale->activeTimer);
        EXPECT_FLOAT_EQ(f.sale->timer, 180.f);
        // A premium sale replaces it at once and may repeat products.
        f.sale->premiumSaleTime = 240;
        f.sale->GeneratePremiumSale();
        EXPECT_EQ(f.sale->itemsInSale.size(), 2u);
        EXPECT_FLOAT_EQ(f.sale->timer, 240.f);
        EXPECT_FLOAT_EQ(f.sale->actualSaleTime, 240.f);
    }
}

TEST(SaleController, TimerTextSliderAndWindowSwitch) {
    // Fractions are cut and seconds are not padded: 125.7 is taken as 125 s, 2 minutes and 5
    // seconds, shown as 2:5.
    const std::vector<std::pair<float, std::string>> texts = {
        {125.7f, "Sale ends in: 2:5"}, {180.f, "Sale ends in: 3:0"}, {59.99f, "Sale ends in: 0:59"}, {0.f, "Sale ends in: 0:0"}};
    for (auto& [t, s] : texts) EXPECT_EQ(SaleController::TimerText(t), s) << t;

    SaleFixture f(1, 3, 3);
    GameObject* running = f.scene.CreateObject("Running");
    GameObject* offers = f.scene.CreateObject("Offers");
    f.sale->actualSaleGO = {running};
    f.sale->changeSaleGO = {offers};
    f.sale->timerText = f.scene.CreateObject("T")->AddComponent<Text>();
    f.sale->timerSlider = f.scene.CreateObject("S")->AddComponent<Slider>();
    f.sale->SetSaleUI(false);
    EXPECT_FALSE(running->activeSelf());
    EXPECT_TRUE(offers->activeSelf());
    f.sale->saleTime = 2.f;
    f.sale->GenerateSale();
    EXPECT_TRUE(running->activeSelf());
    EXPECT_FALSE(offers->activeSelf());
    // Steps of 0.25 add up exactly in binary, so after four of them exactly 1 s of 2 is left,
    // which reads 0:1 and puts the slider at half. The five steps further down reach 2.25 s, past
    // the end.
    for (int i = 0; i < 4; ++i) f.scene.Tick(0.25f);
    EXPECT_EQ(f.sale->timerText->text, "Sale ends in: 0:1");
    EXPECT_NEAR(f.sale->timerSlider->value(), 0.5f, 0.01f);
    // Kept now because the record is looked up by product after the sale has ended.
    Items* onSale = f.sale->itemsInSale[0].item;
    for (int i = 0; i < 5; ++i) f.scene.Tick(0.25f);
    EXPECT_FALSE(f.sale->activeTimer);
    EXPECT_FALSE(running->activeSelf());
    EXPECT_TRUE(offers->activeSelf());
    // The records, and with them the effects, stay until the next sale.
    ASSERT_NE(f.sale->GetInSaleItem(onSale), nullptr);
}

TEST(SaleController, EntriesShowTheRecordsAndHideTheRest) {
    SaleFixture f(1, 30, 30);
    std::vector<SaleComponent*> big, small;
    for (int i = 0; i < 3; ++i) {
        GameObject* e = f.scene.CreateObject("Entry" + std::to_string(i));
        auto* c = e->AddComponent<SaleComponent>();
        c->icon = e->CreateChild("Icon")->AddComponent<Image>();
        c->nameText = e->CreateChild("Name")->AddComponent<Text>();
        c->keyText = e->CreateChild("Keys")->AddComponent<Text>();
        c->moneyText = e->CreateChild("Money")->AddComponent<Text>();
        big.push_back(c);
        GameObject* l = f.scene.CreateObject("Label" + std::to_string(i));
        auto* lc = l->AddComponent<SaleComponent>();
        // The small labels get an icon and no texts, so UpdateUI() has to cope with unset text
        // fields.
        lc->icon = l->AddComponent<Image>();
        small.push_back(lc);
    }
    f.sale->saleComps = big;
    f.sale->saleCompsLabel = small;
    // Two records for three entries: the third of both lists has to hide. item(4) is named Item5,
    // since the names count from 1.
    f.sale->itemsInSale = {{f.cat.item(4), 3, 1.3f}, {f.cat.item(7), 4, 1.5f}};
    f.sale->UpdateUI();
    EXPECT_EQ(big[0]->nameText->text, "Item5");
    EXPECT_EQ(big[0]->keyText->text, "3x more keys");
    EXPECT_EQ(big[0]->moneyText->text, "1.3x more money");
    EXPECT_EQ(big[1]->moneyText->text, "1.5x more money");
    EXPECT_TRUE(small[1]->gameObject->activeSelf());
    EXPECT_FALSE(big[2]->gameObject->activeSelf());
    EXPECT_FALSE(small[2]->gameObject->activeSelf());
    EXPECT_EQ(SaleComponent::ShortDecimal(2.f), "2");
}

TEST(SaleController, SoldUnitPaysTheMultiplierRoundedHalvesToEven) {
    struct Case {
        int price;   // purchase price; the selling price is 1.25 times it
        float money;
        int keys;
        // Price 28 sells at 35, and 35 * 1.5 = 52.5 goes to the even 52, while 45 * 1.5 = 67.5
        // goes to 68. For price 10, 12.5 is first cut to 12, then 12 * 1.3 = 15.6 gives 16.
        int credited;
    };
    // Selling prices 35, 45, 12 and 15.
    const std::vector<Case> cases = {{28, 1.5f, 2, 52}, {36, 1.5f, 2, 68}, {10, 1.3f, 3, 16}, {12, 1.5f, 4, 22}};
    for (const Case& c : cases) {
        SaleFixture f(1, 3, 3);
        Links::ResetAll();
        LinkLoop();
        int keys = 0;
        // Set after LinkLoop() so that this hook is the one in force.
        Links::addProgress = [&](int k) { keys += k; };
        auto* wallet = f.scene.CreateObject("Wallet")->AddComponent<MoneyController>();
        f.scene.Tick(0.01f);
        Items* item = f.cat.item(0);
        item->price = c.price;
        auto* table = f.scene.CreateObject("Table")->AddComponent<TableComponnent>();
        table->item = item;
        table->actualProducts = 2;
        f.sale->itemsInSale = {{item, c.keys, c.money}};
        wallet->money = 0;
        ASSERT_TRUE(table->SellItem());
        EXPECT_EQ(wallet->money, c.credited) << c.price;
        EXPECT_EQ(keys, c.keys);
        // Without a record: the plain selling price and one key.
        f.sale->itemsInSale.clear();
        wallet->money = 0;
        keys = 0;
        table->SellItem();
        EXPECT_EQ(wallet->money, MoneyController::GetPrice(c.price));
        EXPECT_EQ(keys, 1);
        // The hook refers to the local keys, which ends with this round, so it has to be dropped
        // here.
        Links::ResetAll();
    }
}

TEST(SaleController, PremiumForBitcoinsOrAnAd) {
    SaleFixture f(1, 10, 10);
    auto* wallet = f.scene.CreateObject("Wallet")->AddComponent<MoneyController>();
    ScriptedAdNetwork net;
    Ads::SetNetwork(&net);
    GameObject* ads = f.scene.CreateObject("Ads");
    ads->AddComponent<AdsController>();
    ads->AddComponent<AdsInitializer>();
    f.scene.Tick(0.01f);

    wallet->bitcoin = 4;
    f.sale->ClickedBitcoinSale();
    EXPECT_FALSE(f.sale->activeTimer);
    EXPECT_EQ(wallet->bitcoin, 4);
    // Exactly the cost, leaving 0; with 4 the sale was refused and nothing was taken.
    wallet->bitcoin = 5;
    f.sale->ClickedBitcoinSale();
    EXPECT_TRUE(f.sale->activeTimer);
    EXPECT_EQ(wallet->bitcoin, 0);
    EXPECT_GE(f.sale->itemsInSale.size(), 2u);

    // A skipped ad: no sale. A watched one: a premium sale and "Sale Ad Watched".
    f.sale->itemsInSale.clear();
    f.sale->activeTimer = false;
    net.showAnswers = {ScriptedAdNetwork::ShowAnswer::Skipped, ScriptedAdNetwork::ShowAnswer::Completed};
    f.sale->ClickedAdSale();
    for (int i = 0; i < 3; ++i) {
        // The ad network moves on first, then the scene, so an ad's result can be handled in the
        // same round.
        net.Tick(0.01f);
        f.scene.Tick(0.01f);
    }
    EXPECT_FALSE(f.sale->activeTimer);
    f.sale->ClickedAdSale();
    for (int i = 0; i < 3; ++i) {
        net.Tick(0.01f);
        f.scene.Tick(0.01f);
    }
    EXPECT_TRUE(f.sale->activeTimer);
    EXPECT_GE(f.sale->itemsInSale.size(), 2u);
    EXPECT_LE(f.sale->itemsInSale.size(), 3u);
    EXPECT_EQ(f.env.analytics.Count("Sale Ad Watched"), 1);
    // net is a local, so the global pointer to it must not outlive the test.
    Ads::SetNetwork(nullptr);
}
