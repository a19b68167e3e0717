#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "CustomerFixture.h"
#include "platform/Log.h"

TEST(AgentSnap, EntranceXGoesToTheGridLineAtOrLeftOfIt) {
    struct Case {
        float in, out;
    } cases[] = {
        {2.5f, 2.5f},   // already on a grid line
        {3.f, 3.5f},    // x + 0.5 for a whole number
        {3.27f, 3.5f},  {3.499f, 3.5f}, {3.55f, 3.5f}, {0.f, 0.5f}, {12.5f, 12.5f}, {7.9f, 7.5f},
    };
    for (auto c : cases) EXPECT_FLOAT_EQ(AI::SnapEntranceX(c.in), c.out) << c.in;
}

TEST(AgentWalk, FreeWalkMovesOneStepAtSpeedWithoutOvershoot) {
    CustomerWorld w;
    AI* ai = w.Customer({2.5f, -3.f, 0});
    ai->speed = 1.5f;  // 0.03 per fixed step
    ai->state = ActualState::GoOutShop;
    ai->goTo = w.front;  // (2.5, -2): 1 unit away
    w.Steps(1);
    Vector3 p = ai->transform().position();
    EXPECT_NEAR(p.y, -2.97f, 1e-5f);
    EXPECT_NEAR(p.x, 2.5f, 1e-6f);
    EXPECT_EQ(ai->state, ActualState::GoOutShop);
    // 1 / 0.03 = 33.3 steps: after 33 it is still short, the 34th lands exactly and arrives.
    w.Steps(32);
    EXPECT_EQ(ai->state, ActualState::GoOutShop);
    EXPECT_LT(ai->transform().position().y, -2.f);
    w.Steps(1);
    EXPECT_FLOAT_EQ(ai->transform().position().y, -2.f);
    EXPECT_EQ(ai->state, ActualState::GoAway);
    EXPECT_EQ(ai->goTo, w.end);
}

TEST(AgentWalk, EnteringFollowsTheChanceForBuying) {
    // With 0 nobody goes in; with 100 everybody does.
    for (int chance : {0, 100}) {
        CustomerWorld w;
        w.popularity->chanceForBuying = chance;
        int entered = 0;
        for (int i = 0; i < 20; ++i) {
            AI* ai = w.Customer({2.5f, -2.f, 0});  // standing on the front point
            ai->speed = 1.5f;
            ai->ReachedPoint();
            if (ai->state != ActualState::GoOutShop) {
                ++entered;
                EXPECT_EQ(ai->goTo, w.inShop);
            } else {
                EXPECT_EQ(ai->goTo, w.front);
            }
            ai->gameObject->SetActive(false);
        }
        EXPECT_EQ(entered, chance == 0 ? 0 : 20) << chance;
    }
}

TEST(AgentWalk, PasserByWalksOnToTheEndAndIsHidden) {
    CustomerWorld w;
    w.popularity->chanceForBuying = 0;
    AI* ai = w.Customer({-6, -2.5f, 0});
    ai->speed = 1.9f;
    EXPECT_EQ(ai->goTo, w.front);
    int steps = 0;
    while (ai->gameObject->activeSelf() && steps < 2000) {
        w.Steps(1);
        ++steps;
    }
    EXPECT_FALSE(ai->gameObject->activeSelf());
    EXPECT_EQ(ai->state, ActualState::GoAway);
    Vector3 p = ai->transform().position();
    EXPECT_NEAR(p.x, 16, 1e-4f);
    EXPECT_NEAR(p.y, -2.5f, 1e-4f);
    // 8.53 units to the front + 13.52 on to the end at 0.038 per step, and one step to notice.
    EXPECT_NEAR(steps, (std::hypot(8.5f, 0.5f) + std::hypot(13.5f, 0.5f)) / 0.038f, 3);
}

