/*
 * Feeds raw bytes to the code that reads saved preferences, save entries, the sprite manifest,
 * promo replies and remote settings. Each target returns an empty string when its rules hold, or a
 * sentence naming the broken one. The stores are held to a round trip: what loads must, once
 * saved, load again and be written with the same bytes. The two reply targets run a small scene
 * against a scripted HTTP client, so the client and stores are installed as globals before the
 * scene begins and removed before returning. Where a setup has to be chosen, the first input byte
 * chooses it.
 */
#include "FuzzTargets.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <vector>

#include "chests/LootboxController.h"
#include "economy/BitcoinController.h"
#include "economy/MoneyController.h"
#include "persistence/SaveController.h"
#include "platform/DiskWriter.h"
#include "platform/Http.h"
#include "platform/MainThread.h"
#include "platform/RemoteConfig.h"
#include "platform/Scene.h"
#include "services/ApiController.h"
#include "services/HttpRemoteConfig.h"
#include "platform/Log.h"
#include "platform/MemoryFileSystem.h"
#include "platform/PlayerPrefs.h"
#include "platform/SaveStore.h"
#include "platform/Sprite.h"

namespace {

using json = SaveStore::json;

// SaveEntry picks with the first byte modulo 7, so the count here and that 7 change together.
// Reordering the names changes which entry an existing input exercises.
const char* const kIds[] = {"Grid", "tables", "items", "decors", "Popularity", "Achievements", "Codes"};

// The saved records as the game reads them (members optional, defaults otherwise). The real
// loaders of the saved game read the same shapes.
struct Cell {
    // tableID has to stay the first member: SaveEntry builds its sentinel as Cell{-7}, which fills
    // by position.
    int tableID = 0, itemID = 0, ammount = 0, x = 0, y = 0;
    bool autoFill = false, rotated = false;
    std::string type = "table";
};
// value() uses the default only for a missing key. A record that is not an object, or a member of
// a type that does not convert, such as a string under x, throws instead, so no half-read cell
// comes out.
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
// Writes the same keys from_json reads. A member left out here would come back as its default, and
// TypedRoundTrip would report a changed value.
void to_json(json& j, const Cell& c) {
    j = json{{"tableID", c.tableID}, {"itemID", c.itemID}, {"ammount", c.ammount}, {"x", c.x},
             {"y", c.y},             {"autoFill", c.autoFill}, {"rotated", c.rotated}, {"type", c.type}};
}
// Decides both whether a load fell back to the sentinel and whether a value survived the round
// trip, so a new member must be compared here as well.
bool operator==(const Cell& a, const Cell& b) {
    return a.tableID == b.tableID && a.itemID == b.itemID && a.ammount == b.ammount && a.x == b.x && a.y == b.y &&
           a.autoFill == b.autoFill && a.rotated == b.rotated && a.type == b.type;
}
// An empty object reads as id 1 with the three counters at 0. The sentinel AchievementsSave{-7}
// sets id by position, so id stays first.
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

// Each target holds a static one, so the echo goes off on the target's first call and not again
// for every input.
struct Quiet {
    Quiet() { Debug::SetEcho(false); }
};

// The result of ReadAll is not passed on, so a file that gives no content and an empty file look
// alike to the callers.
std::string Bytes(MemoryFileSystem& fs, const std::string& path) {
    std::string out;
    fs.ReadAll(path, out);
    return out;
}

// Typed load, then save -> load -> save: the value and the bytes (mark included) must hold.
template <class T>
std::string TypedRoundTrip(MemoryFileSystem& fs, const std::string& id, T sentinel) {
    // The sentinel is the default handed to Load. It is a value no ordinary entry holds, so
    // getting it back means nothing usable was read and there is nothing to compare.
    std::string problem;
    {
        DiskWriter writer(fs);
        SaveStore store("/d", writer);
        T first = store.Load<T>(id, sentinel);
        if (first == sentinel) return "";  // default: nothing usable, fine
        store.Save(id, first);
        std::string b1 = Bytes(fs, "/d/" + id);
        // rfind with position 0 can match only at the very start, which makes this a prefix test
        // for the three mark bytes.
        if (b1.rfind("\xEF\xBB\xBF", 0) != 0) return id + ": saved file has no byte-order mark";
        // A second writer and store make the value come from the bytes on the disk, not from
        // anything the first store may remember.
        DiskWriter writer2(fs);
        SaveStore again("/d", writer2);
        T second = again.Load<T>(id, sentinel);
        if (!(second == first)) return id + ": value changed through save and load";
        again.Save(id, second);
        if (Bytes(fs, "/d/" + id) != b1) return id + ": bytes changed through load and save";
    }
    return problem;
}


// Four entries, because the reply targets index this with pick & 3. The empty one stands for a
// reply without a content type.
const char* const kContentTypes[] = {"application/json", "application/json; charset=utf-8", "text/html", ""};

// The stores of one run on a memory disk, wired in as the game's.
struct MemoryRun {
    // Members are built in this order and destroyed in reverse: the writer refers to the disk, and
    // both stores refer to the writer.
    MemoryFileSystem fs;
    DiskWriter writer{fs};
    PrefsStore prefs{"/d/prefs.json", writer};
    SaveStore saves{"/d", writer};
    MemoryRun() {
        PlayerPrefs::SetStore(&prefs);
        SaveSystem::SetStore(&saves);
    }
    // The body runs before the members are destroyed, so the globals let go of the stores while
    // these still exist.
    ~MemoryRun() {
        PlayerPrefs::SetStore(nullptr);
        SaveSystem::SetStore(nullptr);
    }
};

// What the player owns, as saved.
struct Owned {
    // The defaulted comparison covers all four members, including the order of the codes, so a
    // reordered list counts as a change.
    int money, bitcoin, progress;
    std::vector<std::string> codes;
    bool operator==(const Owned&) const = default;
};
Owned Saved(MemoryRun& run) {
    return {run.prefs.GetInt("Money", 0), run.prefs.GetInt("Bitcoin", 0), run.prefs.GetInt("progress", 0),
            run.saves.Load<std::vector<std::string>>("Codes", {})};
}

// Load -> save -> load of the stores on this disk: every file's bytes must come back the same.
std::string StoresRoundTrip(MemoryFileSystem& fs) {
    // A missing or empty file is skipped. PromoPayout may also read as nothing, which is its
    // cleared state, while a Codes file that does not load is a failure.
    for (const char* id : {"Codes", "PromoPayout"}) {
        std::string path = std::string("/d/") + id, before = Bytes(fs, path);
        if (before.empty()) continue;
        DiskWriter writer(fs);
        SaveStore store("/d", writer);
        auto v = store.Read(id);
        if (!v) {
            if (std::string(id) == "PromoPayout") continue;  // cleared: null
            return std::string(id) + ": saved entry does not load";
        }
        store.Write(id, *v);
        if (Bytes(fs, path) != before) return std::string(id) + ": bytes changed through load and save";
    }
    std::string prefsBytes = Bytes(fs, "/d/prefs.json");
    if (!prefsBytes.empty()) {
        DiskWriter writer(fs);
        PrefsStore prefs("/d/prefs.json", writer);
        if (!prefs.Load()) return "saved preferences don't load";
        // Encode is compared with the file itself, so this holds only when the file was written by
        // the store, as it is after a PromoReply run.
        if (prefs.Encode() != prefsBytes) return "preference bytes changed through load and save";
    }
    return "";
}

// Runs at most 20 steps of 0.02 s, 0.4 s of game time, and none if done() already holds. Running
// out is not reported, so callers test the condition again. Queued callbacks are delivered before
// each tick, so the tick sees their effect.
template <class Pred>
void Frames(Scene& scene, Pred done) {
    for (int i = 0; i < 20 && !done(); ++i) {
        MainThread::Drain();
        scene.Tick(0.02f);
    }
}
}  // namespace

