// Cost of drawing the busiest screen the game has: a 12 x 12 shop full of tables with their
// products, 30 customers and the top bar, in a 540 x 960 window with SDL's software renderer.
// Prints CPU milliseconds per frame (building the draw list, and the whole frame) and draw calls.
//   xvfb-run -a build/shopfront_sdl_bench [frames] [picture.png]
// With --game DATA_DIR it plays the game itself from that data folder instead (a full floor
// saved by `shopfront-sim --full-load --bot optimiser --warmup 30 --data-dir DATA_DIR`): the
// main thread's CPU time and the heap allocations of each frame (game and drawing, all threads),
// at rest, while panning and while zooming, with how the floor layers went out (the kept
// picture as it was, moved with the camera, drawn afresh, or straight); then, back at rest, how
// many pixels differ from the same frame drawn straight (0 when the kept picture is right).
// With a picture, a frame in the middle of the pan and of the zoom is saved beside it.
//   xvfb-run -a build/shopfront_sdl_bench --game DATA_DIR [frames] [picture.png]
#include <algorithm>
#include <cmath>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include <atomic>

#include "platform/AdNetwork.h"
#include "platform/Analytics.h"
#include "platform/Assets.h"
#include "platform/Http.h"
#include "platform/RemoteConfig.h"
#include "scene/Scenes.h"
#include "ui/BackButton.h"
#include "ui/UIController.h"
#include "platform/Camera.h"
#include "platform/DrawList.h"
#include "platform/FileIO.h"
#include "platform/Runtime.h"
#include "platform/Scene.h"
#include "platform/Screen.h"
#include "platform/SpriteRenderer.h"
#include "platform/UI.h"
#include "platform/sdl/SdlBackend.h"
#include "scene/SceneBuilder.h"

extern std::atomic<long> g_allocations;  // bench/alloc/CountingAllocator.cpp

