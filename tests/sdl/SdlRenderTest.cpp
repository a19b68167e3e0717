#include <SDL_image.h>

#include <cmath>
#include <filesystem>

#include "SdlFixture.h"
#include "platform/Assets.h"
#include "platform/Camera.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/Screen.h"
#include "platform/SpriteRenderer.h"
#include "platform/UI.h"
#include "scene/SceneBuilder.h"

namespace {
struct Rgb {
    int r, g, b;
};

struct SdlRender : SdlFixture {
    Rgb At(int x, int y) {
        uint8_t p[4] = {0, 0, 0, 0};
        EXPECT_TRUE(backend->CapturedPixel(x, y, p)) << x << "," << y;
        return {p[0], p[1], p[2]};
    }
    static bool Near(Rgb a, Rgb b, int tol = 40) {
        return std::abs(a.r - b.r) <= tol && std::abs(a.g - b.g) <= tol && std::abs(a.b - b.b) <= tol;
    }
    int Count(Rect r, Rgb want, int tol = 60) {
        int n = 0;
        for (int y = static_cast<int>(r.y); y < r.y + r.height; ++y)
            for (int x = static_cast<int>(r.x); x < r.x + r.width; ++x)
                if (Near(At(x, y), want, tol)) ++n;
        return n;
    }

    // The test scene: two sprites (one mirrored), a 9-slice panel, a radial fill, a filled bar
    // and a rich text with an inline sprite, on a dark camera background.
    void BuildScene(Scene& scene) {
        WritePng("halves.png", 32, 32, [](int x, int) { return x < 16 ? 0xFF0000FFu : 0x0000FFFFu; });
        WritePng("panel.png", 30, 30, [](int x, int y) {
            bool border = x < 10 || y < 10 || x >= 20 || y >= 20;
            return border ? 0x0000FFFFu : 0x00FF00FFu;
        });
        WritePng("coin.png", 16, 16, [](int, int) { return 0xFFFFFFFFu; });
        auto add = [](const char* name, const char* file, float w, float h, float ppu, float border) {
            Sprite s;
            s.name = name;
            s.file = file;
            s.region = {0, 0, w, h};
            s.pixelsPerUnit = ppu;
            for (float& b : s.border) b = border;
            return Assets::sprites().Add(s);
        };
        SpriteRef halves = add("t_halves", "halves.png", 32, 32, 32, 0);
        add("t_panel", "panel.png", 30, 30, 100, 10);
        add("t_coin", "coin.png", 16, 16, 100, 0);

        GameObject* cam = scene.CreateObject("Main Camera");
        cam->transform().localPosition = {0, 0, -10};
        auto* camera = cam->AddComponent<Camera>();
        camera->orthographicSize = 4.8f;  // 100 pixels a unit at 960 high
        camera->backgroundColor = Color::FromHex(0x202020);

        auto sprite = [&](const char* name, Vector3 pos, bool flip) {
            GameObject* g = scene.CreateObject(name);
            g->transform().localPosition = pos;
            auto* sr = g->AddComponent<SpriteRenderer>();
            sr->sprite = halves;
            sr->flipX = flip;
        };
        sprite("Plain", {-1.5f, 3, 0}, false);  // centre at pixel (120, 180)
        sprite("Mirrored", {1.5f, 3, 0}, true);  // centre at pixel (420, 180)

        GameObject* canvas = Build::Canvas(scene, "Canvas");
        // Canvas scale 0.5: 400 x 200 units are 200 x 100 pixels, the corners 5 pixels.
        Build::AddImage(Build::Rect(canvas, "Panel", {0, 0}, {80, 1000}, {400, 200}, {0, 0}), "t_panel", Color::white(),
                        Image::Type::Sliced);
        Image* pie = Build::AddImage(Build::Rect(canvas, "Pie", {0, 0}, {680, 1000}, {200, 200}, {0, 0}), "",
                                     Color::FromHex(0xFFFF00), Image::Type::Filled);
        pie->fillMethod = Image::FillMethod::Radial360;
        pie->fillAmount = 0.25f;  // the lower-left quarter
        Image* bar = Build::AddImage(Build::Rect(canvas, "Bar", {0, 0}, {80, 700}, {800, 60}, {0, 0}), "",
                                     Color::FromHex(0xFF8000), Image::Type::Filled);
        bar->fillAmount = 0.5f;
        GameObject* label = Build::Rect(canvas, "Label", {0, 0}, {80, 300}, {900, 200}, {0, 0});
        Build::AddText(label, "HH <sprite name=\"t_coin\" color=#00FF00>", 120, Color::white(), TextAnchor::MiddleLeft);
        GameObject* button = Build::Rect(canvas, "Button", {0, 0}, {600, 80}, {360, 140}, {0, 0});
        Build::AddImage(button, "t_panel", Color::FromHex(0xFFB0B0), Image::Type::Sliced);
        button->AddComponent<Button>();
        Build::AddText(Build::Stretch(button, "Label", 10, 10, 10, 10), "<b>OK</b>", 80, Color::black());
        GameObject* group = Build::Rect(canvas, "Faded", {0, 0}, {80, 100}, {200, 100}, {0, 0});
        group->AddComponent<CanvasGroup>()->alpha = 0.5f;
        Build::AddImage(Build::Stretch(group, "FadedImage"), "", Color::white());
        scene.Begin();
    }
};
}  // namespace

