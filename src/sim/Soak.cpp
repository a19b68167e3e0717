/*
 * Plays the game with random actions, many seeds over, and looks for broken rules after each
 * action. RunSoak forks worker processes that share out the seeds and send one tally line per seed
 * back through pipes; inside a worker, SoakRun plays a seed as a series of app launches on one
 * save folder. Its loop is Act, then Check on the live scene and the stores, and from time to time
 * Reload, which closes the game, launches it again and compares the state before and after. Game
 * state sits in process-wide singletons, so a process can hold only one running SoakRun at a time.
 * A seed stops at its first violation, and its choices come from generators seeded by its number,
 * so it can be played again.
 */
#include "sim/Soak.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <set>

#include "chests/LootboxController.h"
#include "content/Decoration.h"
#include "content/Items.h"
#include "content/Table.h"
#include "customers/CustomerStats.h"
#include "customers/PopularityController.h"
#include "economy/CoinsController.h"
#include "economy/MoneyController.h"
#include "economy/SaleController.h"
#include "floor/CreateGrid.h"
#include "floor/DecorComponent.h"
#include "floor/EditGrid.h"
#include "floor/Links.h"
#include "floor/ShopsController.h"
#include "floor/TableComponnent.h"
#include "persistence/SaveController.h"
#include "persistence/SaveLinks.h"
#include "platform/AdNetwork.h"
#include "platform/Analytics.h"
#include "platform/Camera.h"
#include "platform/FileIO.h"
#include "platform/Http.h"
#include "platform/Log.h"
#include "platform/PlayerPrefs.h"
#include "platform/RemoteConfig.h"
#include "platform/Runtime.h"
#include "platform/SaveStore.h"
#include "platform/SceneManager.h"
#include "platform/Screen.h"
#include "platform/Time.h"
#include "platform/UI.h"
#include "platform/headless/HeadlessBackend.h"
#include "platform/headless/ScriptPlayer.h"
#include "progression/AchievementsController.h"
#include "progression/CreateDecorUI.h"
#include "content/Unlockable.h"
#include "progression/CreateTablesUI.h"
#include "progression/DecorationButton.h"
#include "progression/TableButton.h"
#include "progression/UnlockableButton.h"
#include "progression/UnlockController.h"
#include "progression/UnlockShopController.h"
#include "scene/Scenes.h"
#include "services/AdsController.h"
#include "services/ServiceSettings.h"
#include "sim/Bots.h"
#include "sim/SceneProbe.h"
#include "ui/MusicController.h"
#include "ui/TutorialController.h"
#include "ui/UIController.h"

using Json = nlohmann::ordered_json;

