// Customers' fixed step with the pool full on a 12 x 12 floor of stocked tables: the time of one
// step of every visible customer, and the heap allocations it makes once the shop is busy.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>

#include "../tests/floor/FloorFixture.h"
#include "content/ContentStore.h"
#include "customers/AI.h"
#include "customers/AIController.h"
#include "customers/ObjectPooler.h"
#include "customers/PopularityController.h"
#include "platform/Assets.h"
#include "scene/CustomersBuilder.h"

extern std::atomic<long> g_allocations;

namespace {
struct BusyShop {
    ContentStore content;
    std::unique_ptr<fixture::Floor> floor;
    CustomersParts parts;
    std::vector<AI*> customers;

    explicit BusyShop(int poolSize) {
        content.Load(SHOPFRONT_SOURCE_ASSETS, Assets::sprites());
        floor = std::make_unique<fixture::Floor>(12, 12);
        floor->catalogue->items[1].locked = false;  // two products to wish for
        parts = BuildCustomers(*floor->scene, content);
        parts.pooler->pools[0].size = poolSize;
        floor->Begin();
        for (int x = 0; x < 12; ++x)
            for (int y = 0; y < 12; ++y)
                floor->grid->LoadTable({float(x), float(y), 0}, floor->shelf, (x + y) % 2 ? floor->apple : floor->pear,
                                       100000, false, false);
        PopularityController* p = parts.popularity;
        p->chanceForBuying = 100;
        p->spawningRate = 1;  // an attempt nearly every frame: the pool stays full
        p->buyingMultipleItemsChance = 50;
        for (GameObject* g : parts.pooler->poolDictionary["ai"]) {
            AI* ai = g->GetComponent<AI>();
            ai->enabled = false;  // stepped by hand below
            customers.push_back(ai);
        }
    }

    // One fixed step of every visible customer (what the scene does for them each step).
    void CustomerStep() {
        Time::SetFixedStep(true);
        for (AI* ai : customers)
            if (ai->gameObject->activeInHierarchy()) ai->FixedUpdate();
        Time::SetFixedStep(false);
    }
    // The rest of a frame: spawner, animations (the buy event), the floor.
    void Rest() { floor->scene->Tick(Time::fixedDeltaTime); }
    int Visible() const {
        int n = 0;
        for (AI* ai : customers) n += ai->gameObject->activeInHierarchy();
        return n;
    }
};
}  // namespace

static void BM_CustomersFixedStep(benchmark::State& state) {
    Debug::SetEcho(false);
    BusyShop shop(static_cast<int>(state.range(0)));
    // Settle: fill the pool and let the first visits reach the tables.
    for (int i = 0; i < 3000; ++i) {
        shop.CustomerStep();
        shop.Rest();
    }
    long allocs = 0, steps = 0, visible = 0;
    for (auto _ : state) {
        long before = g_allocations.load();
        auto t0 = std::chrono::steady_clock::now();
        shop.CustomerStep();
        auto t1 = std::chrono::steady_clock::now();
        allocs += g_allocations.load() - before;
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
        visible += shop.Visible();
        ++steps;
        shop.Rest();
    }
    state.counters["allocs/step"] = static_cast<double>(allocs) / std::max(1L, steps);
    state.counters["visible"] = static_cast<double>(visible) / std::max(1L, steps);
}
BENCHMARK(BM_CustomersFixedStep)->Arg(32)->UseManualTime()->Unit(benchmark::kMicrosecond);
