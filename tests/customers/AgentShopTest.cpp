/*
 * Plays single customers through a small shop and checks which table they choose, how they walk,
 * buy, change plans and leave, along with the popularity terms and the wishes a sale adds.
 * CustomerShop supplies the scene, floor, wallet and catalogue; a test places tables and a
 * customer, then steps until the state changes or sets the state and calls one method by hand. A
 * full visit runs from GoInShop through GoForProduct and TakeProduct to GoAwayInShop and
 * GoOutShop, and ends when the customer's object is switched off. Random choices are covered with
 * ranges of seeds or many draws.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>

#include "ShopFixture.h"
#include "economy/SaleController.h"
#include "platform/Log.h"

namespace {
bool OnGridLine(Vector3 p) {
    // Grid lines lie at half units, below zero too: -0.5 has floor -1, which leaves 0.5 and so 0.
    // One coordinate on a line is enough, as the other changes while walking along it.
    auto onLine = [](float v) { return std::fabs(v - std::floor(v) - 0.5f) < 1e-4f; };
    return onLine(p.x) || onLine(p.y);
}
}  // namespace

TEST(AgentTableChoice, StockedTableWithTheProductWinsOverEveryOther) {
    CustomerShop shop;
    shop.Begin();
    TableComponnent* stocked = shop.Table(3, 2, shop.shelf, shop.apple, 2);
    shop.Table(0, 0, shop.shelf, shop.apple, 0);  // right product, empty
    shop.Table(1, 0, shop.shelf, shop.pear, 4);   // same kind, other product
    shop.Table(2, 0, shop.fridge, shop.milk, 3);  // other kind
    AI* ai = shop.Customer({2.5f, -0.5f, 0});
    // Fixed seeds keep the test repeatable, and thirty of them give a wrong candidate many chances
    // to be drawn.
    for (uint32_t seed = 1; seed <= 30; ++seed) {
        Random::InitState(seed);
        EXPECT_EQ(ai->FindTableWithItem(shop.apple), stocked->gameObject);
    }
    // Two stocked ones: either may be chosen.
    TableComponnent* second = shop.Table(4, 4, shop.shelf, shop.apple, 1);
    std::set<GameObject*> seen;
    for (uint32_t seed = 1; seed <= 30; ++seed) {
        Random::InitState(seed);
        seen.insert(ai->FindTableWithItem(shop.apple));
    }
    EXPECT_EQ(seen, (std::set<GameObject*>{stocked->gameObject, second->gameObject}));
}

TEST(AgentTableChoice, WithoutStockAnyTableOfTheKindIsACandidate) {
    CustomerShop shop;
    shop.Begin();
    TableComponnent* empty = shop.Table(0, 0, shop.shelf, shop.apple, 0);
    TableComponnent* pears = shop.Table(1, 0, shop.shelf, shop.pear, 4);
    TableComponnent* bare = shop.Table(2, 0, shop.shelf, nullptr, 0);
    shop.Table(3, 0, shop.fridge, shop.milk, 3);
    AI* ai = shop.Customer({2.5f, -0.5f, 0});
    std::set<GameObject*> seen;
    for (uint32_t seed = 1; seed <= 60; ++seed) {
        Random::InitState(seed);
        seen.insert(ai->FindTableWithItem(shop.apple));
    }
    // The set has the empty table, the one with pears and the one with no product, but not the
    // fridge: kind decides here, not stock.
    EXPECT_EQ(seen, (std::set<GameObject*>{empty->gameObject, pears->gameObject, bare->gameObject}));

    // No table of the kind at all: any table.
    std::set<GameObject*> any;
    // No Rack stands on the floor, so the last fallback applies and the four tables, fridge
    // included, all turn up.
    Items* orphan = shop.content.AddItem(shop.content.AddTable("Rack", 10, 1), "Sock", 1, 2);
    for (uint32_t seed = 1; seed <= 60; ++seed) {
        Random::InitState(seed);
        any.insert(ai->FindTableWithItem(orphan));
    }
    EXPECT_EQ(any.size(), 4u);
}

TEST(AgentTableChoice, NoTableAtAllShowsACrossAndLeaves) {
    CustomerShop shop;
    shop.Begin();
    AI* ai = shop.Customer({2.5f, -2, 0});
    ai->state = ActualState::GoInShop;
    LogCapture log;
    ai->GoInShop();
    // The messages are Slovak: the first says there is no table, the second asks whether there is
    // no table here.
    EXPECT_TRUE(log.Contains("Žiaden stôl no"));
    EXPECT_TRUE(log.Contains("Nie je tu stôl?"));
    EXPECT_EQ(ai->state, ActualState::GoAwayInShop);
    EXPECT_EQ(ai->wantedItem, shop.apple);  // the only unlocked product
    EXPECT_TRUE(ai->wrong->activeSelf());
    EXPECT_EQ(ai->bubbleSprite->sprite, shop.apple->Icon);
    // It walks to the in-shop point and back out through the front to the end.
    int steps = shop.StepUntil([&] { return !ai->gameObject->activeSelf(); });
    EXPECT_FALSE(ai->gameObject->activeSelf());
    EXPECT_LT(steps, 2000);
}

TEST(AgentVisit, WalksTheGridLinesBuysAndLeaves) {
    CustomerShop shop;
    shop.Begin();
    shop.wallet->money = 0;
    TableComponnent* table = shop.Table(3, 2, shop.shelf, shop.apple, 3);
    AI* ai = shop.Customer({-6, -2.5f, 0});
    int steps = shop.StepUntil([&] { return ai->state == ActualState::TakeProduct; });
    ASSERT_EQ(ai->state, ActualState::TakeProduct);
    EXPECT_EQ(ai->wantedTable, table->gameObject);
    EXPECT_EQ(ai->wantedItem, shop.apple);
    Vector3 p = ai->transform().localPosition;
    // A customer picks up at the corner half a unit left of and below the table's cell: (3, 2)
    // gives (2.5, 1.5).
    EXPECT_NEAR(p.x, 2.5f, 1e-5f);
    EXPECT_NEAR(p.y, 1.5f, 1e-5f);
    EXPECT_TRUE(ai->animator->IsTriggerSet("Buy"));
    EXPECT_FALSE(ai->wrong->activeSelf());
    EXPECT_EQ(ai->bubbleSprite->sprite, shop.apple->Icon);
    EXPECT_LT(steps, 1000);

    // It stands while the animation plays.
    shop.Tick(30);
    EXPECT_EQ(ai->transform().localPosition, p);

    // Called by hand to stand for the end of the buying animation. The customer waits in
    // TakeProduct until then, and this call makes the sale.
    ai->PlayedBuyingAnimation();
    EXPECT_EQ(table->actualProducts, 2);
    EXPECT_EQ(shop.wallet->money, MoneyController::GetPrice(shop.apple->price));
    EXPECT_TRUE(ai->correct->activeSelf());
    EXPECT_EQ(ai->state, ActualState::GoAwayInShop);

    // Out along the grid lines to the exit, then the street.
    shop.StepUntil([&] {
        // The condition runs at each step, so the path is checked all the way to the exit. The
        // step that changes the state is left out.
        if (ai->state == ActualState::GoAwayInShop) {
            EXPECT_TRUE(OnGridLine(ai->transform().localPosition));
        }
        return ai->state != ActualState::GoAwayInShop;
    });
    EXPECT_EQ(ai->state, ActualState::GoOutShop);
    shop.StepUntil([&] { return !ai->gameObject->activeSelf(); });
    EXPECT_FALSE(ai->gameObject->activeSelf());
    EXPECT_NEAR(ai->transform().position().x, 16, 1e-3f);
}

TEST(AgentVisit, PickupCornerOnTheEntranceLineWalksOnlySideways) {
    CustomerShop shop;
    shop.Begin();
    shop.Table(5, 0, shop.shelf, shop.apple, 3);  // picked up at (4.5, -0.5)
    AI* ai = shop.Customer({2.5f, -0.5f, 0});
    ai->state = ActualState::GoInShop;
    ai->GoInShop();
    // GoInShop picks the wish and the table but leaves the state alone; reaching the point is what
    // starts the walk to the table.
    ai->ReachedPoint();
    ASSERT_EQ(ai->state, ActualState::GoForProduct);
    shop.StepUntil([&] {
        // Start and corner share y = -0.5, so a step off that height would be a detour.
        EXPECT_NEAR(ai->transform().localPosition.y, -0.5f, 1e-5f);
        return ai->state != ActualState::GoForProduct;
    });
    EXPECT_EQ(ai->state, ActualState::TakeProduct);
    EXPECT_NEAR(ai->transform().localPosition.x, 4.5f, 1e-5f);
}

TEST(AgentVisit, AtTheTableEmptyOrWrongProduct) {
    CustomerShop shop;
    shop.Begin();
    TableComponnent* table = shop.Table(3, 2, shop.shelf, shop.apple, 0);
    AI* ai = shop.Customer({2.5f, 1.5f, 0});
    // Wish, table and state are set by hand to put the customer straight at the table, without the
    // walk.
    ai->wantedTable = table->gameObject;
    ai->wantedItem = shop.apple;
    ai->state = ActualState::TakeProduct;
    LogCapture log;
    ai->TakeProduct();
    EXPECT_TRUE(log.Contains("0 produktov"));
    EXPECT_TRUE(ai->questionMark->activeSelf());
    EXPECT_EQ(ai->bubbleSprite->sprite, shop.apple->Icon);
    EXPECT_EQ(ai->state, ActualState::GoAwayInShop);
    EXPECT_FALSE(ai->animator->IsTriggerSet("Buy"));

    // The same table now holds pears: stock of the wrong product gives a cross, where an empty
    // table gave a question mark.
    table->item = shop.pear;
    table->actualProducts = 3;
    ai->state = ActualState::TakeProduct;
    ai->TakeProduct();
    EXPECT_TRUE(ai->wrong->activeSelf());
    EXPECT_EQ(ai->bubbleSprite->sprite, shop.apple->Icon);
    EXPECT_EQ(ai->state, ActualState::GoAwayInShop);
    EXPECT_FALSE(ai->animator->IsTriggerSet("Buy"));
}

TEST(AgentVisit, StockGoneDuringTheAnimationPaysNothing) {
    CustomerShop shop;
    shop.Begin();
    shop.wallet->money = 50;
    TableComponnent* table = shop.Table(3, 2, shop.shelf, shop.apple, 1);
    AI* ai = shop.Customer({2.5f, 1.5f, 0});
    ai->wantedTable = table->gameObject;
    ai->wantedItem = shop.apple;
    ai->state = ActualState::TakeProduct;
    ai->TakeProduct();
    ASSERT_TRUE(ai->animator->IsTriggerSet("Buy"));
    table->SellItem();  // another customer takes the last one
    // Read after the other sale, so that whatever SellItem did to the wallet is not counted
    // against this customer.
    int money = shop.wallet->money;
    // The stock is looked at again when the animation ends: the table had one apple when it began
    // and has none now, so nothing is paid.
    ai->PlayedBuyingAnimation();
    EXPECT_EQ(shop.wallet->money, money);
    EXPECT_EQ(table->actualProducts, 0);
    EXPECT_TRUE(ai->wrong->activeSelf());
    EXPECT_EQ(ai->state, ActualState::GoAwayInShop);
    // A late second event does not sell again.
    table->actualProducts = 1;
    // The state is GoAwayInShop by now, so the event finds no purchase to finish even though the
    // table has stock again.
    ai->PlayedBuyingAnimation();
    EXPECT_EQ(table->actualProducts, 1);
}

TEST(AgentVisit, MovedTableIsFollowedAndBoughtFrom) {
    CustomerShop shop;
    shop.Begin();
    TableComponnent* table = shop.Table(3, 3, shop.shelf, shop.apple, 3);
    AI* ai = shop.Customer({2.5f, -0.5f, 0});
    ai->state = ActualState::GoInShop;
    ai->GoInShop();
    ai->ReachedPoint();
    // Twenty frames put the customer on its way, so the move hits a walk already planned.
    shop.Tick(20);
    LogCapture log;
    shop.grid->MoveCell({3, 3}, {5, 1});  // picked up at (4.5, 0.5) now
    shop.StepUntil([&] { return ai->state != ActualState::GoForProduct; });
    EXPECT_TRUE(log.Contains("Zmenila sa jeho poloha"));
    EXPECT_EQ(ai->state, ActualState::TakeProduct);
    EXPECT_NEAR(ai->transform().localPosition.x, 4.5f, 1e-5f);
    EXPECT_NEAR(ai->transform().localPosition.y, 0.5f, 1e-5f);
    EXPECT_EQ(ai->wantedTable, table->gameObject);
}

TEST(AgentVisit, SoldTableSendsTheCustomerToAnotherOrAway) {
    CustomerShop shop;
    shop.Begin();
    shop.Table(3, 3, shop.shelf, shop.apple, 3);
    TableComponnent* other = shop.Table(0, 2, shop.shelf, shop.apple, 2);
    AI* ai = shop.Customer({2.5f, -0.5f, 0});
    ai->state = ActualState::GoInShop;
    ai->GoInShop();
    ai->ReachedPoint();
    GameObject* first = ai->wantedTable;
    // Either stocked table may have been chosen, so the test works out the cell of the chosen one:
    // (0, 2) for other, else (3, 3).
    int fx = first == other->gameObject ? 0 : 3, fy = first == other->gameObject ? 2 : 3;
    shop.Tick(10);
    LogCapture log;
    // On the grid SellItem takes the whole table away, unlike the table's own SellItem, which
    // takes one product.
    shop.grid->SellItem(fx, fy);
    shop.StepUntil([&] { return ai->state != ActualState::GoForProduct; });
    EXPECT_TRUE(log.Contains("Zmizol stôl?"));
    EXPECT_FALSE(log.Contains("neexistuje náhradný stôl"));
    EXPECT_EQ(ai->state, ActualState::TakeProduct);
    EXPECT_NE(ai->wantedTable, first);

    // Selling the replacement too leaves nothing: the customer goes.
    ai->state = ActualState::GoForProduct;
    GameObject* second = ai->wantedTable;
    int sx = second == other->gameObject ? 0 : 3, sy = second == other->gameObject ? 2 : 3;
    shop.grid->SellItem(sx, sy);
    // Without this the message of the first sale would satisfy the check below.
    log.Clear();
    ai->SetGoToProduct();
    EXPECT_TRUE(log.Contains("Zmizol stôl?"));
    EXPECT_TRUE(log.Contains("neexistuje náhradný stôl"));
    EXPECT_EQ(ai->state, ActualState::GoAwayInShop);
}

namespace {
// A customer that has just bought an apple at (3, 2).
AI* BuyOnce(CustomerShop& shop, TableComponnent*& table) {
    // The second wish is decided inside PlayedBuyingAnimation, so callers must have begun the shop
    // and set the chance before they come here. The apple table goes back through the reference,
    // and the pears at (1, 3) are what a second wish can lead to.
    table = shop.Table(3, 2, shop.shelf, shop.apple, 5);
    shop.Table(1, 3, shop.shelf, shop.pear, 5);
    AI* ai = shop.Customer({2.5f, 1.5f, 0});
    ai->wantedTable = table->gameObject;
    ai->wantedItem = shop.apple;
    ai->state = ActualState::TakeProduct;
    ai->PlayedBuyingAnimation();
    return ai;
}
}  // namespace

TEST(AgentSecondWish, FollowsTheChanceAndNeverRepeatsTheProduct) {
    for (uint32_t seed = 1; seed <= 10; ++seed) {
        CustomerShop shop;
        shop.catalogue->items[1].locked = false;  // apple and pear
        shop.Begin();
        Random::InitState(seed);
        shop.popularity->buyingMultipleItemsChance = 100;
        TableComponnent* table = nullptr;
        AI* ai = BuyOnce(shop, table);
        // boughtItems goes up with a second wish, not with each sale: without one it stays 0, as
        // the next test shows.
        EXPECT_EQ(ai->boughtItems, 1);
        EXPECT_EQ(ai->state, ActualState::GoForProduct);
        EXPECT_EQ(ai->wantedItem, shop.pear);
        EXPECT_EQ(ai->goToProduct, ai->transform().localPosition);
        EXPECT_FLOAT_EQ(ai->posOfProduct.x, 0.5f);
        EXPECT_FLOAT_EQ(ai->posOfProduct.y, 2.5f);
        // The second purchase is the last.
        shop.StepUntil([&] { return ai->state != ActualState::GoForProduct; });
        ASSERT_EQ(ai->state, ActualState::TakeProduct);
        ai->PlayedBuyingAnimation();
        // The chance is still 100, so it is the count of purchases that ends the visit.
        EXPECT_EQ(ai->state, ActualState::GoAwayInShop);
    }
}

TEST(AgentSecondWish, NoneWithChanceZeroOrDuringTheTutorial) {
    {
        CustomerShop shop;
        shop.catalogue->items[1].locked = false;
        shop.Begin();
        TableComponnent* table = nullptr;
        AI* ai = BuyOnce(shop, table);
        EXPECT_EQ(ai->state, ActualState::GoAwayInShop);
        EXPECT_EQ(ai->boughtItems, 0);
    }
    {
        CustomerShop shop;
        shop.catalogue->items[1].locked = false;
        shop.Begin();
        shop.popularity->buyingMultipleItemsChance = 100;
        // With the chance at 100 a second wish would follow; the tutorial is what holds it back.
        Links::isTutorial = [] { return true; };
        TableComponnent* table = nullptr;
        AI* ai = BuyOnce(shop, table);
        EXPECT_EQ(ai->state, ActualState::GoAwayInShop);
        EXPECT_EQ(ai->boughtItems, 0);
    }
}

TEST(AgentSecondWish, OnlyProductJustBoughtFailsAfterTenTriesAndWalksOut) {
    CustomerShop shop;  // only apple is unlocked
    shop.Begin();
    shop.popularity->buyingMultipleItemsChance = 100;
    TableComponnent* table = nullptr;
    AI* ai = BuyOnce(shop, table);
    EXPECT_EQ(ai->boughtItems, 1);
    // The new wish cannot differ from the apple just bought, yet boughtItems has already gone up.
    EXPECT_EQ(ai->wantedItem, shop.apple);
    // Straight out through the front, not along the aisles.
    EXPECT_EQ(ai->state, ActualState::GoOutShop);
    EXPECT_EQ(ai->goTo, shop.front);
    EXPECT_TRUE(ai->correct->activeSelf());  // the bubble stays as it was
}

TEST(AgentSpawnerIntegration, EndingMoveModeRestartsABuyerAtItsTable) {
    CustomerShop shop;
    shop.Begin();
    TableComponnent* table = shop.Table(3, 2, shop.shelf, shop.apple, 2);
    AI* ai = shop.Customer({2.5f, 1.5f, 0});
    ai->wantedTable = table->gameObject;
    ai->wantedItem = shop.apple;
    ai->state = ActualState::TakeProduct;
    shop.spawner->HideStopAI();
    // Cleared so that a trigger seen afterwards can have come from ShowStartAI alone.
    ai->animator->ResetTrigger("Buy");
    shop.spawner->ShowStartAI();
    EXPECT_TRUE(ai->animator->IsTriggerSet("Buy"));
    EXPECT_EQ(ai->state, ActualState::TakeProduct);
}

TEST(PopularityShop, TermsFromTheFloorAndTheCatalogue) {
    CustomerShop shop;
    // Three unlocked products.
    shop.catalogue->items[1].locked = false;
    shop.catalogue->items[2].locked = false;
    shop.Begin();
    PopularityController* p = shop.popularity;
    p->curveForBuying = AnimationCurve::Linear(0, 0, 200, 100);
    p->curveForSpawnRate = AnimationCurve::Linear(0, 10, 200, 2);
    p->curveForMultipleItems = AnimationCurve::Linear(0, 0, 200, 50);

    shop.Table(0, 0, shop.shelf, shop.apple, 1);
    shop.Table(1, 0, shop.fridge, shop.milk, 0);
    p->SetPularityPoints();
    EXPECT_EQ(p->numberOfTables, 2);
    // Two of the three unlocked products are on the floor, 66.7 cut to 66. The milk table counts
    // although it has no stock. The total adds the tables: 66 + 2 = 68.
    EXPECT_EQ(p->sortiment, 66);
    EXPECT_EQ(p->totalPoints, 68);

    shop.Table(2, 0, shop.shelf, nullptr, 0);  // an empty table counts once as "no product"
    shop.grid->PlaceDecor(shop.plant);        // 7 points
    p->SetPularityPoints();
    EXPECT_EQ(p->sortiment, 100);
    EXPECT_EQ(p->numberOfTables, 3);
    EXPECT_EQ(p->decorationPoints, 7);
    // 100 for the assortment, 3 for the tables and 7 for the plant.
    EXPECT_EQ(p->totalPoints, 110);
    // The curves are read at 110 of 200: 55% of 100 is 55, the spawn rate comes to 10 - 4.4 = 5.6,
    // and 55% of 50 is 27.5, cut to 27.
    EXPECT_EQ(p->chanceForBuying, 55);
    EXPECT_FLOAT_EQ(p->spawningRate, 10 - 8 * 110 / 200.f);
    EXPECT_EQ(p->buyingMultipleItemsChance, 27);
}

TEST(AgentWish, HalfTheWishesComeFromTheRunningSale) {
    CustomerShop shop;
    auto* sale = shop.scene->CreateObject("Sale")->AddComponent<SaleController>();
    shop.Begin();
    shop.Table(0, 0, shop.fridge, shop.milk, 3);
    shop.Table(1, 0, shop.shelf, shop.apple, 3);
    sale->itemsInSale = {InSale{shop.milk, 3, 1.5f}};  // milk is still locked: only the sale brings it
    Random::InitState(11);
    int milk = 0, apple = 0;
    for (int i = 0; i < 400; ++i) {
        AI* ai = shop.Customer({2.5f, -2, 0});
        ai->state = ActualState::GoInShop;
        ai->GoInShop();
        milk += ai->wantedItem == shop.milk;
        apple += ai->wantedItem == shop.apple;
        EXPECT_EQ(ai->state, ActualState::GoInShop);
        ai->gameObject->SetActive(false);
    }
    EXPECT_EQ(milk + apple, 400);
    // Allows 168 to 232 milk wishes out of 400, a little over three standard deviations to either
    // side of half.
    EXPECT_NEAR(milk / 400.0, 0.5, 0.08);

    // Without a sale nobody asks for the locked product.
    sale->itemsInSale.clear();
    for (int i = 0; i < 50; ++i) {
        AI* ai = shop.Customer({2.5f, -2, 0});
        ai->GoInShop();
        EXPECT_EQ(ai->wantedItem, shop.apple);
        ai->gameObject->SetActive(false);
    }
}