TEST(AgentStart, SetStartResetsTheVisit) {
    CustomerWorld w;
    AI* ai = w.Customer({0, 0, 0});
    ai->boughtItems = 1;
    ai->state = ActualState::GoAway;
    ai->wantedTable = w.front;
    ai->animator->AddState("Buy", nullptr);
    Random::InitState(3);
    ai->SetStart();
    EXPECT_EQ(ai->boughtItems, 0);
    EXPECT_EQ(ai->state, ActualState::GoInFrontShop);
    EXPECT_EQ(ai->wantedTable, nullptr);
    EXPECT_EQ(ai->wantedItem, nullptr);
    EXPECT_EQ(ai->goTo, w.front);
    EXPECT_GE(ai->speed, 1.3f);
    EXPECT_LE(ai->speed, 1.9f);
    for (auto& s : ai->animator->states) EXPECT_FLOAT_EQ(s.speed, 1 + (ai->speed - 1) / 6);
    EXPECT_FLOAT_EQ(ai->goToProduct.x, 2.5f);
    EXPECT_FLOAT_EQ(ai->goToProduct.y, -0.5f);
    // Dressed from the men's lists.
    EXPECT_EQ(ai->frontHead[0]->sprite, w.spawner->menHeads[w.spawner->previousHead].headFront);
    EXPECT_EQ(ai->backHead[0]->sprite, w.spawner->menHeads[w.spawner->previousHead].headBack);
    const AiBody& body = w.spawner->menBody[w.spawner->previousBody];
    EXPECT_EQ(ai->bodyFront[0]->sprite, body.bodyFront);
    EXPECT_EQ(ai->bodyBack[0]->sprite, body.bodyBack);
    for (auto* l : ai->legs) EXPECT_EQ(l->sprite, body.leg);
    for (auto* a : ai->arms) EXPECT_EQ(a->sprite, body.arm);
}

TEST(AgentStart, InShopReachedStartsTheAisleOnTheEntranceLine) {
    CustomerWorld w;
    w.inShop->transform().localPosition = {4.2f, -0.5f, 0};
    AI* ai = w.Customer({0, 0, 0});
    ai->state = ActualState::GoInShop;
    ai->ReachedPoint();
    EXPECT_EQ(ai->state, ActualState::GoForProduct);
    EXPECT_FLOAT_EQ(ai->goToProduct.x, 4.5f);
    EXPECT_FLOAT_EQ(ai->goToProduct.y, -0.5f);
    EXPECT_FLOAT_EQ(ai->goToProduct.z, 0);
}

TEST(AgentStart, LeavingGoesExitFrontEndThenHides) {
    CustomerWorld w;
    AI* ai = w.Customer({0, 0, 0});
    ai->state = ActualState::GoAwayInShop;
    ai->ReachedPoint();
    EXPECT_EQ(ai->state, ActualState::GoOutShop);
    EXPECT_EQ(ai->goTo, w.front);
    ai->ReachedPoint();
    EXPECT_EQ(ai->state, ActualState::GoAway);
    EXPECT_EQ(ai->goTo, w.end);
    ai->ReachedPoint();
    EXPECT_FALSE(ai->gameObject->activeSelf());
    // Never advanced from the aisle walk or the purchase.
    for (ActualState s : {ActualState::GoForProduct, ActualState::TakeProduct}) {
        ai->gameObject->SetActive(true);
        ai->state = s;
        ai->ReachedPoint();
        EXPECT_EQ(ai->state, s);
        EXPECT_TRUE(ai->gameObject->activeSelf());
    }
}

// The next waypoint toward the pickup corner, one cell edge at a time.
TEST(AgentWaypoints, TableOfRules) {
    struct Case {
        Vector3 p, t;
        std::set<std::pair<float, float>> allowed;  // offsets of the next waypoint
    } cases[] = {
        {{0.5f, -0.5f}, {3.5f, -0.5f}, {{1, 0}}},           // same row, target right
        {{4.5f, -0.5f}, {3.5f, -0.5f}, {{-1, 0}}},          // same row, target left
        {{3.5f, -0.5f}, {3.5f, 2.5f}, {{0, 1}}},            // same column, target above
        {{3.5f, 4.5f}, {3.5f, 2.5f}, {{0, -1}}},            // same column, target below
        {{3.55f, -0.5f}, {3.5f, 2.5f}, {{0, 1}}},           // inside the 0.1 column tolerance
        {{0.5f, -0.5f}, {3.5f, 2.5f}, {{1, 0}, {0, 1}}},    // below left: right or up
        {{5.5f, -0.5f}, {3.5f, 2.5f}, {{-1, 0}, {0, 1}}},   // below right: left or up
        {{0.5f, 4.5f}, {3.5f, 2.5f}, {{1, 0}, {0, -1}}},    // above left: right or down
        {{5.5f, 4.5f}, {3.5f, 2.5f}, {{-1, 0}, {0, -1}}},   // above right: left or down
        {{3.5f, 2.5f}, {3.5f, 2.5f}, {{0, 0}}},             // there: unchanged
    };
    for (const Case& c : cases) {
        std::set<std::pair<float, float>> seen;
        for (uint32_t seed = 1; seed <= 40; ++seed) {
            CustomerWorld w;
            GameObject* table = w.Point("Table", c.t + Vector3(0.8f, 0.8f, 0));
            AI* ai = w.Customer(c.p);
            ai->state = ActualState::GoForProduct;
            ai->wantedTable = table;
            ai->posOfProduct = c.t;
            ai->goToProduct = {c.p.x, c.p.y, 0.25f};
            Random::InitState(seed);
            ai->SetGoToProduct();
            Vector3 d = ai->goToProduct - c.p;
            EXPECT_FLOAT_EQ(ai->goToProduct.z, c.allowed.count({0, 0}) ? 0.25f : 0.f);
            seen.insert({std::round(d.x), std::round(d.y)});
        }
        EXPECT_EQ(seen, c.allowed) << "p=(" << c.p.x << "," << c.p.y << ") t=(" << c.t.x << "," << c.t.y << ")";
    }
}

