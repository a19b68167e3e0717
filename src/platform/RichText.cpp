/*
 * Turns tagged UTF-8 text into positioned text pieces and sprites inside a box. Parse splits the
 * string into runs of one look; Layout hands them to Measure, which makes glyphs with advances and
 * breaks them into lines at a given scale. Fits judges the result, and with auto-size Layout
 * measures again at other scales. Glyphs point back to their run by index and byte range, so the
 * runs must not change while an attempt is in use. TextSettings::From prepares the input by
 * applying the global text scale.
 */
#include "platform/RichText.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <set>

#include "platform/Assets.h"
#include "platform/Log.h"

namespace {

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string Trim(const std::string& s) {
    size_t a = 0, b = s.size();
    while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
    while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
    return s.substr(a, b - a);
}

std::string Unquote(std::string s) {
    s = Trim(s);
    if (s.size() >= 2 && (s.front() == '"' || s.front() == '\'') && s.back() == s.front()) return s.substr(1, s.size() - 2);
    return s;
}

// Lowercasing first lets names match in any case. False makes the caller treat the whole tag as
// literal text.
bool ParseColor(const std::string& raw, Color& out) {
    std::string v = Lower(Unquote(raw));
    if (!v.empty() && v[0] == '#') return Color::TryParseHex(v.c_str(), out);
    static const std::pair<const char*, uint32_t> named[] = {
        {"white", 0xFFFFFF}, {"black", 0x000000}, {"red", 0xFF0000}, {"green", 0x00FF00},
        {"blue", 0x0000FF}, {"yellow", 0xFFFF00}, {"orange", 0xFF8000}, {"purple", 0xA020F0},
    };
    for (auto& [name, rgb] : named)
        if (v == name) { out = Color::FromHex(rgb); return true; }
    return false;
}

bool ParseNumber(const std::string& s, float& out) {
    // Without this test an empty string would pass as 0, since strtof would stop at its start,
    // which is also its end.
    if (s.empty()) return false;
    char* end = nullptr;
    out = std::strtof(s.c_str(), &end);
    return end == s.c_str() + s.size() && out == out;  // rejects trailing junk and NaN
}

// Attributes of a tag like `sprite name="btc" color=#FFFFFF`: key=value pairs, values quoted or not.
bool ParseAttributes(const std::string& body, std::vector<std::pair<std::string, std::string>>& out) {
    size_t i = 0, n = body.size();
    while (i < n) {
        while (i < n && std::isspace(static_cast<unsigned char>(body[i]))) ++i;
        if (i >= n) break;
        size_t k = i;
        while (i < n && body[i] != '=' && !std::isspace(static_cast<unsigned char>(body[i]))) ++i;
        std::string key = Lower(body.substr(k, i - k));
        while (i < n && std::isspace(static_cast<unsigned char>(body[i]))) ++i;
        // A key with no "=" fails the whole tag. Pairs read before the failure stay in `out`, so
        // the result has to be checked.
        if (i >= n || body[i] != '=') return false;
        ++i;
        while (i < n && std::isspace(static_cast<unsigned char>(body[i]))) ++i;
        std::string value;
        if (i < n && (body[i] == '"' || body[i] == '\'')) {
            char q = body[i++];
            size_t v = i;
            while (i < n && body[i] != q) ++i;
            // The closing quote is missing.
            if (i >= n) return false;
            value = body.substr(v, i - v);
            ++i;
        } else {
            size_t v = i;
            while (i < n && !std::isspace(static_cast<unsigned char>(body[i]))) ++i;
            value = body.substr(v, i - v);
        }
        if (key.empty()) return false;
        out.push_back({key, value});
    }
    return true;
}

struct Style {
    Color color;
    float size;
    int bold;
};

}  // namespace

namespace RichText {

uint32_t NextCodepoint(const std::string& s, size_t& i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) { ++i; return c; }
    // The top bits of the lead byte give the number of bytes that follow: 110 means one, 1110 two,
    // 11110 three. Anything else can't start a character.
    int extra = (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xE ? 2 : (c >> 3) == 0x1E ? 3 : -1;
    // Only one byte is skipped on an error, here and below, so a good character right after a
    // broken one is still decoded.
    if (extra < 0 || i + extra >= s.size()) { ++i; return 0xFFFD; }
    // Keeps the payload bits of the lead byte, then each following byte adds six. For E2 82 BF,
    // the mask 0x0F leaves 2, then 2 * 64 + 2 = 0x82, then 0x82 * 64 + 0x3F = 0x20BF.
    uint32_t cp = c & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
        unsigned char b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80) { ++i; return 0xFFFD; }
        cp = (cp << 6) | (b & 0x3F);
    }
    i += extra + 1;
    return cp;
}