namespace {

// Used twice: Launch gives it to the game as the promo address, and SoakPromoService strips it
// from the requested URL to get the code. Both must see the same text.
const char* kPromoBase = "http://127.0.0.1:9/api.php?code=";

// The promo service as the soak plays it: a few codes with uses, some with amounts far beyond
// what a wallet holds, some replies the game must refuse.
class SoakPromoService : public IHttpClient {
public:
    struct Code {
        int uses;
        std::string body;  // the reply while uses are left
    };
    // RICH pays 647 less than the largest 32-bit integer, so a wallet already holding more than
    // 647 would wrap if the game added it plainly. MORE gets there in a few uses. GONE starts
    // without uses and so answers "used" from the first try. Launch makes a new service, so the
    // uses start again with each launch.
    SoakPromoService() {
        codes_["WELCOME"] = {100, R"({"State":"ok","Money":500,"Bitcoins":5,"ProgressKeys":10})"};
        codes_["KEYS"] = {100, R"({"State":"ok","Money":100,"Bitcoins":0,"ProgressKeys":5})"};
        codes_["RICH"] = {100, R"({"State":"ok","Money":2147483000,"Bitcoins":2147483000,"ProgressKeys":2147483000})"};
        codes_["MORE"] = {100, R"({"State":"ok","Money":1000000000,"Bitcoins":1000000000,"ProgressKeys":1000000000})"};
        codes_["NEGATIVE"] = {100, R"({"State":"ok","Money":-5000,"Bitcoins":-5,"ProgressKeys":-3})"};
        codes_["TOOBIG"] = {100, R"({"State":"ok","Money":"99999999999","Bitcoins":1,"ProgressKeys":1})"};
        codes_["STRINGS"] = {100, R"({"State":"ok","Money":"250","Bitcoins":"2","ProgressKeys":"1"})"};
        codes_["BROKEN"] = {100, R"({"State":"ok","Money":)"};
        codes_["GONE"] = {0, ""};
    }
    // Beside the known codes this holds unknown ones, a wrong case (the lookup is case-sensitive,
    // so "welcome" is not WELCOME), non-ASCII text, 300 letters and a single blank.
    static const std::vector<std::string>& Typed() {
        static const std::vector<std::string> t{"WELCOME", "KEYS", "RICH", "MORE", "NEGATIVE", "TOOBIG", "STRINGS", "BROKEN",
                                                "GONE", "nope", "welcome", "'; DROP TABLE codes; --", "../../prefs.json",
                                                "\xC5\xBDLU\xC5\xA4", std::string(300, 'A'), " "};
        return t;
    }
    // Answers inside the call: `done` has run by the time Get returns, so no frame passes between
    // request and reply.
    void Get(const std::string& url, const HttpOptions&, std::function<void(HttpResponse)> done) override {
        ++requests;
        HttpResponse r;
        // rfind with position 0 is a "starts with" test. Another URL gives an empty code, which is
        // not in the table and gets the "none" reply.
        std::string code = url.rfind(kPromoBase, 0) == 0 ? Unescape(url.substr(std::string(kPromoBase).size())) : "";
        auto it = codes_.find(code);
        r.ok = true;
        r.status = 200;
        if (it == codes_.end()) {
            r.body = R"({"State":"none"})";
        } else if (it->second.uses <= 0) {
            r.body = R"({"State":"used"})";
        } else {
            // A use is spent when the reply is handed out, even if the game then refuses its
            // content.
            --it->second.uses;
            r.body = it->second.body;
        }
        done(std::move(r));
    }
    int requests = 0;

private:
    // Undoes URL escaping: "a%20b+c" becomes "a b c". A percent sign without two hex digits after
    // it stays as it is.
    static std::string Unescape(const std::string& s) {
        std::string out;
        for (size_t i = 0; i < s.size(); ++i) {
            // The casts matter because isxdigit is undefined for negative values, which a plain
            // char can have for bytes above 127.
            if (s[i] == '%' && i + 2 < s.size() && std::isxdigit(static_cast<unsigned char>(s[i + 1])) &&
                std::isxdigit(static_cast<unsigned char>(s[i + 2]))) {
                out += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
                i += 2;
            } else {
                out += s[i] == '+' ? ' ' : s[i];
            }
        }
        return out;
    }
    std::map<std::string, Code> codes_;
};

// Counters that live across scene loads belong to one launch of the app; a relaunch starts them
// anew as a new process would.
void ResetProcessState() {
    // Goes further than the reset between simulator runs: the save hooks, the focused input field
    // and the time scale are cleared too. A focus left over would point into the scene that is
    // gone, and a changed time scale would alter the pace of the next launch.
    SceneManager::ClearRegistry();
    Links::ResetAll();
    SaveLinks::ResetAll();
    CustomerStats::Reset();
    AchievementsController::collected = 0;
    SaleController::salesStarted = 0;
    AdsController::rewardedShown = 0;
    AdsController::intersticialsRequested = 0;
    AdsController::intersticialsShown = 0;
    InputField::focused = nullptr;
    Time::timeScale = 1.f;
}

// With a keep folder each seed has its own subfolder, emptied first, so repeating a seed starts
// from a new game and not from its last save. Otherwise a new temporary folder is made; an empty
// result means that failed.
std::string FreshSoakDir(const SoakSettings& s, uint32_t seed) {
    if (!s.keepDir.empty()) {
        std::string dir = FileIO::Join(s.keepDir, "seed-" + std::to_string(seed));
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
        FileIO::MakeDirs(dir);
        return dir;
    }
    std::string tmpl = (std::filesystem::temp_directory_path() / "shopfront-soak-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) return "";
    return tmpl;
}

// Sorted so that two lists with the same ids compare equal whatever order they were unlocked in.
Json IdList(const std::vector<int32_t>& ids) {
    std::vector<int32_t> sorted = ids;
    std::sort(sorted.begin(), sorted.end());
    return Json(sorted);
}

// The saved floor in a canonical order (by cell).
Json GridJson(std::vector<SaveController::Grid> records) {
    // Takes its own copy of the records and sorts by x, then y, so the order in which the cells
    // were saved does not show up as a difference.
    std::sort(records.begin(), records.end(), [](const auto& a, const auto& b) {
        return a.x != b.x ? a.x < b.x : a.y < b.y;
    });
    Json out = Json::array();
    for (auto& r : records) out.push_back(Json(r));
    return out;
}

// Stock changed by customers and the automatic refill, and the first product chosen for an empty
// table, reach the file with the next save of the floor, not at once; these are the saved values
// put into a state read from the game.
// True when a product choice was taken back that way. With `stock` false only the product choice
// is taken from the file: stock changes are saved a moment later and must not come back.
bool UseSavedStock(Json& state, const Json& storedGrid, bool stock = true) {
    bool productDropped = false;
    // No saved floor leaves the state untouched.
    if (!storedGrid.is_array()) return false;
    // A saved cell is used only where position and type both match. A table that the file lacks,
    // or has as a decoration, keeps its live values and so still shows up in the comparison.
    for (auto& cell : state["grid"])
        for (auto& saved : storedGrid)
            if (saved["x"] == cell["x"] && saved["y"] == cell["y"] && saved["type"] == cell["type"]) {
                if (stock) cell["ammount"] = saved["ammount"];
                // A table saved with itemID -1 and amount 0 that now shows product 7 is set back
                // to -1, since that first choice was not saved yet. A table saved with a product
                // keeps the live one, so a wrong change from 3 to 7 is still reported.
                if (saved["itemID"] == -1 && saved["ammount"] == 0 && cell["itemID"] != -1) {
                    cell["itemID"] = -1;
                    productDropped = true;
                }
            }
    return productDropped;
}

std::string Clip(const std::string& s, size_t n = 160) { return s.size() <= n ? s : s.substr(0, n) + "..."; }
// A typed code need not be UTF-8; a report of it must not end the run.
std::string Dump(const Json& v) { return v.dump(-1, ' ', false, Json::error_handler_t::replace); }

// Walks both values together and writes one line per differing leaf: {"money":5} against
// {"money":7} gives "/money: 5 -> 7". A key present on one side only is compared with null, so a
// missing key and a null value count as the same. Arrays of different length are printed whole,
// because their elements cannot be paired.
void DiffInto(const Json& a, const Json& b, const std::string& path, std::string& out) {
    if (a == b) return;
    if (a.is_object() && b.is_object()) {
        for (auto it = a.begin(); it != a.end(); ++it)
            DiffInto(it.value(), b.contains(it.key()) ? b[it.key()] : Json(), path + "/" + it.key(), out);
        // The first pass went over the keys of `a`; this one adds those that only `b` has.
        for (auto it = b.begin(); it != b.end(); ++it)
            if (!a.contains(it.key())) DiffInto(Json(), it.value(), path + "/" + it.key(), out);
        return;
    }
    if (a.is_array() && b.is_array() && a.size() == b.size()) {
        for (size_t i = 0; i < a.size(); ++i) DiffInto(a[i], b[i], path + "/" + std::to_string(i), out);
        return;
    }
    out += "  " + path + ": " + Clip(Dump(a)) + " -> " + Clip(Dump(b)) + "\n";
}

// Adds up the amounts of the active coins; pool and money are parallel lists, so the loop stops at
// the shorter one. The sum is 64-bit and clamped at the end, so many large coins cannot wrap it.
int32_t CoinsInFlight() {
    auto* c = CoinsController::instance;
    if (!c) return 0;
    int64_t sum = 0;
    for (size_t i = 0; i < c->pool.size() && i < c->money.size(); ++i)
        if (c->pool[i] && c->pool[i]->activeSelf()) sum += c->money[i];
    return static_cast<int32_t>(std::clamp<int64_t>(sum, INT32_MIN, INT32_MAX));
}

}  // namespace

// Accepts one seed ("5" gives 5 to 5) or a range with both ends included ("3..10"). Signs, blanks
// and empty parts are refused. On false the outputs may already have been changed, so the caller
// must not use them.
bool ParseSeedRange(const std::string& text, uint32_t& first, uint32_t& last) {
    auto num = [](const std::string& s, uint32_t& out) {
        // At most ten digits keep stoull from overflowing; the test after it refuses ten-digit
        // values above 32 bits.
        if (s.empty() || s.size() > 10 || s.find_first_not_of("0123456789") != std::string::npos) return false;
        unsigned long long v = std::stoull(s);
        if (v > 0xFFFFFFFFull) return false;
        out = static_cast<uint32_t>(v);
        return true;
    };
    size_t dots = text.find("..");
    if (dots == std::string::npos) {
        if (!num(text, first)) return false;
        last = first;
        return true;
    }
    // The order of the tests matters: the unsigned difference is meaningful only once first <=
    // last is known.
    return num(text.substr(0, dots), first) && num(text.substr(dots + 2), last) && first <= last &&
           last - first < kMaxSoakSeeds;
}

// Takes a snapshot of the running game from its singletons, with a fixed default for each one that
// is absent. Check and Reload compare it by key, so the keys shared with StoredState must keep the
// same names and form. Lists of ids are sorted and the floor is ordered by cell, so a difference
// means a real change.
Json SoakState() {
    Json s;
    s["shop"] = ShopsController::instance ? ShopsController::instance->actualShop : -1;
    s["tutorial"] = TutorialController::instance ? TutorialController::instance->isTutorial : false;
    s["grid"] = SaveController::instance ? GridJson(SaveController::instance->BuildGridRecords()) : Json::array();
    s["money"] = MoneyController::instance ? MoneyController::instance->money : 0;
    s["bitcoin"] = MoneyController::instance ? MoneyController::instance->bitcoin : 0;
    std::vector<int32_t> tables, items;
    if (auto* cat = CreateTablesUI::instance) {
        // Catalogue entries without an asset are skipped, and only unlocked ones are listed.
        for (auto& t : cat->tables)
            if (t.table && !t.locked) tables.push_back(t.table->ID);
        for (auto& i : cat->items)
            if (i.item && !i.locked) items.push_back(i.item->ID);
    }
    s["tables"] = IdList(tables);
    s["items"] = IdList(items);
    s["decors"] = IdList(CreateDecorUI::instance ? CreateDecorUI::instance->UnlockedIds() : std::vector<int32_t>{});
    Json pop = Json::array();
    if (UnlockController::instance)
        for (auto& n : UnlockController::instance->GetUnlockedPopularity()) pop.push_back(n);
    s["popularityUnlocks"] = pop;
    Json ach;
    // These are hooks that may be unset; the figure is 0 then.
    ach["id"] = SaveLinks::currentAchievementId ? SaveLinks::currentAchievementId() : 0;
    for (int slot = 1; slot <= 3; ++slot)
        ach["ach" + std::to_string(slot)] = SaveLinks::slotAchieved ? SaveLinks::slotAchieved(slot) : 0;
    s["achievement"] = ach;
    s["lootProgress"] = LootboxController::instance ? LootboxController::instance->progress : 0;
    if (auto* p = PopularityController::instance) {
        s["popularity"] = {{"total", p->totalPoints}, {"advertisment", p->advertismentPoints}, {"sortiment", p->sortiment},
                           {"tables", p->numberOfTables}, {"decoration", p->decorationPoints}};
    }
    s["soldProducts"] = UnlockShopController::instance ? UnlockShopController::instance->soldProducts : 0;
    s["codes"] = SaveController::instance ? Json(SaveController::instance->GetCodes()) : Json::array();
    s["music"] = MusicController::instance ? MusicController::instance->music : -1.f;
    s["sound"] = MusicController::instance ? MusicController::instance->sound : -1.f;
    return s;
}

// An empty result means that both states are equal; the callers use it as their test.
std::string SoakDiff(const Json& a, const Json& b) {
    std::string out;
    DiffInto(a, b, "", out);
    return out;
}

namespace {

// One seed's play: a launch of the app at a time, random actions through taps, checks after each.
class SoakRun {
public:
    // The multiplication wraps at 32 bits. As the factor is odd, different seeds still give
    // different generator seeds, and neighbours end up far apart: seed 0 gives 17, seed 1 gives
    // 2654435778.
    SoakRun(uint32_t seed, const SoakSettings& settings) : seed_(seed), settings_(settings), rng_(seed * 2654435761u + 17) {
        result_.seed = seed;
    }
    // The game is closed first because the Runtime flushes its stores when it is destroyed; a
    // folder removed before that could be written to again. A folder under keepDir stays for
    // inspection.
    ~SoakRun() {
        Shutdown();
        if (settings_.keepDir.empty() && !dir_.empty()) {
            std::error_code ec;
            std::filesystem::remove_all(dir_, ec);
        }
    }