namespace {
double ThreadCpuMs() {
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

// A 540 x 960 window with the software renderer, not paced by the display, no sound.
SdlBackendOptions BenchWindow() {
    SdlBackendOptions o;
    o.software = true;
    o.audio = false;
    o.vsync = false;
    o.resizable = false;
    return o;
}

// The game in the window: frames of 1/60 s, measured on the main thread (the save writer has
// its own).
int RunGame(const std::string& dataDir, int frames, const char* picture) {
    SdlBackend backend(BenchWindow());
    if (!backend.ok()) return 1;
    RegisterGameScenes();
    RuntimeOptions ro;
    ro.dataDir = dataDir;
    ro.seed = 1;
    ro.firstScene = 1;
    Runtime rt(backend, ro);
    rt.ads = std::make_unique<ScriptedAdNetwork>();
    rt.remoteConfig = std::make_unique<FakeRemoteConfig>();
    rt.analytics = std::make_unique<RecordingAnalytics>();
    rt.http = std::make_unique<FakeHttpClient>();
    if (!rt.Start()) return 1;
    const float dt = 1.f / 60.f;
    for (int i = 0; i < 600; ++i) rt.Frame(dt);  // customers come in, every picture is loaded
    // A window the load opened (the apology for goals moved on) goes, as a player would close it.
    for (int i = 0; i < 4 && UIController::instance && UIController::instance->actualState != UIState::none; ++i) {
        GameObject* canvas = Scene::current() ? Scene::current()->Find("Canvas") : nullptr;
        if (auto* back = canvas ? canvas->GetComponent<BackButton>() : nullptr) back->Back();
        for (int j = 0; j < 60; ++j) rt.Frame(dt);
    }
    for (int i = 0; i < 300; ++i) rt.Frame(dt);

    struct Figure {
        double ms;
        double allocs;
        SdlRenderer::StaticCounts layers;  // how the floor layers went out in those frames
    };
    auto measure = [&](auto&& before) {
        double t = ThreadCpuMs();
        long a = g_allocations.load();
        SdlRenderer::StaticCounts c0 = backend.drawer()->staticCounts();
        for (int i = 0; i < frames; ++i) {
            before(i);
            rt.Frame(dt);
        }
        SdlRenderer::StaticCounts c1 = backend.drawer()->staticCounts();
        SdlRenderer::StaticCounts d{c1.kept - c0.kept, c1.moved - c0.moved, c1.redrawn - c0.redrawn, c1.straight - c0.straight};
        return Figure{(ThreadCpuMs() - t) / frames, static_cast<double>(g_allocations.load() - a) / frames, d};
    };
    // With a picture asked for, a frame in the middle of the pan and of the zoom are saved too
    // (PICTURE-pan.png, PICTURE-zoom.png), for a look at what moving shows.
    std::string stem = picture ? std::string(picture) : std::string();
    if (stem.size() > 4 && stem.compare(stem.size() - 4, 4, ".png") == 0) stem.resize(stem.size() - 4);
    auto shotAt = [&](int i, int at, const char* what) {
        if (picture && i == at) backend.CaptureNextFrame();
        if (picture && i == at + 1) backend.SaveLastFrame(stem + "-" + what + ".png");
    };
    Figure still = measure([](int) {});
    int calls = backend.drawCalls();
    Camera* cam = Camera::main;
    Figure pan{}, zoom{};
    if (cam) {
        Vector3 home = cam->transform().localPosition;
        float size = cam->orthographicSize;
        pan = measure([&](int i) {
            float k = static_cast<float>(i % 120) / 120.f;
            cam->transform().localPosition = {home.x + 1.5f * std::sin(k * 6.2832f), home.y + 0.7f * k, home.z};
            shotAt(i, 100, "pan");
        });
        cam->transform().localPosition = home;
        zoom = measure([&](int i) {
            cam->orthographicSize = size * (0.8f + 0.2f * static_cast<float>(i % 100) / 100.f);
            shotAt(i, 40, "zoom");
        });
        cam->orthographicSize = size;
    }
    // Back at rest: the frame as shown against the same frame with every layer drawn straight.
    // (While moving the two differ by design: the kept picture is up to half a pixel off and
    // scaled by nearest neighbour, which moves thin lines of the art by a pixel here and there;
    // tests/sdl/SdlMovingCameraTest checks moving frames on art made for it.)
    long differing = -1;
    if (Scene* scene = Scene::current()) {
        for (int i = 0; i < 3; ++i) rt.Frame(dt);
        backend.CaptureNextFrame();
        backend.Render(*scene);
        const int w = backend.captureWidth(), h = backend.captureHeight();
        std::vector<uint8_t> shown(static_cast<size_t>(w) * h * 4);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) backend.CapturedPixel(x, y, &shown[(static_cast<size_t>(y) * w + x) * 4]);
        // Twice: pictures at a new size get their smooth copy on the second frame they are drawn.
        backend.drawer()->keepStaticLayers = false;
        backend.Render(*scene);
        backend.CaptureNextFrame();
        backend.Render(*scene);
        backend.drawer()->keepStaticLayers = true;
        differing = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                uint8_t p[4];
                backend.CapturedPixel(x, y, p);
                differing += std::memcmp(p, &shown[(static_cast<size_t>(y) * w + x) * 4], 4) != 0;
            }
    }
    if (picture) {
        backend.CaptureNextFrame();
        rt.Frame(dt);
        backend.SaveLastFrame(picture);
    }
    std::printf("game scene from %s, screen %dx%d, %d draw calls per frame\n", dataDir.c_str(), Screen::width,
                Screen::height, calls);
    auto layers = [](const Figure& f) {
        static char b[128];
        std::snprintf(b, sizeof b, "floor layers: %ld kept, %ld moved, %ld redrawn, %ld straight", f.layers.kept, f.layers.moved,
                      f.layers.redrawn, f.layers.straight);
        return b;
    };
    std::printf("game frame at rest: %.3f ms main-thread CPU, %.2f heap allocations per frame (%s)\n", still.ms, still.allocs,
                layers(still));
    std::printf("game frame while panning: %.3f ms main-thread CPU per frame, %.2f heap allocations per frame (%s)\n", pan.ms,
                pan.allocs, layers(pan));
    std::printf("game frame while zooming: %.3f ms main-thread CPU per frame, %.2f heap allocations per frame (%s)\n", zoom.ms,
                zoom.allocs, layers(zoom));
    std::printf("back in place and still: %ld pixels differ from the same frame drawn straight\n", differing);
    return 0;
}

