/*
 * Checks the save store and the preference store against real files. Each test makes its own
 * folder under the system temp directory, writes through a store or straight through FileIO, and
 * reads the result back by the other route or with a fresh store object. The folder is deleted
 * when its TempDir goes out of scope, so TempDir is declared before the stores and outlives them.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/FileIO.h"
#include "platform/PlayerPrefs.h"
#include "platform/SaveStore.h"

namespace fs = std::filesystem;

namespace {
struct TempDir {
    fs::path path;
    TempDir() {
        // The process id keeps parallel test runs apart and the counter keeps folders within one
        // process apart: for process 812 the names end in 812-0, then 812-1. Wiping first clears
        // what a crashed run with the same id left behind.
        path = fs::temp_directory_path() / ("shopfront-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~TempDir() { fs::remove_all(path); }
    std::string str() const { return path.string(); }
    static inline int counter = 0;
};
}  // namespace

TEST(SaveStore, WritesBomAndCompactJsonInMemberOrder) {
    TempDir dir;
    SaveStore store(dir.str());
    SaveStore::json rec;
    rec["tableID"] = 3;
    rec["itemID"] = 7;
    rec["autoFill"] = false;
    rec["type"] = "table";
    ASSERT_TRUE(store.Write("Grid", SaveStore::json::array({rec})));
    std::string bytes;
    ASSERT_TRUE(FileIO::ReadAll(FileIO::Join(dir.str(), "Grid"), bytes));
    EXPECT_EQ(bytes, "\xEF\xBB\xBF[{\"tableID\":3,\"itemID\":7,\"autoFill\":false,\"type\":\"table\"}]");
    // No temp files are left behind by the atomic replace.
    int files = 0;
    // is_regular_file adds 1 or 0, so this counts plain files and passes over folders.
    for (auto& e : fs::directory_iterator(dir.path)) files += e.is_regular_file();
    EXPECT_EQ(files, 1);
    auto back = store.Read("Grid");
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ((*back)[0]["itemID"], 7);
}

TEST(SaveStore, MissingNullAndCorruptGiveTheDefault) {
    TempDir dir;
    SaveStore store(dir.str());
    LogCapture cap;
    EXPECT_EQ(store.Load<std::vector<int>>("tables", {1, 2}), (std::vector<int>{1, 2}));
    EXPECT_EQ(cap.lines().back().level, LogLevel::Warning);

    // A literal null behind the byte order mark parses as JSON, yet must count as no value.
    ASSERT_TRUE(FileIO::WriteAtomic(FileIO::Join(dir.str(), "items"), "\xEF\xBB\xBFnull"));
    EXPECT_EQ(store.Load<std::vector<int>>("items", {9}), (std::vector<int>{9}));

    ASSERT_TRUE(FileIO::WriteAtomic(FileIO::Join(dir.str(), "decors"), "[1,2"));
    EXPECT_EQ(store.Load<std::vector<int>>("decors", {}), (std::vector<int>{}));
    // The unreadable file is kept aside, not overwritten.
    EXPECT_TRUE(FileIO::Exists(FileIO::Join(dir.str(), "decors.corrupt-1")));
    EXPECT_FALSE(FileIO::Exists(FileIO::Join(dir.str(), "decors")));

    // A value of the wrong shape is reported and gives the default.
    ASSERT_TRUE(store.Write("Codes", SaveStore::json{{"a", 1}}));
    EXPECT_EQ(store.Load<std::vector<std::string>>("Codes", {}), (std::vector<std::string>{}));
    // Identifiers can't leave the data folder.
    EXPECT_FALSE(store.Write("../evil", SaveStore::json::array()));
}

TEST(PlayerPrefs, PersistsAndDeleteAllClearsEverything) {
    TempDir dir;
    std::string path = FileIO::Join(dir.str(), "prefs.json");
    {
        // The inner scope ends this store without an explicit save call; the next one can get the
        // values from the file alone.
        PrefsStore p(path);
        p.SetInt("Money", 500);
        p.SetFloat("music", 0.4f);
        EXPECT_TRUE(p.HasKey("Money"));
        EXPECT_EQ(p.GetInt("Bitcoin", -1), -1);
    }
    PrefsStore again(path);
    ASSERT_TRUE(again.Load());
    EXPECT_EQ(again.GetInt("Money"), 500);
    EXPECT_FLOAT_EQ(again.GetFloat("music"), 0.4f);
    again.DeleteAll();
    EXPECT_FALSE(again.HasKey("Money"));
    // A third store shows that the deletion reached the disk, not just the memory of the second.
    PrefsStore third(path);
    ASSERT_TRUE(third.Load());
    EXPECT_FALSE(third.HasKey("music"));
}
