#pragma once
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "floor/GridType.h"
#include "platform/Controller.h"

struct Table;
struct Items;
class InputField;

// Owns the saved game: the floor, the unlock lists, the wallet, the loot progress, the
// popularity unlockables, the achievement progress and the redeemed promo codes. Rebuilds the
// game from the preference store and the save store when the grid has been built, starts a new
// game on the first launch, and carries the version step and the support code.
class SaveController : public Controller<SaveController> {
public:
    // One placed object of the saved floor.
    struct Grid {
        int32_t tableID = 0;
        int32_t itemID = 0;
        int32_t ammount = 0;
        int32_t x = 0;
        int32_t y = 0;
        bool autoFill = false;
        bool rotated = false;
        GridType type = GridType::table;
        bool operator==(const Grid&) const = default;
    };

    // The achievement progress.
    struct AchievementsSave {
        int32_t id = 1;
        int32_t ach1 = 0;
        int32_t ach2 = 0;
        int32_t ach3 = 0;
        bool operator==(const AchievementsSave&) const = default;
    };

    // Base address of the promo-code service; the typed code is appended to it.
    std::string url = "https://promo.shopfront.invalid/api.php?code=";
    bool debug = false;
    bool canSave = false;
    // Kinds and products of the tables found by the last floor load (read by the achievements).
    std::vector<Table*> tables;
    std::vector<Items*> items;
    // The support code and what it sets. Scene settings; the remote settings may replace them.
    std::string cheatString = "repair581";
    int32_t moneyCheat = 6000;
    int32_t bitcoinCheat = 80;
    int32_t achCheatId = 16;

    SaveController() = default;
    SaveController(const SaveController& o) = default;
    void Awake() override;
    void Update() override;
    void OnApplicationPause(bool paused) override;
    void OnDestroy() override;

    // A table's stock changed without a floor save (a sale, an automatic refill): the floor is
    // saved once the run of changes pauses for `stockQuietSeconds`, at the latest
    // `stockLatestSeconds` after the first one, and when the game goes to the background or ends.
    void StockChanged();
    bool stockPending() const { return stockPending_; }
    float stockQuietSeconds = 2.f;
    float stockLatestSeconds = 5.f;

    void Load();
    void Save();
    void SaveGrid();
    void SaveUnlockedThings();
    void SaveUnlockedDecors();
    void SavePopularity();
    void SaveMoney();
    void SaveProgress();
    void SaveAchievements();
    void SaveCode(const std::vector<std::string>& codes);
    std::vector<std::string> GetCodes();
    void LoadUnlockedThings();
    void LoadGrid();
    void LoadMoney();
    void LoadPopularity();
    void LoadProgress();
    void LoadAchievements();
    void CheckVersion();
    void ResetProgress(bool playEndAnim);
    void CheckInput(InputField* field);
    void CheckInput(const std::string& text);
    void SetProgress();

    // A promo reward on its way into the wallet. Written under "PromoPayout" before the first
    // wallet write and cleared after "Codes" holds the code, so a run killed in between can be
    // finished on the next launch: each amount is added only if its key still holds the value
    // from before, and the code is recorded once.
    struct PromoPayout {
        std::string code;
        int32_t money = 0, bitcoins = 0, keys = 0;
        int32_t moneyBefore = 0, bitcoinBefore = 0, progressBefore = 0;
    };
    static void BeginPromoPayout(const std::string& code, int32_t money, int32_t bitcoins, int32_t keys);
    static void EndPromoPayout();
    // Finishes a payout that a previous run left half done; true when one was found.
    bool FinishPromoPayout();

    // Takes the support code and its amounts from the game's settings ("cheatString",
    // "moneyCheat", "bitcoinCheat"); members that are missing or of the wrong type keep the
    // current values.
    void ApplySettings(const nlohmann::json& settings);

    // Every preference key the game reads or writes; a new key must be added here, or the next
    // launch drops it as unknown.
    static std::set<std::string> PrefsKeys();

    int32_t savingVersionValue() const { return savingVersion; }
    // The floor as it would be saved now, in scan order.
    std::vector<Grid> BuildGridRecords() const;
    void BuildGridRecords(std::vector<Grid>& out) const;  // into `out`, reusing its storage

private:
    // The preference file was there but unusable: rebuilds the preferences a saved game needs
    // around the floor and the lists that can still be read, then has the scene built again.
    // False when there is nothing to keep (a new game is then as good).
    bool RecoverLostPreferences();
    // True (logged) while the saved game has been replaced and the scene waits for its reload.
    static bool Stale(const char* id);
    // Stock changes (sales, refills, units taken back) not yet in the saved floor.
    bool stockPending_ = false;
    float stockFirstAt_ = 0, stockLastAt_ = 0;
    int32_t savingVersion = 1;
    // The floor save's records and bytes, kept for their storage (the floor is saved often).
    std::vector<Grid> gridRecords_;
    std::string gridBytes_, achievementBytes_;
    // Set when the last CheckVersion ran the version step.
    bool versionStepRan_ = false;
};

using SaveJson = nlohmann::ordered_json;
void to_json(SaveJson& j, const SaveController::Grid& g);
void from_json(const SaveJson& j, SaveController::Grid& g);
// The "Grid" file's bytes for these records, exactly as SaveStore::Encode writes them, without
// building a JSON tree first (the floor is saved on every change; this is several times faster).
std::string EncodeGridRecords(const std::vector<SaveController::Grid>& records);
void EncodeGridRecords(const std::vector<SaveController::Grid>& records, std::string& out);  // into `out`
void to_json(SaveJson& j, const SaveController::AchievementsSave& a);
// The "Achievements" file's bytes, as SaveStore::Encode writes them, into `out` (saved on every sale).
void EncodeAchievements(const SaveController::AchievementsSave& a, std::string& out);
void from_json(const SaveJson& j, SaveController::AchievementsSave& a);
