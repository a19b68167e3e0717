/*
 * Writes the running game to the preference store and the save store, and rebuilds it from them.
 * Load first finishes an interrupted promo payout, then recovers lost preferences, starts a new
 * game or applies the saved parts. Only after applying them does it set `canSave`, which the
 * floor, popularity and achievement saves require. Stock changes are gathered by StockChanged and
 * reach the disk through a later SaveGrid. Once the preferences are sealed for a scene reload,
 * Stale turns away the floor, unlock, popularity, achievement, code and payout writes.
 */
#include "persistence/SaveController.h"

#include <charconv>
#include <cstring>
#include <string_view>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <tuple>

#include "content/Decoration.h"
#include "content/Items.h"
#include "content/Table.h"
#include "economy/MoneyController.h"
#include "floor/CreateGrid.h"
#include "floor/DecorComponent.h"
#include "floor/EditGrid.h"
#include "floor/Links.h"
#include "floor/ShopsController.h"
#include "floor/TableComponnent.h"
#include "persistence/SaveLinks.h"
#include "platform/FileIO.h"
#include "platform/Log.h"
#include "platform/PlayerPrefs.h"
#include "platform/SaveStore.h"
#include "platform/SaveTogether.h"
#include "platform/SceneManager.h"
#include "platform/Time.h"
#include "platform/UI.h"
#include "progression/CreateTablesUI.h"
#include "ui/UIController.h"

