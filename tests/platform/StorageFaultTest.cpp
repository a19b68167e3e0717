// Disk errors at every step of a save: the file on disk is always the old or the new whole
// version, the failure is logged, the game's values stay in memory, and they reach the disk once
// the disk works again.
#include <gtest/gtest.h>

#include <cerrno>
#include <vector>

#include "StorageTestUtil.h"
#include "platform/Log.h"

using namespace storagetest;
using json = SaveStore::json;
using Op = FaultyFileSystem::Op;

namespace {

json Codes(int version) { return version == 1 ? json::array({"A"}) : json::array({"A", "B"}); }

// The value a fresh launch would load for an entry: the file, else its last-good copy.
std::optional<json> OnDisk(Disk& disk, const std::string& id) {
    for (const std::string& path : {PathOf(id), PathOf(id) + ".lastgood"}) {
        if (!disk.memory.Exists(path)) continue;
        json v;
        std::string why;
        if (SaveStore::Decode(disk.Bytes(path), v, why)) return v;
        ADD_FAILURE() << path << " " << why;
        return std::nullopt;
    }
    return std::nullopt;
}
std::optional<int> MoneyOnDisk(Disk& disk) {
    std::map<std::string, int> ints;
    std::map<std::string, float> floats;
    std::string why;
    if (!PrefsStore::Decode(disk.Bytes(kPrefs), ints, floats, why)) {
        ADD_FAILURE() << "prefs " << why;
        return std::nullopt;
    }
    return ints["Money"];
}

void WriteVersion(Disk& disk, int v) {
    disk.prefs->SetInt("Money", v);
    disk.saves->Write("Grid", GridValue(v));
    disk.prefs->SetInt("progress", v);
    disk.saves->Write("Codes", Codes(v));
}

bool Logged(const LogCapture& cap) {
    for (const LogLine& l : cap.lines())
        if (l.level != LogLevel::Info) return true;
    return false;
}

}  // namespace

TEST(StorageFaults, EveryFailingCallLeavesOldOrNewAndIsReported) {
    const std::vector<Op> ops = {Op::Create, Op::Write, Op::Sync,   Op::Close, Op::Rename,
                                 Op::Link,   Op::Remove, Op::SyncDir, Op::Read};
    int cases = 0, hit = 0;
    for (Op op : ops)
        for (int nth = 1; nth <= 8; ++nth)
            for (int err : {ENOSPC, EIO})
                for (bool sticky : {false, true}) {
                    SCOPED_TRACE(std::string(FaultyFileSystem::Name(op)) + " #" + std::to_string(nth) + " errno " +
                                 std::to_string(err) + (sticky ? " sticky" : ""));
                    Disk disk;
                    WriteVersion(disk, 1);
                    disk.Reopen();  // a new launch: the writer checks files before keeping copies
                    LogCapture cap;
                    int before = disk.faulty.failures();
                    disk.faulty.FailAt(op, nth, err, sticky);
                    WriteVersion(disk, 2);
                    bool failed = disk.faulty.failures() > before;
                    hit += failed;
                    ++cases;
                    // 0 failures unreported.
                    if (failed) {
                        EXPECT_TRUE(Logged(cap));
                    }
                    // The game's values are the new ones whatever the disk did.
                    EXPECT_EQ(disk.prefs->GetInt("Money"), 2);
                    EXPECT_EQ(disk.prefs->GetInt("progress"), 2);
                    EXPECT_EQ(disk.saves->Read("Grid"), GridValue(2));
                    EXPECT_EQ(disk.saves->Read("Codes"), Codes(2));
                    // On disk: old or new, whole.
                    auto money = MoneyOnDisk(disk);
                    EXPECT_TRUE(money == 1 || money == 2);
                    auto grid = OnDisk(disk, "Grid");
                    EXPECT_TRUE(grid == GridValue(1) || grid == GridValue(2));
                    auto codes = OnDisk(disk, "Codes");
                    EXPECT_TRUE(codes == Codes(1) || codes == Codes(2));
                    // The disk recovers: everything new reaches it.
                    disk.faulty.Heal();
                    EXPECT_TRUE(disk.writer->Flush());
                    disk.Reopen();
                    EXPECT_EQ(disk.prefs->GetInt("Money"), 2);
                    EXPECT_EQ(disk.prefs->GetInt("progress"), 2);
                    EXPECT_EQ(disk.saves->Read("Grid"), GridValue(2));
                    EXPECT_EQ(disk.saves->Read("Codes"), Codes(2));
                }
    RecordProperty("fault_cases", cases);
    std::printf("I/O-error cases: %d, of which the fault hit a call: %d\n", cases, hit);
}

