/*
 * Tests the achievement chain from start-up to its end: selling fills up to three requirement
 * slots, full slots offer collection, collecting pays and unlocks the rewards, and the next
 * achievement follows until a marker stands for the finished chain. AchFixture builds a scene with
 * the real controllers, a small catalogue, a scripted ad network and the window's objects. A test
 * fills the chain through a callback that runs before the scene begins, then calls the controller
 * or ticks frames. Results are read from the controllers, the widgets, the log, the analytics
 * counts and the saved data.
 */
#include <gtest/gtest.h>

#include <deque>

#include "../services/LoopTestEnv.h"
#include "economy/MoneyController.h"
#include "floor/Links.h"
#include "floor/ShopsController.h"
#include "floor/TableComponnent.h"
#include "persistence/SaveController.h"
#include "persistence/SaveLinks.h"
#include "platform/Animator.h"
#include "platform/Log.h"
#include "platform/Sprite.h"
#include "platform/UI.h"
#include "progression/AchievementsButton.h"
#include "progression/AchievementsController.h"
#include "progression/UnlockShopController.h"
#include "scene/LoopBuilder.h"
#include "services/AdsController.h"
#include "services/AdsInitializer.h"
#include "ui/RatingController.h"
#include "ui/UIController.h"

namespace {
// A ContentRef built here has one of its three pointers set: this overload sets the product, the
// next one the table kind.
ContentRef Ref(Items* i) { return ContentRef{nullptr, i, nullptr}; }
ContentRef Ref(Table* t) { return ContentRef{t, nullptr, nullptr}; }

// Three table kinds of four products; the first kind and its first product unlocked. Sprites
// are fake handles, only compared.
struct AchFixture {
    LoopTestEnv env;
    Scene scene{1, "ach"};
    TestCatalogue cat;
    // A deque keeps its elements in place when it grows at the end, so the references returned by
    // Add and the pointers handed to the controller stay valid. A vector could move them.
    std::deque<Achievement> chain;
    Achievement marker;
    std::vector<Sprite> sprites;
    AchievementsController* ach = nullptr;
    UIController* ui = nullptr;
    MoneyController* wallet = nullptr;
    SaveController* save = nullptr;
    UnlockShopController* unlock = nullptr;
    std::array<AchievementsButton*, 3> slots{};
    GameObject *achWindow, *apologize, *animButton, *normalButton, *collect;
    ScriptedAdNetwork net;
    RatingController* rating = nullptr;

