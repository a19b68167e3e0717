// Power cut at every call of a run of saves. The in-memory disk keeps only what was synced and
// then applies, drops or garbles each unsynced change; every entry must then load as its last
// confirmed version or the one being written, never anything else.
#include <gtest/gtest.h>

#include <map>

#include "StorageTestUtil.h"
#include "platform/Log.h"

using namespace storagetest;
using json = SaveStore::json;
using Op = FaultyFileSystem::Op;

namespace {

// The fields vary with n so that versions encode differently: steps 3, 7 and 11 give ids 1, 2 and
// 3 with ach1 equal to the step.
json Achievements(int n) { return json{{"id", 1 + n / 5}, {"ach1", n}, {"ach2", 0}, {"ach3", 0}}; }

// Encoded bytes per path, so preferences and save entries are compared the same way. A version
// enters issued before its write starts and enters durable when the writer confirms it.
struct Trace {
    std::map<std::string, std::string> issued, durable, issuedAtCrash;
    Op crashedAfter = Op::Count_;
    bool crashed = false;
};

// Alternating preference and save-store changes, as play makes them.
void Play(Disk& disk, Trace& run, int steps) {
    // It must begin with the same keys and values that Start stores, or its encoding would differ
    // from the real table's.
    PrefsStore shadow;  // predicts the preference file's bytes
    shadow.SetInt("Money", 0);
    shadow.SetInt("progress", 0);
    for (int s = 1; s <= steps; ++s) {
        // With 12 steps each case runs three times; Grid, for instance, is written at steps 1, 5
        // and 9.
        switch (s % 4) {
            case 0:
                shadow.SetInt("Money", s);
                // Recorded before the real change, because the power cut can come inside that call
                // and its callback copies issued at that moment.
                run.issued[kPrefs] = shadow.Encode();
                disk.prefs->SetInt("Money", s);
                break;
            case 1:
                run.issued[PathOf("Grid")] = SaveStore::Encode(GridValue(s));
                disk.saves->Write("Grid", GridValue(s));
                break;
            case 2:
                shadow.SetInt("progress", s);
                run.issued[kPrefs] = shadow.Encode();
                disk.prefs->SetInt("progress", s);
                break;
            case 3:
                run.issued[PathOf("Achievements")] = SaveStore::Encode(Achievements(s));
                disk.saves->Write("Achievements", Achievements(s));
                break;
        }
    }
}

void Start(Disk& disk, Trace& run) {
    disk.prefs->SetInt("Money", 0);
    disk.prefs->SetInt("progress", 0);
    disk.saves->Write("Grid", GridValue(0));
    disk.saves->Write("Achievements", Achievements(0));
    disk.Reopen();
    // The baseline is what the reopened store holds, so every path has a confirmed version before
    // the first cut.
    run.issued = {{kPrefs, disk.prefs->Encode()},
                  {PathOf("Grid"), SaveStore::Encode(GridValue(0))},
                  {PathOf("Achievements"), SaveStore::Encode(Achievements(0))}};
    run.durable = run.issued;
    disk.writer->OnDurable([&run](const std::string& path, const std::string& bytes) { run.durable[path] = bytes; });
}

}  // namespace

