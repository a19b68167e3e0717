/*
 * Sets up what loop code needs when it is tested without a whole runtime. The environment points
 * the process-wide prefs, saves and analytics at objects it owns and detaches them again at the
 * end. Two must not overlap, since the second replaces the first's stores and then leaves none
 * set. The catalogue fills a component in the caller's scene with pointers into its own
 * containers, so it must live as long as that component is used.
 */
#pragma once
// Shared fixture bits for the loop tests: a temp data folder with its stores wired in, a
// recording analytics service, time restored afterwards.
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

#include "platform/Analytics.h"
#include "platform/PlayerPrefs.h"
#include "platform/Random.h"
#include "platform/SaveStore.h"
#include "platform/Time.h"

struct LoopTestEnv {
    std::filesystem::path dir;
    std::unique_ptr<PrefsStore> prefs;
    std::unique_ptr<SaveStore> saves;
    RecordingAnalytics analytics;

    explicit LoopTestEnv(uint32_t seed = 1) {
        static int counter = 0;
        // The process id and a counter keep folders apart, both between test programs running
        // together and between tests in one program: the first ends in "-0", the next in "-1".
        dir = std::filesystem::temp_directory_path() /
              ("shopfront-loop-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        prefs = std::make_unique<PrefsStore>((dir / "prefs.json").string());
        saves = std::make_unique<SaveStore>(dir.string());
        PlayerPrefs::SetStore(prefs.get());
        SaveSystem::SetStore(saves.get());
        Analytics::SetService(&analytics);
        // The same seed gives a test the same random sequence on each run, whatever ran before it.
        Random::InitState(seed);
        Time::Reset();
        Time::timeScale = 1.f;
    }
    ~LoopTestEnv() {
        // The globals hold plain pointers, so they are cleared here, before the members they point
        // to are destroyed.
        Analytics::SetService(nullptr);
        PlayerPrefs::SetStore(nullptr);
        SaveSystem::SetStore(nullptr);
        Time::timeScale = 1.f;
        std::filesystem::remove_all(dir);
    }
};

#include <deque>

#include "content/Items.h"
#include "content/Table.h"
#include "platform/Scene.h"
#include "progression/CreateTablesUI.h"

// A small catalogue: `tableCount` table kinds with `perTable` products each, the first
// `unlockedItems` products (in catalogue order) and every table kind unlocked.
struct TestCatalogue {
    // A deque keeps its elements in place when it grows at the end. The component and the tables
    // store their addresses, which a growing vector would invalidate.
    std::deque<Table> tables;
    std::deque<Items> items;
    CreateTablesUI* ui = nullptr;

    TestCatalogue(Scene& scene, int tableCount, int perTable, int unlockedItems) {
        GameObject* g = scene.CreateObject("Catalogue");
        ui = g->AddComponent<CreateTablesUI>();
        int n = 0;
        for (int t = 0; t < tableCount; ++t) {
            Table& tb = tables.emplace_back();
            tb.ID = t + 1;
            tb.assetName = "Table" + std::to_string(t + 1);
            tb.ProductName = "Product" + std::to_string(t + 1);
            ui->tables.push_back({&tb, false});
            for (int p = 0; p < perTable; ++p) {
                Items& it = items.emplace_back();
                // IDs run on across tables: with three products per table, the first product of
                // the second table has ID 4 and, below, price 40.
                it.ID = ++n;
                it.table = &tb;
                it.Name = "Item" + std::to_string(n);
                it.assetName = "Item" + std::to_string(n);
                it.price = 10 * n;
                it.positions.assign(4, Vector3{0, 0, 0});
                tb.tableItems.push_back(&it);
                // The flag marks a locked product. With unlockedItems at 2, products 1 and 2 get
                // false and the rest true.
                ui->items.push_back({&it, n > unlockedItems});
            }
        }
    }
    // Counts from zero, so item(0) is the product with ID 1.
    Items* item(int i) { return &items[static_cast<size_t>(i)]; }
};
