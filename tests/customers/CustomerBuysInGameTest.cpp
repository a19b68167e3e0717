/*
 * Boots the whole game without a display on a throwaway data directory, stocks one table and runs
 * frames until a product is sold. The saved tutorial flag has to be on disk before the runtime
 * starts, and the scripted services have to be in place before that too. From then on the test
 * talks to the controllers through their static instances, which it checks for null first. Money,
 * statistics and log are sampled just before the wait, so the later checks compare against that
 * moment. The registry and link resets come last, after the runtime has been destroyed.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

#include "customers/AI.h"
#include "customers/AIController.h"
#include "customers/CustomerStats.h"
#include "customers/PopularityController.h"
#include "economy/MoneyController.h"
#include "floor/CreateGrid.h"
#include "floor/Links.h"
#include "floor/TableComponnent.h"
#include "persistence/SaveLinks.h"
#include "platform/AdNetwork.h"
#include "platform/Analytics.h"
#include "platform/Http.h"
#include "platform/Log.h"
#include "platform/UI.h"
#include "platform/PlayerPrefs.h"
#include "platform/SpriteRenderer.h"
#include "platform/RemoteConfig.h"
#include "platform/Runtime.h"
#include "platform/SceneManager.h"
#include "platform/headless/HeadlessBackend.h"
#include "progression/CreateTablesUI.h"
#include "content/Items.h"
#include "scene/Scenes.h"
#include "ui/TutorialController.h"

// The real game scene, headless: after the tutorial, a stocked table gets a customer who walks
// in, buys and pays.
TEST(CustomersInGame, ACustomerArrivesBuysAndMoneyRises) {
    std::string dir = (std::filesystem::temp_directory_path() / ("shopfront-customers-" + std::to_string(::getpid()))).string();
    // The process id keeps parallel runs apart, but ids get reused, so a leftover directory must
    // go or its save data would leak into this run.
    std::filesystem::remove_all(dir);
    SceneManager::ClearRegistry();
    RegisterGameScenes();
    // Declared outside the runtime's block because the runtime is built on it and must be
    // destroyed first.
    HeadlessBackend backend{1080, 1920};
    {
        // A returning player who has finished the tutorial.
        std::filesystem::create_directories(dir);
        // The store lives in its own block and is flushed explicitly, so the flag is in the file
        // before the runtime opens the same directory.
        PrefsStore prefs(dir + "/prefs.json");
        prefs.SetInt("tutorial", 1);
        ASSERT_TRUE(prefs.Flush());
    }
    RuntimeOptions o;
    o.dataDir = dir;
    o.seed = 1;
    o.firstScene = 1;
    o.logToFile = false;
    {
        Runtime runtime(backend, o);
        runtime.ads = std::make_unique<ScriptedAdNetwork>();
        runtime.remoteConfig = std::make_unique<FakeRemoteConfig>();
        runtime.analytics = std::make_unique<RecordingAnalytics>();
        runtime.http = std::make_unique<FakeHttpClient>();
        ASSERT_TRUE(runtime.Start());
        for (int i = 0; i < 10; ++i) runtime.Frame(1 / 60.f);

        ASSERT_NE(AIController::instance, nullptr);
        ASSERT_NE(PopularityController::instance, nullptr);
        ASSERT_NE(CreateGrid::instance, nullptr);
        ASSERT_NE(TutorialController::instance, nullptr);
        ASSERT_FALSE(TutorialController::instance->isTutorial);
        EXPECT_FALSE(AIController::instance->stop);

        std::vector<Items*> unlocked = CreateTablesUI::instance->GetUnlockedItemsList();
        ASSERT_FALSE(unlocked.empty());
        Items* product = unlocked.front();
        // The 5 is the stock the table starts with; the wait below relies on it to notice the
        // first sale.
        CreateGrid::instance->LoadTable({2, 1, 0}, product->table, product, 5, false, false);
        TableComponnent* table = CreateGrid::instance->Cell(2, 1)->table;
        ASSERT_NE(table, nullptr);
        // Recomputed after the table is placed. The chance must end up above 0, since at 0 no
        // customer would enter and the wait would run to its limit.
        PopularityController::instance->SetPularityPoints();
        EXPECT_GT(PopularityController::instance->totalPoints, 0);
        EXPECT_GT(PopularityController::instance->chanceForBuying, 0);
        // The label opens the panel with every term; a tap on the panel closes it.
        Scene* scene = SceneManager::active();
        GameObject* panel = scene->Find("Canvas/PopularityPanel");
        ASSERT_NE(panel, nullptr);
        EXPECT_FALSE(panel->activeSelf());
        scene->Find("Canvas/PopularityButton")->GetComponent<Button>()->Press();
        EXPECT_TRUE(panel->activeSelf());
        PopularityController* pop = PopularityController::instance;
        EXPECT_EQ(pop->sortimentText->text, std::to_string(pop->sortiment));
        // The data directory held only the tutorial flag, so the table placed above is the only
        // one to count.
        EXPECT_EQ(pop->numberOfTablesText->text, "1");
        EXPECT_EQ(pop->chanceForBuyingText->text, std::to_string(pop->chanceForBuying) + "%");
        EXPECT_EQ(pop->spawningRateText->text, PopularityController::SpawningRateText(pop->spawningRate));
        panel->GetComponent<Button>()->Press();
        EXPECT_FALSE(panel->activeSelf());

        CustomerStats::Reset();
        LogCapture log;
        const int money = MoneyController::instance->money;
        int frames = 0;
        // Ends on the first frame the stock drops, or after 14400 frames, which is 240 simulated
        // seconds.
        while (table->actualProducts == 5 && frames < 60 * 240) {
            runtime.Frame(1 / 60.f);
            ++frames;
        }
        EXPECT_LT(table->actualProducts, 5) << "no purchase in " << frames / 60 << " s";
        // A lower bound, because more than one sale can land in the same frame.
        EXPECT_GE(MoneyController::instance->money, money + MoneyController::GetPrice(product->price));
        EXPECT_GE(CustomerStats::run().customersSpawned, 1);
        EXPECT_GE(CustomerStats::run().customersEntered, 1);
        // If stock fell from 5 to 4, exactly one purchase must be recorded.
        EXPECT_EQ(CustomerStats::run().purchases, 5 - table->actualProducts);
        EXPECT_FALSE(log.Contains("Animation event has no receiver: PlayedBuyingAnimation"));

        // The buyer shows the tick over the product, then walks out and goes back to the pool.
        AI* buyer = nullptr;
        for (auto& c : AIController::instance->AIParent->children())
            if (AI* ai = c->GetComponent<AI>(); ai && ai->correct->activeSelf()) buyer = ai;
        ASSERT_NE(buyer, nullptr);
        EXPECT_EQ(buyer->bubbleSprite->sprite, product->Icon);
        // Up to 3600 frames, or 60 simulated seconds, to walk out; being deactivated is what marks
        // the customer as gone.
        for (int i = 0; i < 60 * 60 && buyer->gameObject->activeSelf(); ++i) runtime.Frame(1 / 60.f);
        EXPECT_FALSE(buyer->gameObject->activeSelf());
        // The label in the top bar.
        EXPECT_EQ(PopularityController::instance->textAmmount->text,
                  "Popularity points: " + std::to_string(PopularityController::instance->totalPoints));
    }
    SceneManager::ClearRegistry();
    Links::ResetAll();
    SaveLinks::ResetAll();
    std::filesystem::remove_all(dir);
}
