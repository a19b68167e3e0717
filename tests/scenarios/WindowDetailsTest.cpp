// Details of the game scene's windows that the screenshots showed wrong once: reward cards
// bunched at the left, an empty key bar on an openable box, a collect state with nothing to
// read, an empty product carousel.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "../ui/PhoneGame.h"
#include "chests/LootboxController.h"
#include "platform/UI.h"
#include "ui/UIController.h"

namespace {
std::vector<float> ShownCardsX(PhoneGame& game) {
    std::vector<float> xs;
    GameObject* cards = game.Find("Canvas/Windows/Reward/Panel/Card/Cards");
    if (!cards) return xs;
    for (auto& c : cards->children())
        if (c->activeSelf()) xs.push_back(c->GetComponent<RectTransform>()->anchoredPosition.x);
    return xs;
}
}  // namespace

TEST(WindowDetails, RewardCardsSitSideBySideInTheMiddle) {
    PhoneGame game("reward-cards", 540, 960);
    ASSERT_TRUE(game.started);
    ASSERT_NE(LootboxController::instance, nullptr);
    struct Case {
        int money, bitcoins, keys;
        size_t cards;
    };
    for (const Case& c : {Case{0, 5, 0, 1}, Case{10, 5, 0, 2}, Case{10, 5, 3, 3}}) {
        LootboxController::instance->UnlockPromoBox(c.money, c.bitcoins, c.keys);
        game.Frames(3);
        std::vector<float> xs = ShownCardsX(game);
        ASSERT_EQ(xs.size(), c.cards);
        // Symmetric about the middle and evenly spaced, in order.
        for (size_t i = 0; i < xs.size(); ++i) EXPECT_NEAR(xs[i], -xs[xs.size() - 1 - i], 0.01f) << c.cards << " cards";
        for (size_t i = 1; i < xs.size(); ++i) EXPECT_GT(xs[i], xs[i - 1] + 100);
    }
}

TEST(WindowDetails, OpenableKeyBoxShowsItsBarsFull) {
    PhoneGame game("key-box", 540, 960);
    ASSERT_TRUE(game.started);
    LootboxController* loot = LootboxController::instance;
    ASSERT_NE(loot, nullptr);
    loot->AddMoreProgress(loot->actualGoal + 2);
    loot->ResetButtons();  // the fills go to 0 here; the box is openable at once
    UIController::instance->ShowAchievementsUI();
    game.Frames(20);
    ASSERT_TRUE(game.Tap(game.Find("Canvas/Windows/Achievements/Panel/Card/Tabs/Chests")));
    GameObject* open = game.Find("Canvas/Windows/Achievements/Panel/Card/ChestsPage/Chests/KeyBox/OpenButton");
    ASSERT_NE(open, nullptr);
    EXPECT_TRUE(open->activeSelf());
    ASSERT_NE(loot->innerSlider.img, nullptr);
    EXPECT_FLOAT_EQ(loot->innerSlider.img->fillAmount, 1.f);
    // The button's small bar lives on the button, so a passive box does not show it.
    EXPECT_TRUE(open->Find("ButtonBar") != nullptr);
}

TEST(WindowDetails, CollectStateAndEmptyCarouselSayWhatIsGoingOn) {
    PhoneGame game("collect", 540, 960);
    ASSERT_TRUE(game.started);
    GameObject* collect = game.Find("Canvas/Windows/Achievements/Panel/Card/AchievementsPage/Collect");
    GameObject* headline = game.Find("Canvas/Windows/Achievements/Panel/Card/AchievementsPage/CollectHeadline");
    ASSERT_NE(collect, nullptr);
    ASSERT_NE(headline, nullptr);
    UIController::instance->ShowAchievementsUI();
    game.Frames(20);
    for (bool on : {true, false, true}) {
        collect->SetActive(on);
        EXPECT_EQ(headline->activeSelf(), on);
    }
    // Closing the window takes the headline with it; it comes back with the window.
    UIController::instance->HideAchievementsUI();
    game.Frames(20);
    EXPECT_FALSE(headline->activeInHierarchy());
    UIController::instance->ShowAchievementsUI();
    game.Frames(20);
    EXPECT_TRUE(headline->activeInHierarchy());

    GameObject* content = game.Find("Canvas/Windows/Edit/Panel/TablePage/Products/Content");
    GameObject* hint = game.Find("Canvas/Windows/Edit/Panel/TablePage/Products/NoOtherProducts");
    ASSERT_NE(content, nullptr);
    ASSERT_NE(hint, nullptr);
    ASSERT_FALSE(content->children().empty());
    for (auto& b : content->children()) b->SetActive(false);
    game.Frames(1);
    EXPECT_TRUE(hint->activeSelf());
    content->children().front()->SetActive(true);
    game.Frames(1);
    EXPECT_FALSE(hint->activeSelf());
}