    // `build` fills the chain before the scene starts.
    template <class F>
    explicit AchFixture(F build) : cat(scene, 3, 4, 1), sprites(16) {
        cat.ui->tables[0].locked = false;
        cat.ui->tables[1].locked = true;
        cat.ui->tables[2].locked = true;
        for (size_t i = 0; i < cat.items.size(); ++i) cat.items[i].Icon = &sprites[i];
        // The twelve products use sprites 0 to 11 and the three table kinds 12 to 14, so no two
        // share a handle and comparing pointers tells them apart.
        for (size_t i = 0; i < cat.tables.size(); ++i) cat.tables[i].Icon = &sprites[12 + i];
        // Only the catalogue is ready at this point. The callback may read products and add
        // achievements, but the controller pointers are still null.
        build(*this);
        // Links are static and may still hold what an earlier test set, so both sets are cleared
        // before LinkLoop connects this fixture's loop.
        Links::ResetAll();
        SaveLinks::ResetAll();
        LinkLoop();
        Ads::SetNetwork(&net);
        GameObject* g = scene.CreateObject("Controllers");
        ui = g->AddComponent<UIController>();
        wallet = g->AddComponent<MoneyController>();
        save = g->AddComponent<SaveController>();
        g->AddComponent<AdsController>();
        g->AddComponent<AdsInitializer>();
        ShopsController* shops = g->AddComponent<ShopsController>();
        shops->shops.resize(2);
        shops->shops[1].sellProducts = 1000;
        unlock = g->AddComponent<UnlockShopController>();
        achWindow = scene.CreateObject("Achievements");
        achWindow->AddComponent<Animator>();
        apologize = scene.CreateObject("Apologize");
        apologize->AddComponent<Animator>();
        animButton = scene.CreateObject("AchAnim");
        normalButton = scene.CreateObject("AchNormal");
        ui->Achievements = achWindow;
        ui->Apologize = apologize;
        ui->AchAnimButton = animButton;
        ui->AchNormalButton = normalButton;
        // The window starts with the animated button hidden and the normal one shown; the tests
        // watch for these two to swap once an achievement is complete.
        animButton->SetActive(false);

        GameObject* c = achWindow->CreateChild("Controller");
        ach = c->AddComponent<AchievementsController>();
        for (auto& a : chain) ach->achievements.push_back(&a);
        ach->noAchievement = &marker;
        marker.assetName = "NoAch";
        ach->contentNormal = achWindow->CreateChild("Normal");
        ach->contentNothing = achWindow->CreateChild("Nothing");
        collect = achWindow->CreateChild("Collect");
        collect->AddComponent<Button>();
        collect->AddComponent<Animator>();
        collect->SetActive(false);
        ach->unlockButton = collect;
        // Makes a frame holding an image and a lock, and stores all three through the reference
        // parameters, which are bound to the controller's own fields below.
        auto icon = [&](const char* name, Image*& img, GameObject*& parent, GameObject*& lock) {
            parent = achWindow->CreateChild(std::string(name) + "Frame");
            img = parent->CreateChild(name)->AddComponent<Image>();
            lock = parent->CreateChild(std::string(name) + "Lock");
        };
        icon("Main", ach->mainIcon, ach->mainIconParent, ach->mainIconLock);
        icon("Left", ach->leftIcon, ach->leftIconParent, ach->leftIconLock);
        icon("Right", ach->rightIcon, ach->rightIconParent, ach->rightIconLock);
        for (size_t i = 0; i < 3; ++i) {
            GameObject* s = ach->contentNormal->CreateChild("Slot" + std::to_string(i));
            auto* b = s->AddComponent<AchievementsButton>();
            b->icon = s->CreateChild("Icon")->AddComponent<Image>();
            b->radialSlider = s->CreateChild("Radial")->AddComponent<Image>();
            b->horizonzalSlider = s->CreateChild("Bar")->AddComponent<Image>();
            b->achName = s->CreateChild("Name")->AddComponent<Text>();
            b->achAmmount = s->CreateChild("Count")->AddComponent<Text>();
            b->skipButton = s->CreateChild("Skip");
            ach->achUI[i].buttonScript = b;
            slots[i] = b;
        }
        rating = g->AddComponent<RatingController>();
        // Begin comes after all the wiring, because start-up already repairs the IDs and fills the
        // widgets through these pointers.
        scene.Begin();
        Frame();
        save->canSave = true;
    }
    ~AchFixture() {
        // The destructor body runs before the members are destroyed, so the static links and the
        // network pointer are cleared while the objects behind them still exist.
        Links::ResetAll();
        SaveLinks::ResetAll();
        Ads::SetNetwork(nullptr);
    }
    void Frame(float dt = 1 / 60.f) {
        // The network ticks first, so an ad answer that falls due is delivered before the scene
        // updates in the same frame.
        net.Tick(dt);
        scene.Tick(dt);
    }
    // Names follow the position in the chain: the first is Ach1, whatever its ID. An ID left at 0
    // is given a real one when the scene starts.
    Achievement& Add(std::vector<Achieve> reqs, std::vector<ContentRef> rewards, int id = 0) {
        Achievement& a = chain.emplace_back();
        a.ID = id;
        a.assetName = "Ach" + std::to_string(chain.size());
        a.toAchieve = std::move(reqs);
        a.reward = std::move(rewards);
        return a;
    }
    // A plain chain of n achievements: achievement k asks for 2 of product k and rewards product k + 1.
    void Plain(int n) {
        // The remainder wraps round the twelve products: achievement 11 asks for product 11 and
        // rewards product 0.
        for (int k = 0; k < n; ++k) Add({{Ref(cat.item(k % 12)), 2}}, {Ref(cat.item((k + 1) % 12))});
    }
    // Stands in for the player and for the end of the reward animation. The 40 frames last about
    // 0.67 s, which is enough to pass the half second between the end of the animation and the
    // unlocking.
    void Collect() {
        ach->OnUnlockClick();
        ach->AchRewardEnd();
        for (int i = 0; i < 40; ++i) Frame(1 / 60.f);
    }
    // Reads back through the save store rather than from the controller, so a forgotten save shows
    // up as an old or default value.
    SaveController::AchievementsSave Saved() const {
        return env.saves->Load<SaveController::AchievementsSave>("Achievements", {});
    }
};
}  // namespace