namespace Fuzz {

// Takes the whole input as the preferences file. A failed load must leave the exact input under
// the .corrupt-1 name, and a successful one must leave the file where it was.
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
    // The comparison starts from the encoded form, not from the input, since readable input may
    // differ from it in spacing or key order.
    MemoryFileSystem fs2;
    fs2.Put("/d/prefs.json", b1);
    DiskWriter writer2(fs2);
    PrefsStore again("/d/prefs.json", writer2);
    if (!again.Load()) return "saved preferences don't load";
    if (again.Encode() != b1) return "preference bytes changed through save and load";
    // Writing works on whatever was loaded.
    prefs.SetInt("Money", 1);
    // Whatever type the input gave Money, the integer just set must read back as 1 and the write
    // must succeed.
    if (!prefs.Flush() || prefs.GetInt("Money") != 1) return "write after load failed";
    return "";
}

std::string SaveEntry(const uint8_t* data, size_t size) {
    static Quiet quiet;
    if (size == 0) return "";
    uint8_t pick = data[0];
    std::string id = kIds[pick % 7];
    // 0 puts the input in the entry alone, 1 adds a valid empty array as the last good copy, 2
    // puts the input only in the last good copy, 3 puts it in both. Example: a first byte of 10
    // gives 10 % 7 = 3, "decors", and 10 >> 3 = 1, so a valid fallback.
    int where = (pick >> 3) & 3;
    std::string input(reinterpret_cast<const char*>(data + 1), size - 1);
    std::string path = "/d/" + id, lastGood = path + ".lastgood";
    // Used once for the untyped pass and once for the typed one, because the first pass can move
    // and rewrite files.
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
        // If the entry was put on the disk and is gone after Read, it must have been set aside
        // unchanged. With where at 2 there was no entry to begin with.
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
    // Each entry is loaded as its own shape, with a sentinel of that shape. Tables, items and
    // decors fall through to the list of integers.
    if (id == "Grid") return TypedRoundTrip<std::vector<Cell>>(fs, id, {Cell{-7}});
    if (id == "Achievements") return TypedRoundTrip<AchievementsSave>(fs, id, AchievementsSave{-7});
    if (id == "Popularity" || id == "Codes") return TypedRoundTrip<std::vector<std::string>>(fs, id, {"\x01sentinel"});
    return TypedRoundTrip<std::vector<int>>(fs, id, {-7, -7});
}