    SoakResult Run() {
        auto wall = std::chrono::steady_clock::now();
        dir_ = FreshSoakDir(settings_, seed_);
        if (dir_.empty()) return Fail("setup", "cannot make a save folder");
        tutorial_ = MakeBot("tutorial", seed_);
        // Odd seeds bring the casual visitor, even seeds the optimiser, so a range of seeds covers
        // both ways of playing.
        visitor_ = MakeBot(seed_ % 2 ? "casual" : "optimiser", seed_);
        if (!Launch()) return Fail("launch", "the game did not start");
        const double end = settings_.hours * 3600.0;
        // The limit is game time summed over all launches of the seed. One action can take many
        // frames, so the last one may run past the end.
        while (result_.violations == 0 && Seconds() < end) {
            std::string what = Act();
            ++result_.actions;
            if (runtime_->quitRequested()) quit_ = true;
            // An action can load the next shop's scene. The load counter reveals it, since the
            // action itself returns only its label.
            if (SceneManager::loads() != loads_) {
                // The scene was rebuilt (the next shop): let it load the save, as a launch does.
                for (int i = 0; i < 3; ++i) player_->Step();
                loads_ = SceneManager::loads();
                ++result_.sceneReloads;
            }
            if (settings_.afterAction) settings_.afterAction(result_.actions);
            ++counts_[what];
            if (settings_.verbose)
                std::printf("seed %u action %lld %s at %.0f s, money %d\n", seed_, static_cast<long long>(result_.actions),
                            what.c_str(), Seconds(), MoneyController::instance ? MoneyController::instance->money : 0);
            // Set by the quit prompt or by the relaunch action. Reload is told not to wait for
            // flying coins, because a player who leaves does not wait either. It finishes with a
            // Check of its own, so the one below is skipped.
            if (quit_) {
                // The player left through the quit prompt; a new launch must show the same game.
                quit_ = false;
                Reload(what, false);
                continue;
            }
            Check(what);
            // With reloadEvery at 50, actions 50, 100 and so on end in a reload. The value is a
            // divisor and must not be 0.
            if (result_.violations == 0 && result_.actions % settings_.reloadEvery == 0) Reload(what, true);
        }
        result_.gameSeconds = Seconds();
        result_.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall).count();
        for (auto& [k, n] : counts_) result_.actionCounts.emplace_back(k, n);
        return result_;
    }

private:
    // pastSeconds_ holds the launches already closed; the current player's clock is added on top,
    // so the time goes on across relaunches.
    double Seconds() const { return pastSeconds_ + (player_ ? player_->seconds() : 0); }

    // Starts the app on the seed's save folder, as a first launch or after Shutdown. False means
    // that the Runtime did not start or that no game scene came up.
    bool Launch() {
        ResetProcessState();
        RegisterGameScenes();
        // The promo address becomes the prefix the fake service knows, and the addresses for
        // remote settings and analytics are emptied; the fakes set below take their place.
        ServiceSettings services = ServiceSettings::current();
        services.promoUrl = kPromoBase;
        services.remoteConfigUrl.clear();
        services.analyticsUrl.clear();
        ServiceSettings::SetCurrent(services);
        backend_ = std::make_unique<HeadlessBackend>();
        // Seeds divisible by 3 are played by touch, the others with a mouse.
        backend_->useTouch = (seed_ % 3) == 0;
        RuntimeOptions o;
        o.dataDir = dir_;
        // The reload count is part of the seed, so each launch gets other random numbers and yet
        // the same ones when the seed is repeated: seed 2 after 3 reloads uses 15838 + 3 = 15841.
        o.seed = seed_ * 7919u + static_cast<uint32_t>(result_.reloads);
        o.firstScene = 1;
        runtime_ = std::make_unique<Runtime>(*backend_, o);
        auto ads = std::make_unique<ScriptedAdNetwork>();
        // The Runtime owns the ad network; this borrowed pointer lets Act queue failures and is
        // cleared in Shutdown.
        ads_ = ads.get();
        runtime_->ads = std::move(ads);
        auto config = std::make_unique<FakeRemoteConfig>();
        // The promo field shows only when the remote settings say so.
        config->next = {{"ShowPromoInput", true}, {"ShowPromoText", true}, {"ytLink", "http://127.0.0.1:9/video"}};
        runtime_->remoteConfig = std::move(config);
        runtime_->analytics = std::make_unique<RecordingAnalytics>();
        auto promo = std::make_unique<SoakPromoService>();
        runtime_->http = std::move(promo);
        if (!runtime_->Start()) return false;
        player_ = std::make_unique<ScriptPlayer>(*runtime_, *backend_, 1.f / 60.f);
        hands_ = std::make_unique<BotHands>(*player_, *backend_);
        // A few frames so every Start has run and the save is loaded.
        for (int i = 0; i < 3; ++i) player_->Step();
        // Noted after the first frames so that Run does not take the launch itself for a move to
        // the next shop.
        loads_ = SceneManager::loads();
        return SceneProbe::Find("Controllers") != nullptr || CreateGrid::instance != nullptr;
    }

    // Takes the launch apart from the users down to what they use: hands, player, Runtime,
    // backend. The clock is read before the player goes. With no launch open it does nothing, so
    // the destructor can call it after a failed or finished run.
    void Shutdown() {
        if (!runtime_) return;
        pastSeconds_ += player_ ? player_->seconds() : 0;
        hands_.reset();
        player_.reset();
        runtime_.reset();  // flushes both stores
        backend_.reset();
        ads_ = nullptr;
    }

    // ---- actions ----