TEST(AchievementsController, StartUpIdentifiers) {
    struct Case {
        std::vector<int> ids;
        std::vector<int> repaired;
        int marker;
    };
    // The first use of a positive ID is kept; zeros and repeats get numbers counting up from the
    // highest ID, and the marker takes the one after those. In the third case the highest is 5, so
    // 0 becomes 6, the second 2 becomes 7 and the marker gets 8.
    const std::vector<Case> cases = {
        {{0, 0, 0}, {1, 2, 3}, 4},
        {{3, 3, 0}, {3, 4, 5}, 6},
        {{5, 2, 0, 2}, {5, 2, 6, 7}, 8},
        {{}, {}, 1},
    };
    for (const Case& c : cases) {
        AchFixture f([&](AchFixture& f) {
            for (int id : c.ids) f.Add({{Ref(f.cat.item(0)), 1}}, {}, id);
        });
        std::vector<int> got;
        for (auto& a : f.chain) got.push_back(a.ID);
        EXPECT_EQ(got, c.repaired);
        EXPECT_EQ(f.marker.ID, c.marker);
        // With an empty chain nothing is current after start-up, not even the marker.
        EXPECT_EQ(f.ach->actualAchievement, c.ids.empty() ? nullptr : &f.chain.front());
    }
}

TEST(AchievementsController, RewardIconPlacement) {
    struct Case {
        int rewards;
        // Which reward each icon shows (-1: hidden): main, left, right.
        int main, left, right;
    };
    // One reward uses the main icon alone, two use the sides, and three use the main icon with the
    // second reward on the right and the third on the left. With none, or more than three, all the
    // icons stay hidden.
    for (Case c : {Case{3, 0, 2, 1}, Case{2, -1, 0, 1}, Case{1, 0, -1, -1}, Case{4, -1, -1, -1}, Case{0, -1, -1, -1}}) {
        AchFixture f([&](AchFixture& f) {
            std::vector<ContentRef> r;
            // Rewards are taken from product 4 upwards, so reward n must show the sprite of
            // product 4 + n.
            for (int i = 0; i < c.rewards; ++i) r.push_back(Ref(f.cat.item(4 + i)));
            f.Add({{Ref(f.cat.item(0)), 1}}, r);
        });
        auto check = [&](Image* icon, GameObject* frame, GameObject* lock, int which, const char* name) {
            EXPECT_EQ(icon->gameObject->activeSelf(), which >= 0) << name << c.rewards;
            EXPECT_EQ(frame->activeSelf(), which >= 0) << name << c.rewards;
            EXPECT_EQ(lock->activeSelf(), which >= 0) << name << c.rewards;
            if (which >= 0) {
                EXPECT_EQ(icon->sprite, f.cat.item(4 + which)->Icon) << name << c.rewards;
            }
        };
        check(f.ach->mainIcon, f.ach->mainIconParent, f.ach->mainIconLock, c.main, "main");
        check(f.ach->leftIcon, f.ach->leftIconParent, f.ach->leftIconLock, c.left, "left");
        check(f.ach->rightIcon, f.ach->rightIconParent, f.ach->rightIconLock, c.right, "right");
    }
}

TEST(AchievementsController, RequirementSlotsShowWhatToSell) {
    AchFixture f([](AchFixture& f) {
        f.Add({{Ref(&f.cat.tables[1]), 10}, {Ref(f.cat.item(2)), 3}}, {Ref(f.cat.item(5))});
    });
    EXPECT_TRUE(f.slots[0]->gameObject->activeSelf());
    EXPECT_TRUE(f.slots[1]->gameObject->activeSelf());
    EXPECT_FALSE(f.slots[2]->gameObject->activeSelf());
    // Names count from 1 while indexes count from 0: table kind 1 reads Product2 and product 2
    // reads Item3. The word "any" marks a requirement that every product of the kind can meet.
    EXPECT_EQ(f.slots[0]->achName->text, "Sell any Product2");
    EXPECT_EQ(f.slots[1]->achName->text, "Sell Item3");
    EXPECT_EQ(f.slots[0]->achAmmount->text, "0/10");
    EXPECT_EQ(f.slots[1]->icon->sprite, f.cat.item(2)->Icon);
    // A table requirement shows one of that kind's products, drawn anew on every refresh.
    std::set<SpriteRef> seen;
    // A random choice can't be checked for one exact sprite. Every draw must belong to the kind,
    // and forty draws among several products should show more than one of them.
    for (int i = 0; i < 40; ++i) {
        f.ach->UpdateUI();
        SpriteRef s = f.slots[0]->icon->sprite;
        auto& products = f.cat.tables[1].tableItems;
        EXPECT_TRUE(std::any_of(products.begin(), products.end(), [&](Items* p) { return p->Icon == s; }));
        seen.insert(s);
    }
    EXPECT_GT(seen.size(), 1u);
    EXPECT_TRUE(f.slots[0]->skipButton->activeSelf());
    // The progress is saved with every refresh.
    EXPECT_EQ(f.Saved(), (SaveController::AchievementsSave{1, 0, 0, 0}));
}

