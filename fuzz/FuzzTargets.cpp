#include "FuzzTargets.h"

#include <cmath>
#include <vector>

#include "platform/DiskWriter.h"
#include "platform/Log.h"
#include "platform/MemoryFileSystem.h"
#include "platform/PlayerPrefs.h"
#include "platform/SaveStore.h"
#include "platform/Sprite.h"

namespace {

using json = SaveStore::json;

const char* const kIds[] = {"Grid", "tables", "items", "decors", "Popularity", "Achievements", "Codes"};

// The saved records as the game reads them (members optional, defaults otherwise). The real
// loaders of the saved game read the same shapes.
struct Cell {
    int tableID = 0, itemID = 0, ammount = 0, x = 0, y = 0;
    bool autoFill = false, rotated = false;
    std::string type = "table";
};
void from_json(const json& j, Cell& c) {
    c.tableID = j.value("tableID", 0);
    c.itemID = j.value("itemID", 0);
    c.ammount = j.value("ammount", 0);
    c.x = j.value("x", 0);
    c.y = j.value("y", 0);
    c.autoFill = j.value("autoFill", false);
    c.rotated = j.value("rotated", false);
    c.type = j.value("type", std::string("table"));
}
void to_json(json& j, const Cell& c) {
    j = json{{"tableID", c.tableID}, {"itemID", c.itemID}, {"ammount", c.ammount}, {"x", c.x},
             {"y", c.y},             {"autoFill", c.autoFill}, {"rotated", c.rotated}, {"type", c.type}};
}
bool operator==(const Cell& a, const Cell& b) {
    return a.tableID == b.tableID && a.itemID == b.itemID && a.ammount == b.ammount && a.x == b.x && a.y == b.y &&
           a.autoFill == b.autoFill && a.rotated == b.rotated && a.type == b.type;
}
struct AchievementsSave {
    int id = 1, ach1 = 0, ach2 = 0, ach3 = 0;
};
void from_json(const json& j, AchievementsSave& a) {
    a.id = j.value("id", 1);
    a.ach1 = j.value("ach1", 0);
    a.ach2 = j.value("ach2", 0);
    a.ach3 = j.value("ach3", 0);
}
void to_json(json& j, const AchievementsSave& a) {
    j = json{{"id", a.id}, {"ach1", a.ach1}, {"ach2", a.ach2}, {"ach3", a.ach3}};
}
bool operator==(const AchievementsSave& a, const AchievementsSave& b) {
    return a.id == b.id && a.ach1 == b.ach1 && a.ach2 == b.ach2 && a.ach3 == b.ach3;
}

struct Quiet {
    Quiet() { Debug::SetEcho(false); }
};

std::string Bytes(MemoryFileSystem& fs, const std::string& path) {
    std::string out;
    fs.ReadAll(path, out);
    return out;
}

// Typed load, then save -> load -> save: the value and the bytes (mark included) must hold.
template <class T>
std::string TypedRoundTrip(MemoryFileSystem& fs, const std::string& id, T sentinel) {
    std::string problem;
    {
        DiskWriter writer(fs);
        SaveStore store("/d", writer);
        T first = store.Load<T>(id, sentinel);
        if (first == sentinel) return "";  // default: nothing usable, fine
        store.Save(id, first);
        std::string b1 = Bytes(fs, "/d/" + id);
        if (b1.rfind("\xEF\xBB\xBF", 0) != 0) return id + ": saved file has no byte-order mark";
        DiskWriter writer2(fs);
        SaveStore again("/d", writer2);
        T second = again.Load<T>(id, sentinel);
        if (!(second == first)) return id + ": value changed through save and load";
        again.Save(id, second);
        if (Bytes(fs, "/d/" + id) != b1) return id + ": bytes changed through load and save";
    }
    return problem;
}

}  // namespace