std::string SpriteManifest(const uint8_t* data, size_t size) {
    static Quiet quiet;
    SpriteRegistry registry;
    registry.LoadManifestText(std::string(reinterpret_cast<const char*>(data), size), "fuzz");
    // Input that registers no sprite passes, as there is nothing to check.
    for (auto& [name, s] : registry.all()) {
        // Written as !(x > 0) and not x <= 0, because comparisons with NaN are false and the
        // second form would let NaN through. Infinity is positive, so isfinite has to catch it.
        if (!(s->region.width > 0) || !(s->region.height > 0) || !std::isfinite(s->region.width) ||
            !std::isfinite(s->region.height))
            return "sprite " + name + " kept without a size";
        if (!(s->pixelsPerUnit > 0) || !std::isfinite(s->pixelsPerUnit)) return "sprite " + name + " has a bad ppu";
        // Checked apart from its inputs: finite floats can still overflow to infinity when
        // combined.
        if (!std::isfinite(s->sizeInUnits().x) || !std::isfinite(s->sizeInUnits().y))
            return "sprite " + name + " has no finite size";
    }
    return "";
}


std::string PromoReply(const uint8_t* data, size_t size) {
    static Quiet quiet;
    if (size == 0) return "";
    // Bits 0 and 1 choose the content type, bit 2 marks the code as already redeemed, bit 3 nearly
    // fills the wallet. Example: 13 is 8 + 4 + 1, so the second content type with both conditions
    // on.
    const uint8_t pick = data[0];
    const std::string contentType = kContentTypes[pick & 3];
    const bool redeemedBefore = pick & 4;
    const bool nearlyFull = pick & 8;
    const std::string code = "FUZZ-1";
    // The fake client looks replies up by URL, so this must equal what the controller requests
    // from promoUrl and the escaped code.
    const std::string url = "https://promo.test/api.php?code=" + Http::EscapeQueryValue(code);

    MemoryRun run;
    FakeHttpClient http;
    http.replies[url] = {true, 200, std::string(reinterpret_cast<const char*>(data + 1), size - 1), "", contentType};
    Http::SetClient(&http);
    std::string problem;
    {
        Scene scene(1, "fuzz");
        auto* wallet = scene.CreateObject("Money")->AddComponent<MoneyController>();
        auto* chests = scene.CreateObject("Chests")->AddComponent<LootboxController>();
        scene.CreateObject("Save")->AddComponent<SaveController>();
        auto* api = scene.CreateObject("Api")->AddComponent<ApiController>();
        api->promoUrl = "https://promo.test/api.php?code=";
        scene.Begin();
        // Set after Begin, so nothing done at start-up replaces these amounts. At INT32_MAX - 5, a
        // reward of 6 no longer fits in an int, which brings out a sum that wraps.
        wallet->money = nearlyFull ? INT32_MAX - 5 : 500;
        wallet->bitcoin = nearlyFull ? INT32_MAX - 5 : 3;
        chests->progress = 2;
        // The saved values start equal to the live ones, so a later difference between wallet and
        // preferences comes from the reply.
        run.prefs.SetInt("Money", wallet->money);
        run.prefs.SetInt("Bitcoin", wallet->bitcoin);
        run.prefs.SetInt("progress", chests->progress);
        if (redeemedBefore) run.saves.Save("Codes", std::vector<std::string>{code});
        const Owned before = Saved(run);

        api->Try(code);
        Frames(scene, [&] { return api->requestsFinished == 1; });
        if (api->requestsFinished != 1) problem = "the request never finished";
        const Owned once = Saved(run);
        // A longer list of codes is the sign of a payment. Without one, everything saved must
        // equal the earlier snapshot.
        const bool paid = once.codes.size() > before.codes.size();
        if (problem.empty() && paid) {
            if (redeemedBefore) problem = "a redeemed code was paid again";
            else if (once.codes != std::vector<std::string>{code}) problem = "the code was not recorded exactly once";
            else if (once.money < before.money || once.bitcoin < before.bitcoin || once.progress < before.progress)
                problem = "a reward took something away or wrapped around";
            else if (wallet->money != once.money || wallet->bitcoin != once.bitcoin)
                problem = "the wallet and its saved values differ";
        } else if (problem.empty() && !(once == before)) {
            problem = "an unpaid reply changed what the player owns";
        }
        // Read must give nothing here: a record still open after the request would mean a payout
        // begun but not closed.
        if (problem.empty() && run.saves.Read("PromoPayout")) problem = "a payout record was left open";
        // The same reply again pays nothing more.
        if (problem.empty()) {
            // Only the saved state is judged. If no second request finishes, the wait simply runs
            // out.
            api->Try(code);
            Frames(scene, [&] { return api->requestsFinished == 2; });
            if (!(Saved(run) == once)) problem = "the same reply paid twice";
        }
    }
    // The scene is gone but the client and stores still exist, so leftover callbacks run now and
    // not during the next input.
    MainThread::Drain();
    Http::SetClient(nullptr);
    if (!problem.empty()) return problem;
    // Pending writes have to reach the memory disk before its files are compared.
    run.writer.Flush();
    return StoresRoundTrip(run.fs);
}

