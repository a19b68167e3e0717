#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct Decoration;

// Calls from the saved game and from edit mode into parts of the game that are built elsewhere
// (loot chests, decoration catalogue, popularity and its unlockables, achievements, ads, promo
// codes, customers). The scene wires each one to its controller; an unwired link does nothing
// (or answers "nothing"), so the saved game also runs alone in tests.
struct SaveLinks {
    // Loot chests: the progress box's keys and its look.
    static inline std::function<int32_t()> lootProgress;
    static inline std::function<void(int32_t)> setLootProgress;
    static inline std::function<void()> resetButtons;
    static inline std::function<void()> generateProgressBoxGoal;
    static inline std::function<void()> updateGoalSliders;

    // Decoration catalogue: the unlocked IDs in catalogue order, setting the lock flags from a
    // list (locked exactly when the ID is missing), the lookup by ID and the window refresh.
    static inline std::function<std::vector<int32_t>()> unlockedDecorIds;
    static inline std::function<void(const std::vector<int32_t>&)> setUnlockedDecors;
    static inline std::function<Decoration*(int32_t)> getDecorByID;
    static inline std::function<void()> updateDecorationUI;

    // Popularity unlockables: bought names in list order, and buying one by name.
    static inline std::function<std::vector<std::string>()> getUnlockedPopularity;
    static inline std::function<void(const std::string&)> unlockPopularity;
    // Popularity: recompute the points.
    static inline std::function<void()> setPularityPoints;

    // Achievements: the current achievement's ID, a slot's progress (1..3), and the restore
    // sequence from a saved record (id, ach1, ach2, ach3).
    static inline std::function<int32_t()> currentAchievementId;
    static inline std::function<int32_t(int slot)> slotAchieved;
    static inline std::function<void(int32_t id, int32_t ach1, int32_t ach2, int32_t ach3)> restoreAchievements;

    // Ads: allow interstitials in this run.
    static inline std::function<void(bool)> setShowAds;
    // Promo codes: hand a typed code to the promo client.
    static inline std::function<void(const std::string&)> tryCode;

    // Customers: stop and hide them for move mode, and bring them back.
    static inline std::function<void()> hideStopAI;
    static inline std::function<void()> showStartAI;

    static void Call(const std::function<void()>& f) {
        if (f) f();
    }

    // A wired link wins; otherwise the live controller of that part, when there is one.
    static void SetPularityPoints();
    static void HideStopAI();
    static void ShowStartAI();
    // False when neither a link nor the loot chests are there.
    static bool LootProgress(int32_t& out);
    static void SetLootProgress(int32_t progress);
    static void ResetButtons();
    static void GenerateProgressBoxGoal();
    static void UpdateGoalSliders();
    // False when neither a link nor the unlockables are there.
    static bool GetUnlockedPopularity(std::vector<std::string>& out);
    static void UnlockPopularity(const std::string& name);
    static void SetShowAds(bool on);
    static void TryCode(const std::string& code);

    static void ResetAll() {
        lootProgress = nullptr;
        setLootProgress = nullptr;
        resetButtons = nullptr;
        generateProgressBoxGoal = nullptr;
        updateGoalSliders = nullptr;
        unlockedDecorIds = nullptr;
        setUnlockedDecors = nullptr;
        getDecorByID = nullptr;
        updateDecorationUI = nullptr;
        getUnlockedPopularity = nullptr;
        unlockPopularity = nullptr;
        setPularityPoints = nullptr;
        currentAchievementId = nullptr;
        slotAchieved = nullptr;
        restoreAchievements = nullptr;
        setShowAds = nullptr;
        tryCode = nullptr;
        hideStopAI = nullptr;
        showStartAI = nullptr;
    }
};
