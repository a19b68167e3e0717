// A child process saves at random while the parent kills it (SIGKILL) at random moments and at
// fixed points of a save. After each kill every file must load, and each value must lie between
// the last change the child saw confirmed and the last one it made.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <random>
#include <sstream>

#include "platform/DiskWriter.h"
#include "platform/FaultyFileSystem.h"
#include "platform/Log.h"
#include "platform/PlayerPrefs.h"
#include "platform/SaveStore.h"

using json = SaveStore::json;
using Op = FaultyFileSystem::Op;

namespace {

// The counter k travels in "ammount", which CounterIn and the test read back; the other fields
// stay constant.
json Grid(int k) {
    return json::array({{{"tableID", 3}, {"itemID", 7}, {"ammount", k}, {"x", 0}, {"y", 0}, {"autoFill", false},
                         {"rotated", false}, {"type", "table"}}});
}
json Ach(int k) { return {{"id", 1}, {"ach1", k}, {"ach2", 0}, {"ach3", 0}}; }

// The counter a file's bytes carry, or -1.
int CounterIn(const std::string& name, const std::string& bytes) {
    if (name == "prefs.json") {
        std::map<std::string, int> ints;
        std::map<std::string, float> floats;
        std::string why;
        // A readable file without the key gives 0, which keeps "nothing saved yet" apart from the
        // -1 of a file that can't be decoded.
        return PrefsStore::Decode(bytes, ints, floats, why) ? ints["Money"] : -1;
    }
    json v;
    std::string why;
    if (!SaveStore::Decode(bytes, v, why)) return -1;
    return name == "Grid" ? v[0]["ammount"].get<int>() : v["ach1"].get<int>();
}

// There are three ways to die: in the nth call of a given file operation, after the nth durable
// preference write, or by the parent's signal. Only Count_ with afterPrefs false means the last.
struct KillPoint {
    const char* name;
    Op op;             // Count_ = kill from the parent at a random moment
    bool afterPrefs;   // kill once a preference write is on disk, before the next write
};

// Writes straight to the pipe, because lines held in a stream buffer would be lost with the killed
// process.
void Say(int fd, const std::string& line) {
    std::string l = line + "\n";
    (void)!::write(fd, l.data(), l.size());  // under PIPE_BUF: one piece even from two threads
}

[[noreturn]] void Child(const std::string& dir, int out, const KillPoint& point, int nth, uint32_t seed) {
    Debug::SetEcho(false);
    FaultyFileSystem fs(FileSystem::Real());
    bool fixed = point.op != Op::Count_ || point.afterPrefs;
    if (point.op != Op::Count_)
        fs.OnCall([&](Op op, int n) {
            // SIGKILL can't be caught and runs no destructors, so nothing gets a chance to finish
            // the save on the way out.
            if (op == point.op && n == nth) ::raise(SIGKILL);
        });
    // Random kills use the background writer, so they can also land while changes are still
    // waiting for its worker.
    DiskWriter writer(fs, fixed ? DiskWriter::Mode::Immediate : DiskWriter::Mode::Background);
    int prefsDone = 0;
    writer.OnDurable([&](const std::string& path, const std::string& bytes) {
        std::string name = std::filesystem::path(path).filename();
        // The counter is read from the bytes that were written, since the loop may have moved on
        // to a larger k by now. Sending it before the kill below means the parent will insist on
        // finding this value.
        Say(out, "D " + name + " " + std::to_string(CounterIn(name, bytes)));
        if (point.afterPrefs && name == "prefs.json" && ++prefsDone == nth) ::raise(SIGKILL);
    });
    PrefsStore prefs(dir + "/prefs.json", writer);
    prefs.Load();
    SaveStore saves(dir, writer);
    std::mt19937 rng(seed);
    // One counter serves all three files, so each file's values only grow, but with gaps.
    for (int k = 1; k < 100000; ++k) {
        switch (rng() % 3) {
            case 0:
                // Announced before the change, since the process can die inside SetInt with the
                // new value already on disk. Announced afterwards, that value would look like one
                // nobody made.
                Say(out, "I prefs.json " + std::to_string(k));
                prefs.SetInt("Money", k);
                break;
            case 1:
                Say(out, "I Grid " + std::to_string(k));
                saves.Write("Grid", Grid(k));
                break;
            default:
                Say(out, "I Achievements " + std::to_string(k));
                saves.Write("Achievements", Ach(k));
        }
        // Fixed points hammer the disk; random kills pace the changes like play does (a sale or
        // a tap every few milliseconds at the most).
        if (fixed) {
            if (rng() % 4 == 0) ::usleep(rng() % 300);
        } else {
            ::usleep(1000 + rng() % 4000);
        }
        // nth is at most 12, so a child still alive after 400 changes is taken not to reach its
        // point. Its exit code tells the parent that this was no kill.
        if (fixed && k > 400) break;
    }
    ::_exit(3);  // the kill point was never reached
}

// A name missing from a map means that no such line arrived, which the test treats as 0.
struct Outcome {
    bool killed = false;
    std::map<std::string, int> issued, confirmed;
};

// Forks a child, gathers its lines and kills it when killAfterMs is up, unless it has ended by
// itself.
Outcome RunOnce(const std::string& dir, const KillPoint& point, int nth, uint32_t seed, int killAfterMs) {
    int fds[2];
    EXPECT_EQ(::pipe(fds), 0);
    pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        Child(dir, fds[1], point, nth, seed);
    }
    ::close(fds[1]);
    // The parent's write end is closed by now, so the child holds the only one and its death shows
    // up as end of file. That is what ends the loop below.
    std::string text;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(killAfterMs);
    bool sent = false;
    char buf[4096];
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (!sent && left.count() <= 0) {
            ::kill(pid, SIGKILL);
            sent = true;
        }
        // The wait lasts no longer than the time left, so the kill goes out on time even if the
        // child is silent.
        pollfd p{fds[0], POLLIN, 0};
        ::poll(&p, 1, sent ? 1000 : static_cast<int>(std::max<int64_t>(1, left.count())));
        // A timeout leaves revents at 0 and goes round again to look at the deadline. A hang-up
        // goes on to the read, which first drains what the child sent before it died.
        if (!(p.revents & (POLLIN | POLLHUP))) continue;
        ssize_t n = ::read(fds[0], buf, sizeof buf);
        if (n <= 0) break;
        text.append(buf, static_cast<size_t>(n));
    }
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    Outcome o;
    o.killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    std::istringstream lines(text);
    std::string kind, name;
    int k;
    while (lines >> kind >> name >> k) {
        auto& m = kind == "I" ? o.issued : o.confirmed;
        // The largest counter is the newest, as k only goes up.
        m[name] = std::max(m[name], k);
    }
    return o;
}

}  // namespace

