#pragma once
#include <cstdint>
#include <atomic>
#include <string>
#include <vector>

#include "platform/headless/ScriptPlayer.h"
#include "sim/Balance.h"

// One headless run of the game scene: a script, then a bot or nothing for some game minutes.
struct RunSettings {
    std::string dataDir;
    uint32_t seed = 1;
    double minutes = 0;
    int scene = 1;
    bool touch = false;
    std::string scriptPath;
    std::vector<ScriptPlayer::Command> commands;
    std::string bot;
    std::string reportPath;
    bool buttons = false;  // print the buttons on screen at the end
    // Full load for speed figures: the last (largest) shop with a finished tutorial and a deep
    // wallet, so the optimiser fills the floor; the speed is measured after `warmupMinutes`.
    bool fullLoad = false;
    double warmupMinutes = 0;
    // Frames per game second. Nothing is drawn headless, so fewer, longer frames give the same
    // game (the physics keeps its 0.02 s step; at most 8 steps a frame, so at least 7 frames a
    // second) for less work. Results are repeatable for a given seed and frame rate.
    int framesPerSecond = 60;
    // Also keep the report as it stood this many game minutes after the script (0: not kept), so
    // a long run gives the figures of a shorter one on the way.
    double reportAtMinutes = 0;
    // The bot stops acting once the warm-up is over: the measured frames are the game's own
    // (customers walking and buying, refills, coins), without the bot's taps.
    bool handsOff = false;
    // At the end of the warm-up every free cell gets a table like those the bot placed (in turn),
    // stocked and refilled by itself, and the floor is saved: a full floor for the measured
    // minutes, and a data folder that other runs (and other builds) can start from.
    bool fillFloor = false;
    // Heap allocations so far, when the program counts them (the sim does); per measured frame
    // in the report.
    long (*allocations)() = nullptr;
};

struct RunResult {
    nlohmann::ordered_json report;
    nlohmann::ordered_json reportAt;  // see RunSettings::reportAtMinutes; null when not reached
    BalanceRecorder recorder;
    int failed = 0;  // script commands and report writes that failed
    bool started = false;
    std::string startError;  // why it did not start
};

// Runs the game as described; the run's counters are reset first, so runs can follow each other.
RunResult RunGame(const RunSettings& run);
class Runtime;
// The run's figures and the state of the floor and the wallet, as `dump FILE` and --report
// write them (the simulator adds its own measurements).
nlohmann::ordered_json GameReport(const Runtime& runtime, double wallSeconds);
// Writes a report as indented JSON; false, with a message on stderr, when it cannot.
bool WriteReport(const std::string& path, const nlohmann::ordered_json& report);
// A new empty folder under the system's temporary folder ("" when it cannot be made).
std::string FreshDir();
