// CPU cost of encoding the saved floor of the largest shop, every cell holding a stocked table,
// the way SaveController::SaveGrid turns its records into the bytes of the "Grid" file.
// Run: build/shopfront_bench --benchmark_filter=GridEncode
#include <benchmark/benchmark.h>

#include <algorithm>

#include "content/ContentStore.h"
#include "content/Items.h"
#include "content/ShopData.h"
#include "content/Table.h"
#include "persistence/SaveController.h"
#include "platform/DiskWriter.h"
#include "platform/FileIO.h"
#include "platform/FileSystem.h"
#include "platform/Log.h"
#include "platform/Runtime.h"
#include "platform/SaveStore.h"
#include "platform/Sprite.h"

namespace {

// The largest shop of the content, filled cell by cell with tables of every kind and product.
std::vector<SaveController::Grid> LargestFloor(int& cells) {
    Debug::SetEcho(false);
    static SpriteRegistry sprites;
    static ContentStore content;
    static bool loaded = content.Load(Runtime::DefaultAssetsDir(), sprites);
    std::vector<SaveController::Grid> records;
    cells = 0;
    if (!loaded || content.shops().empty() || content.items().empty()) return records;
    const ShopData* largest = *std::max_element(content.shops().begin(), content.shops().end(),
                                                [](const ShopData* a, const ShopData* b) { return a->x * a->y < b->x * b->y; });
    cells = largest->x * largest->y;
    const auto& items = content.items();
    for (int32_t x = 0; x < largest->x; ++x)
        for (int32_t y = 0; y < largest->y; ++y) {
            const Items* item = items[static_cast<size_t>(x * largest->y + y) % items.size()];
            SaveController::Grid g;
            g.type = GridType::table;
            g.tableID = item->table ? item->table->ID : 0;
            g.itemID = item->ID;
            g.ammount = 1 + (x + y) % 11;
            g.x = x;
            g.y = y;
            g.autoFill = (x + y) % 2 == 0;
            records.push_back(g);
        }
    return records;
}

// `direct` is what the game does (EncodeGridRecords); `json_tree` builds the JSON value and dumps
// it, the general path every other record takes, for comparison. Both give the same bytes.
void GridEncode(benchmark::State& state, bool direct) {
    int cells = 0;
    std::vector<SaveController::Grid> records = LargestFloor(cells);
    if (records.empty()) {
        state.SkipWithError("content did not load");
        return;
    }
    size_t bytes = 0;
    for (auto _ : state) {
        std::string out = direct ? EncodeGridRecords(records) : SaveStore::Encode(SaveJson(records));
        bytes = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["cells"] = cells;
    state.counters["bytes"] = static_cast<double>(bytes);
}

}  // namespace

BENCHMARK_CAPTURE(GridEncode, direct, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(GridEncode, json_tree, false)->Unit(benchmark::kMicrosecond);

namespace {
// The main thread's share of saving the floor after a batch of stock changes: encoding the
// records and handing the bytes to the ordered writer, which writes them on its own thread.
void GridSaveMainThread(benchmark::State& state) {
    int cells = 0;
    std::vector<SaveController::Grid> records = LargestFloor(cells);
    if (records.empty()) {
        state.SkipWithError("content did not load");
        return;
    }
    const std::string dir = "/tmp/shopfront-bench-gridsave";
    FileIO::MakeDirs(dir);
    DiskWriter writer(FileSystem::Real(), DiskWriter::Mode::Background);
    SaveStore store(dir, writer);
    for (auto _ : state) {
        for (auto& r : records) r.ammount = (r.ammount + 1) % 12;  // the stock moved on
        store.WriteEncoded("Grid", EncodeGridRecords(records));
    }
    writer.Flush();
    state.counters["cells"] = cells;
}
}  // namespace

BENCHMARK(GridSaveMainThread)->Unit(benchmark::kMicrosecond);