// Software renderer (the pinned one) and the default one (a GPU where there is one; under Xvfb,
// Mesa's OpenGL) take different paths through SDL.
class SdlRenderBoth : public SdlRender, public ::testing::WithParamInterface<bool> {};

TEST_P(SdlRenderBoth, DrawsSpritesPanelsFillsAndRichText) {
    OpenWindow(540, 960, GetParam());
    if (!backend) return;
    ASSERT_EQ(Screen::width, 540);
    ASSERT_EQ(Screen::height, 960);
    Scene scene(1, "render");
    BuildScene(scene);
    backend->CaptureNextFrame();
    backend->Render(scene);
    ASSERT_TRUE(backend->hasCapture());
    const Rgb red{255, 0, 0}, blue{0, 0, 255}, green{0, 255, 0}, yellow{255, 255, 0}, bg{32, 32, 32};

    // Sprites: red left half, blue right half; the mirrored one the other way round.
    EXPECT_TRUE(Near(At(95, 180), red));
    EXPECT_TRUE(Near(At(145, 180), blue));
    EXPECT_TRUE(Near(At(395, 180), blue));
    EXPECT_TRUE(Near(At(445, 180), red));
    EXPECT_TRUE(Near(At(60, 180), bg));

    // 9-slice: pixels x 40..240, y (top-left) 360..460; 5-pixel blue frame, green middle.
    EXPECT_TRUE(Near(At(42, 410), blue));
    EXPECT_TRUE(Near(At(140, 362), blue));
    // A stretched 30-pixel image would be blue out to x = 107. (Filtering softens the inner edge.)
    EXPECT_TRUE(Near(At(75, 410), green));
    EXPECT_TRUE(Near(At(140, 410), green));

    // Radial quarter: square x 340..440, y 360..460, centre (390, 410).
    EXPECT_TRUE(Near(At(360, 440), yellow));
    EXPECT_TRUE(Near(At(420, 380), bg));
    EXPECT_TRUE(Near(At(420, 440), bg));
    EXPECT_TRUE(Near(At(360, 380), bg));

    // Half a bar: x 40..440 filled to 240, y 580..610.
    EXPECT_TRUE(Near(At(100, 595), Rgb{255, 128, 0}));
    EXPECT_TRUE(Near(At(300, 595), bg));

    // Group opacity: white at half over the background.
    EXPECT_TRUE(Near(At(90, 885), Rgb{144, 144, 144}, 12));

    // Text: white glyphs, then the coin tinted green, inside x 40..490, y 710..810.
    int white = Count({40, 700, 120, 120}, {255, 255, 255});
    int tinted = Count({130, 700, 200, 120}, green);
    EXPECT_GT(white, 300);
    EXPECT_GT(tinted, 200);
    EXPECT_EQ(Count({130, 700, 200, 120}, {255, 255, 255}, 20), 0) << "the coin must be tinted";
    // The coin stands on the baseline: its lowest row is the H's lowest row.
    auto lowest = [&](Rect r, Rgb want) {
        int found = -1;
        for (int y = static_cast<int>(r.y); y < r.y + r.height; ++y)
            for (int x = static_cast<int>(r.x); x < r.x + r.width; ++x)
                if (Near(At(x, y), want, 60)) found = y;
        return found;
    };
    int textBottom = lowest({40, 700, 90, 120}, {255, 255, 255});
    int coinBottom = lowest({130, 700, 200, 120}, green);
    EXPECT_NEAR(textBottom, coinBottom, 1.5);

    std::string shot = dir + "/shot.png";
    ASSERT_TRUE(backend->SaveLastFrame(shot));
    SDL_Surface* back = IMG_Load(shot.c_str());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->w, 540);
    EXPECT_EQ(back->h, 960);
    SDL_FreeSurface(back);
    if (const char* keep = std::getenv("SHOPFRONT_KEEP_SHOTS")) std::filesystem::copy_file(shot, std::string(keep) + (GetParam() ? "/render_software.png" : "/render_default.png"), std::filesystem::copy_options::overwrite_existing);
}

