// Headless runs of the real game scene: scripted players, bots, reports and the balance report.
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <string>

#include "customers/CustomerStats.h"
#include "customers/CustomersReport.h"
#include "economy/SaleController.h"
#include "floor/Links.h"
#include "progression/AchievementsController.h"
#include "services/AdsController.h"
#include "sim/Balance.h"
#include "sim/BalanceReport.h"
#include "sim/Bots.h"
#include "sim/SessionCheck.h"
#include "sim/SimRun.h"
#include "sim/Soak.h"
#include "sim/SceneProbe.h"
#include "platform/SceneManager.h"
#include "services/LoopReport.h"
#include "economy/MoneyController.h"
#include "floor/CreateGrid.h"
#include "platform/AssetReader.h"
#include "platform/FileIO.h"
#include "platform/Log.h"
#include "platform/Runtime.h"
#include "platform/headless/HeadlessBackend.h"
#include "platform/headless/ScriptPlayer.h"
#include "scene/Scenes.h"
#include "ui/UIController.h"

// Counted by bench/alloc/CountingAllocator.cpp (linked in).
extern std::atomic<long> g_allocations;

namespace {
void Usage() {
    std::puts(
        "usage: shopfront-sim [--data-dir DIR] [--seed N] [--minutes M] [--report FILE]\n"
        "                     [--script FILE] [--bot NAME] [--scene N] [--touch] [--verbose]\n"
        "       shopfront-sim --balance OUT_DIR [--seeds A..B] [--jobs N] [--minutes M] [--casual-hours H] [--bot NAME]\n"
        "       shopfront-sim --soak [--hours H] [--seeds A..B] [--reload-every K] [--jobs N] [--keep DIR]\n"
        "  --data-dir DIR  saves and log (default: a fresh temporary folder)\n"
        "  --assets DIR    the game's assets folder (default: $SHOPFRONT_ASSETS, else assets/ beside\n"
        "                  the program, else ../share/shopfront/assets)\n"
        "  --seed N        random seed (default 1)\n"
        "  --minutes M     game minutes to simulate after the script (default 0; 120 for --balance)\n"
        "  --report FILE   write a JSON summary at the end\n"
        "  --script FILE   player actions, one a line: tap PATH | drag PATH PATH | type PATH TEXT |\n"
        "                  tapif PATH | key NAME | wait SECONDS | frames N | dump FILE\n"
        "  --bot NAME      a player that acts through taps: tutorial, idle, casual, optimiser\n"
        "  --balance DIR   run every bot (or the one given) on every seed and write balance.json, charts and\n"
        "                  summary.md, with each seed in detail under DIR/seed-N/\n"
        "  --casual-hours H  for --balance: the casual bot plays on this long for the later shops (default 16)\n"
        "  --buttons       print the scene paths of the buttons on screen at the end (for scripts)\n"
        "  --full-load     the largest shop, tutorial done, a deep wallet (pair with --bot optimiser)\n"
        "  --warmup M      game minutes before the speed is measured (reported as measuredSpeedup)\n"
        "  --hands-off     the bot stops acting after the warm-up (allocations per frame of the game alone)\n"
        "  --fill-floor    at the end of the warm-up, tables like the bot's on every free cell (saved)\n"
        "  --fps N         frames per game second, 7 to 240 (default 60); physics keeps 0.02 s steps\n"
        "  --check         exit 3 when the run logged errors, sold nothing, or the bot got stuck\n"
        "  --session-check exit 3 unless the run sold, opened a chest, collected an achievement and\n"
        "                  moved to the next shop, with no error line but those the game is meant to write\n"
        "  --scene N       first scene (0 loading screen, 1 game; default 1)\n"
        "  --touch         send input as touches instead of the mouse\n"
        "  --soak          seeded random play by taps, checking the floor, the wallet, the unlocks and\n"
        "                  save-and-reload after every action; exit 1 and the seed on a violation\n"
        "  --hours H       game hours per seed for --soak (default 100)\n"
        "  --seeds A..B    seeds for --soak and --balance (default 1..1, or the --seed given)\n"
        "  --reload-every K  actions between save-and-reload comparisons (default 40)\n"
        "  --jobs N        seeds played in N processes at once (--soak, --balance)\n"
        "  --keep DIR      keep each seed's save folder under DIR");
}

// Accepts a text only when strtod consumes all of it and the result is finite: 1.5 and 1e3 pass,
// 1.5x stops at the x and inf fails the last test. out is written even on failure, so callers must
// check the result first.
bool ParseNumber(const char* s, double& out) {
    char* end = nullptr;
    out = std::strtod(s, &end);
    return end && end != s && *end == 0 && std::isfinite(out);  // "" is no number
}

}  // namespace

