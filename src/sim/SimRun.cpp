/*
 * Plays one headless session of the game and returns its figures. RunGame resets the process-wide
 * counters, takes the data folder, starts a Runtime with scripted services, runs the script
 * commands and then steps frames until the game time is used up, letting a bot act between steps.
 * Every report goes through one lambda, which adds bot and speed figures to what GameReport reads
 * from the scene's singletons, so reports have to be made while the Runtime still exists. The
 * measured part begins only when the warm-up ends, and its figures are differences against
 * baselines taken at that moment.
 */
#include "sim/SimRun.h"

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "customers/CustomerStats.h"
#include "customers/CustomersReport.h"
#include "customers/ObjectPooler.h"
#include "economy/MoneyController.h"
#include "economy/SaleController.h"
#include "floor/CreateGrid.h"
#include "floor/Grid.h"
#include "floor/TableComponnent.h"
#include "persistence/SaveController.h"
#include "floor/Links.h"
#include "platform/AdNetwork.h"
#include "platform/Analytics.h"
#include "platform/Http.h"
#include "platform/FileIO.h"
#include "platform/Log.h"
#include "platform/PlayerPrefs.h"
#include "platform/RemoteConfig.h"
#include "platform/Runtime.h"
#include "platform/SceneManager.h"
#include "platform/headless/HeadlessBackend.h"
#include "progression/AchievementsController.h"
#include "progression/UnlockShopController.h"
#include "scene/Scenes.h"
#include "services/AdsController.h"
#include "services/LoopReport.h"
#include "sim/Bots.h"
#include "sim/SceneProbe.h"
#include "ui/UIController.h"