TEST(AgentWaypoints, WayOutUsesTheExitPointAndTheFineTolerance) {
    CustomerWorld w;  // exit point (2.5, -0.5)
    // 0.05 off the exit row: with the aisle tolerance this would be a straight step left; on the
    // way out it counts as a diagonal, so the step is left or down.
    std::set<std::pair<float, float>> seen;
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        AI* ai = w.Customer({4.5f, -0.45f, 0});
        ai->goToProduct = {4.5f, -0.45f, 0};
        Random::InitState(seed);
        ai->SetGoToProductGoAway();
        EXPECT_FLOAT_EQ(ai->posOfProduct.x, 2.5f);
        EXPECT_FLOAT_EQ(ai->posOfProduct.y, -0.5f);
        Vector3 d = ai->goToProduct - Vector3(4.5f, -0.45f, 0);
        seen.insert({std::round(d.x), std::round(d.y)});
        ai->gameObject->SetActive(false);
    }
    std::set<std::pair<float, float>> expected{{-1, 0}, {0, -1}};
    EXPECT_EQ(seen, expected);
}

TEST(AgentWaypoints, ExitWalkEndsWithinATenthOfTheExitPoint) {
    CustomerWorld w;
    AI* ai = w.Customer({5.5f, 1.5f, 0});
    ai->speed = 1.5f;
    ai->state = ActualState::GoAwayInShop;
    ai->goToProduct = {5.5f, 1.5f, 0};
    int steps = 0;
    while (ai->state == ActualState::GoAwayInShop && steps < 1000) {
        w.Steps(1);
        ++steps;
        Vector3 p = ai->transform().localPosition;
        // Always on a grid line.
        bool onLine = std::fabs(p.x - std::round(p.x - 0.5f) - 0.5f) < 1e-4f ||
                      std::fabs(p.y - std::round(p.y - 0.5f) - 0.5f) < 1e-4f;
        EXPECT_TRUE(onLine) << p.x << "," << p.y;
    }
    EXPECT_EQ(ai->state, ActualState::GoOutShop);
    EXPECT_LT(Vector3::Distance(ai->transform().localPosition, {2.5f, -0.5f, 0}), 0.1f);
    // 3 + 2 cells at 0.03 per step, arriving a little before the point.
    EXPECT_NEAR(steps, 5 / 0.03f, 5);
}

TEST(AgentDirection, ParametersFollowTheLastMove) {
    struct Case {
        Vector3 from, to;
        float x, y;
    } cases[] = {
        {{0, 0}, {0.03f, 0}, -1, 0},    // walking right
        {{0, 0}, {-0.03f, 0}, 1, 0},    // walking left
        {{0, 0}, {0, 0.03f}, 0, -1},    // walking up (away)
        {{0, 0}, {0, -0.03f}, 0, 1},    // walking down (toward the viewer)
        {{0, 0}, {0.03f, 0.01f}, -1, 0},
        {{0, 0}, {0.01f, -0.02f}, 0, 1},
    };
    for (const Case& c : cases) {
        CustomerWorld w;
        AI* ai = w.Customer(c.to);
        ai->previousPos = c.from;
        ai->SetAnimation();
        EXPECT_FLOAT_EQ(ai->x, c.x);
        EXPECT_FLOAT_EQ(ai->y, c.y);
        EXPECT_FLOAT_EQ(ai->animator->GetFloat("x"), c.x);
        EXPECT_FLOAT_EQ(ai->animator->GetFloat("y"), c.y);
        // Standing still keeps the facing.
        ai->previousPos = ai->transform().localPosition;
        ai->SetAnimation();
        EXPECT_FLOAT_EQ(ai->x, c.x);
        EXPECT_FLOAT_EQ(ai->y, c.y);
    }
}