INSTANTIATE_TEST_SUITE_P(Renderers, SdlRenderBoth, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "Software" : "Default"; });

// The same scene against a picture checked by eye and committed. Small differences (glyph edges
// from another FreeType) pass; a moved, missing or recoloured element does not.
// SHOPFRONT_UPDATE_GOLDEN=1 rewrites the picture.
TEST_F(SdlRender, MatchesTheGoldenPicture) {
    OpenWindow();
    if (!backend) return;
    Scene scene(1, "render");
    BuildScene(scene);
    backend->Render(scene);  // the steady picture: sizes kept from one frame to the next
    backend->CaptureNextFrame();
    backend->Render(scene);
    std::string golden = (std::filesystem::path(__FILE__).parent_path() / "golden" / "render_scene.png").string();
    if (const char* update = std::getenv("SHOPFRONT_UPDATE_GOLDEN"); update && *update == '1') {
        std::filesystem::create_directories(std::filesystem::path(golden).parent_path());
        ASSERT_TRUE(backend->SaveLastFrame(golden));
        GTEST_SKIP() << "golden picture rewritten: " << golden;
    }
    SDL_Surface* loaded = IMG_Load(golden.c_str());
    ASSERT_NE(loaded, nullptr) << "missing golden picture " << golden;
    SDL_Surface* g = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(g->w, backend->captureWidth());
    ASSERT_EQ(g->h, backend->captureHeight());
    long differing = 0;
    double total = 0;
    for (int y = 0; y < g->h; ++y)
        for (int x = 0; x < g->w; ++x) {
            const uint8_t* want = static_cast<const uint8_t*>(g->pixels) + y * g->pitch + x * 4;
            uint8_t got[4];
            backend->CapturedPixel(x, y, got);
            int worst = 0;
            for (int c = 0; c < 3; ++c) {
                int d = std::abs(int(got[c]) - int(want[c]));
                worst = std::max(worst, d);
                total += d;
            }
            if (worst > 48) ++differing;
        }
    SDL_FreeSurface(g);
    double pixels = double(backend->captureWidth()) * backend->captureHeight();
    EXPECT_LT(differing, 250) << differing << " pixels differ";
    EXPECT_LT(total / (pixels * 3), 1.5);
    if (::testing::Test::HasFailure()) {
        std::string got = dir + "/../shopfront-golden-actual.png";
        backend->SaveLastFrame(got);
        ADD_FAILURE() << "this run's picture: " << got;
    }
}

TEST_F(SdlRender, MissingImageDrawsAPlaceholderAndWarnsOnce) {
    OpenWindow();
    if (!backend) return;
    Sprite s;
    s.name = "t_missing";
    s.file = "nowhere/missing.png";
    s.region = {0, 0, 100, 100};
    SpriteRef missing = Assets::sprites().Add(s);
    Scene scene(1, "missing");
    GameObject* canvas = Build::Canvas(scene, "Canvas");
    Build::AddImage(Build::Rect(canvas, "M", {0.5f, 0.5f}, {0, 0}, {200, 200}), "t_missing");
    Build::AddImage(Build::Rect(canvas, "Escape", {0.5f, 0.5f}, {0, 400}, {200, 200}), "")->sprite = [] {
        Sprite e;
        e.name = "t_escape";
        e.file = "../../etc/passwd";
        e.region = {0, 0, 10, 10};
        return Assets::sprites().Add(e);
    }();
    scene.Begin();
    LogCapture cap;
    for (int i = 0; i < 3; ++i) backend->Render(scene);
    backend->CaptureNextFrame();
    backend->Render(scene);
    int missingLines = 0, refused = 0;
    for (auto& l : cap.lines()) {
        missingLines += l.text.find("missing.png") != std::string::npos;
        refused += l.text.find("refused") != std::string::npos;
    }
    EXPECT_EQ(missingLines, 1);
    EXPECT_EQ(refused, 1);
    uint8_t p[4];
    ASSERT_TRUE(backend->CapturedPixel(270, 480, p));
    EXPECT_GT(p[0], 200);
    EXPECT_LT(p[1], 60);
    EXPECT_GT(p[2], 200);
    (void)missing;
}