std::vector<RichRun> Parse(const std::string& text, Color color, float size, bool bold, bool rich) {
    std::vector<RichRun> runs;
    // The first entry of each stack is the caller's style and is never popped, so back() is valid
    // even after surplus closing tags.
    std::vector<Color> colors{color};
    std::vector<float> sizes{size};
    int boldDepth = bold ? 1 : 0;

    auto append = [&](const std::string& piece) {
        if (piece.empty()) return;
        Color c = colors.back();
        float sz = sizes.back();
        bool b = boldDepth > 0;
        // Joins text of the same look to the previous run, so literal pieces such as a lone "<"
        // don't split a sentence into several runs.
        if (!runs.empty() && !runs.back().isSprite && runs.back().color == c && runs.back().size == sz && runs.back().bold == b) {
            runs.back().text += piece;
            return;
        }
        RichRun r;
        r.text = piece;
        r.color = c;
        r.size = sz;
        r.bold = b;
        runs.push_back(std::move(r));
    };

    if (!rich) {
        append(text);
        return runs;
    }

    size_t i = 0;
    while (i < text.size()) {
        if (text[i] != '<') {
            size_t next = text.find('<', i);
            if (next == std::string::npos) next = text.size();
            // The bitcoin sign is missing from most fonts: it is drawn as the "btc" sprite.
            static const std::string kBitcoinSign = "\xE2\x82\xBF";
            size_t sign = text.find(kBitcoinSign, i);
            // `sign` is searched in the whole rest of the text, so it counts only when it comes
            // before the next "<"; a later one is met on a later pass.
            if (sign != std::string::npos && sign < next) {
                append(text.substr(i, sign - i));
                RichRun r;
                r.isSprite = true;
                r.sprite = "btc";
                r.size = sizes.back();
                r.color = colors.back();
                r.tint.a *= color.a;
                runs.push_back(std::move(r));
                i = sign + kBitcoinSign.size();
                continue;
            }
            append(text.substr(i, next - i));
            i = next;
            continue;
        }
        size_t close = text.find('>', i + 1);
        size_t reopen = text.find('<', i + 1);
        // A "<" with no ">" before the next "<" is plain text. In "a < b <b>c</b>" the first one
        // is added as a character and the real tag is still found.
        if (close == std::string::npos || (reopen != std::string::npos && reopen < close)) {
            append("<");  // not a tag
            ++i;
            continue;
        }
        std::string body = Trim(text.substr(i + 1, close - i - 1));
        std::string lower = Lower(body);
        bool handled = true;
        if (lower == "b") {
            ++boldDepth;
        } else if (lower == "/b") {
            // Stops at the caller's own bold, so a stray closing tag can't turn off a style the
            // text started with.
            if (boldDepth > (bold ? 1 : 0)) --boldDepth;
        } else if (lower == "/color") {
            if (colors.size() > 1) colors.pop_back();
        } else if (lower == "/size") {
            if (sizes.size() > 1) sizes.pop_back();
        } else if (lower.rfind("color=", 0) == 0) {
            Color c;
            handled = ParseColor(body.substr(6), c);
            // The tag's alpha is multiplied by the caller's, so text that is faded as a whole also
            // fades its coloured parts.
            if (handled) colors.push_back(Color{c.r, c.g, c.b, c.a * color.a});
        } else if (lower.rfind("size=", 0) == 0) {
            std::string v = Unquote(body.substr(5));
            float n = 0;
            if (!v.empty() && v.back() == '%') {
                handled = ParseNumber(v.substr(0, v.size() - 1), n) && n > 0;
                // A percentage applies to the current size, not the base one: at size 40, "50%"
                // gives 20, and another "50%" nested inside gives 10.
                if (handled) sizes.push_back(sizes.back() * n / 100.f);
            } else {
                handled = ParseNumber(v, n) && n > 0;
                if (handled) sizes.push_back(n);
            }
        } else if (lower.rfind("sprite", 0) == 0 && (lower.size() == 6 || std::isspace(static_cast<unsigned char>(lower[6])))) {
            std::vector<std::pair<std::string, std::string>> attrs;
            RichRun r;
            r.isSprite = true;
            r.size = sizes.back();
            r.color = colors.back();
            handled = ParseAttributes(body.substr(6), attrs);
            for (auto& [k, v] : attrs) {
                if (k == "name") r.sprite = v;
                else if (k == "color" || k == "tint") {
                    Color c;
                    if (ParseColor(v, c)) r.tint = c;
                    else handled = false;
                }
            }
            // A sprite without a name can't be drawn, so its tag is shown as text, as is one with
            // a malformed attribute or colour.
            if (r.sprite.empty()) handled = false;
            if (handled) {
                r.tint.a *= color.a;
                runs.push_back(std::move(r));
            }
        } else {
            handled = false;
        }
        // `body` was trimmed, so the literal is taken from the source text and keeps its exact
        // spelling and brackets.
        if (!handled) append(text.substr(i, close - i + 1));
        i = close + 1;
    }
    return runs;
}