int main(int argc, char** argv) {
    RunSettings run;
    std::string balanceDir;
    // minutes starts at -1 to mean not given, since 0 is a valid choice; the default then depends
    // on the mode, 120 for --balance and 0 for a single run. Seed and scene are held as doubles
    // because ParseNumber fills a double, and are converted after the loop.
    double minutes = -1, seed = 1, scene = 1;
    bool verbose = false, check = false, sessionCheck = false, soak = false, seedsGiven = false;
    double casualHours = 16;
    SoakSettings soakSettings;
    // Handles --assets before the loop, which then only has to step over the option and its value.
    if (!Assets::ApplyOption(argc, argv)) return 2;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Returns a pointer into argv, which stays valid for the whole run, and moves i past the
        // value. An option in last place ends the program with 2.
        auto next = [&](const char* what) -> const char* {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "%s needs a value\n", what);
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "--data-dir") {
            run.dataDir = next("--data-dir");
            // Checked while the options are being read, so a bad folder stops the program before
            // any mode starts.
            if (std::string why = FileIO::DataDirProblem(run.dataDir); !why.empty()) { std::fprintf(stderr, "bad --data-dir: %s\n", why.c_str()); return 2; }
        }
        else if (a == "--assets") next("--assets");  // taken above
        else if (a == "--report") run.reportPath = next("--report");
        else if (a == "--script") run.scriptPath = next("--script");
        else if (a == "--balance") balanceDir = next("--balance");
        else if (a == "--bot") {
            run.bot = next("--bot");
            // Builds a bot just to learn whether the name is known, then discards it; a misspelt
            // name fails here and not after the game has started.
            if (!MakeBot(run.bot, 1)) { std::fprintf(stderr, "unknown bot %s\n", run.bot.c_str()); return 2; }
        } else if (a == "--minutes") {
            // Negative values are refused, so the -1 for not given cannot come from the command
            // line.
            if (!ParseNumber(next("--minutes"), minutes) || minutes < 0 || minutes > 1e6) { std::fprintf(stderr, "bad --minutes\n"); return 2; }
        } else if (a == "--seed") {
            // The upper bound is the largest uint32_t, which a double holds exactly, so the later
            // cast loses nothing. The floor test refuses fractions such as 1.5.
            if (!ParseNumber(next("--seed"), seed) || seed < 0 || seed > 4294967295.0 || seed != std::floor(seed)) { std::fprintf(stderr, "bad --seed\n"); return 2; }
        } else if (a == "--scene") {
            if (!ParseNumber(next("--scene"), scene) || scene < 0 || scene > 1000 || scene != std::floor(scene)) { std::fprintf(stderr, "bad --scene\n"); return 2; }
        } else if (a == "--touch") run.touch = true;
        else if (a == "--buttons") run.buttons = true;
        else if (a == "--check") check = true;
        else if (a == "--session-check") sessionCheck = true;
        else if (a == "--full-load") run.fullLoad = true;
        else if (a == "--hands-off") run.handsOff = true;
        else if (a == "--fill-floor") run.fillFloor = true;
        else if (a == "--warmup") {
            if (!ParseNumber(next("--warmup"), run.warmupMinutes) || run.warmupMinutes < 0 || run.warmupMinutes > 1e5) { std::fprintf(stderr, "bad --warmup\n"); return 2; }
        }
        else if (a == "--soak") soak = true;
        else if (a == "--hours") {
            if (!ParseNumber(next("--hours"), soakSettings.hours) || soakSettings.hours <= 0 || soakSettings.hours > 1e5) { std::fprintf(stderr, "bad --hours\n"); return 2; }
        } else if (a == "--seeds") {
            // --soak and --balance share this range. seedsGiven records that it was set, since the
            // defaults alone would not show whether --balance should use --seed instead.
            if (!ParseSeedRange(next("--seeds"), soakSettings.firstSeed, soakSettings.lastSeed)) { std::fprintf(stderr, "bad --seeds (N or A..B, at most %u seeds)\n", kMaxSoakSeeds); return 2; }
            seedsGiven = true;
        } else if (a == "--reload-every" || a == "--jobs") {
            // Two options share one check, and the option's name picks the field to set. The cast
            // cuts fractions, so 2.7 becomes 2; with v at least 1, the result is never 0.
            double v = 0;
            if (!ParseNumber(next(a.c_str()), v) || v < 1 || v > 1e6) { std::fprintf(stderr, "bad %s\n", a.c_str()); return 2; }
            (a == "--jobs" ? soakSettings.jobs : soakSettings.reloadEvery) = static_cast<int>(v);
        } else if (a == "--keep") soakSettings.keepDir = next("--keep");
        else if (a == "--casual-hours") {
            if (!ParseNumber(next("--casual-hours"), casualHours) || casualHours < 0 || casualHours > 1000) { std::fprintf(stderr, "bad --casual-hours\n"); return 2; }
        }
        else if (a == "--fps") {
            double fps = 0;
            // Parsed into a local first, so run.framesPerSecond changes only once the value is
            // known to be whole and in range.
            if (!ParseNumber(next("--fps"), fps) || fps < 7 || fps > 240 || fps != std::floor(fps)) { std::fprintf(stderr, "bad --fps (a whole number from 7 to 240)\n"); return 2; }
            run.framesPerSecond = static_cast<int>(fps);
        }
        else if (a == "--verbose") verbose = true;
        else if (a == "--help" || a == "-h") { Usage(); return 0; }
        else { std::fprintf(stderr, "unknown option %s\n", a.c_str()); Usage(); return 2; }
    }
    // The range and whole-number checks in the loop make both casts exact.
    run.seed = static_cast<uint32_t>(seed);
    run.scene = static_cast<int>(scene);
    Debug::SetEcho(verbose);
    // Tested before --balance, so --soak wins when both are given. Both modes return from here,
    // ahead of the fresh data folder and the script parsing that serve a single run.
    if (soak) {
        soakSettings.verbose = verbose;
        // Echo is turned off even with --verbose; the wish for more output travels in
        // soakSettings.verbose instead.
        Debug::SetEcho(false);
        return RunSoak(soakSettings);
    }

    if (!balanceDir.empty()) {
        BalanceSettings b;
        b.outDir = balanceDir;
        b.base = run;
        b.minutes = minutes < 0 ? 120 : minutes;
        b.casualHours = casualHours;
        // Without --bot every known bot plays; with it the list holds that one name, already
        // checked in the loop.
        b.bots = run.bot.empty() ? BotNames() : std::vector<std::string>{run.bot};
        // Without --seeds both ends take the single seed, so --seed 7 gives the range 7..7.
        b.firstSeed = seedsGiven ? soakSettings.firstSeed : run.seed;
        b.lastSeed = seedsGiven ? soakSettings.lastSeed : run.seed;
        b.jobs = soakSettings.jobs;
        return RunBalance(b);
    }
    run.minutes = minutes < 0 ? 0 : minutes;

    if (run.dataDir.empty()) {
        // An empty name is how FreshDir reports failure. The result is stored in run.dataDir, so
        // the session check below can build the log's path from it.
        run.dataDir = FreshDir();
        if (run.dataDir.empty()) { std::perror("mkdtemp"); return 1; }
    }
    if (!run.scriptPath.empty()) {
        std::string text;
        if (int err = FileSystem::ReadRegularFile(run.scriptPath, text)) { std::fprintf(stderr, "cannot read %s (%s)\n", run.scriptPath.c_str(), FileSystem::ReadErrorText(err).c_str()); return 2; }
        std::vector<std::string> errors;
        // Parse collects its errors in a list, so they can all be printed before the exit with 2.
        // This happens before the game starts, so a script with mistakes is never played in part.
        run.commands = ScriptPlayer::Parse(text, errors);
        for (auto& e : errors) std::fprintf(stderr, "%s: %s\n", run.scriptPath.c_str(), e.c_str());
        if (!errors.empty()) return 2;
    }

    // A callback lets RunGame read the counter at the moments it chooses. Relaxed order is enough,
    // because the number does not guard any other data.
    run.allocations = [] { return g_allocations.load(std::memory_order_relaxed); };
    RunResult r = RunGame(run);
    // Must come before the printing below: the figures are read with get<double>() and the like,
    // which throws on a missing value.
    if (!r.started) { std::fprintf(stderr, "the game did not start: %s\n", r.startError.c_str()); return 1; }
    std::printf("simulated %.1f game s in %.3f wall s (%lld frames), %d warnings, %d errors\n",
                r.report["gameSeconds"].get<double>(), r.report["wallSeconds"].get<double>(),
                static_cast<long long>(r.report["frames"].get<long long>()), Debug::WarningCount(), Debug::ErrorCount());
    // The presence of measuredSpeedup stands for the whole group of measured figures, which are
    // then read without a fallback. tablesOnFloor is read through value(), so it prints as 0 when
    // absent.
    if (r.report.contains("measuredSpeedup"))
        std::printf("measured after warm-up: %.1f game s in %.3f wall s, %.0fx real time (%.0fx per main-thread CPU second), "
                    "%d tables on the floor, %d frames a game second\n",
                    r.report["measuredGameSeconds"].get<double>(), r.report["measuredWallSeconds"].get<double>(),
                    r.report["measuredSpeedup"].get<double>(), r.report["measuredCpuSpeedup"].get<double>(),
                    r.report.value("tablesOnFloor", 0), run.framesPerSecond);
    if (r.report.contains("measuredAllocationsPerFrame"))
        std::printf("measured after warm-up: %lld frames, %.3f heap allocations a frame (%lld in all), %.1f customers shown\n",
                    static_cast<long long>(r.report["measuredFrames"].get<long long>()),
                    r.report["measuredAllocationsPerFrame"].get<double>(),
                    static_cast<long long>(r.report["measuredAllocations"].get<long long>()),
                    r.report.value("measuredCustomersShown", 0.0));
    // Looking up botProblems with [] adds a null entry when there is none. Its size is 0, and the
    // loop under --check then runs over nothing.
    if (r.report.contains("bot"))
        std::printf("bot %s: %lld purchases, money %d, %zu problem(s)\n", run.bot.c_str(),
                    static_cast<long long>(r.report.value("purchases", 0LL)), r.report.value("money", 0),
                    r.report["botProblems"].size());
    // Comes after the printing, so a failed run still shows its figures, and before both checks,
    // so its exit code 1 takes precedence over their 3.
    if (r.failed) return 1;
    // Runs ahead of --check; when both are given, a failure here returns 3 and the other check is
    // not reached.
    if (sessionCheck) {
        std::vector<std::string> failures = SessionProblems(r, FileIO::Join(run.dataDir, "shopfront.log"));
        for (auto& f : failures) std::fprintf(stderr, "session check: %s\n", f.c_str());
        if (!failures.empty()) return 3;
        // The shop is printed counting from one: an actualShop of 1 shows as shop 2.
        std::printf("session check: passed (%lld sales, %d achievements, shop %d)\n",
                    static_cast<long long>(r.report.value("purchases", 0LL)), r.report.value("achievementsCollected", 0),
                    r.report.value("actualShop", 0) + 1);
    }
    if (check) {
        // A broken game loop shows as error lines, no sales, or a bot that could not get on.
        bool bad = false;
        // The comma joins the message and the assignment into one statement, so both depend on the
        // if without braces. Splitting them would set bad on every run. The tests do not return at
        // once, so a single run lists all its problems.
        if (Debug::ErrorCount() > 0) std::fprintf(stderr, "check: %d error line(s) in the log\n", Debug::ErrorCount()), bad = true;
        // A report with no purchases entry counts as nothing sold and fails the check.
        if (r.report.value("purchases", 0LL) == 0) std::fprintf(stderr, "check: no customer bought anything\n"), bad = true;
        if (r.report.contains("botProblems"))
            for (auto& p : r.report["botProblems"]) std::fprintf(stderr, "check: %s\n", p.get<std::string>().c_str()), bad = true;
        if (bad) return 3;
        std::printf("check: passed\n");
    }
    return 0;
}
