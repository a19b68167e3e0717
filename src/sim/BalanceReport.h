#pragma once
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "sim/SimRun.h"

// The balance report: every bot on every seed, then what the runs say about pacing.
struct BalanceSettings {
    std::string outDir;
    RunSettings base;  // seed, frame rate and the like; the bot and folder are set per run
    uint32_t firstSeed = 1, lastSeed = 1;
    int jobs = 1;                    // seeds played in this many processes at once
    double minutes = 120;            // what every bot plays
    double casualHours = 16;         // the casual bot plays on this long, for the times of the later shops
    std::vector<std::string> bots;
};

// Plays every seed and writes OUT_DIR/summary.md, balance.json and charts, with one folder per
// seed (seed-N/) holding that seed's own summary, figures and charts. Returns the exit code.
int RunBalance(const BalanceSettings& settings);

// The pacing figures of one casual run, read from its recorded balance (BalanceRecorder::ToJson).
struct PacingFigures {
    std::vector<double> shopMinutes;  // shop 2, 3, ... in order; as many as were reached
    double longestGapMinutes = 0;     // in the first 30 game minutes
    double longestGapFromMinute = 0;
    int collectedEarly = 0, skippedEarly = 0;  // achievements in the first two hours
    int collected = 0, skipped = 0;            // in the whole run
    int collectedWithNothingNew = 0;           // whole run: every reward already unlocked by a chest
    int64_t deadEnds = 0, earnChecks = 0;
};
PacingFigures ReadPacing(const nlohmann::ordered_json& balance);
