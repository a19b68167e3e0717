// Loading falls back from the file to its last-good copy to the default, says so in the log,
// and never overwrites a file it couldn't load.
#include <gtest/gtest.h>

#include <vector>

#include "StorageTestUtil.h"
#include "platform/Log.h"

using namespace storagetest;
using json = SaveStore::json;

namespace {

struct Damage {
    const char* name;
    std::string bytes;
};

// Ways a save entry can be broken; each must be kept aside and the last-good copy used.
std::vector<Damage> DamagedEntries() {
    std::string good = SaveStore::Encode(GridValue(4));
    std::vector<Damage> out = {
        {"empty file", ""},
        {"only the mark", "\xEF\xBB\xBF"},
        {"zero bytes", std::string(40, '\0')},
        {"bad UTF-8 in a text", "\xEF\xBB\xBF[{\"type\":\"t\xC3\x28\"}]"},
        {"not JSON", "\xEF\xBB\xBFhello"},
        {"trailing garbage", good + "]"},
        {"huge number", "\xEF\xBB\xBF[{\"tableID\":1e300}]"},
        {"number beyond 32 bits", "\xEF\xBB\xBF[{\"ammount\":4294967296}]"},
        {"nested absurdly deep", "\xEF\xBB\xBF" + std::string(100000, '[') + std::string(100000, ']')},
    };
    // Every cut of a real file short of its end.
    for (size_t cut = 0; cut < good.size(); ++cut) out.push_back({"truncated", good.substr(0, cut)});
    return out;
}

}  // namespace

TEST(StorageRecovery, DamagedEntryIsKeptAsideAndTheLastGoodCopyLoads) {
    int cases = 0;
    for (const Damage& d : DamagedEntries()) {
        SCOPED_TRACE(d.name + std::string(" ") + std::to_string(d.bytes.size()));
        Disk disk;
        disk.memory.Put(PathOf("Grid"), d.bytes);
        disk.memory.Put(PathOf("Grid.lastgood"), SaveStore::Encode(GridValue(3)));
        LogCapture cap;
        ASSERT_TRUE(disk.saves->Exists("Grid"));
        auto v = disk.saves->Read("Grid");
        ASSERT_TRUE(v.has_value());
        EXPECT_EQ(*v, GridValue(3));
        EXPECT_TRUE(cap.Contains("Save entry Grid loaded from the last good copy"));
        // The damaged bytes are kept, untouched, beside it.
        EXPECT_EQ(disk.Bytes(PathOf("Grid.corrupt-1")), d.bytes);
        EXPECT_FALSE(disk.memory.Exists(PathOf("Grid")));
        ++cases;
    }
    RecordProperty("damaged_entries", cases);
    std::printf("damaged save entries recovered: %d\n", cases);
}

TEST(StorageRecovery, EachStepOfTheFallbackIsLogged) {
    Disk disk;
    LogCapture cap;
    // Nothing at all: the plain warning and the default.
    EXPECT_FALSE(disk.saves->Read("Codes").has_value());
    EXPECT_TRUE(cap.Contains("Save entry Codes does not exist; using the default"));

    // Damaged file, damaged copy: both kept aside, default.
    disk.memory.Put(PathOf("Codes"), "\xEF\xBB\xBF[\"A\"");
    disk.memory.Put(PathOf("Codes.lastgood"), "");
    cap.Clear();
    EXPECT_EQ(disk.saves->Load<std::vector<std::string>>("Codes", {"default"}), std::vector<std::string>{"default"});
    EXPECT_TRUE(cap.Contains("Save entry Codes is not valid JSON; kept aside as /data/Codes.corrupt-1; trying the last good copy"));
    EXPECT_TRUE(cap.Contains("The last good copy of save entry Codes is empty; kept aside as /data/Codes.lastgood.corrupt-1; using the default"));
    EXPECT_EQ(disk.Bytes(PathOf("Codes.corrupt-1")), "\xEF\xBB\xBF[\"A\"");

    // File gone but its copy is there (it was kept aside in an earlier run).
    disk.memory.Put(PathOf("items.lastgood"), SaveStore::Encode(json::array({1, 2})));
    cap.Clear();
    EXPECT_TRUE(disk.saves->Exists("items"));
    EXPECT_EQ(disk.saves->Load<std::vector<int>>("items", {}), (std::vector<int>{1, 2}));
    EXPECT_TRUE(cap.Contains("Save entry items does not exist; trying the last good copy"));
    EXPECT_TRUE(cap.Contains("Save entry items loaded from the last good copy"));

    // Damaged file and no copy.
    disk.memory.Put(PathOf("decors"), "\xEF\xBB\xBF{");
    cap.Clear();
    EXPECT_EQ(disk.saves->Load<std::vector<int>>("decors", {9}), std::vector<int>{9});
    EXPECT_TRUE(cap.Contains("Save entry decors has no last good copy; using the default"));
    EXPECT_FALSE(disk.saves->TryLoad<std::vector<int>>("decors").has_value());
    EXPECT_EQ(disk.saves->TryLoad<std::vector<int>>("items"), (std::vector<int>{1, 2}));
}