TEST(StorageKill, KilledWhileSavingEveryFileLoadsWithinItsConfirmedRange) {
    std::vector<KillPoint> points = {
        {"random moment", Op::Count_, false}, {"after the temp write", Op::Write, false},
        {"after the sync", Op::Sync, false},  {"after the last-good link", Op::Link, false},
        {"after the rename", Op::Rename, false}, {"after the folder sync", Op::SyncDir, false},
        {"between a preference write and the next write", Op::Count_, true},
    };
    // mkdtemp fills in the X's in place, which is why it gets the string's own buffer.
    std::string base = (std::filesystem::temp_directory_path() / "shopfront-kill-XXXXXX").string();
    ASSERT_NE(::mkdtemp(base.data()), nullptr);
    // The fixed seed repeats the kill points and the children's choices, though where a timed kill
    // lands still varies from run to run.
    std::mt19937 rng(20261222);
    int kills = 0, unreadable = 0, outOfRange = 0, notReached = 0, lostFiles = 0, lostChanges = 0, randomKills = 0;
    std::map<std::string, int> perPoint;
    for (const KillPoint& point : points) {
        int trials = point.op == Op::Count_ && !point.afterPrefs ? 24 : 6;
        for (int t = 0; t < trials; ++t) {
            // The sum is the number of runs so far, so each child starts in an empty folder of its
            // own.
            std::string dir = base + "/" + std::to_string(kills + notReached);
            std::filesystem::create_directories(dir);
            int nth = 1 + static_cast<int>(rng() % 12);
            bool random = point.op == Op::Count_ && !point.afterPrefs;
            // Random kills come after 10 to 119 ms. At the fixed points the child kills itself,
            // and the 20 seconds only stop a hung one from blocking the test.
            Outcome o = RunOnce(dir, point, nth, rng(), random ? 10 + static_cast<int>(rng() % 110) : 20000);
            if (!o.killed) {
                ++notReached;
                continue;
            }
            ++kills;
            ++perPoint[point.name];
            // A new launch on what the killed child left.
            LogCapture cap;
            DiskWriter writer;
            PrefsStore prefs(dir + "/prefs.json", writer);
            SaveStore saves(dir, writer);
            std::map<std::string, int> loaded;
            if (!prefs.Load()) ++unreadable;
            loaded["prefs.json"] = prefs.GetInt("Money", 0);
            if (auto g = saves.Read("Grid")) loaded["Grid"] = (*g)[0]["ammount"].get<int>();
            if (auto a = saves.Read("Achievements")) loaded["Achievements"] = (*a)["ach1"].get<int>();
            for (const LogLine& l : cap.lines())
                if (l.level == LogLevel::Error) {
                    ++unreadable;
                    ADD_FAILURE() << point.name << ": " << l.text;
                }
            for (const char* name : {"prefs.json", "Grid", "Achievements"}) {
                // A file not there counts as 0, which passes only if no save of it was confirmed.
                // With 12 confirmed and 15 made, anything from 12 to 15 is fine; 11 would be a
                // lost save.
                int got = loaded.count(name) ? loaded[name] : 0;
                int lo = o.confirmed.count(name) ? o.confirmed[name] : 0;
                int hi = o.issued.count(name) ? o.issued[name] : 0;
                if (got < lo || got > hi) {
                    ++outOfRange;
                    ADD_FAILURE() << point.name << ": " << name << " loaded " << got << ", confirmed " << lo
                                  << ", last made " << hi;
                }
                // Being behind the newest change is allowed, so this is only counted. The gap is
                // measured in k, which the three files share: made 20 and loaded 17 counts as 3,
                // even if 18 and 19 went to other files.
                if (random) {
                    lostFiles += hi - got > 0;
                    lostChanges += hi - got;
                }
            }
            randomKills += random;
        }
    }
    std::filesystem::remove_all(base);
    EXPECT_EQ(unreadable, 0);
    EXPECT_EQ(outOfRange, 0);
    // 60 runs are tried, 24 random and 6 at each of six fixed points. Without this floor the
    // checks could pass with hardly a child killed.
    EXPECT_GT(kills, 40);
    std::string per;
    for (auto& [name, n] : perPoint) per += "\n  " + name + ": " + std::to_string(n);
    std::printf("kills: %d (kill point not reached: %d), unreadable files: %d, values outside [confirmed, made]: %d%s\n"
                "  random-moment kills (changes every 1-5 ms): files behind their newest change %d of %d, changes behind %d\n",
                kills, notReached, unreadable, outOfRange, per.c_str(), lostFiles, randomKills * 3, lostChanges);
    RecordProperty("kills", kills);
}
