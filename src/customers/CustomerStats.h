#pragma once
#include <cstdint>

// Counts over a whole run (they survive scene reloads), for the simulator's report.
struct CustomerStats {
    int64_t customersSpawned = 0;
    int64_t customersEntered = 0;
    int64_t purchases = 0;
    int64_t secondPurchases = 0;
    // Visits that turned to leave with a cross or a question mark.
    int64_t failedWishes = 0;

    static CustomerStats& run() {
        static CustomerStats counts;
        return counts;
    }
    static void Reset() { run() = {}; }
};
