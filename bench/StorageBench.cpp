// What a save costs the frame. Run: build/shopfront_bench --benchmark_filter=Storage
// The data folder is made under $SHOPFRONT_BENCH_DIR (default: the working folder), so it
// measures the disk you run it on.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <vector>
#include <string>

#include "platform/DiskWriter.h"
#include "platform/Log.h"
#include "platform/MemoryFileSystem.h"
#include "platform/PlayerPrefs.h"
#include "platform/SaveStore.h"

namespace {

struct BenchDir {
    std::string path;
    BenchDir() {
        const char* base = std::getenv("SHOPFRONT_BENCH_DIR");
        std::string tmpl = std::string(base && *base ? base : ".") + "/storage-bench-XXXXXX";
        path = mkdtemp(tmpl.data()) ? tmpl : ".";
        Debug::SetEcho(false);
    }
    ~BenchDir() { std::filesystem::remove_all(path); }
};

// A floor of `n` placed objects, as the game writes it.
SaveStore::json Grid(int n, int salt) {
    SaveStore::json list = SaveStore::json::array();
    for (int i = 0; i < n; ++i)
        list.push_back({{"tableID", i % 9},
                        {"itemID", (i * 7 + salt) % 30},
                        {"ammount", (i + salt) % 12},
                        {"x", i % 8},
                        {"y", i / 8},
                        {"autoFill", i % 2 == 0},
                        {"rotated", false},
                        {"type", i % 3 ? "table" : "decor"}});
    return list;
}

void PrefsSet(benchmark::State& state, DiskWriter::Mode mode) {
    BenchDir dir;
    DiskWriter writer(FileSystem::Real(), mode);
    PrefsStore prefs(dir.path + "/prefs.json", writer);
    for (int i = 0; i < 12; ++i) prefs.SetInt("key" + std::to_string(i), i);
    int v = 0;
    for (auto _ : state) prefs.SetInt("Money", ++v);  // what the main thread pays
    writer.Flush();
    state.counters["written_to_disk"] = static_cast<double>(writer.stats().written);
}

void GridWrite(benchmark::State& state, DiskWriter::Mode mode) {
    BenchDir dir;
    DiskWriter writer(FileSystem::Real(), mode);
    SaveStore saves(dir.path, writer);
    SaveStore::json a = Grid(static_cast<int>(state.range(0)), 1), b = Grid(static_cast<int>(state.range(0)), 2);
    bool flip = false;
    for (auto _ : state) saves.Write("Grid", (flip = !flip) ? a : b);
    writer.Flush();
    state.counters["bytes"] = static_cast<double>(SaveStore::Encode(a).size());
    state.counters["written_to_disk"] = static_cast<double>(writer.stats().written);
}

// Both stores changing, as one sale does: three preferences and the floor.
void Sale(benchmark::State& state, DiskWriter::Mode mode) {
    BenchDir dir;
    DiskWriter writer(FileSystem::Real(), mode);
    PrefsStore prefs(dir.path + "/prefs.json", writer);
    SaveStore saves(dir.path, writer);
    SaveStore::json grid = Grid(40, 0);
    int v = 0;
    for (auto _ : state) {
        ++v;
        prefs.SetInt("soldProducts", v);
        prefs.SetInt("progress", v);
        prefs.SetInt("Money", v * 5);
        grid[0]["ammount"] = v % 12;
        saves.Write("Grid", grid);
        // Play doesn't sell every microsecond; give the worker the gap a frame would.
        if (mode == DiskWriter::Mode::Background) {
            state.PauseTiming();
            writer.Flush();
            state.ResumeTiming();
        }
    }
}

void ReadBack(benchmark::State& state) {
    BenchDir dir;
    DiskWriter writer(FileSystem::Real(), DiskWriter::Mode::Immediate);
    { SaveStore(dir.path, writer).Write("Grid", Grid(40, 0)); }
    for (auto _ : state) {
        SaveStore fresh(dir.path, writer);  // nothing in memory: parse the file
        benchmark::DoNotOptimize(fresh.Load<SaveStore::json>("Grid", {}));
    }
}

void DurableReplaceInMemory(benchmark::State& state) {
    // The writer's own work without a disk: encode, temp, link, rename (bookkeeping cost).
    MemoryFileSystem memory;
    DiskWriter writer(memory, DiskWriter::Mode::Immediate);
    SaveStore saves("/d", writer);
    SaveStore::json grid = Grid(40, 0);
    for (auto _ : state) saves.Write("Grid", grid);
}

// Wall time of single durable replacements of one file (temp, write, fsync, link, rename, folder
// fsync), as percentiles over many writes: the "p99 of an atomic write" figure. `file` picks a
// small preferences file or the largest floor's "Grid".
void DurableWriteLatency(benchmark::State& state, bool grid) {
    BenchDir dir;
    DiskWriter writer(FileSystem::Real(), DiskWriter::Mode::Immediate);
    SaveStore saves(dir.path, writer);
    PrefsStore prefs(dir.path + "/prefs.json", writer);
    SaveStore::json a = Grid(120, 1), b = Grid(120, 2);
    std::vector<double> times;
    bool flip = false;
    int v = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        if (grid) saves.Write("Grid", (flip = !flip) ? a : b);
        else prefs.SetInt("Money", ++v);
        double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        state.SetIterationTime(s);
        times.push_back(s);
    }
    std::sort(times.begin(), times.end());
    auto at = [&](double q) { return times.empty() ? 0.0 : times[std::min(times.size() - 1, static_cast<size_t>(q * times.size()))] * 1e3; };
    state.counters["p50_ms"] = at(0.50);
    state.counters["p99_ms"] = at(0.99);
    state.counters["max_ms"] = times.empty() ? 0.0 : times.back() * 1e3;
}

}  // namespace

BENCHMARK_CAPTURE(DurableWriteLatency, prefs, false)->Iterations(300)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DurableWriteLatency, grid_largest_shop, true)->Iterations(300)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PrefsSet, durable_on_main_thread, DiskWriter::Mode::Immediate)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(PrefsSet, worker_thread, DiskWriter::Mode::Background)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(GridWrite, durable_on_main_thread, DiskWriter::Mode::Immediate)->Arg(40)->Arg(200)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(GridWrite, worker_thread, DiskWriter::Mode::Background)->Arg(40)->Arg(200)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Sale, durable_on_main_thread, DiskWriter::Mode::Immediate)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Sale, worker_thread, DiskWriter::Mode::Background)->Unit(benchmark::kMicrosecond);
BENCHMARK(ReadBack)->Unit(benchmark::kMicrosecond);
BENCHMARK(DurableReplaceInMemory)->Unit(benchmark::kMicrosecond);