namespace {

// One decoded character or one sprite. The byte range lets Layout cut the original text back out
// of the run without encoding it again.
struct Glyph {
    uint32_t cp = 0;
    int run = 0;
    size_t byteBegin = 0, byteEnd = 0;  // inside the run's text
    float advance = 0;
    bool sprite = false;
    bool space = false;
    bool newline = false;
};

// A half-open range: the newline or space where the line was broken lies outside it. `width`
// leaves out trailing spaces, `maxSize` includes their size.
struct Line {
    size_t begin = 0, end = 0;  // glyph range
    float width = 0;
    float maxSize = 0;
};

// Width divided by height, or 1 when the sprite is unknown or has no height. Auto-size measures
// the same text many times, so the set keeps the warning to one per name.
float SpriteAspect(const std::string& name) {
    if (Assets::sprites().Has(name)) {
        SpriteRef s = Assets::sprites().Find(name);
        if (s && s->region.height > 0) return s->region.width / s->region.height;
    } else {
        static std::set<std::string> warned;
        if (warned.insert(name).second) Debug::LogWarning("Unknown sprite in text: " + name);
    }
    return 1.f;
}

struct Attempt {
    std::vector<RichRun> runs;
    std::vector<Glyph> glyphs;
    std::vector<Line> lines;
    float height = 0;
    float widest = 0;
};

// Rebuilds glyphs and lines from the runs at `scale`, so it can be called repeatedly on one
// attempt. The scale multiplies every run, including those with a fixed size tag, which keeps
// their proportions.
void Measure(Attempt& a, const TextSettings& st, float scale, const IFontMetrics& m) {
    a.glyphs.clear();
    a.lines.clear();
    for (size_t r = 0; r < a.runs.size(); ++r) {
        const RichRun& run = a.runs[r];
        float size = run.size * scale;
        if (run.isSprite) {
            Glyph g;
            g.run = static_cast<int>(r);
            g.sprite = true;
            g.advance = m.Ascent(size) * SpriteAspect(run.sprite);
            a.glyphs.push_back(g);
            continue;
        }
        size_t i = 0;
        while (i < run.text.size()) {
            Glyph g;
            g.run = static_cast<int>(r);
            g.byteBegin = i;
            g.cp = NextCodepoint(run.text, i);
            g.byteEnd = i;
            g.newline = g.cp == '\n';
            g.space = g.cp == ' ' || g.cp == '\t';
            // Dropped, so "\r\n" counts as one line break.
            if (g.cp == '\r') continue;
            // A tab is measured as a space because Layout also writes it out as one.
            g.advance = g.newline ? 0.f : m.Advance(g.cp == '\t' ? ' ' : g.cp, size, run.bold);
            a.glyphs.push_back(g);
        }
    }

    float maxWidth = st.box.width;
    Line line;
    size_t lastSpace = SIZE_MAX;
    float lineWidth = 0;  // of glyphs line.begin .. k-1
    // Closes the current line and opens the next. The caller must set lineWidth again, since the
    // new line may already hold glyphs.
    auto finish = [&](size_t end, size_t nextBegin) {
        line.end = end;
        a.lines.push_back(line);
        line = Line{};
        line.begin = nextBegin;
        lastSpace = SIZE_MAX;
    };
    for (size_t k = 0; k < a.glyphs.size(); ++k) {
        const Glyph& g = a.glyphs[k];
        if (g.newline) {
            finish(k, k + 1);
            lineWidth = 0;
            continue;
        }
        // Spaces never cause a break; they may hang past the edge. `k > line.begin` lets a glyph
        // wider than the box have a line to itself instead of producing empty lines. The small
        // margin absorbs rounding.
        if (st.wrap && !g.space && k > line.begin && lineWidth + g.advance > maxWidth + 0.01f) {
            // With advances of 10 and a box of 40, "ab cd" overflows at "d": the line ends at the
            // space, the next begins at "c", and lineWidth is recounted as 10 before "d" is added.
            // With no space past the line's start, the word is cut at k.
            if (lastSpace != SIZE_MAX && lastSpace > line.begin) {
                finish(lastSpace, lastSpace + 1);
                // Spaces right after the break do not start the next line.
                while (line.begin < k && a.glyphs[line.begin].space) ++line.begin;
            } else {
                finish(k, k);
            }
            lineWidth = 0;
            for (size_t j = line.begin; j < k; ++j) lineWidth += a.glyphs[j].advance;
        }
        if (g.space) lastSpace = k;
        lineWidth += g.advance;
    }
    // The last line is added even when it's empty, so there is always at least one line, also for
    // empty text.
    line.end = a.glyphs.size();
    a.lines.push_back(line);

    a.height = 0;
    a.widest = 0;
    for (Line& l : a.lines) {
        size_t visibleEnd = l.end;
        while (visibleEnd > l.begin && a.glyphs[visibleEnd - 1].space) --visibleEnd;
        l.width = 0;
        for (size_t j = l.begin; j < visibleEnd; ++j) l.width += a.glyphs[j].advance;
        l.maxSize = 0;
        for (size_t j = l.begin; j < l.end; ++j) l.maxSize = std::max(l.maxSize, a.runs[a.glyphs[j].run].size * scale);
        // A line with no glyphs takes the base size, so blank lines keep their height.
        if (l.maxSize == 0) l.maxSize = st.fontSize * scale;
        a.height += m.LineHeight(l.maxSize) * st.lineSpacing;
        a.widest = std::max(a.widest, l.width);
    }
}

// Height counts in both modes. Width is tested only without wrapping, where nothing else limits
// it.
bool Fits(const Attempt& a, const TextSettings& st) {
    if (a.height > st.box.height + 0.01f) return false;
    if (!st.wrap && a.widest > st.box.width + 0.01f) return false;
    if (st.wrap) {
        // A single word cut in the middle does not fit either.
        for (size_t i = 1; i < a.lines.size(); ++i) {
            const Line& prev = a.lines[i - 1];
            // Measure skips the break character at a space or newline, so two lines that touch
            // mean a cut between glyphs. It is acceptable only if the glyph before the cut is a
            // space.
            if (prev.end == a.lines[i].begin && prev.end < a.glyphs.size() && !a.glyphs[prev.end].newline &&
                prev.end > prev.begin && !a.glyphs[prev.end - 1].space)
                return false;
        }
    }
    return true;
}

}  // namespace

