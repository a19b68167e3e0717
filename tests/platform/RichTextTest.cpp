/*
 * Checks rich text in three stages: markup parsed into styled runs, UTF-8 bytes decoded into code
 * points, and text laid out in a box. The parse tests call RichText::Parse directly, while the
 * layout tests go through RichText::Layout with a made-up font whose sizes are simple fractions,
 * so each expected position can be worked out by hand. Y grows upwards from the bottom of the box,
 * so later lines have smaller baselines. The tests share no state except the sprite registry, to
 * which one of them adds a sprite.
 */
#include <gtest/gtest.h>

#include "platform/Assets.h"
#include "platform/Log.h"
#include "platform/RichText.h"

namespace {
// Every glyph 10 units wide at size 20 (0.5 per unit of size), ascent 16, descent 4, line 24.
class FixedMetrics : public IFontMetrics {
public:
    // The code point is ignored, so a width is the glyph count times half the size. Bold would
    // make it 12 a glyph at size 20, but no layout here uses bold.
    float Advance(uint32_t, float size, bool bold) const override { return size * 0.5f * (bold ? 1.2f : 1.f); }
    float Ascent(float size) const override { return size * 0.8f; }
    float Descent(float size) const override { return size * 0.2f; }
    // This is 0.2 of the size more than ascent plus descent. Layout puts half of that extra above
    // the text, so at size 20 the baseline is 2 + 16 = 18 below the line top.
    float LineHeight(float size) const override { return size * 1.2f; }
};

const Color kWhite = Color::white();

// Everything not set here keeps its TextSettings default. The wrapping tests rely on that, as they
// never turn wrap on themselves.
TextSettings Box(float w, float h, TextAnchor align = TextAnchor::UpperLeft, float size = 20) {
    TextSettings s;
    s.box = {0, 0, w, h};
    s.fontSize = size;
    s.alignment = align;
    return s;
}

// Sprites are kept in a separate list of the layout, so they leave no trace here. A wrapped text
// has a run for each line, which makes the "|" show where it broke.
std::string Joined(const TextLayout& l) {
    std::string out;
    for (auto& r : l.runs) out += (out.empty() ? "" : "|") + r.text;
    return out;
}
}  // namespace

TEST(RichTextParse, TagsChangeStyleAndUnknownOrBrokenTagsStayText) {
    struct Case {
        const char* text;
        std::vector<std::string> runs;  // text of each run; "[name]" for a sprite
    } cases[] = {
        {"plain", {"plain"}},
        {"a<b>b</b>c", {"a", "b", "c"}},
        {"<color=#FF0000>red</color> rest", {"red", " rest"}},
        {"x<sprite name=\"btc\" color=#FFFFFF>y", {"x", "[btc]", "y"}},
        {"<sprite name=coin>", {"[coin]"}},
        {"1 < 2 and 3 > 2", {"1 < 2 and 3 > 2"}},
        {"<i>not ours</i>", {"<i>not ours</i>"}},
        {"<color=#GG0000>bad</color>", {"<color=#GG0000>bad"}},
        {"<size=abc>x", {"<size=abc>x"}},
        {"<sprite color=#FFFFFF>", {"<sprite color=#FFFFFF>"}},
        {"open <b", {"open <b"}},
        {"</b></color></size>x", {"x"}},  // stray closers change nothing
    };
    // A refused opening tag stays as text, yet its closing tag is still consumed:
    // "<color=#GG0000>bad</color>" gives "<color=#GG0000>bad".
    for (auto& c : cases) {
        auto runs = RichText::Parse(c.text, kWhite, 20, false);
        std::vector<std::string> got;
        for (auto& r : runs) got.push_back(r.isSprite ? "[" + r.sprite + "]" : r.text);
        EXPECT_EQ(got, c.runs) << c.text;
    }
}

