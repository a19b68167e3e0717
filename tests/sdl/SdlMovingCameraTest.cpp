// The floor layers are kept in a picture that follows the camera while it pans or zooms, with
// the edges it lacks and whatever changed on the floor drawn straight. These tests compare each
// frame with the same frame drawn straight: while panning by whole pixels and at rest they must
// be the same to the byte; while zooming the scaled picture may differ a little, never by a
// missing edge or an old table.
#include <cmath>
#include <cstring>
#include <vector>

#include "SdlFixture.h"
#include "platform/Assets.h"
#include "platform/Camera.h"
#include "platform/Scene.h"
#include "platform/SpriteRenderer.h"

namespace {
struct SdlMovingCamera : SdlFixture {
    Camera* camera = nullptr;
    std::vector<SpriteRenderer*> tables;
    SpriteRenderer* hidden = nullptr;  // a table put out later
    SpriteRef plainTable = nullptr, stockedTable = nullptr;

    // The table whose cell is (x, y) (even numbers).
    SpriteRenderer* TableAt(int x, int y) { return tables[static_cast<size_t>((y + 6) / 2 * 5 + (x + 4) / 2)]; }

    SpriteRef Add(const char* name, const char* file, float w, float h) {
        Sprite s;
        s.name = name;
        s.file = file;
        s.region = {0, 0, w, h};
        s.pixelsPerUnit = 100;  // the camera shows 100 pixels a unit: drawn at their own size at rest
        return Assets::sprites().Add(s);
    }
    SpriteRenderer* Put(Scene& scene, const char* name, SpriteRef sprite, Vector3 pos, int layer) {
        GameObject* g = scene.CreateObject(name);
        g->transform().localPosition = pos;
        auto* sr = g->AddComponent<SpriteRenderer>();
        sr->sprite = sprite;
        sr->sortingLayer = layer;
        return sr;
    }

    // Tiles wider and taller than the screen (a pan brings new ones in over the edges), tables
    // with see-through parts over them, and a customer above everything.
    void Build(Scene& scene) {
        WritePng("tile_a.png", 100, 100, [](int x, int y) { return static_cast<uint32_t>((x * 2) << 24 | (y * 2) << 16 | 0x60FF); });
        WritePng("tile_b.png", 100, 100, [](int x, int y) { return static_cast<uint32_t>((200 - y) << 24 | (x * 2) << 8 | 0xFF); });
        WritePng("table.png", 60, 40, [](int x, int y) { return y < 20 ? 0xF0F0F0FFu : (x < 30 ? 0x20A02080u : 0xC03030FFu); });
        WritePng("stocked.png", 60, 40, [](int x, int) { return x < 30 ? 0x2020E0FFu : 0xE0E02080u; });
        WritePng("person.png", 30, 60, [](int, int y) { return y < 20 ? 0xFFC090FFu : 0x303030FFu; });
        SpriteRef a = Add("mc_tile_a", "tile_a.png", 100, 100), b = Add("mc_tile_b", "tile_b.png", 100, 100);
        plainTable = Add("mc_table", "table.png", 60, 40);
        stockedTable = Add("mc_stocked", "stocked.png", 60, 40);
        SpriteRef person = Add("mc_person", "person.png", 30, 60);

        GameObject* cam = scene.CreateObject("Main Camera");
        cam->transform().localPosition = {0, 0, -10};
        camera = cam->AddComponent<Camera>();
        camera->orthographicSize = 4.8f;  // 960 pixels high: 100 pixels a unit
        camera->backgroundColor = Color::FromHex(0x402010);
        // Tile centres on whole units, table corners on whole pixels: every edge lands on a
        // pixel boundary at rest and after a whole-pixel pan. One tile is missing: the table
        // there stands on the bare background.
        for (int y = -7; y <= 7; ++y)
            for (int x = -5; x <= 5; ++x)
                if (x != 0 || y != 0) Put(scene, "Tile", (x + y) % 2 ? a : b, {x + 0.5f, y + 0.5f, 0}, SortingLayers::Background);
        for (int y = -6; y <= 6; y += 2)
            for (int x = -4; x <= 4; x += 2) tables.push_back(Put(scene, "Table", plainTable, {x + 0.3f, y + 0.4f, 0}, SortingLayers::Objects));
        hidden = Put(scene, "Table", stockedTable, {-1.7f, 2.4f, 0}, SortingLayers::Objects);
        hidden->gameObject->SetActive(false);
        Put(scene, "Customer", person, {0.15f, 0.3f, 0}, SortingLayers::Characters);
        scene.Begin();
    }

