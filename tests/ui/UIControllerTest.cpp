/*
 * Drives UIController through its show and hide calls and checks two results side by side: the
 * value in actualState and the trigger or panel property left on the window's object. Each test
 * constructs a Floor, calls Begin and then works through f.ui. Hooks in Links that a test replaces
 * are set after the Floor is constructed and before Begin. Animator triggers stay pending until
 * Tick, so most checks read the request itself, and only the first test ticks to see where the
 * animation ends.
 */
#include <gtest/gtest.h>

#include "../floor/FloorFixture.h"

using fixture::Floor;

namespace {
// Stands in for the tutorial behind the Links hooks. The hooks capture this object's address, so
// it must not be copied, moved or destroyed while they may still be called. Tests change runs and
// step directly, and the next hook call sees the new values.
struct Tutorial {
    bool runs = false;
    int step = 0;
    std::vector<int> shown;
    void Wire() {
        Links::isTutorial = [this] { return runs; };
        Links::tutorialStep = [this] { return step; };
        // Storing the step as well as recording it lets a later tutorialStep call see the advance:
        // a show at step 1 leaves step at 2, which the following hide then reads.
        Links::showTutorialStep = [this](int s) { step = s, shown.push_back(s); };
    }
};
}  // namespace

TEST(UIController, ShowAndHideSetTheStateAndTheLastRequestWins) {
    // One Floor serves all the rows, so each row starts from the state the previous one left.
    // Decorations, for instance, starts from SalePopularity, the state that hiding SaleRenew
    // leaves.
    Floor f;
    f.Begin();
    EXPECT_EQ(f.ui->actualState, UIState::none);
    struct Case {
        void (UIController::*show)();
        void (UIController::*hide)();
        GameObject* UIController::*window;
        UIState state;
        // The state expected once the window is hidden. SaleRenew sits on top of SalePopularity,
        // so hiding it goes back to that state instead of none.
        UIState afterHide;
    };
    const Case cases[] = {
        {&UIController::ShowShopUI, &UIController::HideShopUI, &UIController::Shop, UIState::Shop, UIState::none},
        {&UIController::ShowUnlockUI, &UIController::HideUnlockUI, &UIController::Unlock, UIState::Unlock, UIState::none},
        {&UIController::ShowNewHouseUI, &UIController::HideNewHouseUI, &UIController::NewHouse, UIState::NewHouse, UIState::none},
        {&UIController::ShowAchievementsUI, &UIController::HideAchievementsUI, &UIController::Achievements, UIState::Achievements, UIState::none},
        {&UIController::ShowSettingsUI, &UIController::HideSettingsUI, &UIController::Settings, UIState::Settings, UIState::none},
        {&UIController::ShowAdMoneyUI, &UIController::HideAdMoneyUI, &UIController::AdMoney, UIState::AdMoney, UIState::none},
        {&UIController::ShowRatingUI, &UIController::HideRatingUI, &UIController::Rating, UIState::Rating, UIState::none},
        {&UIController::ShowBitcoinAddUI, &UIController::HideBitcoinAddUI, &UIController::BitcoinAddUI, UIState::BitcoinAdd, UIState::none},
        {&UIController::ShowRewardUI, &UIController::HideRewardUI, &UIController::Reward, UIState::Reward, UIState::none},
        {&UIController::ShowApologizeUI, &UIController::HideApologizeUI, &UIController::Apologize, UIState::Apologize, UIState::none},
        {&UIController::ShowSalePopularityUI, &UIController::HideSalePopularityUI, &UIController::SalePopularity, UIState::SalePopularity, UIState::none},
        {&UIController::ShowSaleRenewUI, &UIController::HideSaleRenewUI, &UIController::SaleRenew, UIState::SaleRenew, UIState::SalePopularity},
        {&UIController::ShowDecorationsUI, &UIController::HideDecorationsUI, &UIController::Decorations, UIState::Decorations, UIState::none},
        {&UIController::ShowYtUI, &UIController::HideYtUI, &UIController::youtube, UIState::yt, UIState::none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(UIStateName(c.state));
        // The table holds pointers to members, so the window is looked up on this Floor's
        // controller only after Begin.
        GameObject* w = f.ui->*(c.window);
        (f.ui->*(c.show))();
        EXPECT_EQ(f.ui->actualState, c.state);
        EXPECT_EQ(Floor::State(w), "Show");
        (f.ui->*(c.hide))();
        EXPECT_EQ(f.ui->actualState, c.afterHide);
        EXPECT_EQ(Floor::State(w), "Hide");  // "Show" was reset
        (f.ui->*(c.show))();
        // Show, hide and show again were all requested since the row began, with no tick between
        // them. Ending in "Shown" proves that the last show cancelled the pending "Hide".
        f.Tick();
        EXPECT_EQ(w->GetComponent<Animator>()->currentState(), "Shown");
        (f.ui->*(c.hide))();
        f.Tick();
        EXPECT_EQ(w->GetComponent<Animator>()->currentState(), "Hidden");
    }
}

TEST(UIController, CloseActualWindowClosesOnlyTheNamedWindow) {
    struct Case {
        void (UIController::*open)();
        GameObject* UIController::*window;  // null: nothing to look at
        // False for the Bitcoin offer and the apology, which CloseActualWindow leaves open with
        // actualState unchanged.
        bool closes;
    };
    const Case cases[] = {
        {&UIController::ShowShopUI, &UIController::Shop, true},
        {&UIController::ShowUnlockUI, &UIController::Unlock, true},
        {&UIController::ShowNewHouseUI, &UIController::NewHouse, true},
        {&UIController::ShowAchievementsUI, &UIController::Achievements, true},
        {&UIController::ShowSettingsUI, &UIController::Settings, true},
        {&UIController::ShowAdMoneyUI, &UIController::AdMoney, true},
        {&UIController::ShowRatingUI, &UIController::Rating, true},
        {&UIController::ShowRewardUI, &UIController::Reward, true},
        {&UIController::ShowSalePopularityUI, &UIController::SalePopularity, true},
        {&UIController::ShowDecorationsUI, &UIController::Decorations, true},
        {&UIController::ShowYtUI, &UIController::youtube, true},
        {&UIController::ShowBitcoinAddUI, &UIController::BitcoinAddUI, false},
        {&UIController::ShowApologizeUI, &UIController::Apologize, false},
    };
    for (const Case& c : cases) {
        // A new Floor for each row keeps triggers from earlier rows out of the Settings check at
        // the end.
        Floor f;
        f.Begin();
        f.ui->ShowSettingsUI();  // an earlier window stays open underneath
        (f.ui->*(c.open))();
        // Saved before closing, because CloseActualWindow may reset actualState to none and the
        // expectation for an unclosed window needs the old value.
        const UIState opened = f.ui->actualState;
        SCOPED_TRACE(UIStateName(opened));
        f.ui->CloseActualWindow();
        EXPECT_EQ(f.ui->actualState, c.closes ? UIState::none : opened);
        EXPECT_EQ(Floor::State(f.ui->*(c.window)), c.closes ? "Hide" : "Show");
        // Two rows can't expect Settings to stay open: in its own row it is the window being
        // closed, and the Bitcoin offer hides the current window as it opens. In the other rows a
        // "Hide" here would mean that closing reached past the top window.
        if (c.window != &UIController::Settings && opened != UIState::BitcoinAdd) {
            EXPECT_EQ(Floor::State(f.ui->Settings), "Show");
        }
    }
}

TEST(UIController, CloseActualWindowSpecialRows) {
    Floor f;
    f.Begin();
    f.ui->CloseActualWindow();  // none: nothing
    EXPECT_EQ(f.ui->actualState, UIState::none);

    // The renew window is opened over the popularity window. Closing the actual window takes both
    // down, unlike HideSaleRenewUI, which steps back to SalePopularity.
    f.ui->ShowSalePopularityUI();
    f.ui->ShowSaleRenewUI();
    f.ui->CloseActualWindow();  // both close
    EXPECT_EQ(f.ui->actualState, UIState::none);
    EXPECT_EQ(Floor::State(f.ui->SaleRenew), "Hide");
    EXPECT_EQ(Floor::State(f.ui->SalePopularity), "Hide");

    f.ui->ShowSalePopularityUI();
    f.ui->ShowSaleRenewUI();
    // Steps back one level only: the state goes from SaleRenew to SalePopularity and the window
    // below keeps its "Show".
    f.ui->TryHideRenewUI();
    EXPECT_EQ(f.ui->actualState, UIState::SalePopularity);
    EXPECT_EQ(Floor::State(f.ui->SaleRenew), "Hide");
    f.ui->TryHideRenewUI();  // not in the renew window: nothing
    EXPECT_EQ(f.ui->actualState, UIState::SalePopularity);
    EXPECT_EQ(Floor::State(f.ui->SalePopularity), "Show");

    // The state is still SalePopularity here, so ShowEdit has to take it over for the close below
    // to act on the edit panel.
    f.ui->ShowEdit();
    // The edit panel is hidden through its CanvasGroup. Raycast blocking is checked along with
    // alpha, since an invisible panel that still blocked them would swallow taps.
    auto* group = f.ui->Edit->GetComponent<CanvasGroup>();
    EXPECT_FLOAT_EQ(group->alpha, 1);
    EXPECT_TRUE(group->blocksRaycasts);
    f.ui->CloseActualWindow();
    EXPECT_EQ(f.ui->actualState, UIState::none);
    EXPECT_FLOAT_EQ(group->alpha, 0);
    EXPECT_FALSE(group->interactable);
    EXPECT_FALSE(group->blocksRaycasts);

    // Move mode has no trigger or opacity to check; its object is switched active and inactive.
    f.ui->ShowMoveMode();
    EXPECT_TRUE(f.ui->MoveMode->activeSelf());
    EXPECT_EQ(f.ui->actualState, UIState::Move);
    f.ui->CloseActualWindow();
    EXPECT_FALSE(f.ui->MoveMode->activeSelf());
    EXPECT_EQ(f.ui->actualState, UIState::none);
}

TEST(UIController, TheBitcoinOfferReplacesTheCurrentWindow) {
    Floor f;
    int refreshed = 0;
    // Counts calls so the test can require exactly one refresh for one opening of the offer.
    Links::refreshBitcoinOffers = [&] { ++refreshed; };
    f.Begin();
    f.ui->ShowDecorationsUI();
    f.ui->ShowBitcoinAddUI();
    EXPECT_EQ(Floor::State(f.ui->Decorations), "Hide");
    EXPECT_EQ(Floor::State(f.ui->BitcoinAddUI), "Show");
    EXPECT_EQ(f.ui->actualState, UIState::BitcoinAdd);
    EXPECT_EQ(refreshed, 1);
}

TEST(UIController, TutorialBlocks) {
    Floor f;
    Tutorial tut;
    tut.Wire();
    f.Begin();
    tut.runs = true;
    tut.step = 1;
    f.ui->ShowShopUI();  // step 1 moves the tutorial on
    EXPECT_EQ(tut.step, 2);
    EXPECT_EQ(tut.shown, (std::vector<int>{2}));
    EXPECT_EQ(f.ui->actualState, UIState::Shop);
    f.ui->HideShopUI();  // step 2 keeps the shop open
    EXPECT_EQ(f.ui->actualState, UIState::Shop);
    EXPECT_EQ(Floor::State(f.ui->Shop), "Show");
    // The general close is held back at step 2 just like HideShopUI, so neither route can shut the
    // shop.
    f.ui->CloseActualWindow();
    EXPECT_EQ(f.ui->actualState, UIState::Shop);
    f.ui->ShowBitcoinAddUI();  // ignored during the tutorial
    EXPECT_EQ(f.ui->actualState, UIState::Shop);
    EXPECT_EQ(Floor::State(f.ui->BitcoinAddUI), "");
    // Set directly, not through the hook, so shown keeps its single entry unless ShowShopUI
    // advances the tutorial again.
    tut.step = 3;
    f.ui->ShowShopUI();
    EXPECT_EQ(tut.shown.size(), 1u);  // only step 1 advances
    f.ui->HideShopUI();
    EXPECT_EQ(f.ui->actualState, UIState::none);
    // Step 2 blocks hiding only while the tutorial runs; the same step with runs false lets the
    // shop close.
    tut.runs = false;
    tut.step = 2;
    f.ui->ShowShopUI();
    f.ui->HideShopUI();
    EXPECT_EQ(f.ui->actualState, UIState::none);
}

TEST(UIController, RewardUnlockAndButtonLooks) {
    Floor f;
    bool unlocked = false;
    Links::unlockedNewShop = [&] { return unlocked; };
    f.Begin();
    f.ui->ShowNewHouseUI();
    EXPECT_EQ(Floor::State(f.ui->NewHouse), "Show");
    // No tick follows, so this "Hide" is still pending when the unlocked variant is shown and both
    // triggers are found together.
    f.ui->HideNewHouseUI();
    unlocked = true;
    f.ui->ShowNewHouseUI();
    auto* nh = f.ui->NewHouse->GetComponent<Animator>();
    EXPECT_TRUE(nh->IsTriggerSet("Unlock"));
    EXPECT_TRUE(nh->IsTriggerSet("Hide"));  // "Unlock" resets nothing
    EXPECT_EQ(f.ui->actualState, UIState::NewHouse);

    f.ui->ShowSettingsUI();
    // Plays the reward on the achievements window without making it the actual window, so Settings
    // stays current. PlayRewardRewardUI below does change the state.
    f.ui->PlayAchievementsRewardUI();
    EXPECT_EQ(f.ui->actualState, UIState::Settings);
    EXPECT_TRUE(f.ui->Achievements->GetComponent<Animator>()->IsTriggerSet("Reward"));
    f.ui->PlayRewardRewardUI();
    EXPECT_EQ(f.ui->actualState, UIState::Reward);
    EXPECT_TRUE(f.ui->Reward->GetComponent<Animator>()->IsTriggerSet("Reward"));

    f.ui->PlayEndAnim();
    EXPECT_TRUE(f.ui->StartEnd->GetComponent<Animator>()->IsTriggerSet("Reset"));
    f.ui->MoneyAdd();
    f.ui->BitcoinSubstract();
    EXPECT_TRUE(f.ui->MoneyLabel->GetComponent<Animator>()->IsTriggerSet("Add"));
    EXPECT_TRUE(f.ui->BitcoinLabel->GetComponent<Animator>()->IsTriggerSet("Substract"));

    // The animated and normal buttons are swapped as a pair: starting shows the first and hides
    // the second, and stopping reverses that.
    f.ui->AchAnimStart();
    EXPECT_TRUE(f.ui->AchAnimButton->activeSelf());
    EXPECT_FALSE(f.ui->AchNormalButton->activeSelf());
    f.ui->AchAnimStop();
    EXPECT_FALSE(f.ui->AchAnimButton->activeSelf());
    EXPECT_TRUE(f.ui->AchNormalButton->activeSelf());
    f.ui->ShopAnimStart();
    EXPECT_TRUE(f.ui->ShopAnimButton->activeSelf());
    EXPECT_FALSE(f.ui->ShopNormalButton->activeSelf());
    f.ui->ShopAnimStop();
    EXPECT_TRUE(f.ui->ShopNormalButton->activeSelf());
}
