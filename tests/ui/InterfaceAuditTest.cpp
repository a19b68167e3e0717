// The interface audit itself, on a small hand-made screen with one of each fault.
#include <gtest/gtest.h>

#include "InterfaceAudit.h"
#include "platform/Scene.h"
#include "scene/SceneBuilder.h"

namespace {
// Matches a piece of a message rather than the whole, so the checks below can leave out exact
// figures: "contrast 2." accepts any ratio from 2 up to just under 3. An empty report gives false.
bool Has(const Audit::Report& r, const std::string& part) {
    for (auto& f : r.failures)
        if (f.find(part) != std::string::npos) return true;
    return false;
}
}  // namespace

TEST(InterfaceAudit, FindsEachKindOfFaultAndPassesAGoodScreen) {
    // Sizes below are in canvas units, three to a dp: the 300x100 button is reported as 100x33.3
    // dp, and text of 30 as 10 sp.
    Screen::width = 540;
    Screen::height = 960;
    Scene scene(1, "audit");
    GameObject* canvas = Build::Canvas(scene, "Canvas");
    GameObject* card = Build::Rect(canvas, "Card", {0.5f, 0.5f}, {0, 0}, {900, 1400});
    // The white fill is the background that the contrast of the words placed straight on the card
    // is judged against.
    Build::AddImage(card, "", Color::white());
    // White on this dark blue is roughly 14:1, so the label adds no contrast fault and a button
    // can fail only by its size or place.
    auto button = [&](const char* name, Vector2 pos, Vector2 size) {
        GameObject* g = Build::Rect(card, name, {0.5f, 0.5f}, pos, size);
        Build::AddImage(g, "", Color::FromHex(0x1E2A3A));
        g->AddComponent<Button>();
        Build::AddText(Build::Stretch(g, "Label"), "Go", 44, Color::white());
        return g;
    };
    button("Good", {0, 500}, {300, 150});
    button("Small", {0, 300}, {300, 100});              // 33 dp tall
    // Same size as Small, so the pad alone decides that one fails and the other passes.
    GameObject* padded = button("Padded", {0, 120}, {300, 100});
    Build::HitPad(padded);                                // ... made big enough
    // Left spans x -250 to 50 and Right -50 to 250, so they share a strip 100 units wide.
    button("Left", {-100, -100}, {300, 150});
    button("Right", {100, -100}, {300, 150});             // overlaps Left
    GameObject* under = button("Under", {0, -350}, {300, 150});
    GameObject* cover = Build::Rect(card, "Cover", {0.5f, 0.5f}, {0, -350}, {320, 170});
    Build::AddImage(cover, "", Color::FromHex(0xDDDDDD));  // takes the taps meant for Under
    Build::AddText(Build::Rect(card, "Pale", {0.5f, 0.5f}, {0, -520}, {800, 60}), "Pale words", 44,
                   Color::FromHex(0xB0B0B0));             // 2.1:1 on white
    Build::AddText(Build::Rect(card, "Tiny", {0.5f, 0.5f}, {0, -600}, {800, 60}), "Tiny words", 30,
                   Color::FromHex(0x1E2A3A));             // 10 sp
    // The box has height for one line of 44 and these 37 characters need far more width than 200.
    // The size and colour are fine, so only the fit is at fault.
    Build::AddText(Build::Rect(card, "Long", {0.5f, 0.5f}, {0, -660}, {200, 50}),
                   "Far too many words for so small a box", 44, Color::FromHex(0x1E2A3A));
    // Words that run into each other, a picture over words, words against the edge of their pill.
    static Sprite picture{"pic", "", {0, 0, 64, 64}};
    // Images keep a bare pointer to their sprite, so both sprites are static and outlive the
    // scene. The 16 unit borders leave 88 of the pill's 120 units between them.
    static Sprite plate = [] {
        Sprite p{"plate", "", {0, 0, 64, 64}};
        p.border[0] = p.border[1] = p.border[2] = p.border[3] = 16;
        return p;
    }();
    const Color ink = Color::FromHex(0x1E2A3A);
    // Keys is right-aligned and ends at x 50, while Money is left-aligned and starts at -50, so
    // the words themselves collide, not just their boxes.
    Build::AddText(Build::Rect(card, "Keys", {0.5f, 0.5f}, {-150, -430}, {400, 60}), "3x more keys", 40, ink,
                   TextAnchor::MiddleRight);
    Build::AddText(Build::Rect(card, "Money", {0.5f, 0.5f}, {150, -430}, {400, 60}), "1.3x more money", 40, ink,
                   TextAnchor::MiddleLeft);
    Build::AddText(Build::Rect(card, "Cable", {0.5f, 0.5f}, {250, 300}, {300, 60}), "Cable", 40, ink);
    Build::AddImage(Build::Rect(card, "CableIcon", {0.5f, 0.5f}, {200, 300}, {80, 80}), "")->sprite = &picture;
    GameObject* pill = Build::Rect(card, "Pill", {0.5f, 0.5f}, {300, 500}, {120, 70});
    Build::AddImage(pill, "", Color::white(), Image::Type::Sliced)->sprite = &plate;
    Build::AddText(Build::Stretch(pill, "Text"), "Pop 62", 36, ink)->wrap = false;
    GameObject* off = Build::Rect(canvas, "Off", {1, 0.5f}, {0, 0}, {200, 200});  // half off the right edge
    Build::AddImage(off, "", Color::FromHex(0x3355AA));
    scene.Begin();
    // No frame is ticked in this test, so the layout is run by hand before the audit measures
    // anything.
    EventSystem::LayoutAll(scene);

    ApproximateFontMetrics metrics;
    Audit::Options o;
    o.metrics = &metrics;
    Audit::Report r;
    Audit::Check(scene, canvas, o, r);
    EXPECT_TRUE(Has(r, "Card/Small: touch target 100x33.3 dp")) << r.Summary();
    EXPECT_FALSE(Has(r, "Card/Padded:")) << r.Summary();
    EXPECT_FALSE(Has(r, "Card/Good")) << r.Summary();
    EXPECT_TRUE(Has(r, "Card/Left overlaps Canvas/Card/Right")) << r.Summary();
    EXPECT_TRUE(Has(r, "Card/Under: its middle is covered by Canvas/Card/Cover")) << r.Summary();
    EXPECT_TRUE(Has(r, "Card/Pale \"Pale words\": contrast 2.")) << r.Summary();
    EXPECT_TRUE(Has(r, "Card/Tiny \"Tiny words\": text 10 sp")) << r.Summary();
    EXPECT_TRUE(Has(r, "Card/Long \"Far too many words")) << r.Summary();
    EXPECT_TRUE(Has(r, "Canvas/Off: cut off by the screen edge")) << r.Summary();
    EXPECT_TRUE(Has(r, "Card/Keys \"3x more keys\" runs into Canvas/Card/Money")) << r.Summary();
    EXPECT_TRUE(Has(r, "Card/Cable \"Cable\": covered by the picture Canvas/Card/CableIcon")) << r.Summary();
    EXPECT_TRUE(Has(r, "Card/Pill/Text \"Pop 62\": touches the edge of Canvas/Card/Pill")) << r.Summary();
    // One failure for each of the ten faults expected above. The exact count also catches a stray
    // complaint about a sound object, or one fault reported twice.
    EXPECT_EQ(r.failures.size(), 10u) << r.Summary();
    (void)under;

    // WCAG's own reference points.
    EXPECT_NEAR(Audit::Contrast(Color::white(), Color{0, 0, 0, 1}), 21.f, 0.01f);
    // The darker colour comes first here and second in the line above, so the ratio must not
    // depend on argument order.
    EXPECT_NEAR(Audit::Contrast(Color::FromHex(0x777777), Color::white()), 4.48f, 0.01f);
    // The screen size is shared by the whole process, so later tests need it put back. The checks
    // above are all EXPECT, so a failed one still reaches this.
    Screen::width = 1080;
    Screen::height = 1920;
}
