/*
 * Checks the loot box controller in a scene without a content catalogue: the goal and ad offer for
 * given unlock counts, how progress is capped, when the box turns openable, and what the chests
 * put on their cards. LootFixture wires a controller to a slider image, two look objects and three
 * cards, then begins the scene. The tests set actualGoal and progress directly, call the method
 * under test and read the result back, ticking the scene where the slider has to move first.
 */
#include <gtest/gtest.h>

#include "chests/LootCard.h"
#include "chests/LootboxController.h"
#include "platform/Scene.h"
#include "platform/UI.h"

TEST(LootboxGoal, FollowsThePolynomialForTheListedUnlockCounts) {
    struct Case {
        int unlocked, goal, offer;
    };
    // The goal climbs to 432 at 65 and 66 unlocks and then falls again, down to 43 at 86. Each
    // offer is 60% of its goal rounded down: 46 gives 27.6, so 27.
    const Case cases[] = {{2, 4, 2},    {3, 11, 6},   {4, 17, 10},  {5, 23, 13},  {10, 46, 27},
                          {15, 64, 38}, {20, 84, 50}, {30, 140, 84}, {40, 227, 136}, {50, 330, 198},
                          {60, 415, 249}, {65, 432, 259}, {66, 432, 259}, {70, 420, 252}, {80, 261, 156}, {86, 43, 25}};
    Scene scene(1, "t");
    auto* lc = scene.CreateObject("loot")->AddComponent<LootboxController>();
    scene.Begin();
    for (const Case& c : cases) {
        EXPECT_EQ(LootboxController::GoalFor(c.unlocked), c.goal) << c.unlocked;
        // GetAdKeys takes no count, so the goal it works from has to be on the controller first.
        lc->actualGoal = c.goal;
        EXPECT_EQ(lc->GetAdKeys(), c.offer) << c.unlocked;
    }
}

namespace {
struct LootFixture : ::testing::Test {
    Scene scene{1, "t"};
    LootboxController* lc = nullptr;
    Image* inner = nullptr;
    GameObject* openButton = nullptr;
    GameObject* passiveLook = nullptr;
    void SetUp() override {
        GameObject* root = scene.CreateObject("loot");
        lc = root->AddComponent<LootboxController>();
        inner = root->CreateChild("inner")->AddComponent<Image>();
        lc->innerSlider.img = inner;
        openButton = root->CreateChild("open");
        passiveLook = root->CreateChild("passive");
        lc->objsUnlock = {openButton};
        lc->objsPassive = {passiveLook};
        for (int i = 0; i < 3; ++i) {
            GameObject* card = root->CreateChild("card" + std::to_string(i));
            auto* c = card->AddComponent<LootCard>();
            c->text = card->CreateChild("text")->AddComponent<Text>();
            c->icon = card->CreateChild("icon")->AddComponent<Image>();
            lc->cards.push_back(c);
        }
        scene.Begin();
    }
};
}  // namespace

TEST_F(LootFixture, SalesFillUpToTheGoalAndLootGoesBeyond) {
    lc->actualGoal = 10;
    lc->progress = 8;
    lc->AddProgress(5);
    EXPECT_EQ(lc->progress, 10);  // capped at the goal
    lc->AddProgress(1);
    EXPECT_EQ(lc->progress, 10);
    lc->AddMoreProgress(7);
    EXPECT_EQ(lc->progress, 17);  // loot and ads aren't capped
    lc->AddProgress(1);
    EXPECT_EQ(lc->progress, 17);  // ... and a sale never lowers that
}

TEST_F(LootFixture, BoxTurnsOpenableOnceTheSliderIsFull) {
    lc->actualGoal = 4;
    lc->progress = 0;
    lc->ResetButtons();
    EXPECT_FALSE(openButton->activeSelf());
    EXPECT_TRUE(passiveLook->activeSelf());
    lc->AddMoreProgress(4);
    // The slider may need several frames to fill, so the loop allows up to 240, four seconds of
    // play, and stops as soon as the box is openable.
    for (int i = 0; i < 240 && lc->setReward != LootboxController::SetReward::wait; ++i) scene.Tick(1 / 60.f);
    EXPECT_EQ(lc->setReward, LootboxController::SetReward::wait);
    EXPECT_TRUE(openButton->activeSelf());
    EXPECT_FALSE(passiveLook->activeSelf());
    float fill = inner->fillAmount;
    for (int i = 0; i < 10; ++i) scene.Tick(1 / 60.f);
    EXPECT_EQ(inner->fillAmount, fill);  // frozen while openable
}