TEST(AchievementsController, SellingCountsRequirementsAndTheNextShopOnce) {
    AchFixture f([](AchFixture& f) {
        f.Add({{Ref(&f.cat.tables[0]), 3}, {Ref(f.cat.item(1)), 2}}, {Ref(f.cat.item(6))});
        f.Add({{Ref(f.cat.item(0)), 1}}, {});
    });
    auto* table = f.scene.CreateObject("Table")->AddComponent<TableComponnent>();
    table->table = &f.cat.tables[0];
    // The product sold belongs to the kind in slot 0 and is also the very product named in slot 1.
    table->item = f.cat.item(1);
    table->actualProducts = 10;
    f.wallet->money = 0;
    // Item2 is of table kind 1: each unit counts for both slots, up to their targets.
    for (int i = 0; i < 2; ++i) table->SellItem();
    EXPECT_EQ(f.ach->achUI[0].achieved, 2);
    EXPECT_EQ(f.ach->achUI[1].achieved, 2);
    EXPECT_EQ(f.slots[1]->achAmmount->text, "2/2");
    EXPECT_FALSE(f.slots[1]->skipButton->activeSelf());
    EXPECT_TRUE(f.slots[0]->skipButton->activeSelf());
    EXPECT_FALSE(f.ach->achieved);
    // The third unit fills slot 0 and the fourth finds both slots full. The counts must stop at
    // their targets of 3 and 2.
    table->SellItem();
    table->SellItem();
    EXPECT_EQ(f.ach->achUI[0].achieved, 3);
    EXPECT_EQ(f.ach->achUI[1].achieved, 2);
    EXPECT_TRUE(f.ach->achieved);
    EXPECT_TRUE(f.collect->activeSelf());
    EXPECT_TRUE(f.animButton->activeSelf());
    // Four units were sold, so the shop counter says 4. Counting once per slot that advanced would
    // give 5.
    EXPECT_EQ(f.unlock->soldProducts, 4);
    EXPECT_EQ(PlayerPrefs::GetInt("soldProducts", 0), 4);
    EXPECT_EQ(f.Saved(), (SaveController::AchievementsSave{1, 3, 2, 0}));
}

TEST(AchievementsController, SkippingTheLastIncompleteSlotOffersCollection) {
    AchFixture f([](AchFixture& f) { f.Add({{Ref(f.cat.item(0)), 5}, {Ref(f.cat.item(1)), 5}}, {}); });
    // Filling the first slot by hand leaves the second as the last one open, so one successful
    // skip completes the achievement.
    f.ach->achUI[0].achieved = 5;
    // One answer is queued and the first ad uses it up. The second ad falls back on the scripted
    // network's own default, which here has to earn the skip.
    f.net.showAnswers = {ScriptedAdNetwork::ShowAnswer::Skipped};
    f.slots[1]->SkipAchievement();
    // The answer arrives through the network's tick, not inside SkipAchievement, so a few frames
    // must pass before checking.
    for (int i = 0; i < 3; ++i) f.Frame();
    EXPECT_EQ(f.ach->achUI[1].achieved, 0);
    EXPECT_FALSE(f.ach->achieved);
    f.slots[1]->SkipAchievement();
    for (int i = 0; i < 3; ++i) f.Frame();
    EXPECT_EQ(f.ach->achUI[1].achieved, 5);
    EXPECT_EQ(f.slots[1]->achAmmount->text, "5/5");
    EXPECT_TRUE(f.ach->achieved);
    EXPECT_TRUE(f.collect->activeSelf());
    EXPECT_FALSE(f.ach->contentNormal->activeSelf());
    EXPECT_TRUE(f.animButton->activeSelf());
    EXPECT_FALSE(f.normalButton->activeSelf());
    // Two ads were started, but only the one that earned the skip is counted.
    EXPECT_EQ(f.env.analytics.Count("BTC Ad Watched"), 1);
}

