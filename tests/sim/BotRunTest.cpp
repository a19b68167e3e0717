#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>

#include "content/ContentStore.h"
#include "content/Items.h"
#include "content/Table.h"
#include "content/Unlockable.h"
#include "platform/Application.h"
#include "platform/FileIO.h"
#include "platform/PlayerPrefs.h"
#include "platform/Runtime.h"
#include "platform/SceneManager.h"
#include "scene/GameContent.h"
#include "sim/Balance.h"
#include "sim/Bots.h"
#include "sim/SessionCheck.h"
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

// Taps alone take the bot through the whole tutorial; left running, the shop then sells from
// its table.
TEST(Bots, IdleBotFinishesTheTutorialAndTheShopSells) {
    RunResult r = Play("idle", 4, 3);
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

// The tutorial bot plays the same tutorial, then closes the app with Back and "Quit": the run
// stops there, while the idle bot's game goes on for the whole time.
TEST(Bots, TutorialBotLeavesTheAppWhereIdleStays) {
    RunResult tutorial = Play("tutorial", 4, 3);
    RunResult idle = Play("idle", 4, 3);
    ASSERT_TRUE(tutorial.started && idle.started);
    EXPECT_TRUE(tutorial.report["botProblems"].empty()) << tutorial.report["botProblems"].dump();
    bool done = false;
    for (auto& [name, t] : tutorial.recorder.milestones()) done |= name == "tutorial completed";
    EXPECT_TRUE(done);
    EXPECT_LT(tutorial.report["gameSeconds"].get<double>(), 60.0);
    EXPECT_NEAR(idle.report["gameSeconds"].get<double>(), 180.0, 1.0);
    EXPECT_EQ(tutorial.report["tablesOnFloor"], 1);
}

// A casual player who comes back for a while has every unlocked product on show, on tables that
// refill themselves (unless the floor is full), and has collected an achievement.
TEST(Bots, CasualPlayerShowsWhatChestsAndAchievementsUnlock) {
    RunSettings run;
    run.dataDir = FreshDir();
    run.seed = 2;
    run.minutes = 25;
    run.bot = "casual";
    RunResult r = RunGame(run);
    ASSERT_TRUE(r.started);
    nlohmann::json items, grid;
    auto readJson = [&](const std::string& id) {
        std::ifstream f(run.dataDir + "/" + id);
        std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        if (text.rfind("\xEF\xBB\xBF", 0) == 0) text = text.substr(3);
        return nlohmann::json::parse(text);
    };
    items = readJson("items");
    grid = readJson("Grid");
    SceneManager::ClearRegistry();
    std::error_code ec;
    std::filesystem::remove_all(run.dataDir, ec);

    std::set<int> shown, kinds;
    int tables = 0;
    for (auto& cell : grid)
        if (cell["type"] == "table") {
            ++tables;
            shown.insert(cell["itemID"].get<int>());
            kinds.insert(cell["tableID"].get<int>());
            EXPECT_TRUE(cell["autoFill"].get<bool>()) << cell.dump();
        }
    EXPECT_GT(items.size(), 3u);  // chests and achievements have unlocked more than the start
    // Products of the table kinds the player already owns are all on show, unless a table of the
    // kind with its stock costs more than the player held when it last looked in (a dearer kind
    // may be out of reach too). Money only grows between its visits, at most five minutes apart,
    // so the least of the last five minutes is no more than it kept after its last purchases.
    int64_t money = r.report["money"].get<int>();
    const auto& samples = r.recorder.samples();
    for (size_t i = samples.size() > 5 ? samples.size() - 5 : 0; i < samples.size(); ++i)
        money = std::min(money, samples[i].money);
    if (tables < 16) {
        for (auto& id : items)
            for (Items* p : GameContent().items()) {
                bool affordable = p->table && kinds.count(p->table->ID) &&
                                  p->table->price + p->price * static_cast<int>(p->positions.size()) <= money;
                if (p->ID == id.get<int>() && affordable) {
                    EXPECT_TRUE(shown.count(p->ID)) << "product " << p->Name << " not on show";
                }
            }
    }
    EXPECT_GT(r.report["achievementsCollected"].get<int>(), 0);
    EXPECT_GT(r.report["salesStarted"].get<int>(), 0);
    // The pacing figures see every collect the game counted, and each kind of reward moment.
    EXPECT_EQ(static_cast<int>(r.recorder.collected().size()), r.report["achievementsCollected"].get<int>());
    EXPECT_TRUE(r.recorder.skipped().empty());  // nothing reloads the scene in the first shop
    std::set<std::string> momentKinds;
    for (auto& m : r.recorder.moments()) momentKinds.insert(m.kind);
    for (const char* k : {"achievement", "chest", "sale", "purchase"}) EXPECT_TRUE(momentKinds.count(k)) << k;
}

namespace {
// A shop whose floor is full, every product unlocked and on show (some twice) and money to
// spare: only popularity is left to buy, through the unlockables window, the golden chest and the
// decoration window. A player who has come this far spends there instead of hoarding.
void FullShopWithMoney(const std::string& dir, int money) {
    if (Application::assetsPath().empty()) Application::SetPaths(dir, Runtime::DefaultAssetsDir());
    ContentStore& content = GameContent();
    ASSERT_EQ(content.items().size(), 34u);  // 8 of them are shown twice
    ASSERT_FALSE(content.items().empty());
    {
        PrefsStore prefs(FileIO::Join(dir, "prefs.json"));
        prefs.SetInt("tutorial", 1);
        prefs.SetInt("version", 1);
        prefs.SetInt("Money", money);
        prefs.SetInt("actualShop", 2);  // Street Gadgets, 6 x 7
        prefs.SetInt("soldProducts", 400);
        ASSERT_TRUE(prefs.Flush());
    }
    nlohmann::json tables = nlohmann::json::array(), items = nlohmann::json::array(), grid = nlohmann::json::array();
    for (Table* t : content.tables()) tables.push_back(t->ID);
    std::vector<Items*> all = content.items();
    for (Items* p : all) items.push_back(p->ID);
    const int xs = 6, ys = 7;
    for (int i = 0; i < xs * ys; ++i) {
        Items* p = all[static_cast<size_t>(i) % all.size()];  // the first 8 products twice
        grid.push_back({{"tableID", p->table->ID}, {"itemID", p->ID}, {"ammount", static_cast<int>(p->positions.size())},
                        {"x", i / ys}, {"y", i % ys}, {"autoFill", true}, {"rotated", false}, {"type", "table"}});
    }
    const std::string bom = "\xEF\xBB\xBF";
    for (auto& [id, j] : {std::pair<const char*, nlohmann::json*>{"tables", &tables}, {"items", &items}, {"Grid", &grid}})
        std::ofstream(dir + "/" + id, std::ios::binary) << bom << j->dump();
}
}  // namespace

TEST(Bots, PlayersSpendOnPopularityOnceTheFloorIsFull) {
    struct Case {
        const char* bot;
        double minutes;
    };
    for (const Case& c : {Case{"optimiser", 4}, Case{"casual", 25}}) {
        RunSettings run;
        run.dataDir = FreshDir();
        run.seed = 3;
        run.minutes = c.minutes;
        run.bot = c.bot;
        FullShopWithMoney(run.dataDir, 60000);
        if (HasFatalFailure()) return;
        RunResult r = RunGame(run);
        SceneManager::ClearRegistry();
        std::error_code ec;
        std::filesystem::remove_all(run.dataDir, ec);
        ASSERT_TRUE(r.started) << c.bot;
        SCOPED_TRACE(c.bot);
        EXPECT_TRUE(r.report["botProblems"].empty()) << r.report["botProblems"].dump();
        EXPECT_EQ(r.report["errors"], 0);
        EXPECT_EQ(r.report["windowState"], "none");
        const auto& pop = r.report["popularity"];
        // Every unlockable, the lower rows of the window too, which take scrolling to reach.
        int allUnlockables = 0;
        for (const Unlockable* u : GameContent().unlockables()) allUnlockables += u->popularity;
        EXPECT_EQ(pop["advertismentPoints"].get<int>(), allUnlockables);
        EXPECT_GT(r.report["decorationsOnFloor"].get<int>(), 0);
        EXPECT_GT(pop["decorationPoints"].get<int>(), 0);
        EXPECT_EQ(r.report["decorationsOnFloor"].get<int>() + r.report["tablesOnFloor"].get<int>(), 42);
        if (std::string(c.bot) == "optimiser") EXPECT_EQ(r.report["decorationsOnFloor"], 42 - 34);
        // The decorations took the place of tables that showed a product twice: everything is
        // still on show, and the shop is better known than the 142 points it started with.
        EXPECT_EQ(pop["sortiment"], 100);
        EXPECT_GT(pop["totalPoints"].get<int>(), 142);
    }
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

// The full load writes its preferences before the game starts: a data folder that does not exist
// yet must still give the last shop with its wallet, and one that cannot be made must stop the run.
TEST(Bots, FullLoadMakesItsDataFolderOrStops) {
    std::string base = FreshDir();
    ASSERT_FALSE(base.empty());
    RunSettings run;
    run.fullLoad = true;
    run.dataDir = base + "/not/there/yet";
    RunResult r = RunGame(run);
    SceneManager::ClearRegistry();
    ASSERT_TRUE(r.started);
    EXPECT_GT(r.report["actualShop"].get<int>(), 0);  // the last shop, not a new game in the first

    std::ofstream(base + "/a-file") << "x";
    run.dataDir = base + "/a-file/data";
    RunResult blocked = RunGame(run);
    SceneManager::ClearRegistry();
    EXPECT_FALSE(blocked.started);
    std::error_code ec;
    std::filesystem::remove_all(base, ec);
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

// Only the error lines the game is meant to write pass a long session; anything else is named
// with its count.
TEST(SessionCheck, ErrorLinesBeyondTheExpectedOnesAreReported) {
    struct Case {
        const char* log;
        std::vector<std::pair<std::string, int>> unexpected;
    } cases[] = {
        {"", {}},
        {"[info] give 5$\n[warning] Script: no active object X\n", {}},
        {"[error] došli coiny?!!!!!!!!!!\n[error] došli coiny?!!!!!!!!!!\n", {}},
        {"[error] došli coiny?!!!!!!!!!!\r\n", {}},
        {"[info] [error] not at the start\n[error] Save entry Grid has the wrong shape\n[error] Save entry Grid has the wrong shape",
         {{"Save entry Grid has the wrong shape", 2}}},
        {"[error] došli coiny?\n", {{"došli coiny?", 1}}},
    };
    for (auto& c : cases) EXPECT_EQ(UnexpectedErrorLines(c.log), c.unexpected) << c.log;
}