TEST(RichTextParse, StylesNestAndRestore) {
    // The base size is 40, so 50% gives 20, and the bold run inside inherits that 20. Closing the
    // tags brings back 40 and then white, while size=30 is absolute and needs no closer.
    auto runs = RichText::Parse("<color=#00FF00>g<size=50%>s<b>B</b></size>g</color><size=30>t", kWhite, 40, false);
    ASSERT_EQ(runs.size(), 5u);
    EXPECT_EQ(runs[0].color, Color(0, 1, 0, 1));
    EXPECT_FLOAT_EQ(runs[1].size, 20);
    EXPECT_TRUE(runs[2].bold);
    EXPECT_FLOAT_EQ(runs[2].size, 20);
    EXPECT_EQ(runs[3].text, "g");
    EXPECT_FLOAT_EQ(runs[3].size, 40);
    EXPECT_FALSE(runs[3].bold);
    EXPECT_EQ(runs[4].color, kWhite);
    EXPECT_FLOAT_EQ(runs[4].size, 30);
}

TEST(RichTextParse, SpriteTintAndTextAlphaAndRichOff) {
    // The tag's six digits carry no alpha, so the 0.5 expected below can only come from the text
    // colour. The green 0x80 is 128 of 255.
    auto runs = RichText::Parse("5<sprite name=\"btc\" color=#FF8000>", Color(1, 1, 1, 0.5f), 20, false);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_TRUE(runs[1].isSprite);
    EXPECT_NEAR(runs[1].tint.r, 1, 1e-6);
    EXPECT_NEAR(runs[1].tint.g, 128 / 255.f, 1e-6);
    EXPECT_NEAR(runs[1].tint.a, 0.5f, 1e-6);  // fades with the text

    // The last argument turns markup off, so the tags come through as ordinary characters in a
    // single run.
    auto plain = RichText::Parse("<b>x</b>", kWhite, 20, false, false);
    ASSERT_EQ(plain.size(), 1u);
    EXPECT_EQ(plain[0].text, "<b>x</b>");
}

TEST(RichTextParse, BitcoinSignBecomesTheBitcoinSprite) {
    // Fonts lack the sign, so "300 \u20BF" would show a box; typed text keeps it as typed.
    auto runs = RichText::Parse("300 \xE2\x82\xBF, 2\xE2\x82\xBF", kWhite, 20, false);
    // Each sign cuts the text as a sprite tag would: two texts and two sprites, with no empty run
    // after the final sign.
    ASSERT_EQ(runs.size(), 4u);
    EXPECT_EQ(runs[0].text, "300 ");
    EXPECT_TRUE(runs[1].isSprite);
    EXPECT_EQ(runs[1].sprite, "btc");
    EXPECT_EQ(runs[2].text, ", 2");
    EXPECT_TRUE(runs[3].isSprite);
    auto plain = RichText::Parse("1\xE2\x82\xBF", kWhite, 20, false, false);
    ASSERT_EQ(plain.size(), 1u);
    EXPECT_EQ(plain[0].text, "1\xE2\x82\xBF");
}

TEST(RichTextUtf8, DecodesAndReplacesBadBytes) {
    std::string s = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xFFz\xE2\x82";
    std::vector<uint32_t> cps;
    // NextCodepoint moves i itself, so the loop has no step of its own. It has to advance on bad
    // bytes too, or this would never end.
    for (size_t i = 0; i < s.size();) cps.push_back(RichText::NextCodepoint(s, i));
    // Sequences of one to four bytes decode whole. 0xFF can't start one and becomes a single
    // U+FFFD without swallowing the "z"; the cut-off E2 82 at the end gives one for each byte.
    EXPECT_EQ(cps, (std::vector<uint32_t>{'a', 0xE9, 0x20AC, 0x1F600, 0xFFFD, 'z', 0xFFFD, 0xFFFD}));
}