TEST(StorageFaults, ShortWritesStillGiveWholeFiles) {
    for (size_t limit : {1, 2, 7, 100}) {
        Disk disk;
        disk.faulty.LimitWrites(limit);
        WriteVersion(disk, 1);
        WriteVersion(disk, 2);
        disk.Reopen();
        EXPECT_EQ(disk.prefs->GetInt("Money"), 2);
        EXPECT_EQ(disk.saves->Read("Grid"), GridValue(2));
        EXPECT_EQ(disk.Bytes(PathOf("Grid")), SaveStore::Encode(GridValue(2)));
    }
}

TEST(StorageFaults, FullDiskWithWorkerKeepsEverythingUntilThereIsRoom) {
    Disk disk(DiskWriter::Mode::Background);
    WriteVersion(disk, 1);
    ASSERT_TRUE(disk.writer->Flush());
    LogCapture cap;
    disk.faulty.FailEverything(ENOSPC);
    for (int v = 2; v <= 300; ++v) WriteVersion(disk, v);
    // Reads see the latest at once, the disk still has the old whole version.
    EXPECT_EQ(disk.prefs->GetInt("Money"), 300);
    EXPECT_EQ(disk.saves->Read("Codes"), Codes(300));
    EXPECT_FALSE(disk.writer->Flush());
    EXPECT_EQ(MoneyOnDisk(disk), 1);
    EXPECT_EQ(OnDisk(disk, "Grid"), GridValue(1));
    // Whichever file was at the head when the disk filled says so, once.
    int reported = 0;
    for (const LogLine& l : cap.lines())
        reported += l.level == LogLevel::Error && l.text.rfind("Cannot save /data/", 0) == 0 &&
                    l.text.find("(create): No space left on device; the change is kept in memory and will be written "
                                "again") != std::string::npos;
    EXPECT_EQ(reported, 1);
    // However long it lasts, the queue stays small.
    EXPECT_LE(disk.writer->pending(), 65u);
    disk.faulty.Heal();
    EXPECT_TRUE(disk.writer->Flush());
    EXPECT_EQ(disk.writer->pending(), 0u);
    disk.Reopen();
    EXPECT_EQ(disk.prefs->GetInt("Money"), 300);
    EXPECT_EQ(disk.prefs->GetInt("progress"), 300);
    EXPECT_EQ(disk.saves->Read("Grid"), GridValue(300));
}

// A disk that stops taking writes while full floor saves (~14 KB each) keep coming between
// preference changes: the queue is bounded in bytes too, not only in files, so waiting copies
// can't pile up in memory; the newest of each still lands once there is room.
TEST(StorageFaults, StalledDiskKeepsFewBigCopiesWaiting) {
    Disk disk(DiskWriter::Mode::Background);
    auto floor = [](int v) {
        json cells = json::array();
        for (int i = 0; i < 120; ++i)
            cells.push_back({{"tableID", i % 9}, {"itemID", v}, {"ammount", i % 11}, {"x", i % 10}, {"y", i / 10},
                             {"autoFill", true}, {"rotated", false}, {"type", "table"}});
        return cells;
    };
    ASSERT_GT(SaveStore::Encode(floor(0)).size(), 11000u);
    LogCapture cap;
    disk.faulty.FailEverything(ENOSPC);
    size_t most = 0;
    for (int v = 1; v <= 40; ++v) {
        disk.saves->Write("Grid", floor(v));
        disk.prefs->SetInt("Money", v);
        most = std::max(most, disk.writer->pending());
    }
    EXPECT_LE(most, 12u);  // a handful of floor copies at most, not 40 of each
    disk.faulty.Heal();
    EXPECT_TRUE(disk.writer->Flush());
    disk.Reopen();
    EXPECT_EQ(disk.saves->Read("Grid"), floor(40));
    EXPECT_EQ(disk.prefs->GetInt("Money"), 40);
}