double CpuMs() {
    timespec ts;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

SpriteRenderer* Put(Scene& scene, GameObject* parent, const std::string& sprite, Vector3 pos, int layer, int order) {
    GameObject* g = parent ? parent->CreateChild(sprite) : scene.CreateObject(sprite);
    g->transform().localPosition = pos;
    auto* sr = g->AddComponent<SpriteRenderer>();
    sr->sprite = Assets::sprites().Find(sprite);
    sr->sortingLayer = layer;
    sr->sortingOrder = order;
    return sr;
}

int BuildBusyScene(Scene& scene) {
    GameObject* cam = scene.CreateObject("Main Camera");
    cam->transform().localPosition = {5.5f, 7.f, -10};
    cam->AddComponent<Camera>()->orthographicSize = 11.7f;  // the whole 12 x 12 floor across 540 pixels

    const char* kinds[] = {"phone", "laptop", "tablet", "console", "mouse", "keyboard", "headphone", "cable"};
    const char* products[] = {"product_smartphone", "product_laptop", "product_tablet", "product_console_home",
                              "product_mouse_basic", "product_keyboard_mech", "product_headphones_studio", "product_cable_usb"};
    int sprites = 0;
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x) {
            Put(scene, nullptr, "shop_1_floor", {float(x), float(y), 0}, SortingLayers::Background, 0);
            Put(scene, nullptr, "grid_cell", {float(x), float(y), 0}, SortingLayers::Floor, 0);
            int k = (x + y * 3) % 8;
            GameObject* table = Put(scene, nullptr, std::string("table_") + kinds[k], {x + 0.3f, y + 0.3f, 0}, SortingLayers::Objects, 0)->gameObject;
            Put(scene, table, std::string("table_") + kinds[k] + "_light", {0, 0, 0}, SortingLayers::Objects, 1);
            Put(scene, table, products[k], {0, 0.2f, 0}, SortingLayers::Objects, 2);
            sprites += 5;
        }
    for (int i = 0; i < 30; ++i) {
        GameObject* c = scene.CreateObject("Customer");
        c->transform().localPosition = {(i * 7 % 12) + 0.5f, (i * 5 % 12) + 0.5f, 0};
        int look = i % 3 + 1;
        Put(scene, c, "legs_" + std::to_string(look), {0, 0, 0}, SortingLayers::Characters, 0);
        Put(scene, c, "man_body_" + std::to_string(look) + "_front", {0, 0, 0}, SortingLayers::Characters, 1);
        Put(scene, c, "man_body_" + std::to_string(look) + "_arm", {0, 0, 0}, SortingLayers::Characters, 2);
        Put(scene, c, "man_head_" + std::to_string(look) + "_front", {0, 0, 0}, SortingLayers::Characters, 3);
        sprites += 4;
    }

    GameObject* canvas = Build::Canvas(scene, "Canvas");
    GameObject* bar = Build::Rect(canvas, "TopBar", {0.5f, 1}, {0, 0}, {1080, 200}, {0.5f, 1});
    bar->GetComponent<RectTransform>()->anchorMin = {0, 1};
    bar->GetComponent<RectTransform>()->anchorMax = {1, 1};
    bar->GetComponent<RectTransform>()->sizeDelta = {0, 200};
    Build::AddImage(bar, "ui_bar_bg", Color::white(), Image::Type::Sliced);
    Build::AddText(Build::Rect(bar, "Money", {0.25f, 0.5f}, {0, 0}, {400, 100}), "12345$", 64);
    Build::AddText(Build::Rect(bar, "Bitcoins", {0.6f, 0.5f}, {0, 0}, {300, 100}),
                   "87 <sprite name=\"btc\" color=#FFFFFF>", 64);
    const char* icons[] = {"icon_shop", "icon_decor", "icon_research", "icon_settings"};
    for (int i = 0; i < 4; ++i) {
        GameObject* b = Build::Rect(canvas, icons[i], {0.125f + i * 0.25f, 0}, {0, 120}, {200, 200});
        Build::AddImage(b, "ui_button", Color::white(), Image::Type::Sliced);
        b->AddComponent<Button>();
        Build::AddImage(Build::Stretch(b, "Icon", 40, 40, 40, 40), icons[i]);
    }
    scene.Begin();
    return sprites;
}
}  // namespace