std::string RemoteConfigReply(const uint8_t* data, size_t size) {
    static Quiet quiet;
    if (size == 0) return "";
    const uint8_t pick = data[0];
    const std::string contentType = kContentTypes[pick & 3];
    // Bit 2 makes the transport fail, with status 0 and an error text. Bit 3 starts the run with
    // settings already in the cache.
    const bool transportOk = !(pick & 4);
    const bool cachedBefore = pick & 8;
    const std::string body(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::string cache = "/d/remote-config.json";

    MemoryRun run;
    if (cachedBefore) run.fs.Put(cache, R"({"ShowPromoInput":true,"moneyCheat":7})");
    const std::string cacheBefore = Bytes(run.fs, cache);
    FakeHttpClient http;
    http.replies["https://config.test/c.json"] = {transportOk, transportOk ? 200 : 0, body, transportOk ? "" : "refused", contentType};
    Http::SetClient(&http);
    HttpRemoteConfig config("https://config.test/c.json", cache, nlohmann::json::object(), run.fs);
    // Client and settings are both in place before the scene begins, since the fetch awaited below
    // is not started by this function.
    RemoteSettings::SetConfig(&config);
    std::string problem;
    {
        Scene scene(1, "fuzz");
        auto* save = scene.CreateObject("Save")->AddComponent<SaveController>();
        auto* api = scene.CreateObject("Api")->AddComponent<ApiController>();
        auto* promoInput = scene.CreateObject("PromoInput");
        api->promoInput = promoInput;
        scene.CreateObject("Bitcoin")->AddComponent<BitcoinController>();
        scene.Begin();
        // Waits for both the request and an empty queue, as a recorded request alone does not mean
        // its reply was handled.
        Frames(scene, [&] { return http.requested.size() == 1 && MainThread::pending() == 0; });
        // An independent verdict to hold the config against. With exceptions off, bad text gives a
        // discarded value. {} is accepted, while [1] parses but is refused because it is not an
        // object.
        auto doc = nlohmann::json::parse(body, nullptr, false);
        // The body decides, whatever the content type says (hosts often label JSON text/plain).
        const bool good = transportOk && !doc.is_discarded() && doc.is_object();
        if (good != (config.origin() == ConfigOrigin::Remote)) problem = "the reply's origin is wrong";
        // Every typed read of every key is safe, whatever the value.
        std::vector<std::string> keys = {"cheatString", "moneyCheat", "bitcoinCheat", "ytLink", "ShowPromoInput",
                                         "ShowPromoText", "ShowFbButton", "FbId", "achievementID", "ShowYtPop"};
        // The reply's own keys join the known ones, so values of unexpected types are read through
        // all four getters.
        if (good)
            for (auto& [k, v] : doc.items()) keys.push_back(k);
        for (const std::string& k : keys) {
            (void)config.GetString(k, "x");
            (void)config.GetInt(k, 3);
            float f = config.GetFloat(k, 0.5f);
            // JSON can hold 1e300, which fits a double but not a float, so the conversion must not
            // hand out infinity.
            if (!std::isfinite(f)) problem = "a float setting is not finite";
            (void)config.GetBool(k, true);
        }
        if (problem.empty() && good) {
            if (save->cheatString != config.GetString("cheatString", "") || save->moneyCheat != config.GetInt("moneyCheat", 0))
                problem = "the fetched support code was not applied";
            else if (promoInput->activeSelf() != config.GetBool("ShowPromoInput", false))
                problem = "the promo field does not follow the fetched setting";
        }
        // The field must stay hidden even when the earlier cache has ShowPromoInput set to true.
        if (problem.empty() && !good) {
            if (Bytes(run.fs, cache) != cacheBefore) problem = "a refused reply changed the cache";
            else if (promoInput->activeSelf()) problem = "a refused reply showed the promo field";
        }
    }
    MainThread::Drain();
    // Load -> save -> load of the cache: a run served from it writes back the same bytes.
    if (problem.empty() && config.origin() == ConfigOrigin::Remote) {
        const std::string b1 = Bytes(run.fs, cache);
        // This client has no replies, so the second config can get its settings only from the
        // cache file.
        FakeHttpClient offline;
        Http::SetClient(&offline);
        HttpRemoteConfig again("https://config.test/c.json", cache, nlohmann::json::object(), run.fs);
        bool done = false;
        again.FetchConfigs([&](ConfigOrigin) { done = true; });
        for (int i = 0; i < 5 && !done; ++i) MainThread::Drain();
        if (again.origin() != ConfigOrigin::Cached) problem = "the kept settings don't load";
        else {
            FakeHttpClient echo;
            // Serves the cache's own bytes as a fresh reply: storing them again must give the same
            // file.
            echo.replies["https://config.test/c.json"] = {true, 200, b1, ""};
            Http::SetClient(&echo);
            done = false;
            again.FetchConfigs([&](ConfigOrigin) { done = true; });
            for (int i = 0; i < 5 && !done; ++i) MainThread::Drain();
            if (Bytes(run.fs, cache) != b1) problem = "the kept settings' bytes changed through load and save";
        }
    }
    MainThread::Drain();
    Http::SetClient(nullptr);
    // config is a local of this function, so the global must drop it before the return.
    RemoteSettings::SetConfig(nullptr);
    return problem;
}

}  // namespace Fuzz
