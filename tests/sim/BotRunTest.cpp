#include <gtest/gtest.h>

#include <filesystem>

#include "platform/SceneManager.h"
#include "sim/Balance.h"
#include "sim/Bots.h"
#include "sim/SimRun.h"

namespace {
RunResult Play(const std::string& bot, uint32_t seed, double minutes) {
    RunSettings run;
    run.dataDir = FreshDir();
    run.seed = seed;
    run.minutes = minutes;
    run.bot = bot;
    RunResult r = RunGame(run);
    SceneManager::ClearRegistry();
    std::error_code ec;
    std::filesystem::remove_all(run.dataDir, ec);
    return r;
}
}  // namespace

// Taps alone take the bot through the whole tutorial; customers then buy from its table.
TEST(Bots, TutorialBotFinishesTheTutorialAndTheShopSells) {
    RunResult r = Play("tutorial", 4, 3);
    ASSERT_TRUE(r.started);
    EXPECT_TRUE(r.report["botProblems"].empty()) << r.report["botProblems"].dump();
    EXPECT_EQ(r.report["errors"], 0);
    EXPECT_EQ(r.report["tablesOnFloor"], 1);
    EXPECT_GT(r.report["purchases"].get<int>(), 0);
    bool tutorialDone = false, sold = false;
    for (auto& [name, t] : r.recorder.milestones()) {
        tutorialDone |= name == "tutorial completed";
        sold |= name == "first sale";
    }
    EXPECT_TRUE(tutorialDone);
    EXPECT_TRUE(sold);
}

// Same seed, same game: the bot's choices and the customers' draws repeat exactly.
TEST(Bots, CasualRunRepeatsForASeed) {
    RunResult a = Play("casual", 9, 8);
    RunResult b = Play("casual", 9, 8);
    ASSERT_TRUE(a.started && b.started);
    for (const char* k : {"purchases", "money", "tablesOnFloor", "botTaps", "customersSpawned", "soldProducts"})
        EXPECT_EQ(a.report[k], b.report[k]) << k;
    EXPECT_EQ(a.recorder.ToJson().dump(), b.recorder.ToJson().dump());
    // The casual player buys beyond the tutorial's table.
    EXPECT_GT(a.report["tablesOnFloor"].get<int>(), 1);
}

TEST(Bots, UnknownNameGivesNoBot) {
    EXPECT_EQ(MakeBot("speedrunner", 1), nullptr);
    for (auto& n : BotNames()) EXPECT_NE(MakeBot(n, 1), nullptr) << n;
}

TEST(Charts, LineChartScalesSeriesAndEscapesText) {
    std::string svg = SvgLineChart("Money <&>", "minutes", "$", {{"a&b", {{0, 0}, {10, 100}}}, {"flat", {{0, 5}}}});
    EXPECT_EQ(svg.rfind("<svg", 0), 0u);
    EXPECT_NE(svg.find("Money &lt;&amp;&gt;"), std::string::npos);
    EXPECT_NE(svg.find(">a&amp;b</text>"), std::string::npos);
    // The first series runs from the bottom-left corner of the plot to its top-right corner.
    EXPECT_NE(svg.find("points=\"80.0,370.0 610.0,40.0 \""), std::string::npos) << svg;
    EXPECT_NE(svg.find("</svg>"), std::string::npos);
    // No points at all still gives a valid, empty chart.
    std::string empty = SvgLineChart("none", "x", "y", {});
    EXPECT_NE(empty.find("</svg>"), std::string::npos);
    EXPECT_EQ(empty.find("nan"), std::string::npos);
}
