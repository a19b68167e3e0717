// Files that belong together (the wallet in the preferences and the floor) reach the disk as one:
// stopped after any step of the group, with or without a power cut, the next launch finds both
// old or, once it has finished the group, both new.
#include <gtest/gtest.h>

#include <cerrno>

#include "platform/Log.h"
#include "StorageTestUtil.h"

using namespace storagetest;
using Op = FaultyFileSystem::Op;

namespace {

struct State {
    int money = -1, stock = -1;
    bool operator==(const State&) const = default;
};

// A new launch on the disk: finish what the last run left (unless told not to), then read both
// stores.
State Relaunch(MemoryFileSystem& memory, bool finish = true) {
    DiskWriter writer(memory);
    if (finish) writer.FinishGroup(kDir);
    PrefsStore prefs(kPrefs, writer);
    prefs.Load();
    SaveStore saves(kDir, writer);
    State s;
    s.money = prefs.GetInt("Money", -1);
    if (auto g = saves.Read("Grid")) s.stock = (*g)[0]["ammount"].get<int>();
    return s;
}

// The old state, then a group paying 60 for 4 more units of stock.
void Play(MemoryFileSystem& memory, FaultyFileSystem& faulty, int dieAfter, bool* reached) {
    DiskWriter writer(faulty);
    PrefsStore prefs(kPrefs, writer);
    prefs.Load();
    SaveStore saves(kDir, writer);
    prefs.SetInt("Money", 100);
    saves.Write("Grid", GridValue(1));
    writer.Flush();
    int calls = 0;
    faulty.OnCall([&](Op op, int) {
        if (op == Op::Read) return;  // reading changes nothing on disk
        if (++calls == dieAfter) {
            *reached = true;
            faulty.FailEverything(EIO);  // from here on nothing reaches the disk: as good as dead
        }
    });
    writer.BeginGroup();
    prefs.SetInt("Money", 40);
    saves.Write("Grid", GridValue(5));
    writer.EndGroup();
    writer.Flush();
    faulty.OnCall(nullptr);
    (void)memory;
}

// Plays on `memory` with the disk stopping after `step` write steps; false when the change made
// fewer steps than that.
bool StoppedAfter(MemoryFileSystem& memory, int step) {
    FaultyFileSystem faulty(memory);
    bool reached = false;
    LogCapture quiet;
    Play(memory, faulty, step, &reached);
    return reached;
}

}  // namespace

TEST(StorageGroup, StoppedAfterAnyStepBothFilesAreOldOrBothNew) {
    const State before{100, 1}, after{40, 5};
    int points = 0, cases = 0, mixed = 0;
    for (bool powerCut : {false, true}) {
        for (int step = 1;; ++step) {
            MemoryFileSystem memory;
            if (!StoppedAfter(memory, step)) break;
            if (powerCut) memory.PowerLoss(static_cast<uint64_t>(step) * 7919u);
            LogCapture log;
            State got = Relaunch(memory);
            ++cases;
            points = std::max(points, step);
            if (got != before && got != after) {
                ++mixed;
                ADD_FAILURE() << "stopped after write step " << step << (powerCut ? " and a power cut" : "")
                              << ": money " << got.money << ", stock " << got.stock;
            }
            for (const LogLine& l : log.lines()) EXPECT_NE(l.level, LogLevel::Error) << l.text;
        }
    }
    EXPECT_GE(points, 20);  // the journal, two files, the journal removed
    EXPECT_EQ(mixed, 0);
    std::printf("grouped write: %d stop points, %d cases (with and without a power cut), %d mixed\n", points, cases, mixed);
}

// The journal is the only way the group could be finished: without FinishGroup a stop between
// the two files leaves them mixed, which is what the journal is there to mend.
TEST(StorageGroup, ALaunchThatFinishesNothingWouldSeeTheMix) {
    int mixedWithout = 0;
    for (int step = 1; step < 60; ++step) {
        MemoryFileSystem memory;
        if (!StoppedAfter(memory, step)) break;
        LogCapture quiet;
        State s = Relaunch(memory, /*finish=*/false);
        mixedWithout += s != State{100, 1} && s != State{40, 5};
    }
    EXPECT_GT(mixedWithout, 0);
}

TEST(StorageGroup, DamagedOrHostileJournalIsKeptAsideAndNothingIsWritten) {
    struct Case {
        const char* name;
        std::string journal;
    };
    const std::vector<Case> cases = {
        {"not JSON", "{\"files\":[{\"name\":\"Grid\""},
        {"a path out of the folder", R"({"files":[{"name":"../prefs.json","bytes":"x"}]})"},
        {"a helper file's name", R"({"files":[{"name":"Grid.lastgood","bytes":"x"}]})"},
        {"bytes not text", R"({"files":[{"name":"Grid","bytes":5}]})"},
        {"no files", R"({"files":[]})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryFileSystem memory;
        memory.Put(PathOf("Grid"), SaveStore::Encode(GridValue(2)));
        memory.Put(PathOf(DiskWriter::kJournalName), c.journal);
        LogCapture log;
        DiskWriter writer(memory);
        EXPECT_FALSE(writer.FinishGroup(kDir));
        std::string grid;
        memory.ReadAll(PathOf("Grid"), grid);
        EXPECT_EQ(grid, SaveStore::Encode(GridValue(2)));
        EXPECT_FALSE(memory.Exists(PathOf(DiskWriter::kJournalName)));
        EXPECT_TRUE(memory.Exists(PathOf(std::string(DiskWriter::kJournalName) + ".corrupt-1")));
        EXPECT_EQ(log.lines().size(), 1u);
    }
}