TEST(RichTextLayout, AlignmentPlacesLinesInTheBox) {
    FixedMetrics m;
    // "abcd" is 40 wide, one line of 24 with its baseline 16 + 2 below the line top.
    struct Case {
        TextAnchor align;
        // Centring leaves (100 - 40) / 2 = 30 on the left. In the middle row the line's top is at
        // 50 + 12 = 62, so its baseline is 44; at the bottom the top is at 24 and the baseline at
        // 6.
        float x, baseline;
    } cases[] = {
        {TextAnchor::UpperLeft, 0, 100 - 18},   {TextAnchor::UpperCenter, 30, 100 - 18},
        {TextAnchor::UpperRight, 60, 100 - 18}, {TextAnchor::MiddleCenter, 30, 50 + 12 - 18},
        {TextAnchor::LowerRight, 60, 24 - 18},
    };
    for (auto& c : cases) {
        TextLayout l = RichText::Layout("abcd", Box(100, 100, c.align), m);
        ASSERT_EQ(l.runs.size(), 1u);
        EXPECT_FLOAT_EQ(l.runs[0].origin.x, c.x) << static_cast<int>(c.align);
        EXPECT_FLOAT_EQ(l.runs[0].origin.y, c.baseline) << static_cast<int>(c.align);
        EXPECT_FLOAT_EQ(l.runs[0].width, 40);
    }
}

TEST(RichTextLayout, WrapsAtSpacesSplitsLongWordsAndKeepsNewlines) {
    FixedMetrics m;
    TextSettings s = Box(60, 200);  // six glyphs a line
    TextLayout l = RichText::Layout("ab cd efgh", s, m);
    // "ab cd" takes 50 of the 60 units, so "efgh" moves down whole, and the space at the break
    // belongs to neither run.
    EXPECT_EQ(Joined(l), "ab cd|efgh");
    EXPECT_EQ(l.lines, 2);
    EXPECT_FLOAT_EQ(l.runs[1].origin.y, l.runs[0].origin.y - 24);

    EXPECT_EQ(Joined(RichText::Layout("abcdefghij", s, m)), "abcdef|ghij");
    EXPECT_EQ(Joined(RichText::Layout("ab\ncd", s, m)), "ab|cd");
    // The empty line between the two newlines still takes up a line.
    EXPECT_EQ(RichText::Layout("ab\n\ncd", s, m).lines, 3);

    s.wrap = false;
    // Without wrapping the ten glyphs overflow the box, and the reported size is the full 100
    // rather than the box's 60.
    TextLayout one = RichText::Layout("ab cd efgh", s, m);
    EXPECT_EQ(one.lines, 1);
    EXPECT_FLOAT_EQ(one.size.x, 100);
}

TEST(RichTextLayout, CentredLinesIgnoreTheSpaceAtTheBreak) {
    FixedMetrics m;
    // If the space at the break counted, the first line would be 50 wide and start at 5.
    TextLayout l = RichText::Layout("abcd efgh", Box(60, 200, TextAnchor::UpperCenter), m);
    ASSERT_EQ(l.runs.size(), 2u);
    EXPECT_FLOAT_EQ(l.runs[0].origin.x, 10);  // (60 - 40) / 2
    EXPECT_FLOAT_EQ(l.runs[1].origin.x, 10);
}

