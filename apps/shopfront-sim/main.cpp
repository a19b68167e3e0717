// Headless runs of the real game scene: scripted players, reports, (later) bots and balance.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>

#include "customers/CustomersReport.h"
#include "services/LoopReport.h"
#include "economy/MoneyController.h"
#include "floor/CreateGrid.h"
#include "platform/FileIO.h"
#include "platform/Log.h"
#include "platform/Runtime.h"
#include "platform/headless/HeadlessBackend.h"
#include "platform/headless/ScriptPlayer.h"
#include "scene/Scenes.h"
#include "ui/UIController.h"

namespace {
void Usage() {
    std::puts(
        "usage: shopfront-sim [--data-dir DIR] [--seed N] [--minutes M] [--report FILE]\n"
        "                     [--script FILE] [--scene N] [--touch] [--verbose]\n"
        "  --data-dir DIR  saves and log (default: a fresh temporary folder)\n"
        "  --seed N        random seed (default 1)\n"
        "  --minutes M     game minutes to simulate after the script (default 0)\n"
        "  --report FILE   write a JSON summary at the end\n"
        "  --script FILE   player actions, one a line: tap PATH | drag PATH PATH | type PATH TEXT |\n"
        "                  wait SECONDS | frames N | dump FILE\n"
        "  --scene N       first scene (0 loading screen, 1 game; default 1)\n"
        "  --touch         send input as touches instead of the mouse");
}

bool ParseNumber(const char* s, double& out) {
    char* end = nullptr;
    out = std::strtod(s, &end);
    return end && *end == 0 && std::isfinite(out);
}
}  // namespace

int main(int argc, char** argv) {
    std::string dataDir, reportPath, scriptPath;
    double minutes = 0, seed = 1, scene = 1;
    bool touch = false, verbose = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto next = [&](const char* what) -> const char* {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "%s needs a value\n", what);
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "--data-dir") dataDir = next("--data-dir");
        else if (a == "--report") reportPath = next("--report");
        else if (a == "--script") scriptPath = next("--script");
        else if (a == "--minutes") {
            if (!ParseNumber(next("--minutes"), minutes) || minutes < 0) { std::fprintf(stderr, "bad --minutes\n"); return 2; }
        } else if (a == "--seed") {
            if (!ParseNumber(next("--seed"), seed) || seed < 0 || seed > 4294967295.0) { std::fprintf(stderr, "bad --seed\n"); return 2; }
        } else if (a == "--scene") {
            if (!ParseNumber(next("--scene"), scene)) { std::fprintf(stderr, "bad --scene\n"); return 2; }
        } else if (a == "--touch") touch = true;
        else if (a == "--verbose") verbose = true;
        else if (a == "--help" || a == "-h") { Usage(); return 0; }
        else { std::fprintf(stderr, "unknown option %s\n", a.c_str()); Usage(); return 2; }
    }

    if (dataDir.empty()) {
        std::string tmpl = (std::filesystem::temp_directory_path() / "shopfront-sim-XXXXXX").string();
        if (!mkdtemp(tmpl.data())) { std::perror("mkdtemp"); return 1; }
        dataDir = tmpl;
    }

    std::vector<ScriptPlayer::Command> commands;
    if (!scriptPath.empty()) {
        std::string text;
        if (!FileIO::ReadAll(scriptPath, text)) { std::fprintf(stderr, "cannot read %s\n", scriptPath.c_str()); return 2; }
        std::vector<std::string> errors;
        commands = ScriptPlayer::Parse(text, errors);
        for (auto& e : errors) std::fprintf(stderr, "%s: %s\n", scriptPath.c_str(), e.c_str());
        if (!errors.empty()) return 2;
    }

    Debug::SetEcho(verbose);
    Debug::ResetCounts();
    RegisterGameScenes();
    HeadlessBackend backend;
    backend.useTouch = touch;
    RuntimeOptions options;
    options.dataDir = dataDir;
    options.seed = static_cast<uint32_t>(seed);
    options.firstScene = static_cast<int>(scene);
    Runtime runtime(backend, options);
    runtime.ads = std::make_unique<ScriptedAdNetwork>();
    runtime.remoteConfig = std::make_unique<FakeRemoteConfig>();
    runtime.analytics = std::make_unique<RecordingAnalytics>();
    runtime.http = std::make_unique<FakeHttpClient>();
    if (!runtime.Start()) { std::fprintf(stderr, "the game did not start\n"); return 1; }

    const float frame = 1.f / 60.f;
    ScriptPlayer player(runtime, backend, frame);
    auto wallStart = std::chrono::steady_clock::now();
    auto report = [&]() {
        double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
        nlohmann::ordered_json r;
        r["seed"] = runtime.seed();
        r["gameSeconds"] = runtime.gameSeconds();
        r["wallSeconds"] = wall;
        r["frames"] = runtime.frames();
        r["speedup"] = wall > 0 ? runtime.gameSeconds() / wall : 0.0;
        r["warnings"] = Debug::WarningCount();
        r["errors"] = Debug::ErrorCount();
        r["dataDir"] = dataDir;
        AddCustomersReport(r);
        AddLoopReport(r);
        // The state of the floor and the wallet at the end of the run.
        r["money"] = MoneyController::instance ? MoneyController::instance->money : 0;
        r["bitcoin"] = MoneyController::instance ? MoneyController::instance->bitcoin : 0;
        r["tablesOnFloor"] = CreateGrid::instance ? CreateGrid::instance->GetTablesCount() : 0;
        r["decorationsOnFloor"] = CreateGrid::instance ? CreateGrid::instance->GetDecorationsCount() : 0;
        r["windowState"] = UIController::instance ? UIStateName(UIController::instance->actualState) : "none";
        return r;
    };
    auto writeReport = [&](const std::string& path) {
        std::ofstream out(path);
        out << report().dump(2) << "\n";
        if (!out) std::fprintf(stderr, "cannot write %s\n", path.c_str());
    };
    player.onDump = writeReport;

    int failed = 0;
    for (auto& c : commands)
        if (!player.Run(c)) {
            std::fprintf(stderr, "%s:%d: %s failed\n", scriptPath.c_str(), c.line, c.verb.c_str());
            ++failed;
        }
    long frames = std::lround(minutes * 60.0 / frame);
    for (long i = 0; i < frames && !runtime.quitRequested(); ++i) player.Step();

    if (!reportPath.empty()) writeReport(reportPath);
    auto r = report();
    std::printf("simulated %.1f game s in %.3f wall s (%lld frames), %d warnings, %d errors\n",
                r["gameSeconds"].get<double>(), r["wallSeconds"].get<double>(),
                static_cast<long long>(runtime.frames()), Debug::WarningCount(), Debug::ErrorCount());
    return failed ? 1 : 0;
}