namespace {

// One string each for the entries saved often, not one per save.
const std::string kGridId = "Grid";
const std::string kAchievementsId = "Achievements";

// Reads a member when it is there; a missing member leaves the field at its default.
template <class T>
void ReadMember(const SaveJson& j, const char* name, T& field) {
    // JSON null counts as missing. A value that can't be converted, such as a text in a number
    // field, throws and so fails the whole entry being read.
    auto it = j.find(name);
    if (it != j.end() && !it->is_null()) field = it->template get<T>();
}

// Reads one entry of the save store. A missing entry or JSON null gives the default. An entry
// that is not JSON or does not have the expected shape is kept aside (never overwritten later)
// and the last-good copy is tried before the default, each step with its log line (the store
// does this). `readable` tells the caller whether a value was found, so a step can leave the
// game as it is rather than apply an empty default.
template <class T>
T ReadEntry(const std::string& id, T defaultValue, bool* readable = nullptr) {
    std::optional<T> out = SaveSystem::store().TryLoad<T>(id);
    if (readable) *readable = out.has_value();
    return out ? std::move(*out) : std::move(defaultValue);
}

bool Contains(const std::vector<int32_t>& ids, int32_t id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// One unit per display position. Without a product the capacity is 0, so LoadGrid brings the stock
// of such a table down to 0.
int32_t Capacity(const Items* item) { return item ? static_cast<int32_t>(item->positions.size()) : 0; }

}  // namespace

// ---- records ----

void to_json(SaveJson& j, const SaveController::Grid& g) {
    // SaveJson keeps members in insertion order, so the order of these lines is the order in the
    // file. EncodeGridRecords spells out the same members by hand: a change here has to be made
    // there too.
    j = SaveJson::object();
    j["tableID"] = g.tableID;
    j["itemID"] = g.itemID;
    j["ammount"] = g.ammount;
    j["x"] = g.x;
    j["y"] = g.y;
    j["autoFill"] = g.autoFill;
    j["rotated"] = g.rotated;
    j["type"] = GridTypeName(g.type);
}

std::string EncodeGridRecords(const std::vector<SaveController::Grid>& records) {
    std::string out;
    EncodeGridRecords(records, out);
    return out;
}

namespace {
// `key` (the JSON text up to the value) and the number.
void AppendField(std::string& out, const char* key, int32_t v) {
    // The longest int32_t, -2147483648, takes 11 characters, so 16 are enough and the result of
    // to_chars needs no error check.
    char num[16];
    out += key;
    out.append(num, std::to_chars(num, num + sizeof num, v).ptr);
}
}  // namespace

void EncodeGridRecords(const std::vector<SaveController::Grid>& records, std::string& out) {
    using namespace std::string_view_literals;
    out.clear();
    // Three bytes for the UTF-8 byte order mark, two for the brackets and an estimate per record.
    // A table with one-digit numbers and both flags false takes 96 bytes, so 112 leaves room for
    // the comma and longer numbers; beyond that the string just grows.
    out.reserve(3 + 2 + records.size() * 112);
    out += "\xEF\xBB\xBF["sv;
    // Each record is put together in a local buffer (pieces of known length, no strlen), then
    // appended once; the longest record (all numbers at INT32_MIN) is under 160 bytes.
    char rec[192];
    for (size_t i = 0; i < records.size(); ++i) {
        const SaveController::Grid& g = records[i];
        char* p = rec;
        auto put = [&p](std::string_view s) {
            std::memcpy(p, s.data(), s.size());
            p += s.size();
        };
        // Moves `p` past the digits it wrote. Twelve bytes hold any int32_t, so the error code is
        // not looked at.
        auto num = [&p](int32_t v) { p = std::to_chars(p, p + 12, v).ptr; };
        // The comma goes before every record but the first, so none trails at the end and an empty
        // list comes out as a plain [].
        if (i) *p++ = ',';
        put("{\"tableID\":"sv);
        num(g.tableID);
        put(",\"itemID\":"sv);
        num(g.itemID);
        put(",\"ammount\":"sv);
        num(g.ammount);
        put(",\"x\":"sv);
        num(g.x);
        put(",\"y\":"sv);
        num(g.y);
        put(g.autoFill ? ",\"autoFill\":true"sv : ",\"autoFill\":false"sv);
        put(g.rotated ? ",\"rotated\":true"sv : ",\"rotated\":false"sv);
        put(",\"type\":\""sv);
        put(GridTypeName(g.type));  // plain lower-case names: nothing to escape
        put("\"}"sv);
        out.append(rec, static_cast<size_t>(p - rec));
    }
    out += ']';
}

void from_json(const SaveJson& j, SaveController::Grid& g) {
    // Starting from the defaults keeps values `g` held before from showing through where the
    // record lacks a member.
    g = SaveController::Grid{};
    // Throwing rejects the whole list. Returning here instead would put a default table at 0,0 for
    // each broken element.
    if (!j.is_object()) throw std::runtime_error("a saved cell is not an object");
    ReadMember(j, "tableID", g.tableID);
    ReadMember(j, "itemID", g.itemID);
    ReadMember(j, "ammount", g.ammount);
    ReadMember(j, "x", g.x);
    ReadMember(j, "y", g.y);
    ReadMember(j, "autoFill", g.autoFill);
    ReadMember(j, "rotated", g.rotated);
    auto it = j.find("type");
    if (it == j.end() || it->is_null()) return;  // no type: a table
    // A type that is not a text is turned into its JSON text, so a 1 becomes "1", matches neither
    // name and ends up as `nothing` instead of throwing.
    std::string name = it->is_string() ? it->get<std::string>() : it->dump();
    if (name == "table")
        g.type = GridType::table;
    else if (name == "decor")
        g.type = GridType::decor;
    else
        g.type = GridType::nothing;  // any other type is skipped by the load
}

// Replaces what `out` held but keeps its storage. The default record gives
// {"id":1,"ach1":0,"ach2":0,"ach3":0} after the byte order mark; members and order have to stay
// the same as in to_json below.
void EncodeAchievements(const SaveController::AchievementsSave& a, std::string& out) {
    out.assign("\xEF\xBB\xBF");
    AppendField(out, "{\"id\":", a.id);
    AppendField(out, ",\"ach1\":", a.ach1);
    AppendField(out, ",\"ach2\":", a.ach2);
    AppendField(out, ",\"ach3\":", a.ach3);
    out += '}';
}

void to_json(SaveJson& j, const SaveController::AchievementsSave& a) {
    j = SaveJson::object();
    j["id"] = a.id;
    j["ach1"] = a.ach1;
    j["ach2"] = a.ach2;
    j["ach3"] = a.ach3;
}

void from_json(const SaveJson& j, SaveController::AchievementsSave& a) {
    a = SaveController::AchievementsSave{};
    if (!j.is_object()) throw std::runtime_error("the achievement record is not an object");
    ReadMember(j, "id", a.id);
    ReadMember(j, "ach1", a.ach1);
    ReadMember(j, "ach2", a.ach2);
    ReadMember(j, "ach3", a.ach3);
}

// ---- controller ----

std::set<std::string> SaveController::PrefsKeys() {
    return {"Money", "Bitcoin", "progress", "soldProducts", "actualShop", "tutorial", "version", "ADS",
            "watchedAdsBTC", "yt", "Rated", "music", "sound", "textSize"};
}

void SaveController::Awake() {
    // When the instance is not published, the links stay as they are and keep serving whichever
    // controller set them.
    if (!PublishInstanceNamed("SaveController")) return;
    // The hooks capture nothing and look up `instance` at the time of the call, so they hold no
    // pointer to this object after it is gone.
    Links::saveGrid = [] {
        if (instance) instance->SaveGrid();
    };
    Links::loadGame = [] {
        if (instance) instance->Load();
    };
    Links::stockChanged = [] {
        if (instance) instance->StockChanged();
    };
    Links::saveMoney = [](int money, int bitcoin) {
        PlayerPrefs::SetInt("Money", money);
        PlayerPrefs::SetInt("Bitcoin", bitcoin);
    };
}

// Only notes the time; Update does the saving. The first change of a run fixes `stockFirstAt_`,
// and later ones move only `stockLastAt_`, which lets the run be cut off at a latest time.
void SaveController::StockChanged() {
    const float now = Time::unscaledTime();
    if (!stockPending_) stockFirstAt_ = now;
    stockLastAt_ = now;
    stockPending_ = true;
}

namespace {
// Move mode saves the floor when it is left; the moves in between are never saved, so a stock
// save waits for it too.
bool InMoveMode() { return EditGrid::instance && EditGrid::instance->MoveMode; }
}  // namespace

void SaveController::Update() {
    if (!stockPending_ || InMoveMode()) return;
    const float now = Time::unscaledTime();
    // With the default 2 and 5 seconds, a single sale at 10 is saved at 12. Sales every 1.5
    // seconds from 10 on never leave a 2 second gap, so the second test saves at 15. SaveGrid
    // clears the flag only when it really writes; if it refuses, the next Update tries again.
    if (now - stockLastAt_ >= stockQuietSeconds || now - stockFirstAt_ >= stockLatestSeconds) SaveGrid();
}

void SaveController::OnApplicationPause(bool paused) {
    // A phone may end the app in the background without a word: the stock goes to disk now.
    if (paused && stockPending_ && !InMoveMode()) SaveGrid();
}

void SaveController::OnDestroy() {
    // Last chance for stock that is still waiting. If the preferences were sealed for a reload,
    // SaveGrid refuses, so the old floor does not overwrite the new state.
    if (stockPending_ && !InMoveMode()) SaveGrid();
}

void SaveController::ApplySettings(const nlohmann::json& settings) {
    if (!settings.is_object()) return;
    auto it = settings.find("cheatString");
    if (it != settings.end()) {
        if (it->is_string())
            cheatString = it->get<std::string>();
        else
            Debug::LogWarning("setting cheatString is not a text; keeping the current support code");
    }
    // Both amounts follow one rule: a missing member is passed over silently, while one of the
    // wrong type is logged and leaves the field alone. A 6000.0 counts as the wrong type, since
    // JSON holds it as a float.
    for (auto [key, field] : {std::pair<const char*, int32_t*>{"moneyCheat", &moneyCheat}, {"bitcoinCheat", &bitcoinCheat}}) {
        auto v = settings.find(key);
        if (v == settings.end()) continue;
        if (v->is_number_integer())
            *field = v->get<int32_t>();
        else
            Debug::LogWarning(std::string("setting ") + key + " is not a whole number; keeping " + std::to_string(*field));
    }
}

bool SaveController::RecoverLostPreferences() {
    SaveStore& store = SaveSystem::store();
    bool gridOk = false;
    std::vector<Grid> floor = ReadEntry<std::vector<Grid>>("Grid", {}, &gridOk);
    // Only the presence of these lists is checked; LoadUnlockedThings reads them after the scene
    // has been built again.
    bool unlocks = store.Exists("tables") || store.Exists("items") || store.Exists("decors");
    bool ach = false;
    AchievementsSave rec = ReadEntry<AchievementsSave>("Achievements", AchievementsSave{}, &ach);
    // A record equal to the defaults is what ResetProgress writes for a new game, so it is no sign
    // of progress worth keeping.
    ach = ach && !(rec == AchievementsSave{});
    std::vector<std::string> popularity = ReadEntry<std::vector<std::string>>("Popularity", {});
    // False sends Load on to ResetProgress, which writes a new game over these entries.
    if (floor.empty() && !unlocks && !ach && popularity.empty()) return false;  // nothing to keep
    // The floor tells which shop it was built in: the smallest one it fits.
    int32_t shop = 0;
    if (ShopsController::instance) {
        const auto& shops = ShopsController::instance->shops;
        // Tries the shops in order and stops at the first whose grid holds every object. With
        // shops of 5x5 and 8x8, an object at x = 6 gives index 1. An empty floor fits the first
        // shop, and the last one is taken without a test when no earlier one fits.
        auto fits = [&](const ShopsController::Shop& s) {
            return std::all_of(floor.begin(), floor.end(), [&](const Grid& g) {
                return g.x >= 0 && g.y >= 0 && g.x < s.x && g.y < s.y;
            });
        };
        while (shop + 1 < static_cast<int32_t>(shops.size()) && !fits(shops[shop])) ++shop;
    }
    Debug::LogError("The preferences were lost; keeping the saved game: a floor of " + std::to_string(floor.size()) +
                    " objects (shop " + std::to_string(shop + 1) + ")" + (unlocks ? ", the unlock lists" : "") +
                    (ach ? ", the achievement progress" : "") +
                    (popularity.empty() ? "" : ", " + std::to_string(popularity.size()) + " popularity unlockables") +
                    "; the wallet starts again at 500$, the sold count at 0");
    {
        SaveTogether together;
        // This key and "Money" make the next Load take the ordinary path and read the kept files.
        // Without "tutorial" it would treat the game as a first launch and reset it.
        PlayerPrefs::SetInt("tutorial", 1);
        PlayerPrefs::SetInt("version", savingVersion);
        PlayerPrefs::SetInt("Money", 500);
        PlayerPrefs::SetInt("Bitcoin", 0);
        PlayerPrefs::SetInt("progress", 0);
        PlayerPrefs::SetInt("soldProducts", 0);
        PlayerPrefs::SetInt("actualShop", shop);
    }
    // This scene was set up from the empty preferences (the first shop's grid, the tutorial):
    // build it again from the recovered ones before anything is loaded or saved.
    SceneManager::LoadScene(1);
    // Load returns on true without setting `canSave`, so the scene about to be replaced does not
    // open the floor save.
    return true;
}

void SaveController::Load() {
    // Comes before anything reads the wallet or the loot progress, so LoadMoney and LoadProgress
    // already see the amounts paid here.
    FinishPromoPayout();
    // Preferences that were there but can't be read are not a first launch: a new game would
    // write an empty floor and fresh achievements over readable files.
    if (!PlayerPrefs::HasKey("tutorial") && PlayerPrefs::store().lost() && RecoverLostPreferences()) return;
    if (!PlayerPrefs::HasKey("tutorial")) {
        // ResetProgress does not write "tutorial", so each launch starts a new game until that key
        // is set. This path also returns without setting `canSave`.
        ResetProgress(false);
        return;
    }
    SaveLinks::SetShowAds(true);
    if (PlayerPrefs::HasKey("Money")) {
        LoadUnlockedThings();
        LoadGrid();
        LoadMoney();
        LoadPopularity();
        LoadProgress();
        SaveLinks::SetPularityPoints();
    }
    // Set after the parts are applied, because a save called while the floor is still being placed
    // would write a partial floor over the full one. It has to be set before LoadAchievements,
    // which saves what it restored.
    canSave = true;
    CheckVersion();
    // The achievement progress is applied on every launch, not only in the version step;
    // otherwise an ordinary launch restarts the chain and the next save loses the progress.
    if (!versionStepRan_) LoadAchievements();
}

// Leaves out the unlocked decors, the loot progress and the achievements; each of them has its own
// save call.
void SaveController::Save() {
    SaveGrid();
    SaveUnlockedThings();
    SaveMoney();
    SavePopularity();
    PlayerPrefs::SetInt("version", savingVersion);
}

std::vector<SaveController::Grid> SaveController::BuildGridRecords() const {
    std::vector<Grid> out;
    BuildGridRecords(out);
    return out;
}

void SaveController::BuildGridRecords(std::vector<Grid>& out) const {
    out.clear();
    CreateGrid* cg = CreateGrid::instance;
    if (!cg) return;
    for (int32_t x = 0; x < cg->xSize; ++x) {
        for (int32_t y = 0; y < cg->ySize; ++y) {
            // `::Grid` is the cell of the running floor, whereas plain Grid inside this class is
            // the saved record.
            const ::Grid* cell = cg->Cell(x, y);
            if (!cell) continue;
            // Both the type and the matching pointer must be set, so empty or half-filled cells
            // give no record. For a decor `tableID` carries the decor's ID, and the item, stock
            // and refill members keep their defaults.
            if (cell->type == GridType::decor && cell->decoration) {
                Grid g;
                g.type = GridType::decor;
                g.tableID = cell->decoration->decor ? cell->decoration->decor->ID : 0;
                g.x = x;
                g.y = y;
                g.rotated = cell->decoration->rotated;
                out.push_back(g);
            } else if (cell->type == GridType::table && cell->table) {
                const TableComponnent* t = cell->table;
                Grid g;
                g.type = GridType::table;
                g.tableID = t->table ? t->table->ID : 0;
                // -1 marks a table without a product, unlike the field's default of 0.
                g.itemID = t->item ? t->item->ID : -1;
                g.ammount = t->actualProducts;
                g.x = x;
                g.y = y;
                g.autoFill = t->autoRefill;
                g.rotated = t->rotated;
                out.push_back(g);
            }
        }
    }
}

void SaveController::SaveGrid() {
    // Refusing comes before the pending flag is cleared, so a save turned away here does not lose
    // track of the stock change.
    if (!canSave || Stale("Grid")) return;
    stockPending_ = false;  // every floor save holds the stock as it is now
    BuildGridRecords(gridRecords_);
    if (debug) Debug::Log("Saving Grid");
    EncodeGridRecords(gridRecords_, gridBytes_);
    SaveSystem::store().WriteEncoded(kGridId, gridBytes_);
}

void SaveController::SaveUnlockedThings() {
    Debug::Log("Ukladam itemy?");
    CreateTablesUI* cat = CreateTablesUI::instance;
    // Without the catalogue nothing is written, since empty lists would lock everything on the
    // next load.
    if (!cat || Stale("tables")) return;
    std::vector<int32_t> tableIds, itemIds;
    for (const TableLock& t : cat->tables)
        if (t.table && !t.locked) tableIds.push_back(t.table->ID);
    for (const ItemLock& i : cat->items)
        if (i.item && !i.locked) itemIds.push_back(i.item->ID);
    SaveSystem::store().Write("tables", SaveJson(tableIds));
    SaveSystem::store().Write("items", SaveJson(itemIds));
}

void SaveController::SaveUnlockedDecors() {
    Debug::Log("Ukladam decors?");
    if (!SaveLinks::unlockedDecorIds || Stale("decors")) return;
    SaveSystem::store().Write("decors", SaveJson(SaveLinks::unlockedDecorIds()));
}

void SaveController::SavePopularity() {
    std::vector<std::string> names;
    // The order matters: the names are asked for only when saving is allowed, and a false answer
    // leaves the stored list alone instead of replacing it with an empty one.
    if (!canSave || Stale("Popularity") || !SaveLinks::GetUnlockedPopularity(names)) return;
    SaveSystem::store().Write("Popularity", SaveJson(names));
}

void SaveController::SaveMoney() {
    if (MoneyController::instance) MoneyController::instance->Save();
}

void SaveController::SaveProgress() {
    int32_t progress = 0;
    if (!SaveLinks::LootProgress(progress)) return;
    PlayerPrefs::SetInt("progress", progress);
}

void SaveController::SaveAchievements() {
    // Both hooks are needed to fill the record. Without them the entry on disk stays, rather than
    // being replaced by default progress.
    if (!canSave || Stale("Achievements") || !SaveLinks::currentAchievementId || !SaveLinks::slotAchieved) return;
    AchievementsSave rec;
    rec.id = SaveLinks::currentAchievementId();
    rec.ach1 = SaveLinks::slotAchieved(1);
    rec.ach2 = SaveLinks::slotAchieved(2);
    rec.ach3 = SaveLinks::slotAchieved(3);
    // Saved on every sale: encoded straight into a reused buffer, the same bytes as Write gives.
    EncodeAchievements(rec, achievementBytes_);
    SaveSystem::store().WriteEncoded(kAchievementsId, achievementBytes_);
    if (debug) Debug::Log("Save Achievements: " + std::to_string(rec.ach1));
}

// Writes the list as given and does not add to the stored one, so a caller has to pass the earlier
// codes along with the new one.
void SaveController::SaveCode(const std::vector<std::string>& codes) {
    if (Stale("Codes")) return;
    SaveSystem::store().Write("Codes", SaveJson(codes));
}

std::vector<std::string> SaveController::GetCodes() {
    return ReadEntry<std::vector<std::string>>("Codes", {});
}

bool SaveController::Stale(const char* id) {
    if (!PlayerPrefs::sealed()) return false;
    Debug::Log(std::string("Not saved (") + id + "): the saved game was replaced and the scene is about to reload");
    return true;
}

// Must run before the first wallet write. The values from before are read here, and taken after a
// payment they would equal the paid amount, so a recovery would pay a second time.
void SaveController::BeginPromoPayout(const std::string& code, int32_t money, int32_t bitcoins, int32_t keys) {
    if (Stale("PromoPayout")) return;
    SaveJson j = SaveJson::object();
    j["code"] = code;
    j["Money"] = money;
    j["Bitcoins"] = bitcoins;
    j["ProgressKeys"] = keys;
    j["MoneyBefore"] = PlayerPrefs::GetInt("Money", 0);
    j["BitcoinBefore"] = PlayerPrefs::GetInt("Bitcoin", 0);
    j["progressBefore"] = PlayerPrefs::GetInt("progress", 0);
    SaveSystem::store().Write("PromoPayout", j);
}

void SaveController::EndPromoPayout() {
    // The record is overwritten with JSON null; the entry itself is not removed.
    if (!Stale("PromoPayout")) SaveSystem::store().Write("PromoPayout", SaveJson());
}

bool SaveController::FinishPromoPayout() {
    SaveStore& store = SaveSystem::store();
    if (!store.Exists("PromoPayout")) return false;
    std::optional<SaveJson> j = store.Read("PromoPayout");
    if (!j) return false;
    PromoPayout p;
    try {
        // `at` throws on a missing member, so an incomplete record is dropped as a whole and no
        // part of it is paid.
        p.code = j->at("code").get<std::string>();
        p.money = j->at("Money").get<int32_t>();
        p.bitcoins = j->at("Bitcoins").get<int32_t>();
        p.keys = j->at("ProgressKeys").get<int32_t>();
        p.moneyBefore = j->at("MoneyBefore").get<int32_t>();
        p.bitcoinBefore = j->at("BitcoinBefore").get<int32_t>();
        p.progressBefore = j->at("progressBefore").get<int32_t>();
    } catch (const std::exception& e) {
        Debug::LogError(std::string("Unfinished promo reward record is unreadable (") + e.what() + "); dropped");
        EndPromoPayout();
        return false;
    }
    std::vector<std::string> codes = GetCodes();
    // The code is recorded after the wallet writes, so finding it in the list means the reward was
    // paid and only the record is left to clear.
    if (std::find(codes.begin(), codes.end(), p.code) == codes.end()) {
        // Keys not yet written still hold the value from before; those are paid now. The writes
        // reach the disk in order, so a key already past its old value got its amount.
        for (auto [key, amount, before] : {std::tuple<const char*, int32_t, int32_t>{"Money", p.money, p.moneyBefore},
                                           {"Bitcoin", p.bitcoins, p.bitcoinBefore},
                                           {"progress", p.keys, p.progressBefore}}) {
            // With 300 before and a reward of 200, a balance of 500 is skipped as already paid,
            // while 300 still gets its 200. Amounts below 1 have nothing to pay.
            if (amount < 1 || PlayerPrefs::GetInt(key, 0) != before) continue;
            // Added in 64 bits and capped: 2147483000 plus 1000 would overflow an int32_t, so the
            // key gets 2147483647.
            int64_t sum = static_cast<int64_t>(before) + amount;
            PlayerPrefs::SetInt(key, static_cast<int32_t>(std::min<int64_t>(sum, INT32_MAX)));
        }
        // Recorded only after the amounts. If the run ends in between, the next launch finds the
        // record again, skips the keys that have moved on and stores the code then.
        codes.push_back(p.code);
        SaveCode(codes);
        Debug::Log("Finished a promo reward that the last run left unfinished");
    }
    EndPromoPayout();
    // Also true when the code was already listed and only the record had to be cleared.
    return true;
}

void SaveController::LoadUnlockedThings() {
    SaveStore& store = SaveSystem::store();
    CreateTablesUI* cat = CreateTablesUI::instance;
    if (store.Exists("tables")) {
        if (PlayerPrefs::HasKey("progress")) SaveLinks::SetLootProgress(PlayerPrefs::GetCount("progress"));
        Debug::Log("Loadujem Itemy");
        bool ok = false;
        std::vector<int32_t> tableIds = ReadEntry<std::vector<int32_t>>("tables", {}, &ok);
        // An unreadable list leaves the flags as they are rather than locking everything.
        if (cat && ok)
            for (TableLock& t : cat->tables)
                if (t.table) t.locked = !Contains(tableIds, t.table->ID);
        // Asked before the read, because the read may put an unreadable entry aside.
        bool itemsExisted = store.Exists("items");
        std::vector<int32_t> itemIds = ReadEntry<std::vector<int32_t>>("items", {}, &ok);
        // A list that never existed counts as empty and locks every item, while one that exists
        // but can't be read leaves the flags alone.
        if (cat && (ok || !itemsExisted))
            for (ItemLock& i : cat->items)
                if (i.item) i.locked = !Contains(itemIds, i.item->ID);
        SaveLinks::ResetButtons();
    }
    if (store.Exists("decors")) {
        Debug::Log("Loadujem Decors");
        bool ok = false;
        std::vector<int32_t> decorIds = ReadEntry<std::vector<int32_t>>("decors", {}, &ok);
        if (ok && SaveLinks::setUnlockedDecors) SaveLinks::setUnlockedDecors(decorIds);
    }
    SaveLinks::Call(SaveLinks::updateDecorationUI);
}

void SaveController::LoadGrid() {
    if (!SaveSystem::store().Exists("Grid")) return;
    tables.clear();
    items.clear();
    if (debug) Debug::Log("Loading Grid");
    std::vector<Grid> records = ReadEntry<std::vector<Grid>>("Grid", {});
    LogLimit quiet(20, "while loading the floor");
    CreateGrid* cg = CreateGrid::instance;
    CreateTablesUI* cat = CreateTablesUI::instance;
    if (!cg) return;
    for (const Grid& rec : records) {
        const Vector3 pos{static_cast<float>(rec.x), static_cast<float>(rec.y), 0};
        if (rec.type == GridType::decor) {
            Decoration* decor = SaveLinks::getDecorByID ? SaveLinks::getDecorByID(rec.tableID) : nullptr;
            // An object whose ID is no longer known is skipped. The next floor save is built from
            // the cells, so its record is gone from then on.
            if (!decor) continue;
            cg->PlaceDecor(decor, pos, rec.rotated);
        } else if (rec.type == GridType::table) {
            Table* kind = cat ? cat->GetTableByID(rec.tableID) : nullptr;
            Items* product = cat ? cat->GetItemByID(rec.itemID) : nullptr;
            if (!kind) continue;
            int32_t stock = rec.ammount;
            // Stock only makes sense between 0 and the product's capacity.
            const int32_t cap = Capacity(product);
            // With a capacity of 6, a saved 9 becomes 6 and a -2 becomes 0. An unknown product has
            // capacity 0, so its table is still placed, but empty.
            if (stock < 0 || stock > cap) {
                Debug::LogWarning("saved stock " + std::to_string(stock) + " at " + std::to_string(rec.x) + "," +
                                  std::to_string(rec.y) + " is outside 0.." + std::to_string(cap) + ", clamped");
                stock = std::clamp(stock, 0, cap);
            }
            cg->LoadTable(pos, kind, product, stock, rec.autoFill, rec.rotated);
            // One entry per placed table, so a kind that stands on the floor three times is listed
            // three times. Tables without a product add nothing to `items`.
            tables.push_back(kind);
            if (product) items.push_back(product);
        }
    }
}

void SaveController::LoadMoney() {
    MoneyController* wallet = MoneyController::instance;
    if (!wallet) return;
    // The fields are set directly, so both displays have to be refreshed afterwards.
    wallet->money = PlayerPrefs::GetCount("Money");
    wallet->bitcoin = PlayerPrefs::GetCount("Bitcoin");
    wallet->UpdateMoneyUI();
    wallet->UpdateBitcoinUI();
}

void SaveController::LoadPopularity() {
    if (!SaveSystem::store().Exists("Popularity")) return;
    std::vector<std::string> names = ReadEntry<std::vector<std::string>>("Popularity", {});
    // Only unlocks; whatever is unlocked already but missing from the list is not locked again.
    for (const std::string& name : names) SaveLinks::UnlockPopularity(name);
}

void SaveController::LoadProgress() {
    SaveLinks::SetLootProgress(PlayerPrefs::GetCount("progress"));
    SaveLinks::GenerateProgressBoxGoal();
    SaveLinks::UpdateGoalSliders();
}

void SaveController::LoadAchievements() {
    if (!SaveSystem::store().Exists("Achievements")) return;
    AchievementsSave rec = ReadEntry<AchievementsSave>("Achievements", AchievementsSave{});
    if (debug) Debug::Log("Load achievements: " + std::to_string(rec.ach1));
    if (SaveLinks::restoreAchievements) SaveLinks::restoreAchievements(rec.id, rec.ach1, rec.ach2, rec.ach3);
    // Writes back what the hooks report after the restore. SaveAchievements does nothing while
    // `canSave` is off.
    SaveAchievements();
    if (debug) Debug::Log("Load achievements: " + std::to_string(rec.ach1));
}

void SaveController::CheckVersion() {
    versionStepRan_ = false;
    // A missing key reads as 0, which differs from the current version, so the step also runs for
    // a game that never stored one.
    if (PlayerPrefs::GetInt("version", 0) == savingVersion) return;
    versionStepRan_ = true;
    LoadAchievements();
    // Saving the flags and reading them back rewrites both lists from the catalogue, so IDs it
    // does not know drop out.
    SaveUnlockedThings();
    LoadUnlockedThings();
    // Stored last, so a run that ends during the step repeats it on the next launch.
    PlayerPrefs::SetInt("version", savingVersion);
}

void SaveController::ResetProgress(bool playEndAnim) {
    PlayerPrefs::DeleteAll();
    PlayerPrefs::SetInt("progress", 0);
    PlayerPrefs::SetInt("Money", 500);
    PlayerPrefs::SetInt("Bitcoin", 0);
    SaveStore& store = SaveSystem::store();
    // Written straight to the store: SaveGrid would need `canSave` and would save the floor that
    // is still standing.
    store.Write("Grid", SaveJson::array());
    store.Write("Achievements", SaveJson(AchievementsSave{}));
    store.Write("Popularity", SaveJson::array());
    PlayerPrefs::SetInt("soldProducts", 0);
    PlayerPrefs::SetInt("actualShop", 0);
    // On a first launch the scene goes on running as the new game, so the preferences must not be
    // sealed here.
    if (!playEndAnim || !UIController::instance) return;
    // The running scene belongs to the game just wiped; it writes nothing more before the reload.
    PlayerPrefs::Seal();
    UIController::instance->PlayEndAnim();
}

void SaveController::CheckInput(InputField* field) {
    if (!field) return;
    CheckInput(field->text);
}

void SaveController::CheckInput(const std::string& text) {
    // An empty `cheatString` switches the support code off; otherwise an empty input would match
    // it. Any other text is tried as a promo code.
    if (!cheatString.empty() && text == cheatString) {
        SetProgress();
        return;
    }
    SaveLinks::TryCode(text);
}

void SaveController::SetProgress() {
    // The code itself never goes to the log.
    Debug::Log("Support code accepted: replacing the progress");
    PlayerPrefs::DeleteAll();
    // Keeps the next Load from treating the wiped preferences as a first launch. "version" stays
    // deleted, so that Load also runs the version step.
    PlayerPrefs::SetInt("tutorial", 1);
    PlayerPrefs::SetInt("Money", moneyCheat);
    PlayerPrefs::SetInt("Bitcoin", bitcoinCheat);
    SaveSystem::store().Write("Grid", SaveJson::array());
    // Has to come before SaveUnlockedThings, which builds its lists from the lock flags.
    if (CreateTablesUI::instance) CreateTablesUI::instance->UnlockEverything();
    SaveUnlockedThings();
    SaveSystem::store().Write("Popularity", SaveJson::array());
    PlayerPrefs::SetInt("soldProducts", 500);
    // A zero-based index: four shops give 3, and without a shop list the first shop is used.
    int32_t lastShop = 0;
    if (ShopsController::instance && !ShopsController::instance->shops.empty())
        lastShop = static_cast<int32_t>(ShopsController::instance->shops.size()) - 1;
    PlayerPrefs::SetInt("actualShop", lastShop);
    // Coins still flying, sales and rewards of the old game would write over the code's state
    // during the closing curtain; from here until the reload nothing is saved.
    if (!UIController::instance) return;
    PlayerPrefs::Seal();
    UIController::instance->PlayEndAnim();
}