TEST(RichTextLayout, AutoSizeShrinksToFitButNotBelowTheMinimum) {
    FixedMetrics m;
    TextSettings s = Box(100, 30);
    s.wrap = false;
    s.autoSize = true;
    s.minSize = 5;
    // 20 glyphs at size 20 are 200 wide; size 10 makes them exactly 100.
    TextLayout l = RichText::Layout("abcdefghijklmnopqrst", s, m);
    EXPECT_NEAR(l.fontSize, 10, 0.05);
    EXPECT_LE(l.size.x, 100.01f);

    s.minSize = 15;
    // The text needs size 10 to fit, but the minimum wins and it overflows at 20 * 7.5 = 150 wide.
    EXPECT_FLOAT_EQ(RichText::Layout("abcdefghijklmnopqrst", s, m).fontSize, 15);
    // Text that fits keeps its size.
    EXPECT_FLOAT_EQ(RichText::Layout("abc", s, m).fontSize, 20);

    // Wrapped text shrinks until the lines fit the height, without cutting a word.
    TextSettings w = Box(100, 60);
    w.autoSize = true;
    w.minSize = 2;
    // At size 20 two words fit a line, giving three lines and a height of 72. Three lines fit 60
    // from a size of about 16.7 down.
    TextLayout wl = RichText::Layout("aaaa bbbb cccc dddd eeee", w, m);
    EXPECT_LE(wl.size.y, 60.01f);
    EXPECT_LT(wl.fontSize, 20);
    for (auto& r : wl.runs) {
        size_t start = 0;
        // The loop has no end condition because the last word has no space after it and must still
        // be checked before the break. A word cut in two would show up as a piece shorter than
        // four.
        for (size_t sp = r.text.find(' '); ; sp = r.text.find(' ', start)) {
            std::string word = r.text.substr(start, sp == std::string::npos ? std::string::npos : sp - start);
            EXPECT_EQ(word.size(), 4u) << r.text;
            if (sp == std::string::npos) break;
            start = sp + 1;
        }
    }
}

TEST(RichTextLayout, InlineSpriteSitsOnTheBaselineAtAscentHeight) {
    FixedMetrics m;
    Sprite wide;
    wide.name = "test_wide_icon";
    wide.file = "none.png";
    wide.region = {0, 0, 64, 32};
    // The registry is shared by the whole process, so the name is one that real sprites are
    // unlikely to have.
    Assets::sprites().Add(wide);
    TextLayout l = RichText::Layout("12<sprite name=\"test_wide_icon\" color=#00FF00>3", Box(200, 100), m);
    ASSERT_EQ(l.sprites.size(), 1u);
    const LaidSprite& sp = l.sprites[0];
    ASSERT_EQ(l.runs.size(), 2u);
    EXPECT_FLOAT_EQ(sp.rect.y, l.runs[0].origin.y);     // on the baseline
    EXPECT_FLOAT_EQ(sp.rect.height, 16);                 // ascent of size 20
    EXPECT_FLOAT_EQ(sp.rect.width, 32);                  // keeps the 2:1 shape
    EXPECT_FLOAT_EQ(sp.rect.x, 20);                      // after "12"
    EXPECT_FLOAT_EQ(l.runs[1].origin.x, 52);             // "3" after the sprite
    EXPECT_EQ(sp.tint, Color(0, 1, 0, 1));

    LogCapture cap;
    TextLayout unknown = RichText::Layout("<sprite name=\"no_such_icon_here\">", Box(200, 100), m);
    ASSERT_EQ(unknown.sprites.size(), 1u);
    // Laying the same text out again shows that the warning comes once for a name, not once for
    // each layout.
    RichText::Layout("<sprite name=\"no_such_icon_here\">", Box(200, 100), m);
    EXPECT_EQ(cap.Count("Unknown sprite in text: no_such_icon_here"), 1);
}

TEST(RichTextLayout, MixedSizesShareTheLineOfTheLargest) {
    FixedMetrics m;
    // The size 40 run sets the line: height 48 and ascent 32. The smaller runs then share its
    // baseline instead of hanging from the line top.
    TextLayout l = RichText::Layout("a<size=40>B</size>c", Box(200, 200), m);
    ASSERT_EQ(l.runs.size(), 3u);
    for (auto& r : l.runs) EXPECT_FLOAT_EQ(r.origin.y, l.runs[1].origin.y);
    EXPECT_FLOAT_EQ(l.runs[1].origin.y, 200 - 32 - 4);  // ascent 32, (48 - 40) / 2 leading
    EXPECT_FLOAT_EQ(l.runs[2].origin.x, 10 + 20);
}