TEST(AgentDirection, NewCustomerThatHasNotMovedLogsAndFacesDefault) {
    CustomerWorld w;
    GameObject* c = CustomerWorld::BuildCustomer(w.parent);
    AI* ai = c->GetComponent<AI>();
    w.scene.Begin();
    LogCapture log;
    ai->SetAnimation();
    EXPECT_TRUE(log.Contains("WTF??? 0 | 0"));
    EXPECT_FLOAT_EQ(ai->animator->GetFloat("x"), 1);
    EXPECT_FLOAT_EQ(ai->animator->GetFloat("y"), 0);

    // An exact diagonal is logged and left as it is.
    log.Clear();
    ai->previousPos = {0, 0, 0};
    ai->transform().localPosition = {-0.025f, -0.025f, 0};
    ai->SetAnimation();
    EXPECT_TRUE(log.Contains("WTF??? 2.5 | 2.5"));
    EXPECT_FLOAT_EQ(ai->x, 2.5f);
    EXPECT_FLOAT_EQ(ai->y, 2.5f);
}

TEST(AgentDirection, WalkingTheStreetSetsTheParametersEveryStep) {
    CustomerWorld w;
    w.popularity->chanceForBuying = 0;
    AI* ai = w.Customer({2.5f, -2.f, 0});
    ai->goTo = w.end;
    ai->state = ActualState::GoAway;
    ai->speed = 1.5f;
    w.Steps(2);
    EXPECT_FLOAT_EQ(ai->animator->GetFloat("x"), -1);
    EXPECT_FLOAT_EQ(ai->animator->GetFloat("y"), 0);
    // Standing in TakeProduct keeps the last direction.
    ai->state = ActualState::TakeProduct;
    w.Steps(3);
    EXPECT_FLOAT_EQ(ai->animator->GetFloat("x"), -1);
    EXPECT_FLOAT_EQ(ai->animator->GetFloat("y"), 0);
}

TEST(AgentBubble, FourBubblesShowTheirMarker) {
    CustomerWorld w;
    AI* ai = w.Customer({0, 0, 0});
    SpriteRef icon = w.NewSprite("icon");
    Animator* bubble = ai->bubbleParent->GetComponent<Animator>();
    struct Case {
        void (AI::*show)(SpriteRef);
        bool correct, wrong, question;
    } cases[] = {
        {&AI::ShowBubble, false, false, false},
        {&AI::ShowBubbleCorrect, true, false, false},
        {&AI::ShowBubbleWrong, false, true, false},
        {&AI::ShowBubbleQuestionMark, false, false, true},
    };
    for (const Case& c : cases) {
        ai->bubbleSprite->sprite = nullptr;
        bubble->ResetTrigger("Show");
        (ai->*c.show)(icon);
        EXPECT_EQ(ai->bubbleSprite->sprite, icon);
        EXPECT_TRUE(bubble->IsTriggerSet("Show"));
        EXPECT_EQ(ai->correct->activeSelf(), c.correct);
        EXPECT_EQ(ai->wrong->activeSelf(), c.wrong);
        EXPECT_EQ(ai->questionMark->activeSelf(), c.question);
    }
    ai->HideBubble();
    EXPECT_TRUE(bubble->IsTriggerSet("Hide"));
}