TEST(AchievementsController, CollectPaysAndUnlocksHalfASecondAfterTheAnimation) {
    AchFixture f([](AchFixture& f) {
        f.Add({{Ref(f.cat.item(0)), 1}}, {Ref(f.cat.item(5)), Ref(&f.cat.tables[1]), Ref(f.cat.item(6)), Ref(f.cat.item(7))});
        f.Add({{Ref(f.cat.item(1)), 4}}, {});
    });
    f.wallet->money = 100;
    // Not complete: nothing paid, no animation, but the event is recorded.
    LogCapture cap;
    f.ach->OnUnlockClick();
    EXPECT_EQ(f.wallet->money, 100);
    EXPECT_FALSE(cap.Contains("Prehraj rewardAnim"));
    EXPECT_EQ(f.env.analytics.Count("Unlocked achievement Ach1 (Achievement)"), 1);

    // The requirement is a single unit, so this one report completes the achievement.
    f.ach->WasBought(nullptr, f.cat.item(0));
    ASSERT_TRUE(f.ach->achieved);
    f.ach->OnUnlockClick();
    // The 75 is paid at the click, before the animation has ended, while the rewards stay locked
    // until later.
    EXPECT_EQ(f.wallet->money, 175);
    EXPECT_TRUE(cap.Contains("Prehraj rewardAnim"));
    EXPECT_TRUE(f.achWindow->GetComponent<Animator>()->IsTriggerSet("Reward"));
    EXPECT_FALSE(f.animButton->activeSelf());
    // The button is switched off as soon as the reward is claimed, so a second press can't claim
    // it again while the animation plays.
    EXPECT_FALSE(f.collect->GetComponent<Button>()->interactable);
    EXPECT_EQ(f.env.analytics.Count("Unlocked achievement Ach1 (Achievement)"), 2);

    f.ach->AchRewardEnd();
    f.ach->AchRewardEnd();  // a second end report must not skip an achievement
    EXPECT_EQ(f.ui->actualState, UIState::none);
    for (int i = 0; i < 27; ++i) f.Frame(1 / 60.f);  // 0.45 s
    EXPECT_TRUE(f.cat.ui->CheckIfLocked(f.cat.item(5)));
    EXPECT_EQ(f.ach->actualAchievement, &f.chain[0]);
    // Six more frames bring the total to 33, or 0.55 s, just past the half second. The products,
    // the table kind and the step to the next achievement all arrive together.
    for (int i = 0; i < 6; ++i) f.Frame(1 / 60.f);
    for (int i : {5, 6, 7}) EXPECT_FALSE(f.cat.ui->CheckIfLocked(f.cat.item(i))) << i;
    EXPECT_FALSE(f.cat.ui->IsTableLocked(&f.cat.tables[1]));
    EXPECT_EQ(f.ach->actualAchievement, &f.chain[1]);
    EXPECT_EQ(f.wallet->money, 175);
    // Another second passes to catch a late effect of the repeated end report. A second step would
    // leave the two-achievement chain and make the marker current.
    for (int i = 0; i < 60; ++i) f.Frame(1 / 60.f);
    EXPECT_EQ(f.ach->actualAchievement, &f.chain[1]);
    // The lock lists and the new progress are saved.
    auto items = f.env.saves->Load<std::vector<int>>("items", {});
    // Saved IDs are one higher than the indexes: products 0, 5, 6 and 7 are stored as 1, 6, 7 and
    // 8. Product 0 was unlocked from the start.
    EXPECT_EQ(items, (std::vector<int>{1, 6, 7, 8}));
    EXPECT_EQ(f.env.saves->Load<std::vector<int>>("tables", {}), (std::vector<int>{1, 2}));
    EXPECT_EQ(f.Saved(), (SaveController::AchievementsSave{2, 0, 0, 0}));
    EXPECT_EQ(f.slots[0]->achAmmount->text, "0/4");
}

