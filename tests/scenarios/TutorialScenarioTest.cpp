#include <gtest/gtest.h>

#include <filesystem>

#include "customers/AIController.h"
#include "customers/CustomerStats.h"
#include "economy/MoneyController.h"
#include "floor/Links.h"
#include "platform/FileIO.h"
#include "platform/Log.h"
#include "platform/Runtime.h"
#include "platform/SceneManager.h"
#include "platform/headless/HeadlessBackend.h"
#include "platform/headless/ScriptPlayer.h"
#include "scene/Scenes.h"
#include "services/ServiceSettings.h"
#include "ui/TutorialController.h"
#include "GameRuntime.h"

namespace fs = std::filesystem;

// The shipped script plays the whole tutorial of a first launch by taps alone.
TEST(TutorialScenario, AFirstLaunchPlaysTheTutorialByTapsAndOpensTheShop) {
    fs::path dir = fs::temp_directory_path() / ("shopfront-tutorial-run-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    ServiceSettings::SetCurrent(ServiceSettings{});
    SceneManager::ClearRegistry();
    RegisterGameScenes();
    HeadlessBackend backend(1080, 1920);
    RuntimeOptions o;
    o.dataDir = dir.string();
    o.seed = 1;
    o.firstScene = 1;
    o.logToFile = false;
    {
        Runtime rt(backend, o);
        rt.ads = std::make_unique<ScriptedAdNetwork>();
        rt.remoteConfig = std::make_unique<FakeRemoteConfig>();
        rt.analytics = std::make_unique<RecordingAnalytics>();
        rt.http = std::make_unique<FakeHttpClient>();
        ASSERT_TRUE(rt.Start());
        CustomerStats::Reset();
        ScriptPlayer player(rt, backend, 1 / 60.f);

        std::string text;
        ASSERT_TRUE(FileIO::ReadAll(std::string(SHOPFRONT_SOURCE_ASSETS) + "/../tests/scenarios/tutorial.sim", text));
        std::vector<std::string> errors;
        auto commands = ScriptPlayer::Parse(text, errors);
        ASSERT_TRUE(errors.empty());
        // The step each command should leave the tutorial at (the last two end it and run the shop).
        const int after[] = {0, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 0, 0};
        ASSERT_EQ(commands.size(), std::size(after));
        int64_t spawnedDuringTutorial = -1;
        for (size_t i = 0; i < commands.size(); ++i) {
            // Leaving move mode brings the customers back, as it always does, even at the
            // tutorial's last steps; up to then none may come.
            if (i == commands.size() - 4) spawnedDuringTutorial = CustomerStats::run().customersSpawned;
            ASSERT_TRUE(player.Run(commands[i])) << "line " << commands[i].line;
            ASSERT_NE(TutorialController::instance, nullptr);
            EXPECT_EQ(TutorialController::instance->tutorialStep, after[i]) << "after line " << commands[i].line;
            if (i == commands.size() - 3) {
                EXPECT_TRUE(TutorialController::instance->isTutorial);
            }
        }
        EXPECT_FALSE(TutorialController::instance->isTutorial);
        ASSERT_NE(AIController::instance, nullptr);
        EXPECT_FALSE(AIController::instance->stop);
        // No customer came before move mode ended; in the minute after the tutorial, they do.
        EXPECT_EQ(spawnedDuringTutorial, 0);
        EXPECT_GT(CustomerStats::run().customersSpawned, 0);
        auto* analytics = static_cast<RecordingAnalytics*>(rt.analytics.get());
        EXPECT_EQ(analytics->Count("Tutorial Completed"), 1);
        EXPECT_EQ(MoneyController::instance->bitcoin, 0);

        // The first save: the tutorial's table moved to its new cell, the key, no bitcoins.
        EXPECT_EQ(rt.prefs().GetInt("tutorial", 0), 1);
        EXPECT_EQ(rt.prefs().GetInt("Bitcoin", -1), 0);
        auto grid = rt.saves().Read("Grid");
        ASSERT_TRUE(grid.has_value());
        ASSERT_TRUE(grid->is_array());
        ASSERT_EQ(grid->size(), 1u);
        EXPECT_EQ((*grid)[0]["x"], 2);
        EXPECT_EQ((*grid)[0]["y"], 2);
        EXPECT_GE((*grid)[0]["itemID"].get<int>(), 0);
        EXPECT_GT((*grid)[0]["ammount"].get<int>(), 0);
    }
    SceneManager::ClearRegistry();
    Links::ResetAll();
    fs::remove_all(dir);
}

// A front end that cannot write a report says so, rather than skipping the line.
TEST(ScriptDump, IsRefusedWhereTheRunHasNoReport) {
    fs::path dir = fs::temp_directory_path() / ("shopfront-dump-refused-" + std::to_string(::getpid()));
    HeadlessBackend backend;
    {
        auto rt = MakeGameRuntime(backend, dir.string());
        ASSERT_TRUE(rt->Start());
        ScriptPlayer player(*rt, backend, 1 / 60.f);
        std::vector<std::string> errors;
        auto commands = ScriptPlayer::Parse("dump out.json\n", errors);
        ASSERT_EQ(commands.size(), 1u);
        LogCapture log;
        EXPECT_FALSE(player.Run(commands[0]));
        EXPECT_TRUE(log.Contains("Script: this run cannot write a report: dump out.json"));
        std::string written;
        player.onDump = [&](const std::string& file) { written = file; };
        EXPECT_TRUE(player.Run(commands[0]));
        EXPECT_EQ(written, "out.json");
    }
    fs::remove_all(dir);
}