namespace {
// Counters that live across scene loads belong to one run.
void ResetRunState() {
    // These are statics that outlive a Runtime, so without the reset a second run in the same
    // process would report the sum of both.
    SceneManager::ClearRegistry();
    Links::ResetAll();
    CustomerStats::Reset();
    AchievementsController::collected = 0;
    SaleController::salesStarted = 0;
    AdsController::rewardedShown = 0;
    AdsController::intersticialsRequested = 0;
    AdsController::intersticialsShown = 0;
    Debug::ResetCounts();
}

// CPU seconds of the calling thread (the game's main thread): unlike the wall clock it leaves
// out the time other programs on a shared machine take from us.
double ThreadCpuSeconds() {
    // The two fields are joined into one number: 2 s and 500000000 ns give 2.5.
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

}  // namespace

// Reads singletons that may be null when no game scene is loaded; the figures then fall back to 0
// or "none". The JSON type keeps insertion order, so the order of these statements is the order of
// keys in the file.
nlohmann::ordered_json GameReport(const Runtime& runtime, double wallSeconds) {
    nlohmann::ordered_json r;
    r["seed"] = runtime.seed();
    r["gameSeconds"] = runtime.gameSeconds();
    r["wallSeconds"] = wallSeconds;
    r["frames"] = runtime.frames();
    // 3600 game seconds played in 12 wall seconds give 300. The test for zero avoids a division
    // whose infinite result JSON cannot hold.
    r["speedup"] = wallSeconds > 0 ? runtime.gameSeconds() / wallSeconds : 0.0;
    r["warnings"] = Debug::WarningCount();
    r["errors"] = Debug::ErrorCount();
    r["dataDir"] = runtime.options().dataDir;
    AddCustomersReport(r);
    AddLoopReport(r);
    // The state of the floor and the wallet at this moment.
    r["money"] = MoneyController::instance ? MoneyController::instance->money : 0;
    r["bitcoin"] = MoneyController::instance ? MoneyController::instance->bitcoin : 0;
    r["tablesOnFloor"] = CreateGrid::instance ? CreateGrid::instance->GetTablesCount() : 0;
    r["decorationsOnFloor"] = CreateGrid::instance ? CreateGrid::instance->GetDecorationsCount() : 0;
    r["windowState"] = UIController::instance ? UIStateName(UIController::instance->actualState) : "none";
    // Without a next shop both keys are left out rather than set to 0, so a reader of the report
    // has to test for them.
    if (auto* u = UnlockShopController::instance; u && u->nextShop) {
        r["nextShopPrice"] = u->nextShop->price;
        r["nextShopSales"] = u->nextShop->sellProducts;
    }
    return r;
}

bool WriteReport(const std::string& path, const nlohmann::ordered_json& report) {
    std::ofstream f(path);
    // A folder name that isn't UTF-8 (the data folder's, say) is written with replacement
    // characters rather than ending the run.
    f << report.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << "\n";
    // Closing comes before the test because buffered text may reach the disk only now; a full disk
    // would otherwise go unnoticed. A file that could not be opened fails the same test.
    f.close();
    if (!f) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

std::string FreshDir() {
    // mkdtemp replaces the six X in place, so it needs a writable buffer and tmpl then holds the
    // real name.
    std::string tmpl = (std::filesystem::temp_directory_path() / "shopfront-sim-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) return "";
    return tmpl;
}

namespace {
// Fills the free cells with copies of the placed tables, in turn; returns how many were added.
int FillFloor() {
    // Works in two passes: collect the tables that have both a kind and a product, then go over
    // the empty cells and copy those tables in rotation.
    CreateGrid* grid = CreateGrid::instance;
    if (!grid) return 0;
    std::vector<const TableComponnent*> placed;
    for (int x = 0; x < grid->xSize; ++x)
        for (int y = 0; y < grid->ySize; ++y)
            if (const Grid* c = grid->Cell(x, y); c && c->type == GridType::table && c->table && c->table->table && c->table->item)
                placed.push_back(c->table);
    // An empty list would make the modulo below divide by zero.
    if (placed.empty()) return 0;
    int added = 0;
    for (int x = 0; x < grid->xSize; ++x)
        for (int y = 0; y < grid->ySize; ++y) {
            const Grid* c = grid->Cell(x, y);
            if (!c || c->type != GridType::nothing) continue;
            // The number added so far doubles as the rotation index: with 3 placed tables the
            // fourth copy (added = 3) is like the first table again.
            const TableComponnent* like = placed[static_cast<size_t>(added) % placed.size()];
            grid->LoadTable({static_cast<float>(x), static_cast<float>(y), 0}, like->table, like->item,
                            std::max(1, like->actualProducts), true, false);
            ++added;
        }
    // Saved at once so that the data folder holds the full floor for later runs.
    if (SaveController::instance) SaveController::instance->Save();
    return added;
}
}  // namespace

RunResult RunGame(const RunSettings& run) {
    RunResult out;
    ResetRunState();
    // Has to follow ResetRunState, which clears the scene registry.
    RegisterGameScenes();
    // The folder is ours before anything is written there, the prepared save included.
    std::unique_ptr<IFolderLock> lock = IFolderLock::MakeDefault();
    // When the folder cannot be made, Acquire is not called and startError is still empty, so the
    // general text is filled in. A message set by Acquire is kept.
    if (!FileIO::MakeDirs(run.dataDir) || !lock->Acquire(run.dataDir, out.startError)) {
        if (out.startError.empty()) out.startError = "Cannot create the data folder " + run.dataDir;
        Debug::LogError(out.startError);
        return out;
    }
    if (run.fullLoad) {
        // The prefs go into the data folder before the game makes it: a folder that is not there
        // yet is made here, or the run stops instead of playing a new game in the first shop.
        if (!FileIO::MakeDirs(run.dataDir)) {
            std::fprintf(stderr, "cannot make the data folder %s for --full-load\n", run.dataDir.c_str());
            return out;
        }
        // This store lives only inside the block, so it is written and gone before the Runtime is
        // created on the same folder. Flush is called by hand because its result decides whether
        // the run may go on.
        PrefsStore prefs(FileIO::Join(run.dataDir, "prefs.json"));
        prefs.SetInt("tutorial", 1);
        prefs.SetInt("version", 1);
        prefs.SetInt("Money", 1000000000);
        prefs.SetInt("actualShop", 1000);  // clamped to the last shop
        if (!prefs.Flush()) {
            std::fprintf(stderr, "cannot write the full-load preferences into %s\n", run.dataDir.c_str());
            return out;
        }
    }
    // Declared before the Runtime that works on it, so it is destroyed after it.
    HeadlessBackend backend;
    backend.useTouch = run.touch;
    RuntimeOptions options;
    options.dataDir = run.dataDir;
    options.seed = run.seed;
    options.firstScene = run.scene;
    Runtime runtime(backend, options);
    // From here the Runtime holds the folder lock, so the folder stays taken while the game may
    // still write to it.
    runtime.folderLock = std::move(lock);
    runtime.ads = std::make_unique<ScriptedAdNetwork>();
    runtime.remoteConfig = std::make_unique<FakeRemoteConfig>();
    runtime.analytics = std::make_unique<RecordingAnalytics>();
    runtime.http = std::make_unique<FakeHttpClient>();
    if (!runtime.Start()) {
        out.startError = runtime.startError();
        return out;
    }
    out.started = true;

    // Zero or a negative rate falls back to 60, which also keeps the division defined.
    const float frame = 1.f / static_cast<float>(run.framesPerSecond > 0 ? run.framesPerSecond : 60);
    ScriptPlayer player(runtime, backend, frame);
    BalanceRecorder& recorder = out.recorder;
    std::unique_ptr<Bot> bot = run.bot.empty() ? nullptr : MakeBot(run.bot, run.seed);
    if (bot && run.fullLoad) bot->buysPopularity = false;  // the speed figures' floor of tables
    BotHands hands(player, backend);
    hands.note = [&](const std::string& m) { recorder.Note(m, player.seconds()); };
    // Every frame, whoever steps it, is seen by the recorder.
    player.onFrame = [&] { recorder.Frame(player.seconds()); };
    auto wallStart = std::chrono::steady_clock::now();
    bool measuring = false;
    // Baselines of the measured part, set in the loop when the warm-up ends; until then
    // `measuring` is false and the report leaves the measured keys out.
    auto measureWall = wallStart;
    double measureGame = 0, measureCpu = 0;
    long measureAllocs = 0;
    int64_t measureFrames = 0;
    // Customers on screen, sampled once a game second while measuring (a cost fit's input).
    double customerSamples = 0, customerSum = 0;
    double nextSample = 0;
    auto sampleCustomers = [&] {
        ObjectPooler* pooler = ObjectPooler::instance;
        if (!pooler) return;
        auto it = pooler->poolDictionary.find("ai");
        if (it == pooler->poolDictionary.end()) return;
        int shown = 0;
        // The pool also keeps hidden customers for reuse, so only the active ones count as shown.
        for (GameObject* g : it->second) shown += g->activeInHierarchy() ? 1 : 0;
        customerSum += shown;
        customerSamples += 1;
    };
    // May run several times in one session: for a script's dump, for the kept snapshot and at the
    // end. It reads the baselines without changing them, so an early report does not disturb a
    // later one.
    auto report = [&]() {
        // Counted before the report itself allocates.
        const long allocsNow = run.allocations ? run.allocations() : 0;
        double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
        nlohmann::ordered_json r = GameReport(runtime, wall);
        r["framesPerGameSecond"] = run.framesPerSecond;
        if (measuring) {
            double mw = std::chrono::duration<double>(std::chrono::steady_clock::now() - measureWall).count();
            double mg = runtime.gameSeconds() - measureGame;
            r["measuredGameSeconds"] = mg;
            r["measuredWallSeconds"] = mw;
            r["measuredSpeedup"] = mw > 0 ? mg / mw : 0.0;
            double mc = ThreadCpuSeconds() - measureCpu;
            r["measuredMainThreadCpuSeconds"] = mc;
            r["measuredCpuSpeedup"] = mc > 0 ? mg / mc : 0.0;
            int64_t frames = runtime.frames() - measureFrames;
            r["measuredFrames"] = frames;
            if (customerSamples > 0) r["measuredCustomersShown"] = customerSum / customerSamples;
            if (run.allocations) {
                long allocs = allocsNow - measureAllocs;
                r["measuredAllocations"] = allocs;
                r["measuredAllocationsPerFrame"] = frames > 0 ? static_cast<double>(allocs) / static_cast<double>(frames) : 0.0;
            }
        }
        if (bot) {
            r["bot"] = bot->name();
            r["botTaps"] = hands.taps;
            r["botMissedTaps"] = hands.failedTaps;
            r["botMissedTapPaths"] = hands.missedTaps;
            r["botProblems"] = bot->problems;
        }
        return r;
    };
    auto writeReport = [&](const std::string& path) {
        // A report that cannot be written counts like a failed script command; the run goes on.
        if (!WriteReport(path, report())) ++out.failed;
    };
    player.onDump = writeReport;

    for (auto& c : run.commands)
        if (!player.Run(c)) {
            std::fprintf(stderr, "%s:%d: %s failed\n", run.scriptPath.c_str(), c.line, c.verb.c_str());
            ++out.failed;
        }
    const double start = player.seconds();
    // Times count from the end of the script. If it ended at 12 s, 10 warm-up and 30 played
    // minutes put `warm` at 612 s and `end` at 2412 s.
    const double end = start + (run.minutes + run.warmupMinutes) * 60.0;
    const double warm = start + run.warmupMinutes * 60.0;
    const double snapshot = start + run.reportAtMinutes * 60.0;
    recorder.Reserve(end - start);
    // Half a frame of tolerance absorbs rounding in the summed frame times: at 60 frames a second,
    // 59.9999 s counts as having reached 60 s instead of costing one more frame.
    while (player.seconds() + frame * 0.5 < end && !runtime.quitRequested()) {
        // The null test makes this happen once, on the first frame that reaches the snapshot time.
        if (run.reportAtMinutes > 0 && out.reportAt.is_null() && player.seconds() + frame * 0.5 >= snapshot)
            out.reportAt = report();
        if (!measuring && run.warmupMinutes > 0 && player.seconds() >= warm) {
            if (run.fillFloor) recorder.Note("floor filled: " + std::to_string(FillFloor()) + " tables added", player.seconds());
            // The disk worker runs far behind a game this fast: what the warm-up queued (the
            // bot's purchases, each file's first write) is written now, not in the measured part.
            runtime.diskWriter().Flush();
            // The baselines are taken after the floor is filled and the disk queue is written, so
            // neither cost enters the measured figures.
            measuring = true;
            measureWall = std::chrono::steady_clock::now();
            measureGame = runtime.gameSeconds();
            measureCpu = ThreadCpuSeconds();
            measureFrames = runtime.frames();
            nextSample = player.seconds();
            if (run.allocations) measureAllocs = run.allocations();
        }
        if (measuring && player.seconds() >= nextSample) {
            sampleCustomers();
            // Moves on by a fixed second rather than from the current time, so late frames do not
            // make the sampling drift.
            nextSample += 1.0;
        }
        if (bot && !(measuring && run.handsOff)) {
            bot->Think(hands);
            // Think can step frames itself through the hands, so the end may already be reached
            // here; one more step would overrun it.
            if (player.seconds() + frame * 0.5 >= end) break;
        }
        player.Step();
    }
    if (run.buttons)
        for (auto& p : SceneProbe::ShownButtons()) std::printf("%s\n", p.c_str());
    if (!run.reportPath.empty()) writeReport(run.reportPath);
    out.report = report();
    return out;
}

