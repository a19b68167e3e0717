/*
 * Runs a seeded soak session once for each kind of fault, damages the live game state from the
 * hook called after an action, and expects the run to end at that same action with one violation.
 * Each case pairs a function that does the damage through the game's singletons with words the
 * violation must contain. The session's own checks have to notice the fault, so a check that goes
 * blind fails its case here. The last test covers the parser for seed ranges.
 */
#include <gtest/gtest.h>

#include <climits>

#include "chests/LootboxController.h"
#include "economy/MoneyController.h"
#include "floor/CreateGrid.h"
#include "floor/EditGrid.h"
#include "floor/TableComponnent.h"
#include "persistence/SaveController.h"
#include "platform/Log.h"
#include "platform/SceneManager.h"
#include "progression/CreateTablesUI.h"
#include "sim/Soak.h"
#include "ui/TutorialController.h"
#include "ui/UIController.h"

namespace {
// Scans x first, then y, and returns a pointer into the live grid, so writing through it changes
// the running game. Null when there is no grid or no cell of that type.
Grid* FirstCell(GridType type) {
    auto* g = CreateGrid::instance;
    for (int x = 0; g && x < g->xSize; ++x)
        for (int y = 0; y < g->ySize; ++y)
            if (g->grid[x][y].type == type) return &g->grid[x][y];
    return nullptr;
}
}  // namespace

// Each planted fault is reported at the action it was planted after, with the seed to repeat it.
TEST(Soak, PlantedFaultsAreCaughtWithTheirSeedAndAction) {
    struct Case {
        const char* name;
        std::function<bool()> plant;  // false when the state did not allow it
        const char* reported;
    };
    const Case cases[] = {
        {"a table standing in two cells",
         [] {
             Grid* table = FirstCell(GridType::table);
             Grid* empty = FirstCell(GridType::nothing);
             if (!table || !empty) return false;
             *empty = *table;
             return true;
         },
         "object also stands in another cell"},
        {"a cell whose type does not match its object",
         [] {
             Grid* table = FirstCell(GridType::table);
             if (!table) return false;
             // Only the type changes; the cell's other fields still describe the table.
             table->type = GridType::decor;
             return true;
         },
         "decoration cell without its one decoration object"},
        {"a wallet wrapped around",
         [] {
             // What a 32-bit wallet at its maximum would hold after gaining 41 with wraparound.
             MoneyController::instance->money = INT32_MIN + 40;
             return true;
         },
         "wallet wrapped"},
        {"an unlocked table kind locked again",
         [] {
             // The loop variable must be a reference, or only a copy would be locked. The
             // assignment in the return also yields true, which reports the fault as planted.
             for (auto& t : CreateTablesUI::instance->tables)
                 if (!t.locked) return t.locked = true;
             return false;
         },
         "locked again"},
        {"money that never reached the save",
         [] {
             // Only where the saved files must match the game at once: no window, no move mode.
             if (UIController::instance->actualState != UIState::none || EditGrid::instance->MoveMode) return false;
             // Changes the field alone, leaving the game 7 ahead of what was saved.
             MoneyController::instance->money += 7;
             return true;
         },
         "/money"},
        {"a key box openable below its goal",
         [] {
             LootboxController* lc = LootboxController::instance;
             if (!lc || lc->progress >= lc->actualGoal || CreateTablesUI::instance->IsEverythingUnlocked()) return false;
             lc->SetPassive(false);
             return true;
         },
         "key box openable"},
        {"an achievement paid a second time",
         [] {
             // The log line is the whole fault: nothing is paid, so the check has to count
             // payments from the log.
             Debug::Log("Prehraj rewardAnim");
             return true;
         },
         "achievement payments"},
        {"sold stock that never reached the save",
         [] {
             // A sale the floor save never hears of.
             // Not while a stock save is due anyway: that one would take the planted change along.
             if (UIController::instance->actualState != UIState::none || EditGrid::instance->MoveMode ||
                 TutorialController::instance->isTutorial || SaveController::instance->stockPending())
                 return false;
             for (int x = 0; x < CreateGrid::instance->xSize; ++x)
                 for (int y = 0; y < CreateGrid::instance->ySize; ++y)
                     if (TableComponnent* t = CreateGrid::instance->grid[x][y].table; t && t->actualProducts > 0) {
                         t->actualProducts -= 1;
                         return true;
                     }
             // With no stocked table nothing was changed, so the hook tries again after the next
             // action.
             return false;
         },
         "/ammount"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SoakSettings s;
        s.hours = 3;
        s.reloadEvery = 1000;
        int64_t plantedAt = 0;
        s.afterAction = [&](int64_t action) {
            // Zero means not planted yet. The plant comes last in the condition, so it runs only
            // once the singletons exist, and never again after it succeeds. If it refuses at
            // actions 12 and 13 and succeeds at 14, plantedAt is 14 and the run must stop at 14.
            if (!plantedAt && action >= 12 && MoneyController::instance && CreateGrid::instance && c.plant())
                plantedAt = action;
        };
        SoakResult r = RunSoakSeed(9, s);
        SceneManager::ClearRegistry();
        ASSERT_GT(plantedAt, 0);
        EXPECT_EQ(r.violations, 1);
        EXPECT_EQ(r.actions, plantedAt);
        // The space after the number keeps action 12 from matching 120.
        EXPECT_NE(r.firstViolation.find("seed 9 action " + std::to_string(plantedAt) + " "), std::string::npos)
            << r.firstViolation;
        EXPECT_NE(r.firstViolation.find(c.reported), std::string::npos) << r.firstViolation;
    }
}

TEST(Soak, SeedRanges) {
    uint32_t a = 0, b = 0;
    EXPECT_TRUE(ParseSeedRange("7", a, b));
    EXPECT_EQ(a, 7u);
    EXPECT_EQ(b, 7u);
    EXPECT_TRUE(ParseSeedRange("1..8", a, b));
    EXPECT_EQ(a, 1u);
    EXPECT_EQ(b, 8u);
    // Reversed, half-open, negative and wrongly separated ranges are refused, as is a number above
    // the 32-bit limit of 4294967295.
    for (const char* bad : {"", "8..1", "1..", "..3", "-1", "1-8", "x", "99999999999"})
        EXPECT_FALSE(ParseSeedRange(bad, a, b)) << bad;
}