TEST(AchievementsController, RatingAskedFromTheSixthCollectedOnwardsButNotTheLast) {
    AchFixture f([](AchFixture& f) { f.Plain(8); });
    std::vector<int> asksAfter;
    int asks = 0;
    for (int k = 0; k < 8; ++k) {
        // Completes the single requirement at once, without selling its two units.
        f.ach->UnlockAchievement(f.ach->achUI[0].achieve);
        ASSERT_TRUE(f.ach->achieved) << k;
        // Both values are noted before collecting, because an ask may change either one. Collect
        // itself runs for about 0.67 s, so a timer jump of over 150 s can't come from time
        // passing.
        float timer = f.rating->timer;
        int shown = f.rating->askedTimes;
        f.Collect();
        // An ask either brings the prompt 170 s forward or shows it.
        if (f.rating->timer - timer > 150.f || f.rating->askedTimes > shown) ++asks;
        asksAfter.push_back(asks);
    }
    // Entries follow the collections in order. The count rises after the sixth and the seventh,
    // and stays at 2 after the eighth because that ends the chain.
    EXPECT_EQ(asksAfter, (std::vector<int>{0, 0, 0, 0, 0, 1, 2, 2}));
    EXPECT_EQ(f.ach->actualAchievement, &f.marker);
    EXPECT_TRUE(f.ach->contentNothing->activeSelf());
    // The eight achievements hold IDs 1 to 8, so the finished chain is saved under the marker's
    // ID, 9.
    EXPECT_EQ(f.Saved().id, 9);
}

TEST(AchievementsController, RestoreWithCatchUpAndApology) {
    struct Case {
        const char* name;
        int savedId;
        // A floor product that some achievement rewards shows that this achievement was already
        // paid out. In "grid ahead", product 4 is the reward of ID 4, so the saved ID 2 is too
        // low: play resumes at index 4, with four rewards unlocked and an apology. In "plain",
        // product 0 rewards nothing in this chain, so the saved ID stands.
        std::vector<int> gridItems;  // products on the saved floor
        int expectChain;             // index of the current achievement, -1 for the marker
        bool apology;
        int unlockedRewards;  // achievements whose rewards got unlocked
    };
    // Achievement k (ID k + 1) rewards product k + 1.
    const std::vector<Case> cases = {
        {"plain", 3, {0}, 2, false, 2},
        {"grid ahead", 2, {4}, 4, true, 4},  // product 4 rewards achievement 4
        {"marker", 7, {}, -1, false, 6},
        {"unknown id", 40, {1}, 1, true, 1},
    };
    for (const Case& c : cases) {
        AchFixture f([](AchFixture& f) { f.Plain(6); });
        // The floor has to be filled before Restore, which compares it with the saved ID.
        for (int i : c.gridItems) f.save->items.push_back(f.cat.item(i));
        LogCapture cap;
        f.ach->Restore(c.savedId, 1, 0, 0);
        // The marker is not part of the chain, so -1 stands for it and must not be used as an
        // index.
        Achievement* want = c.expectChain < 0 ? &f.marker : &f.chain[static_cast<size_t>(c.expectChain)];
        EXPECT_EQ(f.ach->actualAchievement, want) << c.name;
        EXPECT_EQ(f.apologize->GetComponent<Animator>()->IsTriggerSet("Show"), c.apology) << c.name;
        EXPECT_EQ(cap.Contains("CHYBA ID"), std::string(c.name) == "unknown id") << c.name;
        for (int k = 0; k < 6; ++k)
            EXPECT_EQ(f.cat.ui->CheckIfLocked(f.cat.item(k + 1)), k >= c.unlockedRewards) << c.name << k;
        if (c.expectChain >= 0) {
            // The saved slot count of 1 is carried over even when catching up has chosen a
            // different achievement from the saved one.
            EXPECT_EQ(f.ach->achUI[0].achieved, 1) << c.name;
            EXPECT_EQ(f.slots[0]->achAmmount->text, "1/2") << c.name;
            EXPECT_EQ(f.Saved(), (SaveController::AchievementsSave{want->ID, 1, 0, 0})) << c.name;
        } else {
            // The marker has no requirements to fill, so the count passed to Restore is dropped,
            // while ID 7 is kept as the sign of a finished chain.
            EXPECT_EQ(f.ach->achUI[0].achieved, 0);
            EXPECT_EQ(f.Saved().id, 7);
        }
    }
}