    template <class T>
    T Pick(const std::vector<T>& v) {
        // The list must not be empty: size() - 1 would wrap to a huge index. Callers test for that
        // first.
        return v[std::uniform_int_distribution<size_t>(0, v.size() - 1)(rng_)];
    }
    // Both ends are included, so Int(0, 99) has 100 outcomes.
    int Int(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
    // Each call takes from the shared generator, so adding, removing or reordering draws changes
    // what every seed plays from there on.
    bool Chance(double p) { return std::uniform_real_distribution<double>(0, 1)(rng_) < p; }

    // Screen position of a cell, taken at the 0.3 offset where placed objects stand: cell 2,3 is
    // aimed at 2.3,3.3 in the grid's own space. Without such a cell, a camera or a grid object it
    // returns a fixed point.
    Vector2 CellPoint(int x, int y) {
        const Grid* g = CreateGrid::instance ? CreateGrid::instance->Cell(x, y) : nullptr;
        if (!g || !Camera::main || !CreateGrid::instance->gameObject) return {540, 960};
        Vector3 local{static_cast<float>(x) + 0.3f, static_cast<float>(y) + 0.3f, 0};
        Vector3 s = Camera::main->WorldToScreenPoint(CreateGrid::instance->gameObject->transform().TransformPoint(local));
        return {s.x, s.y};
    }

    // Queues one frame with the given keys and, for a trip to the background, a second one that
    // brings the app back. It then steps until the queue is empty, and once more so that the scene
    // has run a frame after the input.
    void FrameWithKeys(std::vector<KeyCode> keys, bool background) {
        InputFrame f;
        f.mousePresent = !backend_->useTouch;
        f.keysDown = std::move(keys);
        f.backgrounded = background;
        backend_->QueueKeys(f);
        if (background) {
            InputFrame back;
            back.mousePresent = f.mousePresent;
            back.foregrounded = true;
            backend_->QueueKeys(back);
        }
        while (!backend_->idle()) player_->Step();
        player_->Step();
    }

    bool Tap(const std::string& path) {
        bool ok = hands_->Tap(path);
        if (settings_.verbose) std::printf("  tap %s%s\n", path.c_str(), ok ? "" : " (missed)");
        return ok;
    }

    // Callers ask again after each tap instead of keeping the list, since a tap can open, close or
    // rebuild windows.
    std::vector<std::string> TappableButtons() {
        std::vector<std::string> out;
        for (auto& p : SceneProbe::ShownButtons())
            if (SceneProbe::Tappable(p)) out.push_back(p);
        return out;
    }

    // One random action; returns its kind.
    std::string Act() {
        BotHands& h = *hands_;
        // While the tutorial runs, its bot plays it and no random action is drawn. Once that bot
        // has noted a problem it is left out, and the random actions take over with the tutorial
        // still on.
        if (tutorial_ && TutorialController::instance && TutorialController::instance->isTutorial &&
            tutorial_->problems.empty()) {
            tutorial_->Think(h);
            h.Wait(0.2);
            return "tutorial step";
        }
        // One action in twenty queues a bad answer: half the time no ad to load, otherwise a show
        // that is skipped, unknown or fails.
        if (ads_ && Chance(0.05)) {
            // The ad network sometimes has nothing to show or fails.
            ads_->calls.clear();
            if (Chance(0.5)) ads_->loadAnswers.push_back(ScriptedAdNetwork::LoadAnswer::NoFill);
            else ads_->showAnswers.push_back(Pick(std::vector<ScriptedAdNetwork::ShowAnswer>{
                     ScriptedAdNetwork::ShowAnswer::Skipped, ScriptedAdNetwork::ShowAnswer::Unknown,
                     ScriptedAdNetwork::ShowAnswer::Fail}));
        }
        // One draw decides the action, and the limits below are cumulative: under 30 is a 30%
        // share, 30 to 44 is 15%, 45 and 46 are 2%. What is left after the last limit, 93 to 99,
        // is the window session. A new action must take its share from its neighbours.
        int roll = Int(0, 99);
        if (roll < 30) {
            auto buttons = TappableButtons();
            if (buttons.empty()) return Idle(1, 5);
            Tap(Pick(buttons));
            h.Wait(std::uniform_real_distribution<double>(0.1, 2.0)(rng_));
            return "tap a button";
        }
        if (roll < 45) return Idle(5, 120);
        if (roll < 47) return Idle(300, 1800);
        if (roll < 58) {
            // A few minutes of the reference player's chores: achievements, chests, tables, next shop.
            h.Wait(30);
            visitor_->Think(h);
            return "play a visit";
        }
        if (roll < 66) return TapCell();
        if (roll < 72) return MoveDrag();
        if (roll < 76) return Promo();
        if (roll < 80) return Slider();
        if (roll < 86) {
            FrameWithKeys({KeyCode::Escape}, false);
            h.Wait(0.3);
            if (runtime_->quitRequested()) quit_ = true;
            return "back button";
        }
        if (roll < 88) {
            // Going to the background flushes the save; the next launch must show the same game.
            FrameWithKeys({}, true);
            // Makes Run close the game and launch it again after this action, although the app
            // itself did not ask to quit.
            quit_ = true;
            return "relaunch";
        }
        if (roll < 90) {
            FrameWithKeys({}, true);
            return "background and back";
        }
        if (roll < 93) return DoublePress();
        // Open a window from the menu and press things in it.
        std::vector<std::string> menus;
        // A path that does not begin with the windows' folder belongs to the main screen, such as
        // the side buttons.
        for (auto& b : TappableButtons())
            if (b.find("Canvas/Windows/") != 0) menus.push_back(b);
        if (menus.empty()) return Idle(1, 5);
        Tap(Pick(menus));
        h.Wait(0.5);
        // One to four presses, with the list read anew each time because a press may close the
        // window; it stops when no window button is left.
        for (int i = Int(1, 4); i > 0; --i) {
            std::vector<std::string> inside;
            for (auto& b : TappableButtons())
                if (b.find("Canvas/Windows/") == 0) inside.push_back(b);
            if (inside.empty()) break;
            Tap(Pick(inside));
            h.Wait(std::uniform_real_distribution<double>(0.2, 2.0)(rng_));
        }
        return "window session";
    }

    // What pressing a buy button costs (money, bitcoins); false for anything that is no purchase
    // or one that may be repeated on purpose (stock units, the bitcoin exchange).
    static bool PurchasePrice(GameObject* b, int64_t& money, int64_t& bitcoins) {
        // Recognises the purchase by the kind of row or box the button belongs to, trying one kind
        // after another. Both prices start at 0, so only the currency that is really paid gets a
        // value. DoublePress compares these prices with what left the wallet.
        money = bitcoins = 0;
        if (!b) return false;
        if (auto* row = b->GetComponentInParent<UnlockableButton>(); row && row->unlockable) {
            // In this kind of row the button's name tells the currency; another button in the same
            // row is no purchase and ends the search.
            if (b->name == "BuyMoney") money = row->unlockable->price;
            else if (b->name == "BuyBitcoin") bitcoins = MoneyController::ConvertToBitcoin(row->unlockable->price);
            else return false;
            return true;
        }
        // The row's buy button is compared by identity, so its other buttons, such as one for
        // stock, fall through and end up as no purchase.
        if (auto* row = b->GetComponentInParent<TableButton>(); row && row->tableAsset && row->buyButton &&
                                                               row->buyButton->gameObject == b) {
            money = row->tableAsset->price;
            return true;
        }
        if (auto* row = b->GetComponentInParent<DecorationButton>(); row && row->decor) {
            if (row->buyMoneyButton && row->buyMoneyButton->gameObject == b) money = row->decor->price;
            else if (row->buyBitcoinButton && row->buyBitcoinButton->gameObject == b)
                bitcoins = MoneyController::ConvertToBitcoin(row->decor->price);
            else return false;
            return true;
        }
        if (auto* lc = LootboxController::instance) {
            // The controller knows only the price labels, so the button is recognised as the
            // label's parent.
            if (lc->goldenBoxMoneyText && lc->goldenBoxMoneyText->gameObject->parent() == b) {
                money = lc->goldenMoney;
                return true;
            }
            if (lc->goldenBoxBitcoinText && lc->goldenBoxBitcoinText->gameObject->parent() == b) {
                bitcoins = lc->goldenBitcoin;
                return true;
            }
        }
        if (auto* shop = UnlockShopController::instance; shop && shop->unlockButton == b && shop->nextShop) {
            money = shop->nextShop->price;
            return true;
        }
        return false;
    }

    // A buy button pressed twice in quick succession, the second press while its window closes:
    // the purchase is charged once. Sales and landing coins only add to the wallet meanwhile.
    std::string DoublePress() {
        // Pairs of button path and price (money, bitcoins). Paths are kept instead of pointers
        // because the objects can go away with the next tap.
        std::vector<std::pair<std::string, std::pair<int64_t, int64_t>>> buys;
        for (auto& p : TappableButtons()) {
            int64_t money = 0, bitcoins = 0;
            if (PurchasePrice(SceneProbe::Find(p), money, bitcoins)) buys.push_back({p, {money, bitcoins}});
        }
        if (buys.empty()) {
            // Open a window from the menu; it may sell something.
            std::vector<std::string> menus;
            for (auto& b : TappableButtons())
                if (b.find("Canvas/Windows/") != 0) menus.push_back(b);
            if (!menus.empty()) Tap(Pick(menus));
            hands_->Wait(0.5);
            for (auto& p : TappableButtons()) {
                int64_t money = 0, bitcoins = 0;
                if (PurchasePrice(SceneProbe::Find(p), money, bitcoins)) buys.push_back({p, {money, bitcoins}});
            }
            if (buys.empty()) return "double press (no purchase shown)";
        }
        auto [path, price] = Pick(buys);
        MoneyController* wallet = MoneyController::instance;
        // The balances and the load counter from before the first press are what the test at the
        // end is measured against.
        const int64_t money = wallet->money, bitcoins = wallet->bitcoin;
        const int loads = SceneManager::loads();
        Tap(path);
        player_->Step();
        // If the first press loaded a new scene, the same path could be the button for a further
        // shop, a genuine second purchase, so there is no second press then. Otherwise Press is
        // called on the button directly, without going through a tap at a screen position.
        if (SceneManager::loads() == loads)
            if (GameObject* again = SceneProbe::Find(path))
                if (auto* b = again->GetComponent<Button>()) b->Press();
        hands_->Wait(0.3);
        if (SceneManager::loads() != loads) {
            // The next shop: the new scene's wallet is the one that was saved.
            for (int i = 0; i < 3; ++i) player_->Step();
            loads_ = SceneManager::loads();
            ++result_.sceneReloads;
        }
        // Read again because a scene load replaces the controller, and the old pointer would be
        // dangling.
        wallet = MoneyController::instance;
        if (!wallet) return "double press";
        // Only taking too much counts. With a price of 500 and 2000 in the wallet, 1500 left is
        // right, 1700 left means that sales came in meanwhile, and 1000 left means it was charged
        // twice.
        if (money - wallet->money > price.first || bitcoins - wallet->bitcoin > price.second)
            Violation("double press", path + " cost " + std::to_string(price.first) + "$ " + std::to_string(price.second) +
                                          "B but took " + std::to_string(money - wallet->money) + "$ " +
                                          std::to_string(bitcoins - wallet->bitcoin) + "B");
        return "double press";
    }

    // The label follows from the upper bound: 300 to 1800 s is a "long idle", 5 to 120 s a "wait".
    // Actions that find nothing to do come here too and are counted as a wait.
    std::string Idle(int lo, int hi) {
        hands_->Wait(Int(lo, hi));
        return hi > 600 ? "long idle" : "wait";
    }

    // Taps a random cell, occupied or not, then presses up to three buttons in the edit window
    // that may have opened. Without a usable grid it only waits.
    std::string TapCell() {
        auto* g = CreateGrid::instance;
        if (!g || g->xSize <= 0 || g->ySize <= 0) return Idle(1, 3);
        backend_->Tap(CellPoint(Int(0, g->xSize - 1), Int(0, g->ySize - 1)));
        while (!backend_->idle()) player_->Step();
        hands_->Wait(0.5);
        // Press something in whatever opened (stock, rotate, sell, change product, close).
        for (int i = Int(0, 3); i > 0; --i) {
            std::vector<std::string> inside;
            for (auto& b : TappableButtons())
                if (b.find("Canvas/Windows/Edit") == 0) inside.push_back(b);
            if (inside.empty()) break;
            Tap(Pick(inside));
            hands_->Wait(std::uniform_real_distribution<double>(0.2, 1.5)(rng_));
        }
        return "tap a cell";
    }

    std::string MoveDrag() {
        auto* g = CreateGrid::instance;
        if (!g || g->xSize <= 0 || g->ySize <= 0) return Idle(1, 3);
        // An earlier drag may have left move mode open; then it is used as it stands, without
        // tapping the button again.
        if (!SceneProbe::Shown("Canvas/Windows/MoveMode/Done")) {
            if (!Tap("Canvas/SideButtons/MoveButton")) return "move mode (closed)";
            if (settings_.verbose)
                std::printf("  move button tapped: window %s, move panel %d\n",
                            UIController::instance ? UIStateName(UIController::instance->actualState) : "-",
                            SceneProbe::Shown("Canvas/Windows/MoveMode/Done"));
            hands_->Wait(0.3);
        }
        // Every wait may load a scene (the next shop, the support code), which frees the grid:
        // look it up again after each one rather than keep the old one.
        if (!(g = CreateGrid::instance)) return "move mode (scene changed)";
        std::vector<std::pair<int, int>> occupied;
        for (int x = 0; x < g->xSize; ++x)
            for (int y = 0; y < g->ySize; ++y)
                if (const Grid* c = g->Cell(x, y); c && c->type != GridType::nothing) occupied.emplace_back(x, y);
        for (int i = Int(1, 3); i > 0 && !occupied.empty(); --i) {
            auto [x, y] = Pick(occupied);
            // Mostly a neighbour, sometimes anywhere, sometimes off the floor.
            int tx = x + Int(-1, 1), ty = y + Int(-1, 1);
            // Int includes both ends, so -1 and xSize, each one cell outside the floor, can come
            // up.
            if (Chance(0.3)) tx = Int(-1, g->xSize), ty = Int(-1, g->ySize);
            // CellPoint knows only real cells, so the target is clamped first and then pushed 300
            // pixels sideways if it was off the floor. On a floor 8 cells wide, tx = 8 becomes
            // cell 7 plus 300 pixels. Only a negative tx pushes to the left; a ty off the floor
            // alone pushes to the right.
            Vector2 to = CellPoint(std::clamp(tx, 0, g->xSize - 1), std::clamp(ty, 0, g->ySize - 1));
            if (tx < 0 || ty < 0 || tx >= g->xSize || ty >= g->ySize) to = {to.x + (tx < 0 ? -300.f : 300.f), to.y};
            hands_->Drag(CellPoint(x, y), to);
            hands_->Wait(0.3);
            // The drag may have moved an object or loaded another scene, so the list is built
            // again from the current grid.
            occupied.clear();
            if (!(g = CreateGrid::instance) || g->xSize <= 0 || g->ySize <= 0) break;
            for (int cx = 0; cx < g->xSize; ++cx)
                for (int cy = 0; cy < g->ySize; ++cy)
                    if (const Grid* c = g->Cell(cx, cy); c && c->type != GridType::nothing) occupied.emplace_back(cx, cy);
        }
        // One time in five move mode stays open, so that later actions, and a relaunch among them,
        // also happen inside it.
        if (Chance(0.8)) {
            bool done = Tap("Canvas/Windows/MoveMode/Done");
            hands_->Wait(0.3);
            return done ? "move mode drag" : "move mode drag (no done)";
        }
        return "move mode drag, left open";
    }

    // Matches the end of the path, so the callers need not know under which window the control
    // sits. The first match wins; an empty result means that none is shown.
    std::string FindShown(const std::string& suffix) {
        for (auto& p : SceneProbe::ShownButtons())
            if (p.size() >= suffix.size() && p.compare(p.size() - suffix.size(), suffix.size(), suffix) == 0 &&
                SceneProbe::Shown(p))
                return p;
        return "";
    }

    // Returns the path of the promo field, opening the settings window first if the field is not
    // on screen yet. Both callers take an empty result to mean that the window could not be used.
    std::string OpenSettings() {
        std::string field = FindShown("/PromoInput");
        if (!field.empty()) return field;
        std::string button = FindShown("/SettingsButton");
        if (button.empty() || !Tap(button)) return "";
        hands_->Wait(0.5);
        return FindShown("/PromoInput");
    }

    std::string Promo() {
        std::string field = OpenSettings();
        if (field.empty()) return "promo code (no field)";
        // The text goes in through the script player's "type" command, the same way a script would
        // enter it; the 0 is the script line, which has no meaning here.
        ScriptPlayer::Command c{"type", {field, Pick(SoakPromoService::Typed())}, 0};
        bool typed = player_->Run(c);
        hands_->Wait(1.0);
        if (settings_.verbose)
            std::printf("  typed %s%s, money %d, bitcoins %d\n", Clip(c.args[1], 40).c_str(), typed ? "" : " (failed)",
                        MoneyController::instance ? MoneyController::instance->money : 0,
                        MoneyController::instance ? MoneyController::instance->bitcoin : 0);
        return "promo code";
    }

    std::string Slider() {
        if (OpenSettings().empty()) return "settings (closed)";
        std::string slider = FindShown(Chance(0.5) ? "/MusicSlider" : "/SoundSlider");
        GameObject* g = slider.empty() ? nullptr : SceneProbe::Find(slider);
        Vector2 at;
        if (!g || !HeadlessBackend::ScreenPointOf(g, at)) return "settings slider (none)";
        // Scales the reach of the drag to the screen: 300 pixels to each side at a width of 1080,
        // 150 at 540. Start and end are drawn separately, so the drag may go either way.
        float w = 300.f * Screen::width / 1080.f;
        hands_->Drag({at.x + std::uniform_real_distribution<float>(-w, w)(rng_), at.y},
                     {at.x + std::uniform_real_distribution<float>(-w, w)(rng_), at.y});
        hands_->Wait(0.3);
        // Half the time the window is closed with the back key; otherwise it stays open for the
        // next action.
        if (Chance(0.5)) FrameWithKeys({KeyCode::Escape}, false);
        return "settings slider";
    }

    // ---- checks ----

    static bool InMoveMode() { return EditGrid::instance && EditGrid::instance->MoveMode; }

    // Counts every violation but keeps the text of the first, with the seed, action, time and
    // window needed to find it again. The window is read at this moment, so call this before the
    // scene changes further.
    void Violation(const std::string& what, const std::string& detail) {
        ++result_.violations;
        if (result_.firstViolation.empty()) {
            char head[160];
            std::snprintf(head, sizeof head, "seed %u action %lld (%s) at %.0f game s: ", seed_,
                          static_cast<long long>(result_.actions), what.c_str(), Seconds());
            std::string where = std::string("window ") +
                                (UIController::instance ? UIStateName(UIController::instance->actualState) : "none") +
                                (SceneProbe::Shown("Canvas/Windows/MoveMode/Done") ? ", move mode" : "") + "; ";
            result_.firstViolation = head + where + detail;
        }
    }

    // Ends a run that could not begin, with the reason recorded as a violation so that it fails
    // like a broken rule.
    SoakResult Fail(const std::string& what, const std::string& detail) {
        Violation(what, detail);
        return result_;
    }

    // One object per cell, each cell's type matching its object, stock within the product's room.
    std::string GridProblems() {
        // Checks the floor from both sides: first every cell against the object it holds, then
        // every shown object against the cells. It collects all problems in one text, and an empty
        // text means none. Without a grid it has nothing to say; Check tests for that beforehand.
        auto* g = CreateGrid::instance;
        if (!g) return "";
        std::string out;
        auto at = [](int x, int y) { return "cell " + std::to_string(x) + "," + std::to_string(y) + ": "; };
        // Objects met in the cell pass. An object met twice stands in two cells; a shown one never
        // met stands in none.
        std::set<const GameObject*> seen;
        for (int x = 0; x < g->xSize; ++x)
            for (int y = 0; y < g->ySize; ++y) {
                const Grid* c = g->Cell(x, y);
                if (!c) { out += at(x, y) + "missing\n"; continue; }
                switch (c->type) {
                    case GridType::nothing:
                        if (c->table || c->decoration) out += at(x, y) + "empty but holds a component\n";
                        if (c->obj && (c->obj->GetComponent<TableComponnent>() || c->obj->GetComponent<DecorComponent>()))
                            out += at(x, y) + "empty but holds a placed object\n";
                        break;
                    case GridType::table:
                        // The order of these tests matters: the first makes sure that table and
                        // object exist before the later ones look into them.
                        if (!c->table || c->decoration || !c->obj || c->obj != c->table->gameObject)
                            out += at(x, y) + "table cell without its one table object\n";
                        else if (!c->obj->activeSelf())
                            out += at(x, y) + "table object hidden\n";
                        else if (!c->table->table)
                            out += at(x, y) + "table without a kind\n";
                        else {
                            // The room is the number of positions the product has: with 4
                            // positions a stock of 0 to 4 passes and 5 does not. A table without a
                            // product has room for none, so its stock must be 0.
                            int cap = c->table->item ? static_cast<int>(c->table->item->positions.size()) : 0;
                            if (c->table->actualProducts < 0 || c->table->actualProducts > cap)
                                out += at(x, y) + "stock " + std::to_string(c->table->actualProducts) + " outside 0.." +
                                       std::to_string(cap) + "\n";
                        }
                        break;
                    case GridType::decor:
                        if (!c->decoration || c->table || !c->obj || c->obj != c->decoration->gameObject)
                            out += at(x, y) + "decoration cell without its one decoration object\n";
                        else if (!c->obj->activeSelf())
                            out += at(x, y) + "decoration object hidden\n";
                        else if (!c->decoration->decor)
                            out += at(x, y) + "decoration without its kind\n";
                        break;
                }
                if (c->type != GridType::nothing && c->obj) {
                    if (!seen.insert(c->obj).second) out += at(x, y) + "object also stands in another cell\n";
                    Vector3 p = c->obj->transform().localPosition;
                    // An object stands 0.3 into its cell on both axes, so cell 2,3 expects
                    // 2.3,3.3. The tolerance of 0.01 covers float rounding.
                    if (std::abs(p.x - (x + 0.3f)) > 0.01f || std::abs(p.y - (y + 0.3f)) > 0.01f)
                        out += at(x, y) + "object stands at " + std::to_string(p.x) + "," + std::to_string(p.y) + "\n";
                }
            }
        // Every shown table or decoration on the floor is in exactly one cell.
        if (g->gameObject)
            for (auto& child : g->gameObject->children()) {
                GameObject* o = child.get();
                // Hidden children are skipped; only what the player can see has to be in a cell.
                if (!o->activeSelf()) continue;
                if (!o->GetComponent<TableComponnent>() && !o->GetComponent<DecorComponent>()) continue;
                if (!seen.count(o)) out += "a shown " + o->name + " stands in no cell\n";
            }
        return out;
    }

    // The saved files as the game would load them now.
    Json StoredState() {
        // Reads through the game's own stores, so writes still waiting for the disk are included;
        // DiskProblems compares the stores with the files. An id list that was never written comes
        // back as null, and Check leaves null entries out of its comparison.
        SaveStore& store = SaveSystem::store();
        Json s;
        auto read = [&](const char* id) -> Json {
            auto v = store.Read(id);
            return v ? *v : Json();
        };
        Json grid = read("Grid");
        std::vector<SaveController::Grid> records;
        if (grid.is_array())
            for (auto& r : grid) records.push_back(r.get<SaveController::Grid>());
        s["grid"] = GridJson(records);
        s["money"] = PlayerPrefs::GetInt("Money", 0);
        s["bitcoin"] = PlayerPrefs::GetInt("Bitcoin", 0);
        auto ids = [&](const char* id) {
            Json v = read(id);
            return v.is_array() ? IdList(v.get<std::vector<int32_t>>()) : Json();
        };
        s["tables"] = ids("tables");
        s["items"] = ids("items");
        s["decors"] = ids("decors");
        s["shop"] = PlayerPrefs::GetInt("actualShop", 0);
        return s;
    }

    // Files on disk against what the stores hold: every entry must load and say the same.
    std::string DiskProblems() {
        // Meant to run right after both stores are flushed, as Reload does; earlier, a waiting
        // write would look like a difference.
        std::string out;
        SaveStore& store = SaveSystem::store();
        for (const char* id : {"Grid", "tables", "items", "decors", "Popularity", "Achievements", "Codes"}) {
            std::string bytes;
            bool onDisk = FileIO::ReadAll(store.PathOf(id), bytes);
            auto mem = store.Read(id);
            if (!onDisk) {
                // An entry neither on disk nor held has simply never been written, which is fine
                // in a young game.
                if (mem && !mem->is_null()) out += std::string(id) + ": held but not on disk\n";
                continue;
            }
            Json v;
            std::string why;
            if (!SaveStore::Decode(bytes, v, why)) {
                out += std::string(id) + ": file does not load (" + why + ")\n";
                continue;
            }
            // The decoded values are compared, not the bytes, so formatting plays no part.
            if (!mem || *mem != v) out += std::string(id) + ": file " + Clip(Dump(v)) + " differs from " + Clip(mem ? Dump(*mem) : "none") + "\n";
        }
        std::string bytes;
        std::map<std::string, int> ints;
        std::map<std::string, float> floats;
        std::string why;
        if (!FileIO::ReadAll(FileIO::Join(dir_, "prefs.json"), bytes) || !PrefsStore::Decode(bytes, ints, floats, why)) {
            out += "prefs.json does not load (" + why + ")\n";
        } else {
            // The default passed to GetInt is v with its lowest bit flipped, so it never equals v:
            // for 4 it is 5. A key that is in the file but missing from memory is therefore
            // reported too.
            for (auto& [k, v] : ints)
                if (PlayerPrefs::GetInt(k, v ^ 1) != v) out += "prefs " + k + " on disk " + std::to_string(v) + "\n";
        }
        return out;
    }

    // Runs the rules in turn and returns at the first one broken, so the later ones can rely on a
    // sound floor and wallet. State carried from check to check (last_, the payment count, the
    // first step) survives relaunches, so the rules hold across them as well.
    void Check(const std::string& what) {
        ++result_.checks;
        if (!CreateGrid::instance || !MoneyController::instance) {
            Violation(what, "the game scene is gone");
            return;
        }
        std::string grid = GridProblems();
        if (!grid.empty()) return Violation(what, "floor:\n" + grid);

        Json now = SoakState();
        int32_t money = now["money"], bitcoin = now["bitcoin"];
        // Amounts only get spent when the wallet covers them, so a negative value points to a sum
        // past the 32-bit limit or a purchase charged too often. The amounts of the previous check
        // are printed to tell the two apart.
        if (money < 0 || bitcoin < 0)
            return Violation(what, "wallet wrapped or went below zero: money " + std::to_string(money) + ", bitcoins " +
                                       std::to_string(bitcoin) + " (before: " + std::to_string(lastMoney_) + ", " +
                                       std::to_string(lastBitcoin_) + ")");
        if (PlayerPrefs::GetInt("Money", 0) < 0 || PlayerPrefs::GetInt("Bitcoin", 0) < 0)
            return Violation(what, "saved wallet below zero");
        // The other counters that only grow must not wrap either.
        if (now["lootProgress"].get<int64_t>() < 0 || now["soldProducts"].get<int64_t>() < 0)
            return Violation(what, "a counter wrapped: keys " + now["lootProgress"].dump() + ", sold products " +
                                       now["soldProducts"].dump());
        lastMoney_ = money;
        lastBitcoin_ = bitcoin;

        // The key box opens only once the keys reach the goal of the current unlock count.
        if (auto* lc = LootboxController::instance) {
            // The box counts as openable as soon as one of its unlock objects is active. Once
            // everything is unlocked the goal no longer applies, and the test is skipped.
            bool openable = false;
            for (GameObject* g : lc->objsUnlock) openable |= g && g->activeSelf();
            bool everything = CreateTablesUI::instance && CreateTablesUI::instance->IsEverythingUnlocked();
            if (openable && !everything && lc->progress < lc->actualGoal)
                return Violation(what, "key box openable with " + std::to_string(lc->progress) + " keys against a goal of " +
                                           std::to_string(lc->actualGoal));
        }
        // Each achievement pays once: the payments never run ahead of the steps along the chain.
        for (auto& l : log_->lines()) achievementPays_ += l.text == "Prehraj rewardAnim";
        // Payments are counted by the exact log line the game writes for one, so changing that
        // text in the game silences this rule. Clearing the capture keeps a line from being
        // counted again at the next check.
        log_->Clear();
        if (auto* ach = AchievementsController::instance) {
            auto it = std::find(ach->achievements.begin(), ach->achievements.end(), ach->actualAchievement);
            int64_t step = it - ach->achievements.begin();
            // Counting starts from the step seen at the first check, so the rule compares payments
            // with progress since then.
            if (firstStep_ < 0) firstStep_ = step;
            // While an achievement is being collected, its payment may come before the chain moves
            // on, hence the extra 1. Two steps along, 2 payments pass and 3 do not, unless a
            // collection is under way.
            if (achievementPays_ > step - firstStep_ + (ach->collecting() ? 1 : 0))
                return Violation(what, std::to_string(achievementPays_) + " achievement payments for " +
                                           std::to_string(step - firstStep_) + " steps along the chain");
        }

        // Unlocks only ever go from locked to unlocked; the shop only moves on.
        if (!last_.is_null()) {
            // Every id of the last check must still be present; new ones are welcome. As last_ is
            // kept over a relaunch, an unlock lost in the save is caught here too.
            std::string back;
            for (const char* key : {"tables", "items", "decors", "popularityUnlocks", "codes"})
                for (auto& v : last_[key])
                    if (std::find(now[key].begin(), now[key].end(), v) == now[key].end())
                        back += std::string("  ") + key + ": " + v.dump() + " locked again\n";
            if (now["shop"].get<int>() < last_["shop"].get<int>()) back += "  shop went back\n";
            if (!back.empty()) return Violation(what, "unlocks went back:\n" + back);
        }
        last_ = now;

        // With no window open and no coin in the air, the saved files say what the game shows.
        if (UIController::instance && UIController::instance->actualState == UIState::none && CoinsInFlight() == 0 &&
            !now["tutorial"].get<bool>() && !InMoveMode()) {
            // Only the keys that are also stored are compared; for an entry never written the
            // shown value is set to null, which makes both sides equal.
            Json stored = StoredState();
            Json shown;
            // An entry never written yet loads as the defaults; the reload check covers those.
            for (auto it = stored.begin(); it != stored.end(); ++it)
                if (it.value().is_null()) shown[it.key()] = Json();
                else shown[it.key()] = now[it.key()];
            // Stock changed in the last few seconds waits for its save; otherwise it is on disk.
            if (!stored["grid"].is_null())
                UseSavedStock(shown, stored["grid"], SaveController::instance && SaveController::instance->stockPending());
            std::string d = SoakDiff(shown, stored);
            if (!d.empty()) return Violation(what, "saved files differ from the game (shown -> saved):\n" + d);
        }
    }

    // The popularity points a load of `state` must give, with the catalogue of the running scene.
    static Json ExpectedPopularity(const Json& state, const Json& loaded) {
        // Works the figures out from the saved floor: one point per table, the sum of the
        // decorations' points, and the sortiment figure from the number of different itemIDs on
        // tables against the number of unlocked items. Three tables with items 4, 4 and 7 count as
        // 3 tables and 2 products.
        int32_t tables = 0, decoration = 0;
        std::set<int32_t> products;
        for (auto& cell : state["grid"]) {
            if (cell["type"] == "table") {
                ++tables;
                products.insert(cell["itemID"].get<int32_t>());
            } else if (cell["type"] == "decor" && CreateDecorUI::instance) {
                if (Decoration* d = CreateDecorUI::instance->GetDecorByID(cell["tableID"].get<int32_t>()))
                    decoration += d->popularity;
            }
        }
        int32_t sortiment = PopularityController::Sortiment(static_cast<int32_t>(products.size()),
                                                            static_cast<int32_t>(state["items"].size()));
        // The floor says nothing about these points, so they are taken over from the loaded state
        // and only enter the total.
        int32_t advertisment = loaded["popularity"].value("advertisment", 0);
        return {{"total", decoration + advertisment + sortiment + tables}, {"advertisment", advertisment},
                {"sortiment", sortiment}, {"tables", tables}, {"decoration", decoration}};
    }

    // Save, then load the saved files into a fresh scene: the same game must come back.
    void Reload(const std::string& what, bool settle) {
        // Called in two ways: with `settle` as the regular test every few actions, without it when
        // the player left the app. The state before is first corrected by what the game is known
        // to save later or to work out again on loading; whatever still differs afterwards is a
        // violation.
        ++result_.reloads;
        if (!settle) ++result_.relaunches;
        // At 60 frames a second the 600 steps give the coins up to 10 game seconds to land; coins
        // that are still flying then are dealt with as on a relaunch.
        if (settle) {
            // Coins in the air are money on its way; let them land first.
            for (int i = 0; i < 600 && CoinsInFlight() != 0; ++i) player_->Step();
        }
        Json before = SoakState();
        Json stored = StoredState();
        // Stock changes are saved a moment later, on going to the background and on quitting: a
        // relaunch shows the stock as it was, never units already sold. Only the tutorial keeps
        // its floor out of the save.
        UseSavedStock(before, stored["grid"], before["tutorial"].get<bool>());
        // Moves made in move mode are saved when it is left; leaving the app inside it keeps the
        // floor as it was saved.
        if (InMoveMode()) {
            // The floor inside move mode was not saved, so the saved one is what must come back.
            before["grid"] = stored["grid"];
            ++result_.movesDropped;
        }
        // Read before the scene goes away. With 1000 in the wallet and 50 in the air, the reloaded
        // game must show 1050.
        int32_t inFlight = CoinsInFlight();
        // Everything queued is written now, so the files can be compared with the stores before
        // the game closes.
        runtime_->saves().Flush();
        runtime_->prefs().Flush();
        std::string disk = DiskProblems();
        if (!disk.empty()) return Violation(what, "files on disk:\n" + disk);
        // From here the old scene is gone: pointers into it are dead, and only the JSON copies
        // remain for the comparison.
        Shutdown();
        if (!Launch()) return Violation(what, "the game did not start again");
        Json after = SoakState();
        // Popularity is recomputed only at some events, so the running game may show an older
        // figure; the load recomputes it from the saved floor, as worked out here (before the
        // achievement chain's catch-up below adds unlocks).
        before["popularity"] = ExpectedPopularity(before, after);
        // A floor that holds a product the achievement chain gives later (a chest can give it
        // first) resumes the chain after that achievement, with an apology and its rewards
        // unlocked; the load may add unlocks and move the chain on, never take anything back.
        if (after["achievement"]["id"].get<int>() > before["achievement"]["id"].get<int>() && UIController::instance &&
            UIController::instance->actualState == UIState::Apologize) {
            ++result_.chainCatchUps;
            for (const char* key : {"tables", "items"}) {
                // The longer list is accepted only if all earlier unlocks are still in it. If one
                // is missing, the old list stays and the comparison below reports it.
                bool kept = std::all_of(before[key].begin(), before[key].end(), [&](const Json& v) {
                    return std::find(after[key].begin(), after[key].end(), v) != after[key].end();
                });
                if (kept) before[key] = after[key];
            }
            before["achievement"] = after["achievement"];
        }
        // Money still flying to the label when the app went away is not lost on a relaunch.
        if (inFlight != 0) before["money"] = before["money"].get<int64_t>() + inFlight;
        // The points are recomputed from what was loaded.
        std::string d = SoakDiff(before, after);
        if (!d.empty()) return Violation(what, "state after reloading differs (before -> after):\n" + d);
        // The reloaded game has to pass the ordinary rules as well, so a reload adds a check of
        // its own to the count.
        Check(what + ", reloaded");
    }

    uint32_t seed_;
    SoakSettings settings_;
    // The one source of this class's random choices; the bots and the Runtime get seeds of their
    // own, derived from the same number.
    std::mt19937 rng_;
    std::string dir_;
    SoakResult result_;
    std::map<std::string, int64_t> counts_;
    std::unique_ptr<Bot> tutorial_, visitor_;
    // These four are declared in the order they depend on each other, so the members are destroyed
    // in reverse, the same order Shutdown uses.
    std::unique_ptr<HeadlessBackend> backend_;
    std::unique_ptr<Runtime> runtime_;
    std::unique_ptr<ScriptPlayer> player_;
    std::unique_ptr<BotHands> hands_;
    // Borrowed from the Runtime; valid only between Launch and Shutdown.
    ScriptedAdNetwork* ads_ = nullptr;
    double pastSeconds_ = 0;
    // The number of scene loads already dealt with; a higher count from SceneManager means a new
    // scene since then.
    int loads_ = 0;
    bool quit_ = false;
    // The state at the last check that got past the unlock rule; null before the first one.
    Json last_;
    int32_t lastMoney_ = 0, lastBitcoin_ = 0;
    // Achievement payments seen in the log over the whole seed, and where the chain started.
    std::unique_ptr<LogCapture> log_ = std::make_unique<LogCapture>();
    // Both figures run over the whole seed. The first step is -1 until a check has seen the
    // achievement chain.
    int64_t achievementPays_ = 0;
    int64_t firstStep_ = -1;
};

void PrintResult(const SoakResult& r) {
    std::printf("seed %u: %.1f game h, %lld actions, %lld reloads (%lld relaunches, %lld in move mode, %lld chain "
                "catch-ups), %lld next-shop scene loads, %lld checks, %d violation(s), %.0f wall s\n",
                r.seed, r.gameSeconds / 3600.0, static_cast<long long>(r.actions), static_cast<long long>(r.reloads),
                static_cast<long long>(r.relaunches), static_cast<long long>(r.movesDropped),
                static_cast<long long>(r.chainCatchUps), static_cast<long long>(r.sceneReloads),
                static_cast<long long>(r.checks), r.violations, r.wallSeconds);
    std::string kinds;
    for (auto& [k, n] : r.actionCounts) kinds += (kinds.empty() ? "" : ", ") + k + " " + std::to_string(n);
    std::printf("  seed %u actions: %s\n", r.seed, kinds.c_str());
    if (r.violations) std::printf("VIOLATION %s\n", r.firstViolation.c_str());
    // Flushed per seed, so the result of a finished seed is out even if the process dies on the
    // next one.
    std::fflush(stdout);
}

}  // namespace

// Plays the seed in the calling process, so the game's singletons are taken over for that time.
// The result is a copy, made before the run closes the game and cleans up its folder.
SoakResult RunSoakSeed(uint32_t seed, const SoakSettings& settings) {
    SoakRun run(seed, settings);
    return run.Run();
}

// Returns 0 when all seeds passed and 1 otherwise, including when a worker died or could not be
// started.
int RunSoak(const SoakSettings& s) {
    std::vector<uint32_t> seeds;
    // The counter is 64 bits wide because a 32-bit one would wrap to 0 after the seed 4294967295
    // and never get past lastSeed.
    for (uint64_t x = s.firstSeed; x <= s.lastSeed; ++x) seeds.push_back(static_cast<uint32_t>(x));
    int jobs = std::clamp(s.jobs, 1, 64);
    // Each process writes one summary line per seed into a pipe; the parent adds them up.
    struct Child {
        pid_t pid;
        FILE* out;
    };
    std::vector<Child> children;
    // Starts no more processes than there are seeds, so each has at least one to play.
    for (int j = 0; j < jobs && j < static_cast<int>(seeds.size()); ++j) {
        int fds[2];
        if (pipe(fds) != 0) { std::perror("pipe"); return 1; }
        // Text still in the buffer would be copied into the child by fork and printed twice.
        std::fflush(stdout);
        pid_t pid = fork();
        if (pid < 0) { std::perror("fork"); return 1; }
        if (pid == 0) {
            close(fds[0]);
            FILE* tally = fdopen(fds[1], "w");
            // Each worker takes every jobs-th seed, beginning at its own number: with 3 jobs and 8
            // seeds, worker 1 plays those at index 1, 4 and 7.
            for (size_t i = j; i < seeds.size(); i += jobs) {
                SoakResult r = RunSoakSeed(seeds[i], s);
                PrintResult(r);
                // The five fields must match the fscanf in the parent in number, order and type; a
                // line that does not parse ends the reading of that worker.
                std::fprintf(tally, "%u %lld %lld %.3f %d\n", r.seed, static_cast<long long>(r.actions),
                             static_cast<long long>(r.reloads), r.gameSeconds, r.violations);
                // Sent after each seed so that the finished ones still count if a later one brings
                // the process down.
                std::fflush(tally);
            }
            std::fclose(tally);
            std::fflush(stdout);
            // Leaves without running the exit handlers and static destructors inherited from the
            // parent. It does not flush stdio either, hence the calls just before.
            _exit(0);
        }
        // The parent must give up its copy of the write end, or the pipe would never report its
        // end and the reading below would wait for ever. Doing it before the next fork also keeps
        // later workers from inheriting it.
        close(fds[1]);
        children.push_back({pid, fdopen(fds[0], "r")});
    }
    long long actions = 0, reloads = 0;
    double seconds = 0;
    int violations = 0, seedsRun = 0;
    std::vector<uint32_t> failed;
    // The workers run side by side, but their pipes are read one after the other, each until its
    // worker closes it.
    for (auto& c : children) {
        unsigned seed;
        long long a, rl;
        double g;
        int v;
        while (std::fscanf(c.out, "%u %lld %lld %lf %d", &seed, &a, &rl, &g, &v) == 5) {
            ++seedsRun;
            actions += a;
            reloads += rl;
            seconds += g;
            violations += v;
            if (v) failed.push_back(seed);
        }
        std::fclose(c.out);
        int status = 0;
        // Collected after the end of the pipe, so the wait is short; it also keeps the ended child
        // from staying behind as a zombie.
        waitpid(c.pid, &status, 0);
        // A crash ends the process by a signal, so WIFEXITED is false. This counts as a violation
        // although no rule reported one.
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            std::printf("a soak process died (status %d)\n", status);
            ++violations;
        }
    }
    // Catches the seeds that a dead worker never got to. If one dies on the second of its three
    // seeds, two are missing here, and the total rises by one for the death and one for the gap.
    if (seedsRun != static_cast<int>(seeds.size())) {
        std::printf("%zu seed(s) did not report\n", seeds.size() - seedsRun);
        ++violations;
    }
    std::printf("soak: %d seeds x %lld actions in all, %.1f game hours, %lld save-and-reload checks, %d violation(s)\n",
                seedsRun, actions, seconds / 3600.0, reloads, violations);
    for (uint32_t f : failed) std::printf("failed seed: %u (repeat with --soak --seeds %u)\n", f, f);
    return violations ? 1 : 0;
}