TEST(AgentTable, VanishedTableIsReportedAndTheCustomerLeaves) {
    // No grid at all: no replacement can be found.
    CustomerWorld w;
    GameObject* table = w.Point("Table", {3.3f, 2.3f, 0});
    AI* ai = w.Customer({2.5f, -0.5f, 0});
    ai->state = ActualState::GoForProduct;
    ai->wantedTable = table;
    ai->posOfProduct = {2.5f, 1.5f, 0};
    ai->goToProduct = {2.5f, -0.5f, 0};
    table->SetActive(false);
    LogCapture log;
    ai->SetGoToProduct();
    EXPECT_TRUE(log.Contains("Zmizol stôl?"));
    EXPECT_TRUE(log.Contains("neexistuje náhradný stôl"));
    EXPECT_EQ(ai->state, ActualState::GoAwayInShop);

    // At the table, a hidden table gives the same answer.
    log.Clear();
    ai->state = ActualState::TakeProduct;
    ai->TakeProduct();
    EXPECT_TRUE(log.Contains("Zmizol stôl?"));
    EXPECT_EQ(ai->state, ActualState::GoAwayInShop);
}

TEST(AgentTable, MovedTableIsFollowedFromTheNextWaypoint) {
    CustomerWorld w;
    GameObject* table = w.Point("Table", {3.3f, 2.3f, 0});
    AI* ai = w.Customer({2.5f, -0.5f, 0});
    ai->state = ActualState::GoForProduct;
    ai->wantedTable = table;
    ai->posOfProduct = {2.5f, 1.5f, 0};
    ai->goToProduct = {2.5f, -0.5f, 0};
    table->transform().localPosition = {5.3f, 0.3f, 0};  // now picked up at (4.5, -0.5)
    LogCapture log;
    ai->SetGoToProduct();
    EXPECT_TRUE(log.Contains("Zmenila sa jeho poloha"));
    EXPECT_FLOAT_EQ(ai->posOfProduct.x, 4.5f);
    EXPECT_FLOAT_EQ(ai->posOfProduct.y, -0.5f);
    EXPECT_FLOAT_EQ(ai->goToProduct.x, 3.5f);  // straight along the entrance line
    EXPECT_FLOAT_EQ(ai->goToProduct.y, -0.5f);
    // A table where it was: no line.
    log.Clear();
    ai->SetGoToProduct();
    EXPECT_FALSE(log.Contains("Zmenila sa jeho poloha"));
}

TEST(AgentTable, ShopWithoutAnyTableSendsTheCustomerBackOut) {
    CustomerWorld w;
    AI* ai = w.Customer({0, 0, 0});
    SpriteRef question = w.NewSprite("question");
    ai->questionmarkSprite = question;
    LogCapture log;
    EXPECT_EQ(ai->GetRandomTable(), nullptr);
    EXPECT_TRUE(log.Contains("Žiaden stôl no"));
    EXPECT_EQ(ai->state, ActualState::GoAwayInShop);
    EXPECT_EQ(ai->bubbleSprite->sprite, question);
    EXPECT_FLOAT_EQ(ai->posOfProduct.x, 2.5f);
    EXPECT_FLOAT_EQ(ai->posOfProduct.y, -0.5f);
}

// Steps keep the world points they work with (the target's, their own start) while nothing they
// come from changed: a way point moved under a walking customer (a shop change moves the
// spawner's points) and a customer put somewhere else must be seen at the next step.
TEST(AgentWalk, FreeWalkFollowsAMovedWayPointAndAMovedCustomer) {
    CustomerWorld w;
    w.parent->transform().localPosition = {1, 0.5f, 0};  // a grid frame that is not the world's
    w.parent->transform().localScale = {0.8f, 0.8f, 1};
    AI* ai = w.Customer({2.5f, -3.f, 0});
    ai->speed = 1.5f;
    ai->state = ActualState::GoOutShop;
    ai->goTo = w.front;
    w.Steps(5);
    w.front->transform().SetPosition({4, -2, 0});
    int steps = 0;
    while (ai->state == ActualState::GoOutShop && steps < 500) w.Steps(1), ++steps;
    EXPECT_EQ(ai->state, ActualState::GoAway);
    EXPECT_LT(Vector3::Distance(ai->transform().position(), {4, -2, 0}), 1e-4f);

    // Put back on the street elsewhere: the next step starts there, not where it stood.
    ai->transform().localPosition = {0, -3, 0};
    Vector3 from = ai->transform().position();
    ai->state = ActualState::GoOutShop;
    w.Steps(1);
    float moved = Vector3::Distance(ai->transform().position(), from);
    EXPECT_GT(moved, 0.01f);
    EXPECT_LT(moved, 1.5f * Time::fixedDeltaTime + 1e-4f);
}