TEST(AchievementsController, ResumptionWithGapsEndsWithTheMarker) {
    // IDs 1, 2, 5: the grid says achievement 2 was paid out, so 3 is wanted, which is missing.
    AchFixture f([](AchFixture& f) {
        f.Add({{Ref(f.cat.item(0)), 1}}, {Ref(f.cat.item(1))}, 1);
        f.Add({{Ref(f.cat.item(0)), 1}}, {Ref(f.cat.item(2))}, 2);
        f.Add({{Ref(f.cat.item(0)), 1}}, {Ref(f.cat.item(3))}, 5);
    });
    f.save->items.push_back(f.cat.item(2));
    LogCapture cap;
    // ID 4 is absent as well, so the lookup fails twice: first for the number asked for, then for
    // the one worked out from the floor.
    Achievement* a = f.ach->GetAchievementByID(4);
    EXPECT_EQ(a, &f.marker);
    EXPECT_EQ(cap.Count("CHYBA ID"), 1);
    EXPECT_TRUE(cap.Contains("Achievement 3 is not in the chain either; resuming with the chain finished"));
}

TEST(AchievementsController, NothingCurrentIsLoggedAndHarmless) {
    // With no achievements there is no current one, so the three calls below run without anything
    // to work on.
    AchFixture f([](AchFixture&) {});
    LogCapture cap;
    f.ach->CheckIfAchieved();
    f.ach->NextAchievement();
    f.ach->UpdateSliders();
    EXPECT_TRUE(cap.Contains("Something went wrong!"));
    EXPECT_TRUE(cap.Contains("AchievementController: ?"));
    EXPECT_FALSE(f.ach->updateSlider);
}

TEST(AchievementsController, BarsMoveToTheShareAndSettle) {
    AchFixture f([](AchFixture& f) { f.Add({{Ref(f.cat.item(0)), 4}, {Ref(f.cat.item(1)), 2}}, {}); });
    // One unit of four gives the first slot a share of 0.25; the next two calls fill the second
    // slot, a share of 1.
    f.ach->WasBought(nullptr, f.cat.item(0));
    f.ach->WasBought(nullptr, f.cat.item(1));
    f.ach->WasBought(nullptr, f.cat.item(1));
    // One step of 0.1 s must leave the bar on its way: above empty, but short of its share.
    f.Frame(0.1f);
    EXPECT_GT(f.slots[0]->horizonzalSlider->fillAmount, 0.f);
    EXPECT_LT(f.slots[0]->horizonzalSlider->fillAmount, 0.25f);
    EXPECT_GE(f.slots[0]->radialSlider->fillAmount, f.slots[0]->horizonzalSlider->fillAmount);
    // The loop ends when the controller reports that the bars have settled. The limit of 600
    // frames, ten seconds, turns bars that don't settle into a failed check instead of an endless
    // loop.
    for (int i = 0; i < 600 && f.ach->updateSlider; ++i) f.Frame(1 / 60.f);
    EXPECT_FALSE(f.ach->updateSlider);
    // A partly filled bar may stop up to 0.011 from its share, but a full one has to read exactly
    // 1.
    EXPECT_NEAR(f.slots[0]->horizonzalSlider->fillAmount, 0.25f, 0.011f);
    EXPECT_EQ(f.slots[1]->horizonzalSlider->fillAmount, 1.f);
    EXPECT_EQ(f.slots[1]->radialSlider->fillAmount, 1.f);
}

TEST(AchievementsController, ContentCheckNamesRepeatsAndUnusedRewards) {
    AchFixture f([](AchFixture& f) {
        // Product 1 is rewarded here and again by the next achievement, while table kind 1 is
        // rewarded once. That gives one repeat to report and leaves table kind 2 unused.
        f.Add({{Ref(f.cat.item(0)), 1}}, {Ref(f.cat.item(1)), Ref(&f.cat.tables[1])});
        f.Add({{Ref(f.cat.item(0)), 1}}, {Ref(f.cat.item(1))});
    });
    LogCapture cap;
    f.ach->CheckAchievements();
    EXPECT_EQ(cap.Count("Same reward: Item2 (Items)"), 1);
    EXPECT_TRUE(cap.Contains("Non used item: Table3 (Table)"));
    EXPECT_FALSE(cap.Contains("Non used item: Table2 (Table)"));
    EXPECT_FALSE(cap.Contains("Non used item: Item1 (Items)"));  // the first of each list is skipped
    EXPECT_TRUE(cap.Contains("Non used item: Item3 (Items)"));
    EXPECT_FALSE(cap.Contains("Non used item: Item2 (Items)"));
}