    std::vector<uint8_t> Capture() {
        std::vector<uint8_t> px(static_cast<size_t>(backend->captureWidth()) * backend->captureHeight() * 4);
        for (int y = 0; y < backend->captureHeight(); ++y)
            for (int x = 0; x < backend->captureWidth(); ++x)
                backend->CapturedPixel(x, y, &px[(static_cast<size_t>(y) * backend->captureWidth() + x) * 4]);
        return px;
    }
    // The frame as the window shows it, then the same scene with every layer drawn straight
    // (twice, as a picture drawn at a new size gets its smooth copy on its second frame).
    std::vector<uint8_t> Shown(Scene& scene) {
        backend->CaptureNextFrame();
        backend->Render(scene);
        return Capture();
    }
    std::vector<uint8_t> Straight(Scene& scene) {
        backend->drawer()->keepStaticLayers = false;
        backend->Render(scene);
        backend->CaptureNextFrame();
        backend->Render(scene);
        backend->drawer()->keepStaticLayers = true;
        return Capture();
    }
    static bool Near(const uint8_t* p, const uint8_t* q, int tolerance) {
        for (int c = 0; c < 3; ++c)
            if (std::abs(int(p[c]) - int(q[c])) > tolerance) return false;
        return true;
    }
    // Pixels of `a` with a channel further than `tolerance` from `b`'s.
    static long Differing(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int tolerance = 0) {
        long n = 0;
        for (size_t i = 0; i + 3 < a.size(); i += 4) n += !Near(&a[i], &b[i], tolerance);
        return n;
    }
    // Pixels of `a` with nothing close in `b` at or next to them: what a copy scaled on the fly
    // cannot explain by putting an edge a pixel off.
    static long Unexplained(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int w, int h) {
        long n = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                bool near = false;
                for (int dy = -1; dy <= 1 && !near; ++dy)
                    for (int dx = -1; dx <= 1 && !near; ++dx) {
                        int u = std::clamp(x + dx, 0, w - 1), v = std::clamp(y + dy, 0, h - 1);
                        near = Near(&a[(static_cast<size_t>(y) * w + x) * 4], &b[(static_cast<size_t>(v) * w + u) * 4], 40);
                    }
                n += !near;
            }
        return n;
    }
};
}  // namespace

TEST_F(SdlMovingCamera, PansMatchTheStraightPictureEveryFrameAndAtRest) {
    OpenWindow(540, 960, true);
    if (!backend) return;
    Scene scene(1, "pan");
    Build(scene);
    for (int i = 0; i < 3; ++i) backend->Render(scene);
    ASSERT_EQ(Differing(Shown(scene), Straight(scene)), 0) << "at rest before the pan";
    const auto before = backend->drawer()->staticCounts();

    // 7 pixels right and 5 down a frame: past a fifth of the screen (frame 12) the picture is
    // drawn afresh. On the way tables change while the camera moves: one gets its product (over
    // the bare background), one is put out, one taken away, one moved.
    for (int f = 1; f <= 16; ++f) {
        camera->transform().localPosition = {0.07f * f, -0.05f * f, -10};
        if (f == 6) TableAt(0, 0)->sprite = stockedTable;
        if (f == 8) hidden->gameObject->SetActive(true);
        if (f == 9) TableAt(2, -2)->gameObject->SetActive(false);
        if (f == 14) TableAt(-2, -2)->transform().localPosition += Vector3{0.2f, 0, 0};
        auto shown = Shown(scene);
        EXPECT_EQ(Differing(shown, Straight(scene)), 0) << "frame " << f << " of the pan";
    }
    const auto during = backend->drawer()->staticCounts();
    EXPECT_GE(during.moved - before.moved, 12) << "the pan is drawn from the kept picture";
    EXPECT_GE(during.redrawn - before.redrawn, 1) << "and the picture is drawn afresh once it has gone a long way";

    // Stopped: the next frames are the straight picture too, and then the kept one again.
    for (int f = 0; f < 3; ++f) EXPECT_EQ(Differing(Shown(scene), Straight(scene)), 0) << "frame " << f << " after the pan";
    const auto after = backend->drawer()->staticCounts();
    EXPECT_GE(after.kept - during.kept, 1);
    EXPECT_EQ(after.straight, before.straight);

    // A table changed while the camera holds still is not left behind either.
    TableAt(2, 2)->sprite = stockedTable;
    for (int f = 0; f < 3; ++f) EXPECT_EQ(Differing(Shown(scene), Straight(scene)), 0) << "frame " << f << " after the table changed";
}

TEST_F(SdlMovingCamera, ZoomsStayCloseToTheStraightPictureAndMatchItOnceStill) {
    OpenWindow(540, 960, true);
    if (!backend) return;
    Scene scene(1, "zoom");
    Build(scene);
    for (int i = 0; i < 3; ++i) backend->Render(scene);
    // In, then out past where it started (the picture then leaves edges to fill in), with a
    // table changing on the way; then a pan and zoom together.
    const float sizes[] = {4.7f, 4.55f, 4.4f, 4.3f, 4.45f, 4.7f, 4.95f, 5.2f, 5.4f, 5.3f};
    int f = 0;
    for (float size : sizes) {
        camera->orthographicSize = size;
        if (++f == 5) TableAt(0, 0)->sprite = stockedTable;
        if (f > 7) camera->transform().localPosition = {0.1f * (f - 7), 0.05f * (f - 7), -10};
        auto shown = Shown(scene);
        auto straight = Straight(scene);
        // A picture scaled on the fly puts an edge a pixel or two off here and there (the kept
        // one, or a table at a size new this frame), with colours a little off; a missing edge
        // or a stale table would be a thousand pixels or more.
        EXPECT_LT(Unexplained(shown, straight, 540, 960), 200) << "zoom frame " << f << " at size " << size;
    }
    EXPECT_GE(backend->drawer()->staticCounts().moved, 8);
    for (int g = 0; g < 3; ++g) EXPECT_EQ(Differing(Shown(scene), Straight(scene)), 0) << "frame " << g << " after the zoom";
}