namespace Fuzz {

std::string PrefsFile(const uint8_t* data, size_t size) {
    static Quiet quiet;
    std::string input(reinterpret_cast<const char*>(data), size);
    MemoryFileSystem fs;
    fs.Put("/d/prefs.json", input);
    DiskWriter writer(fs);
    PrefsStore prefs("/d/prefs.json", writer);
    bool clean = prefs.Load();
    if (!clean && Bytes(fs, "/d/prefs.json.corrupt-1") != input) return "unreadable preferences not kept aside intact";
    if (clean && !fs.Exists("/d/prefs.json")) return "readable preferences moved away";
    // Load -> save -> load gives the same bytes.
    std::string b1 = prefs.Encode();
    MemoryFileSystem fs2;
    fs2.Put("/d/prefs.json", b1);
    DiskWriter writer2(fs2);
    PrefsStore again("/d/prefs.json", writer2);
    if (!again.Load()) return "saved preferences don't load";
    if (again.Encode() != b1) return "preference bytes changed through save and load";
    // Writing works on whatever was loaded.
    prefs.SetInt("Money", 1);
    if (!prefs.Flush() || prefs.GetInt("Money") != 1) return "write after load failed";
    return "";
}

std::string SaveEntry(const uint8_t* data, size_t size) {
    static Quiet quiet;
    if (size == 0) return "";
    uint8_t pick = data[0];
    std::string id = kIds[pick % 7];
    int where = (pick >> 3) & 3;
    std::string input(reinterpret_cast<const char*>(data + 1), size - 1);
    std::string path = "/d/" + id, lastGood = path + ".lastgood";
    auto setUp = [&](MemoryFileSystem& fs) {
        if (where != 2) fs.Put(path, input);
        if (where == 1) fs.Put(lastGood, SaveStore::Encode(json::array()));
        if (where >= 2) fs.Put(lastGood, input);
    };

    // Untyped: whatever loads must survive save -> load -> save byte for byte.
    {
        MemoryFileSystem fs;
        setUp(fs);
        DiskWriter writer(fs);
        SaveStore store("/d", writer);
        (void)store.Exists(id);
        auto v = store.Read(id);
        if (where != 2 && !fs.Exists(path) && Bytes(fs, path + ".corrupt-1") != input)
            return id + ": unreadable entry not kept aside intact";
        if (v) {
            store.Write(id, *v);
            std::string b1 = Bytes(fs, path);
            if (b1.rfind("\xEF\xBB\xBF", 0) != 0) return id + ": saved file has no byte-order mark";
            DiskWriter writer2(fs);
            SaveStore again("/d", writer2);
            auto v2 = again.Read(id);
            if (!v2 || *v2 != *v) return id + ": value changed through save and load";
            again.Write(id, *v2);
            if (Bytes(fs, path) != b1) return id + ": bytes changed through load and save";
        }
    }
    // Typed, as the game reads each entry.
    MemoryFileSystem fs;
    setUp(fs);
    if (id == "Grid") return TypedRoundTrip<std::vector<Cell>>(fs, id, {Cell{-7}});
    if (id == "Achievements") return TypedRoundTrip<AchievementsSave>(fs, id, AchievementsSave{-7});
    if (id == "Popularity" || id == "Codes") return TypedRoundTrip<std::vector<std::string>>(fs, id, {"\x01sentinel"});
    return TypedRoundTrip<std::vector<int>>(fs, id, {-7, -7});
}

std::string SpriteManifest(const uint8_t* data, size_t size) {
    static Quiet quiet;
    SpriteRegistry registry;
    registry.LoadManifestText(std::string(reinterpret_cast<const char*>(data), size), "fuzz");
    for (auto& [name, s] : registry.all()) {
        if (!(s->region.width > 0) || !(s->region.height > 0) || !std::isfinite(s->region.width) ||
            !std::isfinite(s->region.height))
            return "sprite " + name + " kept without a size";
        if (!(s->pixelsPerUnit > 0) || !std::isfinite(s->pixelsPerUnit)) return "sprite " + name + " has a bad ppu";
        if (!std::isfinite(s->sizeInUnits().x) || !std::isfinite(s->sizeInUnits().y))
            return "sprite " + name + " has no finite size";
    }
    return "";
}

}  // namespace Fuzz
