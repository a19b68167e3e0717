/*
 * Checks the first-launch tutorial against the real controllers it steers: customers, money,
 * saving, ads, rating and the edit grid. The fixture prepares empty stores, and Build then creates
 * and starts the scene, so a test can first write the preferences that decide whether the tutorial
 * runs. Steps are advanced either on the controller itself or through the Links functions, and the
 * results are read from which hints and buttons are active. The finished state is written to
 * preferences only after the last step.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "customers/AIController.h"
#include "economy/MoneyController.h"
#include "floor/EditGrid.h"
#include "floor/Links.h"
#include "persistence/SaveController.h"
#include "platform/Analytics.h"
#include "platform/PlayerPrefs.h"
#include "platform/SaveStore.h"
#include "platform/Scene.h"
#include "services/AdsController.h"
#include "ui/RatingController.h"
#include "ui/TutorialController.h"

namespace fs = std::filesystem;

namespace {
struct TutorialFixture : ::testing::Test {
    fs::path dir;
    std::unique_ptr<PrefsStore> prefs;
    std::unique_ptr<SaveStore> saves;
    // Registered by address, so TearDown detaches it before the fixture goes.
    RecordingAnalytics analytics;
    std::unique_ptr<Scene> scene;
    TutorialController* tut = nullptr;
    AIController* spawner = nullptr;
    MoneyController* money = nullptr;
    SaveController* save = nullptr;
    AdsController* ads = nullptr;
    RatingController* rating = nullptr;
    EditGrid* edit = nullptr;
    std::vector<GameObject*> hints;
    GameObject *shopButton, *moneyLabel, *moveButton, *exitMove, *menu, *side, *settingsButton;

    // Leaves the scene to Build, because the tutorial decides at start-up from the stored key
    // whether to run.
    void SetUp() override {
        dir = fs::temp_directory_path() / ("shopfront-tutorial-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        prefs = std::make_unique<PrefsStore>((dir / "prefs.json").string());
        saves = std::make_unique<SaveStore>(dir.string());
        PlayerPrefs::SetStore(prefs.get());
        SaveSystem::SetStore(saves.get());
        Analytics::SetService(&analytics);
    }
    void TearDown() override {
        // The scene goes first, while the stores and analytics are still attached, so that its
        // components never outlive what they use. The links are cleared next, as they could still
        // lead to destroyed controllers.
        scene.reset();
        Links::ResetAll();
        Analytics::SetService(nullptr);
        PlayerPrefs::SetStore(nullptr);
        SaveSystem::SetStore(nullptr);
        fs::remove_all(dir);
    }
    void Build() {
        scene = std::make_unique<Scene>(1, "tutorial");
        GameObject* c = scene->CreateObject("Controllers");
        spawner = c->CreateChild("AIController")->AddComponent<AIController>();
        money = c->CreateChild("MoneyController")->AddComponent<MoneyController>();
        save = c->CreateChild("SaveController")->AddComponent<SaveController>();
        ads = c->CreateChild("AdsController")->AddComponent<AdsController>();
        rating = c->CreateChild("RatingController")->AddComponent<RatingController>();
        edit = c->CreateChild("EditGrid")->AddComponent<EditGrid>();
        menu = scene->CreateObject("Menu");
        side = scene->CreateObject("Side");
        // The two roots are scaled by the edit grid and hold the shop and move buttons, so a
        // button can be active and still not visible.
        edit->MoveModeUIScale = menu;
        edit->SecondUIScale = side;
        shopButton = menu->CreateChild("ShopButton");
        settingsButton = menu->CreateChild("SettingsButton");
        moneyLabel = scene->CreateObject("MoneyLabel");
        moveButton = side->CreateChild("MoveButton");
        exitMove = scene->CreateObject("Done");
        tut = c->CreateChild("TutorialController")->AddComponent<TutorialController>();
        tut->buttonShop = shopButton;
        tut->moneyLabel = moneyLabel;
        tut->buttonMove = moveButton;
        tut->buttonExitMove = exitMove;
        tut->objectsToHide = {settingsButton};
        hints.clear();
        // Listed in step order, so hint i belongs to step i, counted from 0. Storing the fields'
        // addresses lets one loop create and assign them.
        GameObject** slots[] = {&tut->FirstTutorial, &tut->SecondTutorial, &tut->ThirdTutorial,
                                &tut->ForthTutorial, &tut->FifthTutorial, &tut->SixthTutorial,
                                &tut->SeventhTutorial, &tut->EightTutorial, &tut->NinthTutorial};
        for (int i = 0; i < 9; ++i) {
            hints.push_back(scene->CreateObject("Hint" + std::to_string(i)));
            hints.back()->SetActive(false);  // hints start hidden in the scene
            *slots[i] = hints.back();
        }
        scene->Begin();
        scene->Tick(0.02f);
    }
    // Returns the index of the one hint shown, -1 when there is none and -2 when there are
    // several, so comparing with a step also proves that the other hints are hidden.
    int ShownHint() const {
        int shown = -1;
        for (int i = 0; i < 9; ++i)
            if (hints[static_cast<size_t>(i)]->activeSelf()) shown = shown == -1 ? i : -2;
        return shown;
    }
};
}  // namespace

// Walks all nine steps, 0 to 8, checking what each one reveals or hides again.
TEST_F(TutorialFixture, AFirstLaunchHidesTheInterfaceAndWalksTheSteps) {
    Build();
    EXPECT_TRUE(tut->isTutorial);
    EXPECT_TRUE(Links::TutorialRuns());
    EXPECT_TRUE(spawner->stop);
    EXPECT_EQ(ShownHint(), 0);
    EXPECT_FALSE(shopButton->activeSelf());
    EXPECT_FALSE(moneyLabel->activeSelf());
    EXPECT_FALSE(moveButton->activeSelf());
    EXPECT_FALSE(settingsButton->activeSelf());
    // The menu is hidden by a zero scale, not by being made inactive, while the side panel keeps
    // its full size.
    EXPECT_EQ(menu->transform().localScale.x, 0);
    EXPECT_EQ(side->transform().localScale.x, 1);

    tut->NextStep();  // the first hint's button
    EXPECT_EQ(ShownHint(), 1);
    EXPECT_TRUE(shopButton->activeSelf());
    EXPECT_TRUE(moneyLabel->activeSelf());
    // Other parts of the game report progress through this link, giving the step to show.
    Links::showTutorialStep(2);  // the shop opened
    EXPECT_EQ(ShownHint(), 2);
    EXPECT_FALSE(shopButton->activeSelf());
    EXPECT_EQ(Links::TutorialStep(), 2);
    Links::showTutorialStep(3);
    // Asks for the step after the current one: 3 + 1 shows hint 4.
    Links::showTutorialStep(Links::TutorialStep() + 1);
    EXPECT_EQ(ShownHint(), 4);
    Links::showTutorialStep(5);
    EXPECT_TRUE(moveButton->activeSelf());
    Links::showTutorialStep(6);
    // The button that leaves move mode is withheld during step 6 and comes back with step 7.
    EXPECT_FALSE(exitMove->activeSelf());
    Links::showTutorialStep(7);
    EXPECT_TRUE(exitMove->activeSelf());
    Links::showTutorialStep(8);
    EXPECT_EQ(ShownHint(), 8);
    EXPECT_TRUE(tut->isTutorial);
    // Showing the last hint does not finish the tutorial, so quitting here leaves no key behind.
    EXPECT_FALSE(PlayerPrefs::HasKey("tutorial"));
}

TEST_F(TutorialFixture, TheLastStepRestoresEverythingSavesAndDropsTheBitcoins) {
    Build();
    money->AddBitcoin(10);
    // The timer and the ads flag are given values that finishing has to change; otherwise the
    // checks below could pass by accident.
    rating->timer = 300;
    ads->showAds = false;
    // Jumps straight to the last step, so the next NextStep ends the tutorial.
    tut->SetStep(8);
    tut->NextStep();
    EXPECT_FALSE(tut->isTutorial);
    EXPECT_EQ(tut->tutorialStep, 0);
    EXPECT_EQ(ShownHint(), -1);
    EXPECT_EQ(PlayerPrefs::GetInt("tutorial"), 1);
    EXPECT_EQ(money->bitcoin, 0);
    // The default of -1 tells a stored 0 from a key that was never written.
    EXPECT_EQ(PlayerPrefs::GetInt("Bitcoin", -1), 0);
    EXPECT_FALSE(spawner->stop);
    EXPECT_TRUE(ads->showAds);
    EXPECT_TRUE(save->canSave);
    EXPECT_FLOAT_EQ(rating->timer, 0);
    EXPECT_TRUE(shopButton->activeSelf());
    EXPECT_TRUE(settingsButton->activeSelf());
    EXPECT_EQ(menu->transform().localScale.x, 1);
    EXPECT_EQ(analytics.Count("Tutorial Completed"), 1);
    EXPECT_TRUE(saves->Exists("Grid"));
}

TEST_F(TutorialFixture, ASecondLaunchShowsNoHintAndCustomersCome) {
    // Must be stored before Build, since the controller looks for it when the scene starts.
    PlayerPrefs::SetInt("tutorial", 1);
    Build();
    EXPECT_FALSE(tut->isTutorial);
    EXPECT_FALSE(Links::TutorialRuns());
    EXPECT_EQ(ShownHint(), -1);
    EXPECT_FALSE(spawner->stop);
    EXPECT_TRUE(shopButton->activeSelf());
}
