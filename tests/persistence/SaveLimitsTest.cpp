// Saved files that are huge, not files at all, or hold numbers at the 32-bit edges: the game
// loads what it can, says what it refused, and never hangs, wraps or floods the log.
#include <gtest/gtest.h>

#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <future>

#include "SaveFixture.h"

using savefx::Game;
using savefx::MarkReturningPlayer;
using savefx::TempDir;

namespace {
const std::string kBom = "\xEF\xBB\xBF";

int LinesWith(const LogCapture& cap, const std::string& part) {
    int n = 0;
    for (const LogLine& l : cap.lines()) n += l.text.find(part) != std::string::npos;
    return n;
}

std::string Record(int x, int y) {
    return R"({"tableID":1,"itemID":1,"ammount":1,"x":)" + std::to_string(x) + R"(,"y":)" + std::to_string(y) +
           R"(,"type":"table"})";
}
}  // namespace

// Neither a link to an endless device nor a FIFO nor an oversized file is read; each is kept
// aside and the last good copy (or the default) is used.
TEST(SaveLimits, SaveEntriesThatAreNotSmallRegularFilesAreRefused) {
    struct Case {
        const char* name;
        std::function<void(const std::string&)> make;
        const char* why;
    };
    const std::vector<Case> cases = {
        {"link to /dev/zero", [](const std::string& p) { ASSERT_EQ(::symlink("/dev/zero", p.c_str()), 0); },
         "not a regular file"},
        {"FIFO", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, "not a regular file"},
        {"5 MB file", [](const std::string& p) {
             int fd = ::open(p.c_str(), O_WRONLY | O_CREAT, 0644);
             ASSERT_GE(fd, 0);
             ASSERT_EQ(::ftruncate(fd, 5 << 20), 0);  // sparse: cheap to make
             ::close(fd);
         },
         "larger than 4 MB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        ASSERT_TRUE(FileIO::WriteAtomic(dir.File("Grid.lastgood"), kBom + "[" + Record(2, 1) + "]"));
        c.make(dir.File("Grid"));
        SaveStore store(dir.str());
        LogCapture cap;
        // Run off the test thread so a read that blocks fails the test instead of hanging it.
        auto load = std::async(std::launch::async, [&] { return store.Load<SaveStore::json>("Grid", {}); });
        if (load.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
            int fd = ::open(dir.File("Grid").c_str(), O_WRONLY | O_NONBLOCK);  // lets a blocked open go
            if (fd >= 0) ::close(fd);
            FAIL() << "the load blocked";
        }
        SaveStore::json got = load.get();
        ASSERT_TRUE(got.is_array());
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0]["x"], 2);
        EXPECT_EQ(LinesWith(cap, std::string("Save entry Grid cannot be read (") + c.why + "); kept aside"), 1);
        // The next save replaces it with a real file.
        EXPECT_TRUE(store.Write("Grid", SaveStore::json::array()));
        struct stat st;
        ASSERT_EQ(::lstat(dir.File("Grid").c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
    }
}

TEST(SaveLimits, PreferencesThatAreAFifoDoNotHangTheLaunch) {
    TempDir dir;
    ASSERT_EQ(::mkfifo(dir.File("prefs.json").c_str(), 0600), 0);
    PrefsStore prefs(dir.File("prefs.json"));
    LogCapture cap;
    auto load = std::async(std::launch::async, [&] { return prefs.Load(); });
    if (load.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        int fd = ::open(dir.File("prefs.json").c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) ::close(fd);
        FAIL() << "the load blocked";
    }
    EXPECT_FALSE(load.get());
    EXPECT_EQ(LinesWith(cap, "cannot be read (not a regular file); kept aside"), 1);
}

TEST(SaveLimits, UnknownPreferenceKeysAreDroppedOnLoadWithOneLine) {
    TempDir dir;
    std::string junk;
    for (int i = 0; i < 60; ++i) junk += ",\"junk" + std::to_string(i) + "\":" + std::to_string(i);
    ASSERT_TRUE(FileIO::WriteAtomic(dir.File("prefs.json"),
                                    R"({"ints":{"Money":120,"tutorial":1)" + junk + R"(},"floats":{"music":0.5,"odd":1.5}})"));
    PrefsStore prefs(dir.File("prefs.json"));
    prefs.SetKnownKeys(SaveController::PrefsKeys());
    LogCapture cap;
    ASSERT_TRUE(prefs.Load());
    EXPECT_EQ(prefs.GetInt("Money"), 120);
    EXPECT_TRUE(prefs.HasKey("tutorial"));
    EXPECT_FLOAT_EQ(prefs.GetFloat("music"), 0.5f);
    EXPECT_FALSE(prefs.HasKey("junk7"));
    EXPECT_FALSE(prefs.HasKey("odd"));
    EXPECT_EQ(LinesWith(cap, "unknown key"), 1);
    EXPECT_EQ(LinesWith(cap, "has 61 unknown key(s)"), 1);
    // The next write carries only the game's keys.
    prefs.SetInt("Money", 121);
    EXPECT_EQ(prefs.Encode(), R"({"floats":{"music":0.5},"ints":{"Money":121,"tutorial":1}})");
}

// A floor file full of records that can't be placed gives a few examples and a count.
TEST(SaveLimits, AFloorOfManyBadRecordsLogsAFewLinesAndACount) {
    TempDir dir;
    std::string grid = "[" + Record(0, 0);
    for (int i = 0; i < 5000; ++i) grid += "," + Record(100 + i, 0);  // outside the 4 x 3 floor
    for (int i = 0; i < 5000; ++i) grid += "," + Record(0, 0);        // on an occupied cell
    grid += "]";
    ASSERT_TRUE(FileIO::WriteAtomic(dir.File("Grid"), kBom + grid));
    Game g(dir);
    MarkReturningPlayer(g.floor.prefs);
    LogCapture cap;
    g.Begin();
    ASSERT_NE(g.TableAt(0, 0), nullptr);
    EXPECT_LT(cap.lines().size(), 200u);
    EXPECT_GE(LinesWith(cap, "saved table outside the grid at 100,0, skipped"), 1);
    EXPECT_EQ(LinesWith(cap, "more log lines while loading the floor were left out"), 1);
}

// Coordinates and counters at the 32-bit edges are refused or clamped with a warning.
TEST(SaveLimits, CountersAndCellsAtThe32BitLimits) {
    TempDir dir;
    const std::string grid = "[" + Record(INT_MAX, 0) + "," + Record(0, INT_MIN) + "," + Record(1, 1) + "," +
                             R"({"tableID":1,"x":2147483647,"y":2147483647,"type":"decor"}])";
    ASSERT_TRUE(FileIO::WriteAtomic(dir.File("Grid"), kBom + grid));
    Game g(dir);
    MarkReturningPlayer(g.floor.prefs, INT_MIN, -1);
    g.floor.prefs.SetInt("progress", INT_MIN);
    LogCapture cap;
    g.Begin();
    ASSERT_NE(g.TableAt(1, 1), nullptr);
    EXPECT_EQ(LinesWith(cap, "saved table outside the grid at 2147483647,0, skipped"), 1);
    EXPECT_EQ(LinesWith(cap, "saved table outside the grid at 0,-2147483648, skipped"), 1);
    EXPECT_EQ(g.floor.wallet->money, 0);
    EXPECT_EQ(g.floor.wallet->bitcoin, 0);
    EXPECT_EQ(g.world.lootProgress, 0);
    EXPECT_EQ(LinesWith(cap, "Saved Money -2147483648 is negative; using 0"), 1);
    EXPECT_EQ(LinesWith(cap, "Saved Bitcoin -1 is negative; using 0"), 1);
    EXPECT_GE(LinesWith(cap, "Saved progress -2147483648 is negative; using 0"), 1);
}

TEST(SaveLimits, FloatToIntStopsAtTheLimits) {
    const std::vector<std::pair<float, int32_t>> cases = {
        {2147483647.f, INT_MAX}, {-2147483648.f, INT_MIN}, {-3e9f, INT_MIN}, {1e30f, INT_MAX},
        {NAN, 0},                {-2.7f, -2},            {2.7f, 2}};
    for (auto [v, want] : cases) EXPECT_EQ(Mathf::TruncToInt(v), want) << v;
    EXPECT_EQ(Mathf::RoundToInt(3e9f), INT_MAX);
    EXPECT_EQ(Mathf::AddClamped(INT_MAX, 1), INT_MAX);
    EXPECT_EQ(Mathf::AddClamped(INT_MIN, -2), INT_MIN);
}
