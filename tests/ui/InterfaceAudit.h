#pragma once
// Checks a laid-out interface the way a phone player meets it: touch targets, text size, text
// contrast, and nothing cut off or overlapping.
//
// Density: a phone screen is taken to be 360 dp wide (the usual Android width at the 160 dpi
// baseline: 540 px at 240 dpi, 720 px at 320 dpi, 1080 px at 480 dpi), so one dp is
// Screen::width / 360 pixels. Our canvas keeps the 1080 reference width on every portrait phone,
// so one dp is 3 canvas units there: a 48 dp target is 144 units, 12 sp text is 36 units (sp = dp
// at the default system font scale). Screen::dpi is not used: desktop displays report their own.
#include <algorithm>
#include <cmath>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/Fonts.h"
#include "platform/GameObject.h"
#include "platform/RichText.h"
#include "platform/Scene.h"
#include "platform/Screen.h"
#include "platform/UI.h"

namespace Audit {

constexpr float kPhoneWidthDp = 360.f;
constexpr float kMinTargetDp = 48.f;
constexpr float kMinTextSp = 12.f;
constexpr float kMinContrast = 4.5f;

inline float PixelsPerDp() { return static_cast<float>(Screen::width) / kPhoneWidthDp; }

// Screen rectangle (pixels) of an element's corners.
inline Rect ScreenRect(const RectTransform& rt) {
    Vector2 c[4];
    rt.GetScreenCorners(c);
    float x0 = c[0].x, x1 = c[0].x, y0 = c[0].y, y1 = c[0].y;
    for (auto& p : c) {
        x0 = std::min(x0, p.x); x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y); y1 = std::max(y1, p.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

inline Rect Intersect(const Rect& a, const Rect& b) {
    float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    float x1 = std::min(a.x + a.width, b.x + b.width), y1 = std::min(a.y + a.height, b.y + b.height);
    return {x0, y0, std::max(0.f, x1 - x0), std::max(0.f, y1 - y0)};
}
inline Rect Union(const Rect& a, const Rect& b) {
    if (a.width <= 0 && a.height <= 0) return b;
    float x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    float x1 = std::max(a.x + a.width, b.x + b.width), y1 = std::max(a.y + a.height, b.y + b.height);
    return {x0, y0, x1 - x0, y1 - y0};
}

// WCAG 2 relative luminance and contrast ratio.
inline float Channel(float c) { return c <= 0.03928f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f); }
inline float Luminance(Color c) { return 0.2126f * Channel(c.r) + 0.7152f * Channel(c.g) + 0.0722f * Channel(c.b); }
inline float Contrast(Color a, Color b) {
    float la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05f) / (std::min(la, lb) + 0.05f);
}
inline Color Over(Color top, Color below) {
    float a = top.a;
    return {top.r * a + below.r * (1 - a), top.g * a + below.g * (1 - a), top.b * a + below.b * (1 - a), 1};
}

struct Options {
    const IFontMetrics* metrics = nullptr;
    // Average colour of the part `uv` (0..1 inside the sprite, y up) of a sprite, alpha =
    // coverage; a 9-slice sprite is read in its middle. Null sprite: white.
    std::function<Color(SpriteRef, Rect uv)> spriteColor;
    // What is behind the interface where no image is (the shop floor, roughly).
    Color world = Color::FromHex(0x9FB5A0);
    bool checkTextSize = true;
    // Elements already checked (a scrolled list is checked page by page); null checks all.
    std::set<const void*>* seen = nullptr;
    std::set<const void*>* outOfView = nullptr;  // filled with what was not on screen
};

struct Report {
    int interactables = 0;
    int texts = 0;
    int hidden = 0;  // scrolled out of view or off a mask, not checked
    std::vector<std::string> failures;
    void Fail(const std::string& s) { failures.push_back(s); }
    std::string Summary() const {
        std::ostringstream o;
        for (auto& f : failures) o << "  " << f << "\n";
        return o.str();
    }
};

inline bool Visible(GameObject* g) {
    if (!g->activeInHierarchy()) return false;
    for (GameObject* p = g; p; p = p->parent())
        if (auto* cg = p->GetComponent<CanvasGroup>())
            if (cg->alpha <= 0.01f) return false;
    return true;
}

inline float Alpha(GameObject* g) {
    float a = 1;
    for (GameObject* p = g; p; p = p->parent())
        if (auto* cg = p->GetComponent<CanvasGroup>()) a *= cg->alpha;
    return a;
}

// Screen area left visible by the masks above an element.
inline Rect ClipOf(GameObject* g) {
    Rect clip{-1e6f, -1e6f, 2e6f, 2e6f};
    for (GameObject* p = g->parent(); p; p = p->parent())
        if (p->GetComponent<RectMask2D>())
            if (auto* rt = p->GetComponent<RectTransform>()) clip = Intersect(clip, ScreenRect(*rt));
    return clip;
}

inline Selectable* SelectableOf(GameObject* g) {
    for (; g; g = g->parent())
        for (auto& c : g->components())
            if (auto* s = dynamic_cast<Selectable*>(c.get()))
                if (s->enabled) return s;
    return nullptr;
}

inline Selectable* OwnSelectable(GameObject* g) {
    for (auto& c : g->components())
        if (auto* s = dynamic_cast<Selectable*>(c.get()))
            if (s->enabled) return s;
    return nullptr;
}

// The area that catches taps for a selectable: every hit-taking graphic below it that no
// nearer selectable claims.
inline void HitArea(GameObject* g, Selectable* owner, Rect& area) {
    if (!g->activeSelf()) return;
    if (auto* cg = g->GetComponent<CanvasGroup>())
        if (!cg->blocksRaycasts) return;
    if (Selectable* s = OwnSelectable(g); s && s != owner) return;
    if (auto* rt = g->GetComponent<RectTransform>())
        for (auto& c : g->components())
            if (auto* gr = dynamic_cast<Graphic*>(c.get()); gr && gr->enabled && gr->raycastTarget) {
                area = Union(area, ScreenRect(*rt));
                break;
            }
    for (auto& ch : g->children()) HitArea(ch.get(), owner, area);
}

inline std::string Name(GameObject* g) { return g->Path(); }

// The colour an element's text is drawn over: the nearest image beneath it (an earlier sibling
// covering its middle, or an ancestor), translucent ones blended over what lies further down.
inline Color Behind(GameObject* text, const Options& o) {
    Rect tr = ScreenRect(*text->GetComponent<RectTransform>());
    Vector2 mid{tr.x + tr.width / 2, tr.y + tr.height / 2};
    std::vector<Color> layers;  // nearest first
    auto imageColor = [&](GameObject* g) -> Color {
        auto* im = g->GetComponent<Image>();
        if (!im || !im->enabled) return Color::clear();
        Color c = im->color;
        // The part of the picture under the text.
        Rect ir = ScreenRect(*g->GetComponent<RectTransform>());
        Rect under = Intersect(tr, ir);
        Rect uv{0.25f, 0.25f, 0.5f, 0.5f};
        if (ir.width > 0 && ir.height > 0 && under.width > 0 && under.height > 0)
            uv = {(under.x - ir.x) / ir.width, (under.y - ir.y) / ir.height, under.width / ir.width, under.height / ir.height};
        Color s = o.spriteColor ? o.spriteColor(im->sprite, uv) : Color::white();
        if (auto* gr = g->GetComponent<UIGradient>())
            s = {s.r * (gr->gradient.top.r + gr->gradient.bottom.r) / 2, s.g * (gr->gradient.top.g + gr->gradient.bottom.g) / 2,
                 s.b * (gr->gradient.top.b + gr->gradient.bottom.b) / 2, s.a};
        return {c.r * s.r, c.g * s.g, c.b * s.b, c.a * s.a * Alpha(g)};
    };
    auto consider = [&](GameObject* g) -> bool {
        if (!g->activeInHierarchy()) return false;
        auto* rt = g->GetComponent<RectTransform>();
        if (!rt || !ScreenRect(*rt).Contains(mid)) return false;
        Color c = imageColor(g);
        if (c.a <= 0.02f) return false;
        layers.push_back(c);
        return c.a >= 0.98f;
    };
    // Siblings drawn before an object lie beneath it, with their own children on top of them.
    std::function<bool(GameObject*)> subtree = [&](GameObject* g) -> bool {
        if (!g->activeSelf()) return false;
        auto& kids = g->children();
        for (auto it = kids.rbegin(); it != kids.rend(); ++it)
            if (subtree(it->get())) return true;
        return consider(g);
    };
    bool opaque = false;
    for (GameObject* g = text; g && !opaque; g = g->parent()) {
        if (g != text && consider(g)) { opaque = true; break; }
        GameObject* p = g->parent();
        if (!p) break;
        auto& kids = p->children();
        size_t i = 0;
        while (i < kids.size() && kids[i].get() != g) ++i;
        while (i-- > 0 && !opaque) opaque = subtree(kids[i].get());
    }
    Color result = o.world;
    for (auto it = layers.rbegin(); it != layers.rend(); ++it) result = Over(*it, result);
    return result;
}

// Screen rectangle of the glyphs a text draws (not its box): the laid-out runs and inline
// sprites, from a little below the baseline to the top of the capitals.
inline Rect InkRect(const RectTransform& rt, const TextLayout& lay) {
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    for (auto& run : lay.runs) {
        x0 = std::min(x0, run.origin.x);
        x1 = std::max(x1, run.origin.x + run.width);
        y0 = std::min(y0, run.origin.y - 0.2f * run.size);
        y1 = std::max(y1, run.origin.y + 0.72f * run.size);
    }
    for (auto& sp : lay.sprites) {
        x0 = std::min(x0, sp.rect.x);
        x1 = std::max(x1, sp.rect.x + sp.rect.width);
        y0 = std::min(y0, sp.rect.y);
        y1 = std::max(y1, sp.rect.y + sp.rect.height);
    }
    if (x1 < x0 || y1 < y0) return {0, 0, 0, 0};
    Vector2 c[4] = {{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}};
    float sx0 = 1e9f, sy0 = 1e9f, sx1 = -1e9f, sy1 = -1e9f;
    for (Vector2& p : c) {
        Vector2 q = rt.toCanvas.Apply(p) * rt.canvasScale;
        sx0 = std::min(sx0, q.x); sx1 = std::max(sx1, q.x);
        sy0 = std::min(sy0, q.y); sy1 = std::max(sy1, q.y);
    }
    return {sx0, sy0, sx1 - sx0, sy1 - sy0};
}

inline bool IsAncestor(GameObject* a, GameObject* g) {
    for (GameObject* p = g ? g->parent() : nullptr; p; p = p->parent())
        if (p == a) return true;
    return false;
}

// The nearest ancestor drawn as a 9-slice plate (a card, pill or button face) that a text sits
// on: one under the middle of the text's box (a caption below its button is not on it).
inline GameObject* PlateOf(GameObject* text) {
    Rect box = ScreenRect(*text->GetComponent<RectTransform>());
    Vector2 mid{box.x + box.width / 2, box.y + box.height / 2};
    for (GameObject* p = text; p; p = p->parent())
        if (auto* im = p->GetComponent<Image>(); im && im->enabled && im->sprite && im->sprite->sliced() && im->color.a > 0.5f)
            if (auto* rt = p->GetComponent<RectTransform>(); rt && ScreenRect(*rt).Contains(mid)) return p;
    return nullptr;
}

// Checks one subtree (a window, or the always-visible interface) on a laid-out scene.
inline void Check(Scene& scene, GameObject* root, const Options& o, Report& r,
                  const std::vector<GameObject*>& skip = {}) {
    const float dp = PixelsPerDp();
    const Rect screen{0, 0, static_cast<float>(Screen::width), static_cast<float>(Screen::height)};
    struct Target { Selectable* s; Rect area; };
    std::vector<Target> targets;
    // Drawn words and pictures, for words that run into other words or under a picture.
    struct Ink { GameObject* g; Rect r; std::string label; };
    std::vector<Ink> inks, pictures;

    std::function<void(GameObject*)> walk = [&](GameObject* g) {
        if (!g->activeSelf()) return;
        for (GameObject* s : skip) if (s == g) return;
        if (!Visible(g)) return;
        auto* rt = g->GetComponent<RectTransform>();
        if (rt) {
            Rect rect = ScreenRect(*rt);
            Rect clip = ClipOf(g);
            Rect seen = Intersect(rect, clip);
            bool shown = seen.width > 0.5f && seen.height > 0.5f;
            bool draws = false;
            for (auto& c : g->components())
                if (auto* gr = dynamic_cast<Graphic*>(c.get()); gr && gr->enabled && gr->color.a > 0.02f) draws = true;
            auto* im = g->GetComponent<Image>();
            auto* tx = g->GetComponent<Text>();
            if (im && !im->sprite && tx == nullptr && !OwnSelectable(g) && im->color.a < 0.6f) draws = false;  // dims
            if (draws && shown && g->transform().localScale.x > 0.01f) {
                Rect in = Intersect(seen, screen);
                if (in.width + 1.5f < seen.width || in.height + 1.5f < seen.height)
                    r.Fail(Name(g) + ": cut off by the screen edge");
            }
            if (im && im->enabled && im->sprite && im->type == Image::Type::Simple && im->color.a > 0.5f && shown &&
                g->transform().localScale.x > 0.01f && tx == nullptr)
                pictures.push_back({g, Intersect(seen, screen), Name(g)});
            if (Selectable* s = OwnSelectable(g); s && s->interactable) {
                Rect area{0, 0, 0, 0};
                HitArea(g, s, area);
                Rect vis = Intersect(area, clip);
                if (area.width <= 0 || area.height <= 0) {
                    r.Fail(Name(g) + ": takes no taps");
                } else if (vis.width < 1 || vis.height < 1) {
                    ++r.hidden;
                    if (o.outOfView) o.outOfView->insert(g);
                } else if (o.seen && !o.seen->insert(g).second) {
                    // checked on an earlier page
                } else {
                    ++r.interactables;
                    float w = area.width / dp, h = area.height / dp;
                    if (w + 0.05f < kMinTargetDp || h + 0.05f < kMinTargetDp) {
                        std::ostringstream m;
                        m.precision(3);
                        m << Name(g) << ": touch target " << w << "x" << h << " dp";
                        r.Fail(m.str());
                    }
                    Vector2 mid{vis.x + vis.width / 2, vis.y + vis.height / 2};
                    GameObject* hit = EventSystem::HitTest(scene, mid);
                    Selectable* got = hit ? SelectableOf(hit) : nullptr;
                    if (got != s)
                        r.Fail(Name(g) + ": its middle is covered by " + (hit ? Name(hit) : std::string("nothing")));
                    targets.push_back({s, vis});
                }
            }
            if (tx && tx->enabled && !tx->text.empty() && tx->color.a > 0.02f) {
                if (!shown) {
                    ++r.hidden;
                    if (o.outOfView) o.outOfView->insert(tx);
                } else if (o.seen && !o.seen->insert(tx).second) {
                    // checked on an earlier page
                } else {
                    ++r.texts;
                    TextSettings st = TextSettings::From(*tx, rt->rect);
                    TextLayout lay = RichText::Layout(tx->text, st, *o.metrics);
                    const Affine2& m = rt->toCanvas;
                    float unitScale = std::sqrt(std::fabs(m.a * m.d - m.b * m.c)) * rt->canvasScale;
                    float smallest = lay.fontSize;
                    for (auto& run : lay.runs) smallest = std::min(smallest, run.size);
                    float sp = smallest * unitScale / dp;
                    std::string label = Name(g) + " \"" + tx->text.substr(0, 40) + "\"";
                    if (o.checkTextSize && sp + 0.05f < kMinTextSp) {
                        std::ostringstream s;
                        s.precision(3);
                        s << label << ": text " << sp << " sp";
                        r.Fail(s.str());
                    }
                    if (lay.size.y > rt->rect.height + 2 || (!st.wrap && lay.size.x > rt->rect.width + 2)) {
                        std::ostringstream s;
                        s << label << ": text overflows its box (" << lay.size.x << "x" << lay.size.y << " in "
                          << rt->rect.width << "x" << rt->rect.height << ")";
                        r.Fail(s.str());
                    }
                    // Words beyond their box are reported as overflowing; here only what is inside counts.
                    Rect ink = Intersect(Intersect(InkRect(*rt, lay), ScreenRect(*rt)), clip);
                    if (ink.width > 0.5f && ink.height > 0.5f) {
                        inks.push_back({g, ink, label});
                        // Words keep a little air from the edges of the plate they sit on.
                        if (GameObject* plate = PlateOf(g)) {
                            Rect pr = ScreenRect(*plate->GetComponent<RectTransform>());
                            const float air = 1.5f * dp;
                            if (ink.x < pr.x + air || ink.y < pr.y + air || ink.x + ink.width > pr.x + pr.width - air ||
                                ink.y + ink.height > pr.y + pr.height - air)
                                r.Fail(label + ": touches the edge of " + Name(plate));
                        }
                    }
                    Color bg = Behind(g, o);
                    std::vector<Color> colors;
                    for (auto& run : lay.runs) colors.push_back(run.color);
                    if (colors.empty()) colors.push_back(tx->color);
                    for (Color c : colors) {
                        // An outline stands between the glyph and whatever is behind.
                        Color under = tx->outlineColor.a > 0.5f ? Over(tx->outlineColor, bg) : bg;
                        float ratio = Contrast(Over(c, under), under);
                        if (ratio + 0.005f < kMinContrast) {
                            std::ostringstream s;
                            s.precision(3);
                            s << label << ": contrast " << ratio << ":1";
                            r.Fail(s.str());
                            break;
                        }
                    }
                }
            }
        }
        for (auto& ch : g->children()) walk(ch.get());
    };
    walk(root);

    auto overlapping = [](const Rect& a, const Rect& b) {
        Rect x = Intersect(a, b);
        return x.width > 2.f && x.height > 2.f;
    };
    for (size_t i = 0; i < inks.size(); ++i) {
        for (size_t j = i + 1; j < inks.size(); ++j)
            if (overlapping(inks[i].r, inks[j].r)) r.Fail(inks[i].label + " runs into " + inks[j].label);
        for (const Ink& p : pictures)
            if (!IsAncestor(p.g, inks[i].g) && overlapping(inks[i].r, p.r))
                r.Fail(inks[i].label + ": covered by the picture " + p.label);
    }

    auto nested = [](Selectable* a, Selectable* b) {
        for (GameObject* g = b->gameObject; g; g = g->parent())
            if (g == a->gameObject) return true;
        return false;
    };
    for (size_t i = 0; i < targets.size(); ++i)
        for (size_t j = i + 1; j < targets.size(); ++j) {
            Rect x = Intersect(targets[i].area, targets[j].area);
            if (x.width > 1.5f && x.height > 1.5f) {
                const char* how = nested(targets[i].s, targets[j].s) || nested(targets[j].s, targets[i].s) ? " (nested)" : "";
                r.Fail(Name(targets[i].s->gameObject) + " overlaps " + Name(targets[j].s->gameObject) + how);
            }
        }
}

}  // namespace Audit