int main(int argc, char** argv) {
    if (argc > 2 && std::string(argv[1]) == "--game")
        return RunGame(argv[2], argc > 3 ? std::max(10, std::atoi(argv[3])) : 300, argc > 4 ? argv[4] : nullptr);
    int frames = argc > 1 ? std::max(10, std::atoi(argv[1])) : 300;
    SdlBackend backend(BenchWindow());
    if (!backend.ok()) return 1;
    Application::SetPaths("", Runtime::DefaultAssetsDir());
    Assets::sprites().LoadManifest(Assets::Path("sprites/sprites.json"));
    Fonts::SetMetrics(backend.fontMetrics());

    // What clearing and presenting alone cost.
    double emptyMs = 0;
    {
        Scene empty(1, "empty");
        GameObject* cam = empty.CreateObject("Main Camera");
        cam->AddComponent<Camera>();
        empty.Begin();
        for (int i = 0; i < 10; ++i) backend.Render(empty);
        double t = CpuMs();
        for (int i = 0; i < frames; ++i) backend.Render(empty);
        emptyMs = (CpuMs() - t) / frames;
    }

    Scene scene(1, "busy");
    int sprites = BuildBusyScene(scene);
    for (int i = 0; i < 10; ++i) backend.Render(scene);  // textures loaded, text cached

    DrawList list;
    double t0 = CpuMs();
    for (int i = 0; i < frames; ++i) DrawList::Build(scene, Fonts::metrics(), Screen::width, Screen::height, list);
    double buildMs = (CpuMs() - t0) / frames;

    double t1 = CpuMs();
    for (int i = 0; i < frames; ++i) backend.Render(scene);
    double frameMs = (CpuMs() - t1) / frames;

    // While the player zooms every frame has new sizes, so nothing scaled can be kept.
    Camera* camera = scene.mainCamera();
    double t2 = CpuMs();
    for (int i = 0; i < frames; ++i) {
        camera->orthographicSize = 11.7f - 0.01f * (i % 200);
        backend.Render(scene);
    }
    double zoomMs = (CpuMs() - t2) / frames;
    camera->orthographicSize = 11.7f;

    if (argc > 2) {
        backend.CaptureNextFrame();
        backend.Render(scene);
        backend.SaveLastFrame(argv[2]);
    }
    std::printf("screen %dx%d, %d world sprites, %zu draw commands, %d draw calls per frame\n", Screen::width, Screen::height,
                sprites, list.commands.size(), backend.drawCalls());
    std::printf("draw list build: %.3f ms CPU per frame\n", buildMs);
    std::printf("whole frame (build + software rendering + present): %.3f ms CPU per frame\n", frameMs);
    std::printf("while zooming: %.3f ms CPU per frame\n", zoomMs);
    std::printf("empty frame (clear + present): %.3f ms CPU per frame\n", emptyMs);
    std::printf("per sprite: %.2f us (after the empty frame)\n", (frameMs - emptyMs) * 1000.0 / sprites);
    return 0;
}