// The box never opens below its goal: neither when the goal rises after the look was set (the
// saved unlocks load before the keys' goal), nor when one key short already fills the bar past
// 0.995 (goals above 200).
TEST_F(LootFixture, BoxStaysClosedBelowItsGoal) {
    struct Case {
        const char* name;
        int goalAtReset, goal, keys;
    };
    // 226 of 227 is about 0.9956, so a test on the bar alone would open the box one key early.
    const Case cases[] = {{"goal raised after the reset", 5, 46, 23}, {"one key short of a big goal", 227, 227, 226}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        lc->actualGoal = c.goalAtReset;
        lc->progress = c.keys;
        // With 23 keys against a goal of 5 the first reset finds the box full; raising the goal to
        // 46 afterwards must take that look back.
        lc->ResetButtons();
        lc->actualGoal = c.goal;
        lc->GenerateProgressBoxGoal();  // no catalogue: keeps the goal, checks the look
        lc->UpdateGoalSliders();
        // Ten seconds at 60 frames each, so that the slider has time to settle before the box is
        // judged closed.
        for (int i = 0; i < 600; ++i) scene.Tick(1 / 60.f);
        EXPECT_NE(lc->setReward, LootboxController::SetReward::wait);
        EXPECT_FALSE(openButton->activeSelf());
        EXPECT_TRUE(passiveLook->activeSelf());
    }
}

TEST_F(LootFixture, PromoChestShowsOnlyThePrizesItHas) {
    // Just the second argument is set, and its prize lands on the first card: cards are filled
    // from the front rather than by kind of prize.
    lc->UnlockPromoBox(0, 5, 0);
    EXPECT_TRUE(lc->cards[0]->gameObject->activeSelf());
    EXPECT_FALSE(lc->cards[1]->gameObject->activeSelf());
    EXPECT_FALSE(lc->cards[2]->gameObject->activeSelf());
    EXPECT_EQ(lc->cards[0]->myLoot.type, LootType::bitcoin);
    EXPECT_EQ(lc->cards[0]->text->text, "5B");
    EXPECT_EQ(lc->cards[0]->icon->color, lc->bitcoinIconColor);
}

TEST_F(LootFixture, AdChestKeyRangesFollowTheGoal) {
    struct Case {
        int goal, lo, hi;
    };
    for (Case c : {Case{46, 8, 21}, Case{9, 2, 3}, Case{8, 2, 4}, Case{4, 2, 4}}) {
        // Both start outside the expected ranges, so the first draw replaces them. 400 draws over
        // at most 14 different values, 8 to 21, make a missed end very unlikely.
        int seenLo = 99, seenHi = -1;
        for (int i = 0; i < 400; ++i) {
            lc->actualGoal = c.goal;
            lc->UnlockAdBox();
            int keys = lc->cards[1]->myLoot.integer;
            int money = lc->cards[0]->myLoot.integer;
            ASSERT_GE(money, 35);
            ASSERT_LE(money, 109);
            seenLo = std::min(seenLo, keys);
            seenHi = std::max(seenHi, keys);
        }
        EXPECT_EQ(seenLo, c.lo) << c.goal;
        EXPECT_EQ(seenHi, c.hi) << c.goal;
    }
}

TEST_F(LootFixture, ProgressChestKeepsTheSurplusKeys) {
    lc->actualGoal = 46;
    lc->progress = 50;
    lc->UnlockProgressBox();
    EXPECT_EQ(lc->progress, 4);
    // Without a catalogue the chest still pays its money card.
    EXPECT_EQ(lc->cards[0]->myLoot.type, LootType::money);
    EXPECT_GE(lc->cards[0]->myLoot.integer, 15);
    EXPECT_LE(lc->cards[0]->myLoot.integer, 74);
}

TEST_F(LootFixture, KeysFromAHugePromoChestDoNotWrapTheProgress) {
    lc->actualGoal = 10;
    lc->progress = 1000;
    // 1000 + 2147483000 is 353 more than INT32_MAX, so the sum has to stop there instead of
    // wrapping to a negative number.
    lc->AddMoreProgress(2147483000);
    EXPECT_EQ(lc->progress, INT32_MAX);
    lc->AddMoreProgress(1000000000);
    EXPECT_EQ(lc->progress, INT32_MAX);
    lc->AddProgress(5);
    EXPECT_EQ(lc->progress, INT32_MAX);  // above the goal already: a sale keeps it
}
