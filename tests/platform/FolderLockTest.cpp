// One running game per save folder: a second copy (another game window, the simulator) is
// refused before it reads or writes anything there, and a lock left by a dead run never counts.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/FileIO.h"
#include "platform/FolderLock.h"
#include "platform/Log.h"
#include "platform/PlayerPrefs.h"
#include "platform/SceneManager.h"
#include "platform/headless/HeadlessBackend.h"
#include "floor/Links.h"
#include "persistence/SaveLinks.h"
#include "sim/SimRun.h"
#include "../scenarios/GameRuntime.h"

namespace {

std::string TempDir(const std::string& tag) {
    std::string dir = (std::filesystem::temp_directory_path() / ("shopfront-lock-" + tag + "-" + std::to_string(::getpid()))).string();
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

// Every file of the folder with its bytes and time of change.
std::map<std::string, std::string> Snapshot(const std::string& dir) {
    std::map<std::string, std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
        std::ifstream in(e.path(), std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        out[e.path().filename().string()] =
            ss.str() + "@" + std::to_string(std::filesystem::last_write_time(e.path()).time_since_epoch().count());
    }
    return out;
}

}  // namespace

TEST(FolderLock, SecondHolderIsRefusedUntilTheFirstLetsGo) {
    std::string dir = TempDir("unit"), why;
    FileFolderLock first, second;
    ASSERT_TRUE(first.Acquire(dir, why)) << why;
    EXPECT_TRUE(first.Acquire(dir, why));  // again on the same folder: still ours
    EXPECT_FALSE(second.Acquire(dir, why));
    EXPECT_NE(why.find("already running"), std::string::npos) << why;
    EXPECT_NE(why.find(std::to_string(::getpid())), std::string::npos) << why;  // who holds it
    EXPECT_FALSE(second.held());
    first.Release();
    why.clear();
    EXPECT_TRUE(second.Acquire(dir, why)) << why;
    std::filesystem::remove_all(dir);
}

// A lock file is only a name: a run that died (even by SIGKILL) holds nothing, and one whose
// file names a process that is long gone holds nothing either.
TEST(FolderLock, DeadOwnersAndStaleFilesDoNotCount) {
    std::string dir = TempDir("dead"), why;
    {
        std::ofstream(FileIO::Join(dir, FileFolderLock::kFileName)) << "999999\n";
        FileFolderLock lock;
        EXPECT_TRUE(lock.Acquire(dir, why)) << why;
    }
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    pid_t pid = ::fork();
    if (pid == 0) {
        FileFolderLock lock;
        std::string w;
        char ok = lock.Acquire(dir, w) ? 'y' : 'n';
        (void)!::write(ready[1], &ok, 1);
        for (;;) ::pause();
    }
    char ok = 0;
    ASSERT_EQ(::read(ready[0], &ok, 1), 1);
    ASSERT_EQ(ok, 'y');
    FileFolderLock mine;
    EXPECT_FALSE(mine.Acquire(dir, why));  // the child holds it
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    EXPECT_TRUE(mine.Acquire(dir, why)) << why;
    ::close(ready[0]);
    ::close(ready[1]);
    std::filesystem::remove_all(dir);
}

// The game open on a save while a second game and the simulator are started on the same folder:
// both stop with the reason, and not one file of the folder changes (not even the log).
TEST(FolderLock, SecondGameAndSimulatorOnTheSameFolderTouchNothing) {
    std::string dir = TempDir("game");
    {
        PrefsStore prefs(FileIO::Join(dir, "prefs.json"));
        prefs.SetInt("tutorial", 1);
        prefs.SetInt("version", 1);
        prefs.SetInt("Money", 1234);
    }
    HeadlessBackend backend(1080, 1920);
    auto first = MakeGameRuntime(backend, dir);
    ASSERT_TRUE(first->Start()) << first->startError();
    for (int i = 0; i < 5; ++i) first->Frame(1 / 60.f);
    first->diskWriter().Flush();
    auto before = Snapshot(dir);

    {
        HeadlessBackend otherBackend(1080, 1920);
        RuntimeOptions o;
        o.dataDir = dir;
        o.firstScene = 1;
        o.logToFile = true;  // would append to the first game's log
        Runtime second(otherBackend, o);
        EXPECT_FALSE(second.Start());
        EXPECT_NE(second.startError().find("already running"), std::string::npos) << second.startError();
    }
    {
        RunSettings run;
        run.dataDir = dir;
        run.fullLoad = true;  // would write prepared preferences before the game starts
        run.minutes = 0.1;
        RunResult r = RunGame(run);
        EXPECT_FALSE(r.started);
        EXPECT_NE(r.startError.find("already running"), std::string::npos) << r.startError;
    }
    EXPECT_EQ(Snapshot(dir), before);
    first.reset();
    SceneManager::ClearRegistry();
    Links::ResetAll();
    SaveLinks::ResetAll();
    std::filesystem::remove_all(dir);
}