TEST(StorageRecovery, WrongShapeForTheCallerCountsAsDamage) {
    // Valid JSON the game can't use: a text where numbers belong, an object where a list belongs.
    const std::vector<std::string> wrong = {"[1,\"two\",3]", "{\"id\":1}", "[1.5e10]", "\"x\"", "[[1]]"};
    for (const std::string& body : wrong) {
        SCOPED_TRACE(body);
        Disk disk;
        disk.memory.Put(PathOf("tables"), "\xEF\xBB\xBF" + body);
        disk.memory.Put(PathOf("tables.lastgood"), SaveStore::Encode(json::array({0, 1})));
        LogCapture cap;
        EXPECT_EQ(disk.saves->Load<std::vector<int>>("tables", {}), (std::vector<int>{0, 1}));
        EXPECT_EQ(disk.Bytes(PathOf("tables.corrupt-1")), "\xEF\xBB\xBF" + body);
    }
}

TEST(StorageRecovery, MarkAndNullFollowTheFormat) {
    Disk disk;
    disk.memory.Put(PathOf("a"), "[1]");                       // no mark: still read
    disk.memory.Put(PathOf("b"), "\xEF\xBB\xBF\xEF\xBB\xBF[2]");  // a doubled mark: still read
    disk.memory.Put(PathOf("c"), "\xEF\xBB\xBFnull");           // null: the default, not damage
    EXPECT_EQ(disk.saves->Load<std::vector<int>>("a", {}), std::vector<int>{1});
    EXPECT_EQ(disk.saves->Load<std::vector<int>>("b", {}), std::vector<int>{2});
    EXPECT_EQ(disk.saves->Load<std::vector<int>>("c", {7}), std::vector<int>{7});
    EXPECT_TRUE(disk.memory.Exists(PathOf("c")));
    EXPECT_FALSE(disk.memory.Exists(PathOf("c.corrupt-1")));
}

TEST(StorageRecovery, LastGoodCopyIsThePreviousVersion) {
    Disk disk;
    disk.saves->Write("Grid", GridValue(1));
    EXPECT_FALSE(disk.memory.Exists(PathOf("Grid.lastgood")));
    disk.saves->Write("Grid", GridValue(2));
    disk.saves->Write("Grid", GridValue(3));
    EXPECT_EQ(disk.Bytes(PathOf("Grid")), SaveStore::Encode(GridValue(3)));
    EXPECT_EQ(disk.Bytes(PathOf("Grid.lastgood")), SaveStore::Encode(GridValue(2)));
    disk.prefs->SetInt("Money", 10);
    disk.prefs->SetInt("Money", 20);
    disk.Reopen();
    EXPECT_EQ(disk.prefs->GetInt("Money"), 20);
    // Damage the current file: the next launch gets the version before.
    disk.memory.Put(kPrefs, "{\"ints\":{\"Money\":");
    disk.memory.Put(PathOf("Grid"), "");
    disk.Reopen();
    EXPECT_EQ(disk.prefs->GetInt("Money"), 10);
    EXPECT_EQ(disk.saves->Read("Grid"), GridValue(2));
}

