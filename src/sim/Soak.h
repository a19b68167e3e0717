#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

// Long seeded random play through taps, checking after every action that the game keeps its
// promises: one object per cell with the cell's type matching it, a wallet that never wraps,
// unlocks that never go back, and a save that reloads into a fresh scene as the same game.
struct SoakSettings {
    double hours = 100;       // game hours per seed
    uint32_t firstSeed = 1;
    uint32_t lastSeed = 1;
    int reloadEvery = 40;     // actions between save-and-reload comparisons (K)
    int jobs = 1;             // seeds run in parallel processes
    bool verbose = false;     // one line per action
    std::string keepDir;      // when set, each seed's save folder is kept under it
    // Called after every action, before the checks (tests plant faults here to see them caught).
    std::function<void(int64_t action)> afterAction;
};

struct SoakResult {
    uint32_t seed = 0;
    int64_t actions = 0;
    int64_t reloads = 0;       // save-and-reload comparisons
    int64_t relaunches = 0;    // of them, plain relaunches of the app (quit, background)
    int64_t checks = 0;        // invariant checks run
    int64_t movesDropped = 0;  // reloads that left move mode open (its moves are not saved)
    int64_t chainCatchUps = 0; // reloads where the achievement chain caught up with the floor
    int64_t sceneReloads = 0;  // scene rebuilt in play (moving to the next shop)
    double gameSeconds = 0;
    double wallSeconds = 0;
    int violations = 0;
    std::string firstViolation;  // "seed S action N (what): diff"
    std::vector<std::pair<std::string, int64_t>> actionCounts;  // by kind
};

// One seed: plays until `hours` of game time have passed or the first violation.
SoakResult RunSoakSeed(uint32_t seed, const SoakSettings& settings);
// Every seed of the settings, in `jobs` processes; prints a line per seed and a total. Exit code:
// 0 without violations, 1 with any.
int RunSoak(const SoakSettings& settings);

// More seeds than anyone runs at once; a range beyond it is a typing slip.
constexpr uint32_t kMaxSoakSeeds = 100000;
// Parses "7" or "1..8" (at most kMaxSoakSeeds seeds) into a range; false for anything else.
bool ParseSeedRange(const std::string& text, uint32_t& first, uint32_t& last);

// The part of the game the saved files must carry, read from the running controllers.
nlohmann::ordered_json SoakState();
// Differences between two states, one "path: a -> b" a line ("" when equal).
std::string SoakDiff(const nlohmann::ordered_json& a, const nlohmann::ordered_json& b);
