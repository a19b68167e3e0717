// Engine hot paths: a scene frame with many objects, animators and an interface tree, and the
// ray cast. Also counts heap allocations per steady-state frame.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "platform/Animator.h"
#include "platform/Camera.h"
#include "platform/Physics.h"
#include "platform/Scene.h"
#include "platform/SpriteRenderer.h"
#include "platform/UI.h"
#include "scene/SceneBuilder.h"

// Counted by bench/alloc/CountingAllocator.cpp.
extern std::atomic<long> g_allocations;

namespace {
// Builds one synthetic scene and times three things on it: a whole Tick, canvas layout with a hit
// test, and a ray cast. BuildLoad makes the scene and begins it, so each benchmark only picks an
// object count. The first two read g_allocations after a warm-up and divide the growth by the
// frames run, which keeps first-use allocations out of the result. Mover gives every object a
// little work in each fixed step.
class Mover : public Behaviour<Mover> {
public:
    float t = 0;
    void FixedUpdate() override {
        t += 0.02f;
        transform().localPosition.x = std::sin(t);
    }
};

void BuildLoad(Scene& scene, int objects) {
    GameObject* cam = scene.CreateObject("cam");
    cam->transform().localPosition = {0, 0, -10};
    cam->AddComponent<Camera>();
    auto clip = std::make_shared<AnimationClip>();
    clip->length = 0.6f;
    clip->loop = true;
    // The one clip is shared by all the animators and stretches the object itself, from 1 to 1.1
    // in height over its 0.6 s.
    clip->tracks.push_back({"", AnimProperty::ScaleY, AnimationCurve::Linear(0, 1, 0.6f, 1.1f), {}});
    for (int i = 0; i < objects; ++i) {
        GameObject* g = scene.CreateObject("obj" + std::to_string(i));
        g->AddComponent<SpriteRenderer>();
        g->AddComponent<BoxCollider>();
        g->AddComponent<Mover>();
        // Every fourth object is animated: 100 objects give 25 animators, 400 give 100.
        if (i % 4 == 0) g->AddComponent<Animator>()->AddState("Walk", clip);
    }
    GameObject* canvas = Build::Canvas(scene, "Canvas");
    for (int i = 0; i < 40; ++i) {
        // Rows are 10 units apart but 80 high, so neighbours overlap.
        GameObject* row = Build::Rect(canvas, "row" + std::to_string(i), {0.5f, 0.5f}, {0, i * 10.f}, {300, 80});
        Build::AddImage(row, "");
        row->AddComponent<Button>();
    }
    scene.Begin();
}
}  // namespace

static void BM_SceneFrame(benchmark::State& state) {
    Scene scene(1, "bench");
    BuildLoad(scene, static_cast<int>(state.range(0)));
    for (int i = 0; i < 10; ++i) scene.Tick(1 / 60.f);  // settle: starts done, lists merged
    long before = g_allocations.load();
    long frames = 0;
    for (auto _ : state) {
        scene.Tick(1 / 60.f);
        ++frames;
    }
    // The max avoids dividing by zero if no iteration ran.
    state.counters["allocs/frame"] = static_cast<double>(g_allocations.load() - before) / std::max(1L, frames);
}
BENCHMARK(BM_SceneFrame)->Arg(100)->Arg(400);

static void BM_CanvasLayoutAndHitTest(benchmark::State& state) {
    Scene scene(1, "bench");
    BuildLoad(scene, 10);
    EventSystem events;
    // One pass ahead of the count, so allocations made by the first layout are not charged to the
    // timed frames.
    events.Process(scene);
    long before = g_allocations.load();
    long frames = 0;
    for (auto _ : state) {
        events.Process(scene);  // layout of every canvas plus this frame's pointer
        benchmark::DoNotOptimize(EventSystem::HitTest(scene, {540, 960}));
        ++frames;
    }
    state.counters["allocs/frame"] = static_cast<double>(g_allocations.load() - before) / std::max(1L, frames);
}
BENCHMARK(BM_CanvasLayoutAndHitTest);

static void BM_Raycast(benchmark::State& state) {
    Scene scene(1, "bench");
    // This scene is never ticked, so Mover does not shift the colliders and each cast meets the
    // same layout.
    BuildLoad(scene, 200);
    Ray ray{{0.2f, 0.1f, -10}, {0, 0, 1}};
    for (auto _ : state) {
        RaycastHit hit;
        benchmark::DoNotOptimize(Physics::Raycast(scene, ray, hit));
    }
}
BENCHMARK(BM_Raycast);

// Defines main for the whole benchmark program; the other bench sources only register their cases,
// and a second main would fail to link.
BENCHMARK_MAIN();