// Measures at full size first, and searches for a smaller scale only when auto-size is on and the
// text doesn't fit.
TextLayout Layout(const std::string& text, const TextSettings& st, const IFontMetrics& m) {
    TextLayout out;
    Attempt a;
    a.runs = Parse(text, st.color, st.fontSize, st.bold, st.richText);
    float scale = 1.f;
    Measure(a, st, scale, m);
    if (st.autoSize && st.fontSize > 0 && !Fits(a, st)) {
        // The lower limit as a scale, for example 24 / 48 = 0.5. It never exceeds 1, even if
        // minSize is above fontSize.
        float lo = std::min(st.minSize, st.fontSize) / st.fontSize, hi = 1.f;
        Measure(a, st, lo, m);
        if (Fits(a, st)) {
            // `lo` always fits, and each step halves the gap. From 0.5 to 1, ten steps leave about
            // 0.0005, or 0.02 units at size 48. If even the minimum doesn't fit, the search is
            // skipped and the text overflows at that size.
            for (int it = 0; it < 10; ++it) {
                float mid = (lo + hi) / 2;
                Measure(a, st, mid, m);
                if (Fits(a, st)) lo = mid;
                else hi = mid;
            }
        }
        scale = lo;
        // The last try may have been one that didn't fit, so the lines are rebuilt for the chosen
        // scale.
        Measure(a, st, scale, m);
    }
    out.fontSize = st.fontSize * scale;
    out.lines = static_cast<int>(a.lines.size());
    out.size = {a.widest, a.height};

    int col = static_cast<int>(st.alignment) % 3;  // 0 left, 1 centre, 2 right
    int row = static_cast<int>(st.alignment) / 3;  // 0 upper, 1 middle, 2 lower
    float top = st.box.y + st.box.height;
    // y points up, so the block starts at `top` and grows down. In a box from 0 to 100, a middle
    // block 40 high starts at 50 + 20 = 70 and ends at 30.
    if (row == 1) top = st.box.y + st.box.height / 2 + a.height / 2;
    else if (row == 2) top = st.box.y + a.height;

    float lineTop = top;
    for (const Line& l : a.lines) {
        float lh = m.LineHeight(l.maxSize) * st.lineSpacing;
        float asc = m.Ascent(l.maxSize), desc = m.Descent(l.maxSize);
        // Spare line height is split evenly above and below: a height of 60 with ascent 40 and
        // descent 10 puts the baseline 45 below the line's top. Tight spacing gives a negative
        // remainder, which is clamped to 0.
        float baseline = lineTop - asc - std::max(0.f, (lh - asc - desc) / 2);
        float x = st.box.x;
        if (col == 1) x = st.box.x + (st.box.width - l.width) / 2;
        else if (col == 2) x = st.box.x + st.box.width - l.width;

        // Trailing spaces are skipped here as in Measure, so the drawn glyphs match the width used
        // for alignment.
        size_t visibleEnd = l.end;
        while (visibleEnd > l.begin && a.glyphs[visibleEnd - 1].space) --visibleEnd;
        for (size_t j = l.begin; j < visibleEnd;) {
            const Glyph& g = a.glyphs[j];
            const RichRun& run = a.runs[g.run];
            if (g.sprite) {
                float h = m.Ascent(run.size * scale);
                out.sprites.push_back({run.sprite, Rect{x, baseline, g.advance, h}, run.tint});
                x += g.advance;
                ++j;
                continue;
            }
            LaidText t;
            t.origin = {x, baseline};
            t.size = run.size * scale;
            t.bold = run.bold;
            t.color = run.color;
            size_t k = j;
            // Gathers the line's neighbouring glyphs of one run into a single piece, so a run that
            // wraps gives a piece on each line.
            while (k < visibleEnd && a.glyphs[k].run == g.run && !a.glyphs[k].sprite) {
                t.width += a.glyphs[k].advance;
                ++k;
            }
            t.text = run.text.substr(g.byteBegin, a.glyphs[k - 1].byteEnd - g.byteBegin);
            std::replace(t.text.begin(), t.text.end(), '\t', ' ');
            // Must come before the move below, and applies to blank pieces too, since their width
            // still separates the neighbours.
            x += t.width;
            // Runs made only of spaces draw nothing.
            if (t.text.find_first_not_of(" \t") != std::string::npos) out.runs.push_back(std::move(t));
            j = k;
        }
        lineTop -= lh;
    }
    return out;
}

}  // namespace RichText

