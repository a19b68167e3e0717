#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/FileIO.h"
#include "sim/Balance.h"
#include "sim/BalanceReport.h"
#include "sim/SimRun.h"

namespace {
std::string ReadText(const std::string& path) {
    std::string text;
    FileIO::ReadAll(path, text);
    return text;
}
}  // namespace

TEST(BalanceFigures, LongestGapBetweenMoments) {
    struct Case {
        std::vector<double> times;
        double from, to, gap, start;
    } cases[] = {
        {{}, 0, 1800, 1800, 0},                      // nothing at all: the whole stretch
        {{100, 400, 200}, 0, 1800, 1400, 400},       // unsorted; the stretch after the last moment
        {{500, 600, 1700}, 0, 1800, 1100, 600},      // the middle
        {{-50, 50, 1900, 2000}, 0, 1800, 1750, 50},  // moments outside the range do not count
        {{0, 1800}, 0, 1800, 1800, 0},               // on the edges
        {{900, 900, 900}, 0, 1800, 900, 0},          // repeats
    };
    for (auto& c : cases) {
        double start = -1;
        EXPECT_DOUBLE_EQ(LongestGap(c.times, c.from, c.to, &start), c.gap) << c.times.size();
        EXPECT_DOUBLE_EQ(start, c.start) << c.times.size();
    }
}

// The recorder's set of the kinds and products on the floor, refilled every half second.
TEST(BalanceFigures, PointerSetKeepsItsMembersThroughGrowthAndClears) {
    std::vector<int> things(300);
    PointerSet set;
    EXPECT_FALSE(set.Has(&things[0]));  // never filled
    for (int round = 0; round < 2; ++round) {
        set.Clear();
        // A floor's worth with repeats, then more than the table first holds.
        for (size_t i = 0; i < things.size(); ++i) set.Insert(&things[(i * 7) % (100 + 100 * round)]);
        set.Insert(nullptr);  // a table with no kind: nothing to remember
        for (size_t i = 0; i < things.size(); ++i)
            EXPECT_EQ(set.Has(&things[i]), i < static_cast<size_t>(100 + 100 * round)) << round << " " << i;
        EXPECT_FALSE(set.Has(nullptr));
    }
    set.Clear();
    for (int& t : things) EXPECT_FALSE(set.Has(&t));
}

TEST(BalanceFigures, EarningAgainWithoutAds) {
    using P = EarnOptions::Placed;
    struct Case {
        const char* what;
        int64_t money;
        EarnOptions o;
        bool can;
    } cases[] = {
        {"stock still on a table", 0, {{P{38, 12, true}}, 0, 52}, true},
        {"money for one unit", 12, {{P{38, 12, false}}, 0, 52}, true},
        {"one unit short", 11, {{P{0, 12, false}}, 0, 0}, false},
        {"selling one table pays a unit on the other", 0, {{P{38, 12, false}, P{0, 30, false}}, 0, 0}, true},
        {"the table kept is the dear one", 0, {{P{5, 12, false}, P{9, 30, false}}, 0, 0}, false},
        {"a table that can show nothing unlocked", 100, {{P{38, 0, false}}, 0, 0}, false},
        {"selling everything buys a new table and a unit", 10, {{P{38, 0, false}}, 5, 52}, true},
        {"an empty floor and too little for a table", 51, {{}, 0, 52}, false},
        {"an empty floor and enough", 52, {{}, 0, 52}, true},
        {"decorations sold back", 0, {{}, 60, 52}, true},
    };
    for (auto& c : cases) EXPECT_EQ(CanEarnAgain(c.money, c.o), c.can) << c.what;
}

