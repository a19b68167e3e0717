// The end of a run: the writer's last tries come before the log closes, so a change that can't
// be saved on the way out is written in the log file, not only to standard output.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/FaultyFileSystem.h"
#include "platform/FileIO.h"
#include "platform/Log.h"
#include "platform/PlayerPrefs.h"
#include "platform/Runtime.h"
#include "platform/SceneManager.h"
#include "platform/headless/HeadlessBackend.h"

TEST(RuntimeShutdown, SavesLostOnTheWayOutAreInTheLogFile) {
    std::string dir = (std::filesystem::temp_directory_path() / ("shopfront-shutdown-" + std::to_string(::getpid()))).string();
    std::filesystem::remove_all(dir);
    SceneManager::ClearRegistry();
    SceneManager::Register(0, "Empty", [](Scene&) {});
    FaultyFileSystem disk(FileSystem::Real());
    {
        HeadlessBackend backend;
        RuntimeOptions o;
        o.dataDir = dir;
        o.fileSystem = &disk;
        Runtime rt(backend, o);
        ASSERT_TRUE(rt.Start());
        rt.Frame(1 / 60.f);
        disk.FailAt(FaultyFileSystem::Op::Sync, 1, EIO, /*sticky=*/true);
        PlayerPrefs::SetInt("Money", 1845);
        rt.Frame(1 / 60.f);
    }
    std::ifstream in(FileIO::Join(dir, "shopfront.log"));
    std::stringstream log;
    log << in.rdbuf();
    EXPECT_NE(log.str().find("Could not save " + FileIO::Join(dir, "prefs.json") + " before closing; its last change is lost"),
              std::string::npos)
        << log.str();
    SceneManager::ClearRegistry();
    std::filesystem::remove_all(dir);
}
