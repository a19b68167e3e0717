/*
 * Builds small scenes in code and checks the draw commands made from them: their order, pixel
 * positions, image coordinates, colours and clipping. A test sets the screen size, creates its
 * objects, calls Begin on the scene and then builds the list, finding commands by the name of the
 * object that owns them. Approximate font metrics make text sizes predictable without a real font.
 * The screen size is global state that the fixture saves and restores, and expected positions are
 * in pixels from the top-left corner.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "platform/Assets.h"
#include "platform/Camera.h"
#include "platform/DrawList.h"
#include "platform/Scene.h"
#include "platform/Screen.h"
#include "platform/SpriteRenderer.h"
#include "platform/UI.h"
#include "scene/SceneBuilder.h"

namespace {
struct DrawListFixture : ::testing::Test {
    // Read when the fixture object is constructed, before SetUp changes the size, so TearDown can
    // give later tests the original values.
    int savedW = Screen::width, savedH = Screen::height;
    ApproximateFontMetrics metrics;
    SpriteRef box = nullptr, panel = nullptr;

    void SetUp() override {
        // At this size one canvas unit is one pixel; tests that halve the screen get a canvas
        // scale of 0.5.
        Screen::width = 1080;
        Screen::height = 1920;
        ::Sprite s;
        s.name = "dl_box";
        s.file = "dl_box.png";
        s.region = {0, 0, 100, 100};
        box = Assets::sprites().Add(s);
        ::Sprite p;
        p.name = "dl_panel";
        p.file = "dl_panel.png";
        p.region = {0, 0, 30, 30};
        // Borders of 10 on a 30 pixel image leave a 10 pixel middle, which puts the inner cuts at
        // 1/3 and 2/3 of the image.
        p.border[0] = p.border[1] = p.border[2] = p.border[3] = 10;
        panel = Assets::sprites().Add(p);
    }
    void TearDown() override {
        Screen::width = savedW;
        Screen::height = savedH;
    }
    DrawList Build(Scene& scene) { return DrawList::Build(scene, metrics, Screen::width, Screen::height); }

    static GameObject* Camera(Scene& scene, float size) {
        GameObject* cam = scene.CreateObject("Main Camera");
        cam->transform().localPosition = {0, 0, -10};
        // The leading :: is needed because the function named Camera hides the component type
        // inside this fixture.
        cam->AddComponent<::Camera>()->orthographicSize = size;
        return cam;
    }
    // Returns the renderer so that a test can adjust or disable it before the list is built.
    SpriteRenderer* AddSprite(Scene& scene, const std::string& name, Vector3 pos, int layer, int order) {
        GameObject* g = scene.CreateObject(name);
        g->transform().localPosition = pos;
        auto* sr = g->AddComponent<SpriteRenderer>();
        sr->sprite = box;
        sr->sortingLayer = layer;
        sr->sortingOrder = order;
        return sr;
    }
    static std::vector<std::string> Owners(const DrawList& l) {
        std::vector<std::string> out;
        for (auto& c : l.commands) out.push_back(c.owner ? c.owner->name : "?");
        return out;
    }
    // Gives the first command of that owner, or null if it drew nothing, so check the result
    // before using it. The pointer belongs to the list and must not outlive it.
    static const DrawCommand* Of(const DrawList& l, const std::string& owner) {
        for (auto& c : l.commands)
            if (c.owner && c.owner->name == owner) return &c;
        return nullptr;
    }
    static Rect Bounds(const DrawCommand& c) {
        // The start values lie far outside the screen, so the first vertex replaces all four. A
        // command without vertices would give a negative size.
        float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
        for (auto& v : c.vertices) {
            x0 = std::min(x0, v.position.x);
            y0 = std::min(y0, v.position.y);
            x1 = std::max(x1, v.position.x);
            y1 = std::max(y1, v.position.y);
        }
        return {x0, y0, x1 - x0, y1 - y0};
    }
    static float Area(const DrawCommand& c) {
        float a = 0;
        for (size_t i = 0; i + 2 < c.indices.size(); i += 3) {
            Vector2 p = c.vertices[c.indices[i]].position, q = c.vertices[c.indices[i + 1]].position,
                    r = c.vertices[c.indices[i + 2]].position;
            // Half the cross product of two edges is a triangle's area, and fabs makes the winding
            // irrelevant. Overlapping triangles would be counted twice, so a matching total also
            // speaks against overlaps.
            a += std::fabs((q.x - p.x) * (r.y - p.y) - (r.x - p.x) * (q.y - p.y)) / 2;
        }
        return a;
    }
};
}  // namespace

TEST_F(DrawListFixture, WorldSpritesSortByLayerOrderThenHigherYBehind) {
    Scene scene(1, "t");
    Camera(scene, 10);
    // B comes first because its layer outweighs its order of 5. C, at y 2, lies behind A and E at
    // y 0, and D is last because order 1 is compared before its higher y.
    AddSprite(scene, "A", {0, 0, 0}, SortingLayers::Objects, 0);
    AddSprite(scene, "B", {0, 0, 0}, SortingLayers::Floor, 5);
    AddSprite(scene, "C", {0, 2, 0}, SortingLayers::Objects, 0);
    AddSprite(scene, "D", {0, 5, 0}, SortingLayers::Objects, 1);
    AddSprite(scene, "E", {0, 0, 0}, SortingLayers::Objects, 0);  // same key as A: scene order
    // The next four each lack one condition for drawing: an active object, an enabled renderer, a
    // sprite, or a place in view. With size 10 the view reaches about 5.6 units to each side, far
    // short of 500.
    AddSprite(scene, "Hidden", {0, 0, 0}, 0, 0)->gameObject->SetActive(false);
    AddSprite(scene, "Off", {0, 0, 0}, 0, 0)->enabled = false;
    AddSprite(scene, "NoSprite", {0, 0, 0}, 0, 0)->sprite = nullptr;
    AddSprite(scene, "FarAway", {500, 0, 0}, 0, 0);  // off screen
    scene.Begin();
    EXPECT_EQ(Owners(Build(scene)), (std::vector<std::string>{"B", "C", "A", "E", "D"}));
}

TEST_F(DrawListFixture, WorldSpriteIsProjectedThroughTheCameraWithFlip) {
    // A square screen and camera size 5 show 10 units across 1000 pixels, or 100 pixels per unit
    // on both axes.
    Screen::width = 1000;
    Screen::height = 1000;
    Scene scene(1, "t");
    Camera(scene, 5)->GetComponent<::Camera>()->backgroundColor = Color(0.1f, 0.2f, 0.3f);
    SpriteRenderer* sr = AddSprite(scene, "S", {1, 2, 0}, 0, 0);  // one unit square
    sr->flipX = true;
    sr->color = Color(1, 0, 0, 0.5f);
    scene.Begin();
    DrawList l = Build(scene);
    EXPECT_EQ(l.clearColor, Color(0.1f, 0.2f, 0.3f));
    ASSERT_EQ(l.commands.size(), 1u);
    const DrawCommand& c = l.commands[0];
    EXPECT_EQ(c.sprite, box);
    Rect b = Bounds(c);
    // The sprite is centred at x 1 and one unit wide, so its left edge is at 0.5 units: 500 + 50 =
    // 550. Its top edge is at 2.5 units, 250 pixels above the centre line at 500.
    EXPECT_NEAR(b.x, 550, 0.01);
    EXPECT_NEAR(b.y, 250, 0.01);  // top-left origin: 1000 - 750
    EXPECT_NEAR(b.width, 100, 0.01);
    EXPECT_NEAR(b.height, 100, 0.01);
    // Mirrored: the left edge shows the right side of the image.
    for (auto& v : c.vertices) {
        // 600 is the sprite's centre in pixels, which separates its left vertices from its right
        // ones.
        EXPECT_NEAR(v.uv.x, v.position.x < 600 ? 1.f : 0.f, 1e-5);
        EXPECT_EQ(v.color, Color(1, 0, 0, 0.5f));
    }
}

TEST_F(DrawListFixture, CanvasesByOrderGroupsMultiplyAndMasksClip) {
    Scene scene(1, "t");
    // Top is created first but has the higher order, so finding TopBg last shows that the canvas
    // order decides and not the order of creation.
    GameObject* top = Build::Canvas(scene, "Top", 5);
    Build::AddImage(Build::Stretch(top, "TopBg"), "");
    GameObject* bottom = Build::Canvas(scene, "Bottom", 0);
    GameObject* group = Build::Stretch(bottom, "Group");
    group->AddComponent<CanvasGroup>()->alpha = 0.5f;
    GameObject* a = Build::Rect(group, "A", {0.5f, 0.5f}, {0, 0}, {200, 200});
    Build::AddImage(a, "", Color(1, 1, 1, 0.8f));
    // Inner fills A, so its mask has A's rectangle. The mask sits on A's child, which is why A
    // itself stays unclipped.
    GameObject* inner = Build::Stretch(a, "Inner");
    inner->AddComponent<CanvasGroup>()->alpha = 0.5f;
    inner->AddComponent<RectMask2D>();
    // B is centred 150 to the right and spans x 590 to 790, while the mask ends at 640. It is
    // partly visible, so it must be drawn and clipped.
    GameObject* b = Build::Rect(inner, "B", {0.5f, 0.5f}, {150, 0}, {200, 100});
    Build::AddImage(b, "");
    // An inactive object, a disabled image and a fully transparent colour must each leave no
    // command behind.
    Build::AddImage(Build::Rect(inner, "Gone", {0.5f, 0.5f}, {0, 0}, {10, 10}), "")->gameObject->SetActive(false);
    Build::AddImage(Build::Rect(inner, "Disabled", {0.5f, 0.5f}, {0, 0}, {10, 10}), "")->enabled = false;
    Build::AddImage(Build::Rect(inner, "Clear", {0.5f, 0.5f}, {0, 0}, {10, 10}), "", Color(1, 1, 1, 0));
    scene.Begin();

    DrawList l = Build(scene);
    EXPECT_EQ(Owners(l), (std::vector<std::string>{"A", "B", "TopBg"}));
    const DrawCommand* ca = Of(l, "A");
    const DrawCommand* cb = Of(l, "B");
    ASSERT_TRUE(ca && cb);
    // A has its own 0.8 times the outer group's 0.5, giving 0.4. B starts at 1 and passes through
    // both groups: 0.5 * 0.5 = 0.25.
    EXPECT_NEAR(ca->vertices[0].color.a, 0.4f, 1e-6);
    EXPECT_NEAR(cb->vertices[0].color.a, 0.25f, 1e-6);
    EXPECT_FALSE(ca->clipped);
    ASSERT_TRUE(cb->clipped);
    // The mask is A's rectangle: 200 x 200 around the screen centre.
    EXPECT_NEAR(cb->clip.x, 440, 0.01);
    EXPECT_NEAR(cb->clip.y, 860, 0.01);
    EXPECT_NEAR(cb->clip.width, 200, 0.01);
    EXPECT_NEAR(cb->clip.height, 200, 0.01);

    // A hidden group draws nothing below it.
    group->GetComponent<CanvasGroup>()->alpha = 0;
    EXPECT_EQ(Owners(Build(scene)), (std::vector<std::string>{"TopBg"}));
}

TEST_F(DrawListFixture, SlicedImageKeepsCornersAndShrinksThemWhenSmall) {
    // Set before the canvas is built and used by Build as the output size, so all lengths below
    // come out halved.
    Screen::width = 540;  // canvas scale 0.5
    Screen::height = 960;
    Scene scene(1, "t");
    GameObject* canvas = Build::Canvas(scene, "C");
    Build::AddImage(Build::Rect(canvas, "Wide", {0, 0}, {0, 0}, {600, 200}, {0, 0}), "dl_panel", Color::white(), Image::Type::Sliced);
    Build::AddImage(Build::Rect(canvas, "Tiny", {0, 0}, {0, 0}, {10, 10}, {0, 0}), "dl_panel", Color::white(), Image::Type::Sliced);
    scene.Begin();
    DrawList l = Build(scene);
    const DrawCommand* w = Of(l, "Wide");
    ASSERT_TRUE(w);
    // Nine patches share a grid of 4 x 4 vertices, and each patch is two triangles: 9 * 6 = 54
    // indices.
    ASSERT_EQ(w->vertices.size(), 16u);
    EXPECT_EQ(w->indices.size(), 54u);
    std::vector<float> xs;
    // The first four vertices form one row from left to right, so their x values are the two edges
    // and the two inner cuts.
    for (int i = 0; i < 4; ++i) xs.push_back(w->vertices[i].position.x);
    EXPECT_EQ(xs, (std::vector<float>{0, 5, 295, 300}));  // 10 px borders, half size on screen
    EXPECT_NEAR(w->vertices[1].uv.x, 1 / 3.f, 1e-6);
    EXPECT_NEAR(w->vertices[2].uv.x, 2 / 3.f, 1e-6);

    const DrawCommand* t = Of(l, "Tiny");
    ASSERT_TRUE(t);
    std::vector<float> txs;
    for (int i = 0; i < 4; ++i) txs.push_back(t->vertices[i].position.x);
    // The image is 5 pixels wide but its two borders want 5 each. Both shrink to 2.5, so the inner
    // cuts meet and the middle has no width.
    EXPECT_EQ(txs, (std::vector<float>{0, 2.5f, 2.5f, 5}));
}

TEST_F(DrawListFixture, FilledImagesCutByAmountAndOrigin) {
    Scene scene(1, "t");
    GameObject* canvas = Build::Canvas(scene, "C");
    // Each image has its anchor and pivot at the bottom-left corner, so it covers x 0 to 400 and y
    // 1520 to 1920. They lie on top of each other, which is harmless because each is looked up by
    // name.
    auto filled = [&](const char* name, Image::FillMethod m, float amount, int origin) {
        Image* im = Build::AddImage(Build::Rect(canvas, name, {0, 0}, {0, 0}, {400, 400}, {0, 0}), "dl_box", Color::white(),
                                    Image::Type::Filled);
        im->fillMethod = m;
        im->fillAmount = amount;
        im->fillOrigin = origin;
        return im;
    };
    // Origin 0 means left for a horizontal fill and bottom for a vertical or radial one; origin 1
    // makes a horizontal fill start at the right.
    filled("Left", Image::FillMethod::Horizontal, 0.25f, 0);
    filled("Right", Image::FillMethod::Horizontal, 0.25f, 1);
    filled("Up", Image::FillMethod::Vertical, 0.5f, 0);
    filled("Empty", Image::FillMethod::Horizontal, 0.f, 0);
    filled("Quarter", Image::FillMethod::Radial360, 0.25f, 0);
    filled("Half", Image::FillMethod::Radial360, 0.5f, 2);
    filled("Most", Image::FillMethod::Radial360, 0.875f, 0);
    filled("Ccw", Image::FillMethod::Radial360, 0.25f, 0)->fillClockwise = false;
    scene.Begin();
    DrawList l = Build(scene);

    Rect left = Bounds(*Of(l, "Left"));
    EXPECT_NEAR(left.x, 0, 0.01);
    EXPECT_NEAR(left.width, 100, 0.01);
    Rect right = Bounds(*Of(l, "Right"));
    // A quarter of 400 is 100, so a fill from the right starts at 300.
    EXPECT_NEAR(right.x, 300, 0.01);
    // The image coordinates must be cut with the shape: the visible part begins at 0.75 of the
    // image, where a squeezed image would begin at 0.
    float uMin = 1;
    for (auto& v : Of(l, "Right")->vertices) uMin = std::min(uMin, v.uv.x);
    EXPECT_NEAR(uMin, 0.75f, 1e-6);
    Rect up = Bounds(*Of(l, "Up"));
    EXPECT_NEAR(up.y, 1920 - 200, 0.01);  // the lower half, in top-left pixels
    // An amount of 0 produces no command at all, not one without area.
    EXPECT_EQ(Of(l, "Empty"), nullptr);

    // Radial fills: the area follows the amount on a square, and the first quarter clockwise
    // from the bottom is the lower-left quarter.
    EXPECT_NEAR(Area(*Of(l, "Quarter")), 400 * 400 * 0.25f, 1);
    EXPECT_NEAR(Area(*Of(l, "Half")), 400 * 400 * 0.5f, 1);
    EXPECT_NEAR(Area(*Of(l, "Most")), 400 * 400 * 0.875f, 1);
    // Clockwise from the bottom goes left first, so a quarter covers x 0 to 200 and y 1720 to
    // 1920.
    Rect q = Bounds(*Of(l, "Quarter"));
    EXPECT_NEAR(q.x, 0, 0.01);
    EXPECT_NEAR(q.y, 1920 - 200, 0.01);
    EXPECT_NEAR(q.width, 200, 0.01);
    Rect ccw = Bounds(*Of(l, "Ccw"));
    EXPECT_NEAR(ccw.x, 200, 0.01);  // counter-clockwise goes right first
    // The cut corners must show the same image point as in the full picture, so the coordinates
    // follow from the position: x 200 gives 0.5, and y 1720, 200 above the bottom, also gives 0.5.
    for (auto& v : Of(l, "Quarter")->vertices) {
        EXPECT_NEAR(v.uv.x, v.position.x / 400, 1e-5);
        EXPECT_NEAR(v.uv.y, (1920 - v.position.y) / 400, 1e-5);
    }
}

TEST_F(DrawListFixture, TextGivesGlyphRunsAndTintedInlineSprites) {
    Screen::width = 540;
    Screen::height = 960;
    Scene scene(1, "t");
    GameObject* canvas = Build::Canvas(scene, "C");
    GameObject* g = Build::Rect(canvas, "Label", {0.5f, 0.5f}, {0, 0}, {800, 200});
    // The tag's red is combined with the text's alpha, so the inline sprite is expected at half
    // opacity. Font size 60 becomes 30 pixels at this canvas scale.
    Text* t = Build::AddText(g, "12 <sprite name=\"dl_box\" color=#FF0000>", 60, Color(1, 1, 1, 0.5f));
    t->outlineColor = Color::black();
    // An empty text must add no commands, or the count of five below would be higher.
    Build::AddText(Build::Rect(canvas, "Blank", {0.5f, 0.5f}, {0, 0}, {800, 200}), "", 60);
    scene.Begin();
    DrawList l = Build(scene);
    std::vector<const DrawCommand*> texts, sprites;
    for (auto& c : l.commands) {
        if (c.source == DrawCommand::Source::Text) texts.push_back(&c);
        if (c.source == DrawCommand::Source::Sprite) sprites.push_back(&c);
    }
    ASSERT_EQ(texts.size(), 5u);  // four outline copies, then the glyphs
    EXPECT_EQ(texts[4]->text, "12 ");
    EXPECT_FLOAT_EQ(texts[4]->pixelSize, 30);
    // The outline's black is opaque, and the text's alpha of 0.5 fades it together with the
    // glyphs.
    EXPECT_EQ(texts[0]->vertices[0].color, Color(0, 0, 0, 0.5f));
    EXPECT_EQ(texts[4]->vertices[0].color, Color(1, 1, 1, 0.5f));
    ASSERT_EQ(sprites.size(), 1u);
    EXPECT_EQ(sprites[0]->sprite, box);
    EXPECT_EQ(sprites[0]->vertices[0].color, Color(1, 0, 0, 0.5f));
    // Sized to the ascent (0.8 of 30 px) and standing on the glyphs' baseline.
    Rect sb = Bounds(*sprites[0]), tb = Bounds(*texts[4]);
    EXPECT_NEAR(sb.height, 24, 0.01);
    // The text's bounds reach below the baseline by 0.2 * 30 = 6 pixels, so these are taken off
    // before comparing with the sprite's bottom edge.
    EXPECT_NEAR(sb.y + sb.height, tb.y + tb.height - 0.2f * 30, 0.01);
    // The sprite starts where the run "12 " ends, trailing space included.
    EXPECT_NEAR(sb.x, tb.x + tb.width, 0.01);
}

TEST_F(DrawListFixture, GradientTintsTopToBottom) {
    Scene scene(1, "t");
    GameObject* canvas = Build::Canvas(scene, "C");
    GameObject* g = Build::Rect(canvas, "G", {0, 0}, {0, 0}, {100, 100}, {0, 0});
    Build::AddImage(g, "", Color(1, 1, 1, 0.5f));
    // The first colour belongs to the top and the second to the bottom; both take on the image's
    // alpha of 0.5.
    g->AddComponent<UIGradient>()->gradient = {Color(1, 0, 0), Color(0, 0, 1)};
    scene.Begin();
    DrawList l = Build(scene);
    ASSERT_EQ(l.commands.size(), 1u);
    for (auto& v : l.commands[0].vertices) {
        // The square's corners lie at y 1820 and 1920, so 1900 separates the upper pair from the
        // lower one.
        bool isTop = v.position.y < 1900;
        EXPECT_EQ(v.color, isTop ? Color(1, 0, 0, 0.5f) : Color(0, 0, 1, 0.5f));
    }
}

// Layouts are kept from frame to frame; whatever a layout depends on must bring a fresh one.
TEST_F(DrawListFixture, KeptTextLayoutsFollowTheTextItsBoxAndTheFont) {
    Screen::width = 540;
    Screen::height = 960;
    // Stands in for a font that can change under the same object: scale alters the glyph widths,
    // and v is the version reported to the layout code.
    struct Wide : ApproximateFontMetrics {
        uint64_t v = 1;
        float scale = 1;
        // Multiplies the base width, so scale 1 behaves exactly like the approximate metrics.
        float Advance(uint32_t cp, float size, bool bold) const override { return scale * ApproximateFontMetrics::Advance(cp, size, bold); }
        uint64_t version() const override { return v; }
    } wide;
    Scene scene(1, "t");
    GameObject* canvas = Build::Canvas(scene, "C");
    GameObject* g = Build::Rect(canvas, "Label", {0.5f, 0.5f}, {0, 0}, {900, 400});
    Text* t = Build::AddText(g, "aaaa bbbb", 60);
    scene.Begin();
    DrawList l;
    auto runs = [&] {
        // This overload refills the list it is given, so every call also checks that nothing from
        // the previous frame stays behind.
        DrawList::Build(scene, wide, Screen::width, Screen::height, l);
        std::vector<std::string> out;
        for (auto& c : l.commands)
            if (c.source == DrawCommand::Source::Text) out.push_back(c.text);
        return out;
    };
    EXPECT_EQ(runs(), (std::vector<std::string>{"aaaa bbbb"}));
    EXPECT_EQ(runs(), (std::vector<std::string>{"aaaa bbbb"}));  // kept
    t->text = "cccc dddd";
    EXPECT_EQ(runs(), (std::vector<std::string>{"cccc dddd"}));
    // A box too narrow for both words wraps them.
    g->GetComponent<RectTransform>()->sizeDelta = {200, 400};
    EXPECT_EQ(runs(), (std::vector<std::string>{"cccc", "dddd"}));
    // Widening the box again must bring back the single line, so a wrapped layout may not be kept
    // either.
    g->GetComponent<RectTransform>()->sizeDelta = {900, 400};
    EXPECT_EQ(runs(), (std::vector<std::string>{"cccc dddd"}));
    // Wider glyphs from another font, the same metrics object: wrapped once its version moves.
    wide.scale = 4;
    wide.v = 2;
    EXPECT_EQ(runs(), (std::vector<std::string>{"cccc", "dddd"}));
    // At width factor 4, size 20 is about as wide as size 80 would be normally, against 240
    // before, so both words fit on one line. The version stays at 2, so the size alone must bring
    // the new layout.
    t->fontSize = 20;
    EXPECT_EQ(runs(), (std::vector<std::string>{"cccc dddd"}));
}