TextSettings TextSettings::From(const Text& t, const Rect& box) {
    TextSettings s;
    s.box = box;
    s.fontSize = t.fontSize;
    s.alignment = t.alignment;
    s.richText = t.richText;
    s.wrap = t.wrap;
    s.autoSize = t.autoSize;
    s.minSize = t.minSize;
    const float g = Text::globalScale;
    if (g > 1.f) {
        // Bigger, but still inside the box the layout gave it.
        s.fontSize = t.fontSize * g;
        // The size set on the text becomes the lower limit: size 40 at scale 1.5 tries 60 and may
        // shrink back to 40. Text that already had auto-size keeps its own minimum.
        s.minSize = t.autoSize ? std::min(t.minSize, t.fontSize) : t.fontSize;
        s.autoSize = true;
    } else if (g > 0.f && g < 1.f) {
        // Stops at the floor but never enlarges. At scale 0.5 with a floor of 24, size 40 becomes
        // 24 instead of 20, and size 20 stays 20.
        auto shrink = [&](float size) { return std::max(size * g, std::min(size, Text::scaleFloor)); };
        s.fontSize = shrink(t.fontSize);
        s.minSize = std::min(shrink(t.minSize), s.fontSize);
    }
    s.bold = t.bold;
    s.lineSpacing = t.lineSpacing;
    s.color = t.color;
    return s;
}