TEST(BalanceFigures, PacingReadFromARun) {
    nlohmann::ordered_json b = nlohmann::ordered_json::parse(R"({
      "milestonesSeconds": {"first sale": 20, "shop 3": 6000, "shop 2": 1200, "shop 10": 40000},
      "moments": [{"s": 60, "kind": "sale"}, {"s": 400, "kind": "purchase"}, {"s": 2500, "kind": "chest"}],
      "achievementsCollected": [{"name": "Ach1", "s": 100, "newRewards": 2}, {"name": "Ach2", "s": 7300, "newRewards": 0},
                                {"name": "Ach5", "s": 7100, "newRewards": 0}],
      "achievementsSkipped": [{"name": "Ach3", "s": 7000}, {"name": "Ach4", "s": 7300}],
      "earning": {"checks": 90, "deadEnds": 1, "spentEverythingDeadEnds": 2}
    })");
    PacingFigures f = ReadPacing(b);
    ASSERT_EQ(f.shopMinutes.size(), 3u);  // in shop order, shop 10 after shop 3
    EXPECT_DOUBLE_EQ(f.shopMinutes[0], 20);
    EXPECT_DOUBLE_EQ(f.shopMinutes[1], 100);
    EXPECT_DOUBLE_EQ(f.shopMinutes[2], 40000 / 60.0);
    // Moments after minute 30 do not count; 400 s to 1800 s is the longest stretch.
    EXPECT_DOUBLE_EQ(f.longestGapMinutes, 1400 / 60.0);
    EXPECT_DOUBLE_EQ(f.longestGapFromMinute, 400 / 60.0);
    EXPECT_EQ(f.collected, 3);
    EXPECT_EQ(f.collectedEarly, 2);  // within two hours (7200 s)
    EXPECT_EQ(f.collectedWithNothingNew, 2);
    EXPECT_EQ(f.skipped, 2);
    EXPECT_EQ(f.skippedEarly, 1);
    EXPECT_EQ(f.deadEnds, 3);
    EXPECT_EQ(f.earnChecks, 90);
}

// Two seeds in two processes: each seed's folder holds its own figures, and the summary puts
// them side by side; the casual bot plays on past the common stretch.
TEST(BalanceReport, SeedsInParallelAddUpInOneSummary) {
    BalanceSettings s;
    s.outDir = FreshDir();
    ASSERT_FALSE(s.outDir.empty());
    s.base.framesPerSecond = 20;
    s.firstSeed = 1;
    s.lastSeed = 2;
    s.jobs = 2;
    s.minutes = 4;
    s.casualHours = 0.1;
    s.bots = {"casual"};
    ASSERT_EQ(RunBalance(s), 0);
    for (uint32_t seed : {1u, 2u}) {
        std::string dir = s.outDir + "/seed-" + std::to_string(seed);
        auto j = nlohmann::json::parse(ReadText(dir + "/balance.json"), nullptr, false);
        ASSERT_FALSE(j.is_discarded()) << seed;
        EXPECT_EQ(j["seed"], seed);
        auto& casual = j["bots"]["casual"];
        EXPECT_NEAR(casual["report"]["gameSeconds"].get<double>(), 360, 1);
        EXPECT_NEAR(casual["reportAt"]["gameSeconds"].get<double>(), 240, 30);
        EXPECT_FALSE(casual["balance"]["moments"].empty());
        EXPECT_NE(ReadText(dir + "/summary.md").find("seed " + std::to_string(seed)), std::string::npos);
        EXPECT_TRUE(std::filesystem::exists(dir + "/money.svg"));
    }
    std::string md = ReadText(s.outDir + "/summary.md");
    EXPECT_NE(md.find("Seeds 1–2"), std::string::npos);
    EXPECT_NE(md.find("\n| 1 |"), std::string::npos);
    EXPECT_NE(md.find("\n| 2 |"), std::string::npos);
    EXPECT_NE(md.find("second shop in 15–30 game minutes"), std::string::npos);
    EXPECT_NE(ReadText(s.outDir + "/rewards.svg").find(">seed 2</text>"), std::string::npos);
    std::error_code ec;
    std::filesystem::remove_all(s.outDir, ec);
}
