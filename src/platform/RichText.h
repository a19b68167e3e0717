#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Fonts.h"
#include "platform/Math.h"
#include "platform/UI.h"

// One stretch of text with the same look, or one inline sprite.
struct RichRun {
    std::string text;     // UTF-8; empty for a sprite
    Color color;
    float size = 0;       // font size in canvas units
    bool bold = false;
    bool isSprite = false;
    std::string sprite;   // sprite name
    Color tint = Color::white();
};

// Glyphs laid out on one baseline, in the text's local units (y up).
struct LaidText {
    std::string text;
    Vector2 origin;  // left end of the baseline
    float width = 0;
    float size = 0;
    bool bold = false;
    Color color;
};

struct LaidSprite {
    std::string sprite;
    Rect rect;  // local units; the bottom sits on the baseline
    Color tint;
};

struct TextLayout {
    std::vector<LaidText> runs;
    std::vector<LaidSprite> sprites;
    float fontSize = 0;  // base size used after auto-size
    int lines = 0;
    Vector2 size;        // extent of the laid-out block
};

struct TextSettings {
    Rect box;  // local rectangle the text goes into
    float fontSize = 48;
    TextAnchor alignment = TextAnchor::MiddleCenter;
    bool richText = true;
    bool wrap = true;
    bool autoSize = false;
    float minSize = 24;
    bool bold = false;
    float lineSpacing = 1.f;
    Color color = Color::white();

    static TextSettings From(const Text& t, const Rect& box);
    bool operator==(const TextSettings&) const = default;
};

namespace RichText {
// Splits tagged text into runs. Tags: <color=#RRGGBB[AA]> </color>, <b> </b>, <size=N> or
// <size=N%> </size>, <sprite name="x" color=#RRGGBB>. Anything that is not a known, well-formed
// tag stays as literal text. With `rich` off the whole text is one run.
std::vector<RichRun> Parse(const std::string& text, Color color, float size, bool bold, bool rich = true);

// Lays the text out inside settings.box: line breaks on "\n", word wrapping when `wrap`,
// alignment, and with `autoSize` the largest size between minSize and fontSize that fits.
TextLayout Layout(const std::string& text, const TextSettings& settings, const IFontMetrics& metrics);

// Decodes one UTF-8 code point at `i` and moves past it; bad bytes give U+FFFD.
uint32_t NextCodepoint(const std::string& s, size_t& i);
}  // namespace RichText
