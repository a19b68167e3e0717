// What a damaged file at launch may do to a save: nothing. Content that can't be read stops the
// game before it touches the save; preferences that can't be read are rebuilt around the floor,
// the unlock lists and the achievements instead of starting a new game over them.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include "persistence/SaveController.h"
#include "platform/FileSystem.h"
#include "platform/Log.h"
#include "platform/SaveStore.h"
#include "ui/TutorialController.h"
#include "SaveLaunch.h"

using namespace savetest;

namespace {

// A folder with a returning player's floor of one table, bought by taps.
std::vector<PlacedTable> FolderWithATable(const std::string& dir) {
    ReturningPlayer(dir, 3000);
    Launch first(dir);
    EXPECT_TRUE(first.started);
    Table* kind = FirstUnlockedTable();
    if (!kind) {
        ADD_FAILURE() << "no table to buy";
        return {};
    }
    first.Run(BuyTableScript(kind));
    EXPECT_EQ(Floor().size(), 1u);
    // Unlock lists that differ from a new game's.
    CreateTablesUI::instance->UnlockEverything();
    SaveController::instance->SaveUnlockedThings();
    return Floor();
}

const char* kSaveFiles[] = {"Grid", "tables", "items", "Achievements"};

// Reads of the named files fail the way a bad sector does.
class UnreadableFiles : public PosixFileSystem {
public:
    std::vector<std::string> names;
    int ReadAll(const std::string& path, std::string& out) override {
        for (const std::string& n : names)
            if (path.size() >= n.size() && path.compare(path.size() - n.size(), n.size(), n) == 0 &&
                (path.size() == n.size() || path[path.size() - n.size() - 1] == '/'))
                return EIO;
        return PosixFileSystem::ReadAll(path, out);
    }
};

}  // namespace

TEST(DamagedStart, ContentReadInPartStopsTheGameBeforeItTouchesTheSave) {
    std::string dir = FreshFolder("content-cut");
    std::vector<PlacedTable> floor = FolderWithATable(dir);
    ASSERT_EQ(floor.size(), 1u);
    std::map<std::string, std::string> before;
    for (const char* f : kSaveFiles) before[f] = ReadFile(FileIO::Join(dir, f));
    before["prefs.json"] = ReadFile(FileIO::Join(dir, "prefs.json"));

    // The game's assets with tables.json cut in half.
    std::string assets = FreshFolder("content-cut-assets");
    std::filesystem::copy(Runtime::DefaultAssetsDir(), assets, std::filesystem::copy_options::recursive);
    std::string tables = FileIO::Join(assets, "content/tables.json");
    std::string text = ReadFile(tables);
    WriteFile(tables, text.substr(0, text.size() / 2));
    {
        LogCapture log;
        Launch broken(dir, nullptr, assets, /*mustStart=*/false);
        EXPECT_FALSE(broken.started);
        EXPECT_NE(broken.runtime->startError().find("could not be read completely"), std::string::npos)
            << broken.runtime->startError();
        EXPECT_NE(broken.runtime->startError().find("tables.json"), std::string::npos) << broken.runtime->startError();
        EXPECT_TRUE(log.Contains(broken.runtime->startError()));
    }
    for (auto& [name, bytes] : before) EXPECT_EQ(ReadFile(FileIO::Join(dir, name)), bytes) << name;
    {
        Launch good(dir);  // the floor is all there with the real content
        EXPECT_EQ(Floor(), floor);
    }
    std::filesystem::remove_all(assets);
    std::filesystem::remove_all(dir);
}

// Each way the preferences can become unusable: the launch keeps the floor, the unlock lists and
// the achievement record, says what it kept, and starts no tutorial.
TEST(DamagedStart, UnusablePreferencesKeepTheSavedGame) {
    struct Case {
        const char* name;
        std::string prefs;          // new bytes of prefs.json ("" leaves it)
        bool dropLastGood;          // no last-good copy
        std::vector<std::string> unreadable;  // read errors
    };
    const std::vector<Case> cases = {
        {"cut short, no last-good copy", "{\"ints\":{\"Money\":30", true, {}},
        {"\"ints\" given twice, no last-good copy",
         "{\"ints\":{\"Money\":2500,\"tutorial\":1,\"version\":1},\"floats\":{},\"ints\":{}}", true, {}},
        {"read errors on the file and its last-good copy", "", false, {"prefs.json", "prefs.json.lastgood"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string dir = FreshFolder("prefs-lost");
        std::vector<PlacedTable> floor = FolderWithATable(dir);
        ASSERT_EQ(floor.size(), 1u);
        // Progress in the achievement chain, as a later day would have it.
        {
            SaveStore saves(dir);
            saves.Write("Achievements", SaveStore::json{{"id", 2}, {"ach1", 1}, {"ach2", 0}, {"ach3", 0}});
        }
        std::map<std::string, std::string> before;
        for (const char* f : kSaveFiles) before[f] = ReadFile(FileIO::Join(dir, f));
        std::string prefs = FileIO::Join(dir, "prefs.json");
        if (!c.prefs.empty()) WriteFile(prefs, c.prefs);
        if (c.dropLastGood) std::filesystem::remove(prefs + ".lastgood");
        if (!c.dropLastGood) {
            ASSERT_TRUE(std::filesystem::exists(prefs + ".lastgood"));
        }

        UnreadableFiles fs;
        fs.names = c.unreadable;
        {
            LogCapture log;
            Launch relaunch(dir, &fs);
            ASSERT_TRUE(relaunch.started);
            relaunch.Frames(30);  // the scene is built again from the rebuilt preferences
            EXPECT_EQ(Floor(), floor);
            ASSERT_NE(TutorialController::instance, nullptr);
            EXPECT_FALSE(TutorialController::instance->isTutorial);
            ASSERT_NE(SaveController::instance, nullptr);
            EXPECT_TRUE(SaveController::instance->canSave);
            bool said = false;
            for (const LogLine& l : log.lines())
                said |= l.text.rfind("The preferences were lost; keeping the saved game: a floor of 1 objects", 0) == 0;
            EXPECT_TRUE(said);
            relaunch.runtime->diskWriter().Flush();
        }
        // Nothing readable was replaced by a new game's files.
        SaveStore saves(dir);
        auto grid = saves.Read("Grid");
        ASSERT_TRUE(grid.has_value());
        EXPECT_EQ(grid->size(), 1u);
        ASSERT_FALSE(before["tables"].empty());
        EXPECT_EQ(ReadFile(FileIO::Join(dir, "tables")), before["tables"]);
        EXPECT_EQ(ReadFile(FileIO::Join(dir, "items")), before["items"]);
        auto ach = saves.Read("Achievements");
        ASSERT_TRUE(ach.has_value());
        EXPECT_EQ((*ach)["id"], 2);
        // The damaged or unreadable file is kept aside, not written over.
        bool keptAside = false;
        for (const auto& e : std::filesystem::directory_iterator(dir))
            keptAside |= e.path().filename().string().rfind("prefs.json.corrupt-", 0) == 0;
        EXPECT_TRUE(keptAside);
        std::filesystem::remove_all(dir);
    }
}