TEST(StorageRecovery, DamagedFileIsKeptAsideBeforeBeingSavedOver) {
    // The game may write an entry without reading it first (a new game writes "Grid" = []).
    Disk disk;
    disk.memory.Put(PathOf("Grid"), "\xEF\xBB\xBF[{\"tableID\":");
    disk.memory.Put(PathOf("Grid.lastgood"), SaveStore::Encode(GridValue(5)));
    LogCapture cap;
    EXPECT_TRUE(disk.saves->Write("Grid", json::array()));
    EXPECT_EQ(disk.Bytes(PathOf("Grid.corrupt-1")), "\xEF\xBB\xBF[{\"tableID\":");
    EXPECT_TRUE(cap.Contains("The file /data/Grid could not be loaded; kept aside as /data/Grid.corrupt-1 before saving over it"));
    // The older good copy is not replaced by the damaged one.
    EXPECT_EQ(disk.Bytes(PathOf("Grid.lastgood")), SaveStore::Encode(GridValue(5)));
    EXPECT_EQ(disk.Bytes(PathOf("Grid")), SaveStore::Encode(json::array()));
}

TEST(StorageRecovery, DamagedPreferencesTable) {
    const std::vector<std::pair<const char*, std::string>> damaged = {
        {"empty", ""},
        {"not JSON", "{\"ints\":{\"Money\":5}"},
        {"not an object", "[1,2]"},
        {"ints not an object", "{\"ints\":[1]}"},
        {"text for an int", "{\"ints\":{\"Money\":\"5\"}}"},
        {"int beyond 32 bits", "{\"ints\":{\"Money\":2147483648}}"},
        {"huge float", "{\"floats\":{\"music\":1e300}}"},
        {"float in ints", "{\"ints\":{\"Money\":5.5}}"},
        {"null float", "{\"floats\":{\"music\":null}}"},
        {"zero bytes", std::string(16, '\0')},
        {"bad UTF-8 key", "{\"ints\":{\"M\xff\":1}}"},
    };
    const std::string good = "{\"ints\":{\"Money\":500,\"tutorial\":1},\"floats\":{\"music\":0.25}}";
    for (auto& [name, bytes] : damaged) {
        SCOPED_TRACE(name);
        Disk disk;
        disk.memory.Put(kPrefs, bytes);
        disk.memory.Put(kPrefs + ".lastgood", good);
        LogCapture cap;
        EXPECT_FALSE(disk.prefs->Load());
        EXPECT_EQ(disk.prefs->GetInt("Money"), 500);
        EXPECT_FLOAT_EQ(disk.prefs->GetFloat("music"), 0.25f);
        EXPECT_TRUE(cap.Contains("Preferences loaded from the last good copy /data/prefs.json.lastgood"));
        EXPECT_EQ(disk.Bytes(kPrefs + ".corrupt-1"), bytes);
        // Saving afterwards doesn't touch what was kept aside.
        disk.prefs->SetInt("Money", 501);
        EXPECT_EQ(disk.Bytes(kPrefs + ".corrupt-1"), bytes);
    }
    // With no good copy at all: empty preferences and a clear line.
    Disk disk;
    disk.memory.Put(kPrefs, "{");
    LogCapture cap;
    EXPECT_FALSE(disk.prefs->Load());
    EXPECT_FALSE(disk.prefs->HasKey("Money"));
    EXPECT_TRUE(cap.Contains("No readable preferences; starting with empty preferences"));
}

TEST(StorageRecovery, RefusesNamesThatWouldClashWithItsOwnFiles) {
    Disk disk;
    for (const char* id : {"Grid.lastgood", "Grid.corrupt-1", "x.tmp-1-2", "a/b", "..", ""}) {
        SCOPED_TRACE(id);
        EXPECT_FALSE(disk.saves->Write(id, json::array()));
        EXPECT_FALSE(disk.saves->Exists(id));
    }
    EXPECT_EQ(disk.memory.Paths().size(), 0u);
}

TEST(StorageRecovery, TextThatIsNotUtf8IsStillSaved) {
    // A typed promo code may not be valid UTF-8; the save must not fail or throw.
    Disk disk;
    EXPECT_TRUE(disk.saves->Write("Codes", json::array({std::string("AB\xff")})));
    disk.Reopen();
    auto codes = disk.saves->Load<std::vector<std::string>>("Codes", {});
    ASSERT_EQ(codes.size(), 1u);
    EXPECT_EQ(codes[0], "AB\xEF\xBF\xBD");
}
