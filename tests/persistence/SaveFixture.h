/*
 * Attaches saving to a small test floor, so a test can prepare saved data, launch on it and
 * inspect the result. A TempDir supplies the folder; a Game built on it points its preferences and
 * SaveStore there, registers the store with SaveSystem and fills SaveLinks with lambdas that read
 * and change its World. Tests write files and preferences first and then call Begin, which loads
 * them. The registered store and the links are shared by the whole process, and destroying a Game
 * clears them, so keep one Game alive at a time.
 */
#pragma once
// A game on the small test floor with the saved game attached: both stores live in one data
// folder, so a second Game on the same folder is the next launch. Parts of the game that are
// built elsewhere are stood in for by small recorders wired through SaveLinks.
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "../floor/FloorFixture.h"
#include "persistence/SaveController.h"
#include "persistence/SaveLinks.h"
#include "platform/FileIO.h"
#include "platform/SaveStore.h"

namespace savefx {

// Owns its folder and deletes it on destruction. Declare it before the Game that uses it: locals
// are destroyed in reverse order, so the folder then outlasts the store.
struct TempDir {
    std::filesystem::path path;
    TempDir() {
        // The process id keeps test programs running side by side apart, and the counter separates
        // folders within one run: the third folder of process 812 is shopfront-save-812-2.
        path = std::filesystem::temp_directory_path() /
               ("shopfront-save-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        // Process ids are reused, so a folder left by a run that ended early could have the same
        // name and bring old saves into this test.
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    ~TempDir() { std::filesystem::remove_all(path); }
    std::string str() const { return path.string(); }
    std::string File(const std::string& name) const { return (path / name).string(); }
    static inline int counter = 0;
};

// What the stand-ins for the other parts hold and what was asked of them, in order.
struct World {
    int32_t lootProgress = 0;
    std::vector<std::string> boughtPopularity;
    int32_t achievementId = 1;
    int32_t ach[3] = {0, 0, 0};
    std::vector<int32_t> unlockedDecors{1};
    std::vector<std::string> calls;
    std::vector<std::string> triedCodes;
};

struct Game {
    fixture::Floor floor;
    SaveStore store;
    SaveController* save = nullptr;
    World world;

    explicit Game(const TempDir& dir, int xSize = 4, int ySize = 3, bool withShops = false)
        : floor(xSize, ySize, withShops), store(dir.str()) {
        // The preferences are replaced and loaded before the controller exists. The result of Load
        // is ignored because a first launch has no file yet.
        floor.prefs = PrefsStore(dir.File("prefs.json"));
        floor.prefs.Load();
        SaveSystem::SetStore(&store);
        save = floor.scene->CreateObject("SaveController")->AddComponent<SaveController>();
        save->debug = true;
        WireStandIns();
    }
    ~Game() {
        // The links hold pointers to world and floor, so they are emptied here, while those
        // members still exist.
        SaveLinks::ResetAll();
        SaveSystem::SetStore(nullptr);
    }

    void WireStandIns() {
        SaveLinks::ResetAll();
        World* w = &world;
        fixture::Floor* f = &floor;
        SaveLinks::lootProgress = [w] { return w->lootProgress; };
        SaveLinks::setLootProgress = [w](int32_t p) {
            w->lootProgress = p;
            w->calls.push_back("progress=" + std::to_string(p));
        };
        SaveLinks::resetButtons = [w] { w->calls.push_back("ResetButtons"); };
        SaveLinks::generateProgressBoxGoal = [w] { w->calls.push_back("GenerateProgressBoxGoal"); };
        SaveLinks::updateGoalSliders = [w] { w->calls.push_back("UpdateGoalSliders"); };
        SaveLinks::unlockedDecorIds = [w] { return w->unlockedDecors; };
        SaveLinks::setUnlockedDecors = [w](const std::vector<int32_t>& ids) {
            w->unlockedDecors = ids;
            w->calls.push_back("decors");
        };
        // The result points into the floor's own decor list and stays valid while that container
        // keeps its elements in place.
        SaveLinks::getDecorByID = [f](int32_t id) -> Decoration* {
            for (Decoration& d : f->content.decors)
                if (d.ID == id) return &d;
            Debug::Log("CHYBA ID");
            return nullptr;
        };
        SaveLinks::updateDecorationUI = [w] { w->calls.push_back("UpdateDecorationUI"); };
        SaveLinks::getUnlockedPopularity = [w] { return w->boughtPopularity; };
        SaveLinks::unlockPopularity = [w](const std::string& name) {
            // The name goes in before SavePopularity runs, so a save that asks
            // getUnlockedPopularity already finds it.
            w->boughtPopularity.push_back(name);
            w->calls.push_back("Unlock " + name);
            // Buying tries to save the list, as the real unlockables do.
            if (SaveController::instance) SaveController::instance->SavePopularity();
        };
        SaveLinks::setPularityPoints = [w] { w->calls.push_back("SetPularityPoints"); };
        SaveLinks::currentAchievementId = [w] { return w->achievementId; };
        // Slots count from 1, so slot 3 reads ach[2]; the caller must pass 1 to 3.
        SaveLinks::slotAchieved = [w](int slot) { return w->ach[slot - 1]; };
        SaveLinks::restoreAchievements = [w](int32_t id, int32_t a1, int32_t a2, int32_t a3) {
            w->achievementId = id;
            w->ach[0] = a1;
            w->ach[1] = a2;
            w->ach[2] = a3;
            w->calls.push_back("restoreAchievements " + std::to_string(id));
        };
        SaveLinks::setShowAds = [w](bool on) { w->calls.push_back(on ? "showAds" : "noAds"); };
        SaveLinks::tryCode = [w](const std::string& code) { w->triedCodes.push_back(code); };
    }

    // Builds the grid, which loads the saved game as its last step.
    void Begin() { floor.Begin(); }

    std::string Bytes(const std::string& id) const {
        std::string out;
        FileIO::ReadAll(store.PathOf(id), out);
        return out;
    }
    SaveStore::json Json(const std::string& id) const { return store.Read(id).value_or(SaveStore::json()); }

    // Null means there is no such cell or its type is not table; the type is checked before the
    // pointer is used.
    TableComponnent* TableAt(int x, int y) const {
        const Grid* c = floor.grid->Cell(x, y);
        return c && c->type == GridType::table ? c->table : nullptr;
    }
    DecorComponent* DecorAt(int x, int y) const {
        const Grid* c = floor.grid->Cell(x, y);
        return c && c->type == GridType::decor ? c->decoration : nullptr;
    }
    // Compares whole entries: "progress=5" matches a recorded "progress=5", but "progress" alone
    // does not.
    bool Called(const std::string& what) const {
        for (auto& c : world.calls)
            if (c == what) return true;
        return false;
    }
};

// A finished tutorial with a saved game of the current format.
inline void MarkReturningPlayer(PrefsStore& prefs, int money = 1234, int bitcoin = 56) {
    // Call this before Begin, since the load reads these values. Amounts are stored unchecked,
    // which lets a test pass negative ones.
    prefs.SetInt("tutorial", 1);
    prefs.SetInt("version", 1);
    prefs.SetInt("Money", money);
    prefs.SetInt("Bitcoin", bitcoin);
}

inline std::string FixturePath(const std::string& rel) { return std::string(SHOPFRONT_TEST_FIXTURES) + "/" + rel; }

}  // namespace savefx
