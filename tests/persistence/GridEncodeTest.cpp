#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "persistence/SaveController.h"
#include "platform/DiskWriter.h"
#include "platform/FileIO.h"
#include "platform/MemoryFileSystem.h"
#include "platform/SaveStore.h"

namespace {
using Grid = SaveController::Grid;

Grid Cell(int32_t table, int32_t item, int32_t amount, int32_t x, int32_t y, bool autoFill, bool rotated, GridType type) {
    Grid g;
    g.tableID = table;
    g.itemID = item;
    g.ammount = amount;
    g.x = x;
    g.y = y;
    g.autoFill = autoFill;
    g.rotated = rotated;
    g.type = type;
    return g;
}
}  // namespace

// The floor's own encoder must give the same bytes as the general JSON path, or saves written by
// one would read back differently from the other.
TEST(GridEncoder, GivesTheSameBytesAsTheJsonPath) {
    const std::vector<std::vector<Grid>> cases = {
        {},
        {Cell(3, 7, 4, 0, 0, false, false, GridType::table)},
        {Cell(3, 7, 4, 0, 0, true, false, GridType::table), Cell(2, 0, 0, 1, 0, false, true, GridType::decor)},
        {Cell(0, -1, 0, 9, 11, false, false, GridType::table), Cell(INT32_MIN, INT32_MAX, -12, -3, 1000000, true, true, GridType::nothing)},
    };
    for (const auto& records : cases) {
        EXPECT_EQ(EncodeGridRecords(records), SaveStore::Encode(SaveJson(records))) << records.size() << " records";
    }
    // A full largest floor too: 120 stocked tables.
    std::vector<Grid> big;
    for (int32_t x = 0; x < 10; ++x)
        for (int32_t y = 0; y < 12; ++y) big.push_back(Cell(x % 9, (x * 12 + y) % 34, 1 + (x + y) % 11, x, y, y % 2 == 0, false, GridType::table));
    EXPECT_EQ(EncodeGridRecords(big), SaveStore::Encode(SaveJson(big)));
}

// Bytes written encoded reach the disk as given, read back in the same run as their value, and
// a later ordinary write of the same record replaces them.
TEST(GridEncoder, EncodedWritesReadBackAndGiveWayToLaterWrites) {
    MemoryFileSystem memory;
    DiskWriter writer(memory, DiskWriter::Mode::Immediate);
    SaveStore store("/d", writer);
    std::vector<Grid> records = {Cell(3, 7, 4, 0, 0, true, false, GridType::table), Cell(2, 0, 0, 1, 0, false, true, GridType::decor)};
    std::string bytes = EncodeGridRecords(records);
    ASSERT_TRUE(store.WriteEncoded("Grid", bytes));
    EXPECT_TRUE(store.Exists("Grid"));
    std::string onDisk;
    ASSERT_EQ(memory.ReadAll("/d/Grid", onDisk), 0);
    EXPECT_EQ(onDisk, bytes);
    auto back = store.Load<std::vector<Grid>>("Grid", {});
    EXPECT_EQ(back, records);

    std::vector<Grid> later = {Cell(1, 1, 1, 2, 2, false, false, GridType::table)};
    ASSERT_TRUE(store.Write("Grid", SaveJson(later)));
    EXPECT_EQ(store.Load<std::vector<Grid>>("Grid", {}), later);
    ASSERT_TRUE(store.WriteEncoded("Grid", EncodeGridRecords(records)));
    EXPECT_EQ(store.Load<std::vector<Grid>>("Grid", {}), records);
    SaveStore fresh("/d", writer);  // the next launch reads the file
    EXPECT_EQ(fresh.Load<std::vector<Grid>>("Grid", {}), records);
}

// The floor is saved into the same buffer each time: a smaller floor after a larger one leaves
// nothing of the old bytes behind.
TEST(GridEncoder, ReusedBufferHoldsOnlyTheNewFloor) {
    std::vector<Grid> big, small = {Cell(1, 2, 3, 4, 5, true, true, GridType::table)}, none;
    for (int32_t i = 0; i < 40; ++i) big.push_back(Cell(i, i + 1, i % 7, i % 10, i / 10, i % 2 == 0, i % 3 == 0, GridType::table));
    // The longest record there is.
    big.push_back(Cell(INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN, false, false, GridType::nothing));
    std::string buffer;
    for (const std::vector<Grid>* records : {&big, &small, &big, &none}) {
        const std::vector<Grid>& r = *records;
        EncodeGridRecords(r, buffer);
        EXPECT_EQ(buffer, SaveStore::Encode(SaveJson(r))) << r.size() << " records";
    }
}

// The achievement record is saved on every sale through its own encoder: the same bytes as the
// JSON path, over the values a record can hold.
TEST(AchievementsEncoder, GivesTheSameBytesAsTheJsonPath) {
    const std::vector<SaveController::AchievementsSave> cases = {
        {}, {16, 3, 0, 12}, {INT32_MAX, INT32_MIN, -1, 1000000}, {0, 0, 0, 0}};
    std::string buffer = std::string(300, 'x');  // a reused buffer with old bytes in it
    for (const auto& rec : cases) {
        EncodeAchievements(rec, buffer);
        EXPECT_EQ(buffer, SaveStore::Encode(SaveJson(rec))) << rec.id;
    }
}