TEST(StoragePowerLoss, EveryCrashPointLoadsTheOldOrTheNewVersion) {
    constexpr int kSteps = 12;
    // How many calls a clean run makes.
    int total = 0;
    {
        Disk disk;
        Trace run;
        Start(disk, run);
        // Hooked after Start so that setup calls aren't counted. The crash runs hook at the same
        // point, which makes k number the same calls.
        disk.faulty.OnCall([&](Op, int) { ++total; });
        Play(disk, run, kSteps);
    }
    // With a total of zero the loop below would never run and the test would pass without checking
    // anything.
    ASSERT_GT(total, 50);

    std::map<std::string, int> perPoint;
    int crashes = 0, violations = 0, fromLastGood = 0;
    MemoryFileSystem::PowerLossReport sum;
    for (int k = 1; k <= total; ++k)
        for (uint64_t seed = 1; seed <= 6; ++seed) {
            SCOPED_TRACE("crash after call " + std::to_string(k) + " seed " + std::to_string(seed));
            Disk disk;
            Trace run;
            Start(disk, run);
            int calls = 0;
            disk.faulty.OnCall([&](Op op, int) {
                // Calls count from 1 and only the k-th matches, so later failing calls can't
                // replace the snapshot.
                if (++calls != k) return;
                run.crashed = true;
                run.crashedAfter = op;
                // Play carries on after the cut and keeps changing issued. If the cut comes at
                // step 5, step 9 still records a newer Grid that must not count as an acceptable
                // result.
                run.issuedAtCrash = run.issued;
                disk.faulty.FailEverything(EIO);  // the machine stops here
            });
            {
                LogCapture quiet;
                Play(disk, run, kSteps);
                disk.Close();
            }
            ASSERT_TRUE(run.crashed);
            // Mixing in k gives every pair its own seed while k stays below 7919: seed 1 with call
            // 1 gives 7920, seed 2 with call 1 gives 15839.
            auto report = disk.memory.PowerLoss(seed * 7919 + k);
            sum.entryChangesApplied += report.entryChangesApplied;
            sum.entryChangesDropped += report.entryChangesDropped;
            sum.contentsApplied += report.contentsApplied;
            sum.contentsDropped += report.contentsDropped;
            sum.contentsScrambled += report.contentsScrambled;
            // The disk must work again before Reopen, otherwise loading would meet the simulated
            // errors rather than the state the power cut left.
            disk.faulty.Heal();
            disk.faulty.OnCall(nullptr);
            LogCapture cap;
            disk.Reopen();
            fromLastGood += cap.Count("Save entry Grid loaded from the last good copy") +
                            cap.Count("Save entry Achievements loaded from the last good copy") +
                            cap.Count("Preferences loaded from the last good copy /data/prefs.json.lastgood");
            std::map<std::string, std::string> loaded = {{kPrefs, disk.prefs->Encode()}};
            for (const char* id : {"Grid", "Achievements"}) {
                auto v = disk.saves->Read(id);
                // A missing entry is a violation too, since both entries were saved in Start and
                // "(none)" equals neither accepted version.
                loaded[PathOf(id)] = v ? SaveStore::Encode(*v) : "(none)";
            }
            for (auto& [path, bytes] : loaded) {
                // If step 1 was confirmed and the cut hits the write of step 5, Grid may load as
                // GridValue(1) or GridValue(5), but GridValue(0) fails.
                bool ok = bytes == run.durable[path] || bytes == run.issuedAtCrash[path];
                if (!ok) {
                    ++violations;
                    ADD_FAILURE() << path << " loaded " << bytes << "\nconfirmed " << run.durable[path]
                                  << "\nbeing written " << run.issuedAtCrash[path];
                }
            }
            ++crashes;
            ++perPoint[FaultyFileSystem::Name(run.crashedAfter)];
        }
    EXPECT_EQ(violations, 0);
    std::string points;
    for (auto& [name, n] : perPoint) points += " after-" + name + "=" + std::to_string(n);
    std::printf("power cuts: %d (%d calls x 6 seeds), bad loads: %d, loads from a last-good copy: %d\n"
                "  per sync point:%s\n  unsynced folder changes kept %d / dropped %d; unsynced contents kept %d / "
                "dropped %d / garbled %d\n",
                crashes, total, violations, fromLastGood, points.c_str(), sum.entryChangesApplied,
                sum.entryChangesDropped, sum.contentsApplied, sum.contentsDropped, sum.contentsScrambled);
    RecordProperty("power_cuts", crashes);
}

TEST(StoragePowerLoss, SkippingTheSyncsWouldBeCaught) {
    // The check above must be able to fail: a writer that renames without syncing the temp file
    // loses whole entries at a power cut.
    int garbled = 0;
    // Whether the contents survive depends on the seed, so several are tried and a single garbled
    // result is enough.
    for (uint64_t seed = 1; seed <= 20; ++seed) {
        MemoryFileSystem disk;
        disk.Put(PathOf("Grid"), SaveStore::Encode(GridValue(1)));
        int fd;
        disk.Create(PathOf("Grid.tmp"), fd);
        std::string bytes = SaveStore::Encode(GridValue(2));
        size_t n;
        disk.Write(fd, bytes.data(), bytes.size(), n);
        disk.Close(fd);
        disk.Rename(PathOf("Grid.tmp"), PathOf("Grid"));
        // Only the folder is synced, so the new name can last while the bytes behind it, never
        // synced, are lost.
        disk.SyncDir(kDir);
        disk.PowerLoss(seed);
        std::string after;
        disk.ReadAll(PathOf("Grid"), after);
        // Adds 1 when the file is neither the whole old version nor the whole new one; an empty or
        // partly written file counts.
        garbled += after != SaveStore::Encode(GridValue(1)) && after != bytes;
    }
    EXPECT_GT(garbled, 0);
}
