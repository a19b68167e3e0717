/*
 * Turns a scene into an ordered list of triangle commands: world sprites first, then the canvases
 * over them. Build recycles the previous frame's commands, picks a camera and lets BuildWorld
 * collect, sort, project and cull sprites; WalkUI then goes down each canvas, passing opacity and
 * clip to EmitImage and EmitText. Both halves shape geometry in local units with the AddQuad
 * family and hand it a toScreen function that ends in top-left pixels. A command is added to the
 * list before it is filled, so code that finds nothing to draw must drop it again before adding
 * another. Text layouts and work lists live in thread-local storage between builds.
 */
#include "platform/DrawList.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "platform/Assets.h"
#include "platform/Camera.h"
#include "platform/RichText.h"
#include "platform/Scene.h"
#include "platform/SpriteRenderer.h"
#include "platform/UI.h"

namespace {

Color Times(Color c, float alpha) { return {c.r, c.g, c.b, c.a * alpha}; }

// The colour of a vertex: the graphic's colour, times a vertical gradient when one is set.
struct Tint {
    Color base;
    const ColorGradient* gradient = nullptr;
    // The local y span of the gradient: a point at y0 gets the bottom colour, one at y0 + height
    // the top colour, and points outside are clamped to the nearer end.
    float y0 = 0, height = 1;
    Color At(Vector2 p) const {
        if (!gradient) return base;
        float t = height > 0 ? Mathf::Clamp01((p.y - y0) / height) : 0.f;
        const Color& b = gradient->bottom;
        const Color& u = gradient->top;
        return {base.r * Mathf::Lerp(b.r, u.r, t), base.g * Mathf::Lerp(b.g, u.g, t), base.b * Mathf::Lerp(b.b, u.b, t),
                base.a * Mathf::Lerp(b.a, u.a, t)};
    }
};

// Maps a local point to top-left-origin screen pixels.
template <class F>
void AddQuadGrid(DrawCommand& cmd, const float* xs, const float* ys, const float* us, const float* vs, int n, const Tint& tint, F toScreen) {
    // Indices count from the vertices already in the command, so a grid can be appended to earlier
    // geometry. The grid size is recorded only for a grid that starts the command; appending a
    // second one sets it back to 0, since the vertices are then no longer one grid.
    int base = static_cast<int>(cmd.vertices.size());
    cmd.grid = base == 0 ? n : 0;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            Vector2 p{xs[i], ys[j]};
            cmd.vertices.push_back({toScreen(p), tint.At(p), {us[i], vs[j]}});
        }
    for (int j = 0; j + 1 < n; ++j)
        for (int i = 0; i + 1 < n; ++i) {
            // A cell without width or height gets no triangles, but its vertices stay, so the n x
            // n numbering holds. This happens for a sliced sprite with a zero border on one side.
            if (xs[i + 1] - xs[i] <= 0 || ys[j + 1] - ys[j] <= 0) continue;
            // Corners are a bottom left, b bottom right, c top left, d top right in local space.
            // With n = 4, base 0, j = 1 and i = 2 they are 6, 7, 10 and 11, giving triangles
            // 6-7-11 and 6-11-10.
            int a = base + j * n + i, b = a + 1, c = a + n, d = c + 1;
            cmd.indices.insert(cmd.indices.end(), {a, b, d, a, d, c});
        }
}

// The smallest grid, 2 x 2 vertices. The uv rectangle starts at the bottom left, like the local
// one.
template <class F>
void AddQuad(DrawCommand& cmd, Rect r, Rect uv, const Tint& color, F toScreen) {
    float xs[2] = {r.x, r.x + r.width}, ys[2] = {r.y, r.y + r.height};
    float us[2] = {uv.x, uv.x + uv.width}, vs[2] = {uv.y, uv.y + uv.height};
    AddQuadGrid(cmd, xs, ys, us, vs, 2, color, toScreen);
}

// Nine pieces: corners keep their size, edges stretch one way, the middle both ways. Borders
// are in local units; when the rectangle is smaller than the borders they shrink together.
template <class F>
void AddSliced(DrawCommand& cmd, Rect r, const Sprite& s, float unitsPerPixel, const Tint& color, F toScreen) {
    float l = s.border[0] * unitsPerPixel, b = s.border[1] * unitsPerPixel;
    float rr = s.border[2] * unitsPerPixel, t = s.border[3] * unitsPerPixel;
    // Both borders of an axis shrink by the same factor, which keeps their proportion. Borders of
    // 30 and 10 in a width of 20 give k = 0.5, so they become 15 and 5 and the middle column has
    // no width left. Height is handled on its own below.
    if (l + rr > r.width && l + rr > 0) {
        float k = r.width / (l + rr);
        l *= k;
        rr *= k;
    }
    if (b + t > r.height && b + t > 0) {
        float k = r.height / (b + t);
        b *= k;
        t *= k;
    }
    float w = s.region.width > 0 ? s.region.width : 1, h = s.region.height > 0 ? s.region.height : 1;
    float xs[4] = {r.x, r.x + l, r.x + r.width - rr, r.x + r.width};
    float ys[4] = {r.y, r.y + b, r.y + r.height - t, r.y + r.height};
    // Texture cuts come from the unshrunk borders in sprite pixels, so shrunken corners show their
    // whole picture, only smaller. A region 64 wide with borders of 16 is cut at 0, 0.25, 0.75 and
    // 1.
    float us[4] = {0, s.border[0] / w, 1 - s.border[2] / w, 1};
    float vs[4] = {0, s.border[1] / h, 1 - s.border[3] / h, 1};
    AddQuadGrid(cmd, xs, ys, us, vs, 4, color, toScreen);
}

// Pie of a rectangle: a fan from the centre through the points where the sweep meets the edge,
// with the corners inside the sweep added so the edge stays straight.
template <class F>
void AddRadial(DrawCommand& cmd, Rect r, float amount, int origin, bool clockwise, const Tint& color, F toScreen) {
    constexpr float TAU = 2 * Mathf::PI;
    Vector2 c = r.center();
    float hw = r.width / 2, hh = r.height / 2;
    if (hw <= 0 || hh <= 0) return;
    // Start angles for origins 0 to 3: bottom, right, top, left, in local space where y runs up.
    // Other origins are clamped into that range.
    static const float originAngles[4] = {-Mathf::PI / 2, 0, Mathf::PI / 2, Mathf::PI};
    float start = originAngles[std::clamp(origin, 0, 3)];
    float dir = clockwise ? -1.f : 1.f;
    float sweep = Mathf::Clamp01(amount) * TAU;
    // Follows a ray from the centre at angle a to the rectangle's edge: the nearer of the vertical
    // and the horizontal side wins. A ray nearly parallel to a side gets a huge distance for it,
    // which avoids dividing by almost zero.
    auto edge = [&](float a) {
        float dx = std::cos(a), dy = std::sin(a);
        float tx = std::fabs(dx) > 1e-6f ? hw / std::fabs(dx) : 1e30f;
        float ty = std::fabs(dy) > 1e-6f ? hh / std::fabs(dy) : 1e30f;
        float t = std::min(tx, ty);
        return Vector2{c.x + dx * t, c.y + dy * t};
    };
    std::vector<float> offsets{0.f, sweep};
    float corners[4] = {std::atan2(hh, hw), std::atan2(hh, -hw), std::atan2(-hh, -hw), std::atan2(-hh, hw)};
    for (float k : corners) {
        // How far along the sweep the corner lies, from 0 up to a full turn. Two turns are added
        // first because fmod keeps the sign of a negative value. On a square, starting at the top
        // and going clockwise, the top-right corner is at PI/4, so a quarter pie (sweep PI/2)
        // includes it.
        float off = std::fmod((k - start) * dir + 2 * TAU, TAU);
        if (off > 0 && off < sweep) offsets.push_back(off);
    }
    // The fan joins neighbouring points, so they must be in sweep order; the sweep's end was put
    // in before the corners.
    std::sort(offsets.begin(), offsets.end());
    auto uvOf = [&](Vector2 p) { return Vector2{(p.x - r.x) / r.width, (p.y - r.y) / r.height}; };
    int base = static_cast<int>(cmd.vertices.size());
    cmd.grid = 0;
    cmd.vertices.push_back({toScreen(c), color.At(c), {0.5f, 0.5f}});
    for (float off : offsets) {
        Vector2 p = edge(start + dir * off);
        cmd.vertices.push_back({toScreen(p), color.At(p), uvOf(p)});
    }
    // The centre is vertex base and the rim points follow it. Three rim points, as in the quarter
    // pie of a square, make two triangles.
    for (int i = 1; i < static_cast<int>(offsets.size()); ++i) cmd.indices.insert(cmd.indices.end(), {base, base + i, base + i + 1});
}

// ---- world ----

struct WorldItem {
    SpriteRenderer* renderer;
    float y;
    // Position in the hierarchy walk, the last sort key. It makes the order total, so sprites that
    // tie on everything else don't swap places between frames under std::sort, which isn't stable.
    size_t order;
};

// Walks parents before children. An inactive object hides its whole subtree, while a disabled,
// empty or fully transparent renderer hides only itself.
void CollectRenderers(GameObject* g, std::vector<WorldItem>& out) {
    if (!g->activeSelf()) return;
    for (auto& c : g->components())
        if (auto* sr = ComponentAs<SpriteRenderer>(c.get()))
            if (sr->enabled && sr->sprite && sr->color.a > 0) out.push_back({sr, g->transform().position().y, out.size()});
    for (auto& ch : g->children()) CollectRenderers(ch.get(), out);
}

void BuildWorld(Scene& scene, Camera* cam, int W, int H, DrawList& list) {
    thread_local std::vector<WorldItem> items;  // kept: a frame allocates nothing once warm
    items.clear();
    for (auto& r : scene.roots()) CollectRenderers(r.get(), items);
    std::sort(items.begin(), items.end(), [](const WorldItem& a, const WorldItem& b) {
        if (a.renderer->sortingLayer != b.renderer->sortingLayer) return a.renderer->sortingLayer < b.renderer->sortingLayer;
        if (a.renderer->sortingOrder != b.renderer->sortingOrder) return a.renderer->sortingOrder < b.renderer->sortingOrder;
        if (a.y != b.y) return a.y > b.y;  // further up the floor is further away
        return a.order < b.order;
    });

    Vector3 camPos = cam->transform().position();
    // orthographicSize is half the visible height in world units; the width follows the screen's
    // shape. Size 5 on a 1920 x 1080 screen shows about 8.89 units to each side of the camera.
    float halfH = cam->orthographicSize, halfW = halfH * (H > 0 ? static_cast<float>(W) / H : 1.f);
    auto project = [&](Vector3 w) {
        float nx = halfW > 0 ? (w.x - camPos.x) / halfW : 0.f;
        float ny = halfH > 0 ? (w.y - camPos.y) / halfH : 0.f;
        return Vector2{(nx + 1) * 0.5f * W, H - (ny + 1) * 0.5f * H};
    };
    if (halfW > 0 && halfH > 0) {
        // The same mapping as project, written as scale and offset. With size 5 at 1920 x 1080 the
        // scale is 108 and -108; a camera at x = 2 gives offset 960 - 216 = 744, so world x 2
        // lands on 960, the middle. The two must be changed together.
        list.worldScale = {0.5f * W / halfW, -0.5f * H / halfH};
        list.worldOffset = {0.5f * W - camPos.x * list.worldScale.x, 0.5f * H - camPos.y * list.worldScale.y};
    }

    for (const WorldItem& it : items) {
        SpriteRenderer* sr = it.renderer;
        const Sprite& s = *sr->sprite;
        // A sprite with borders is stretched only when the renderer gives a draw size; otherwise
        // it has its natural size. If just one axis of the draw size is positive, the size check
        // below skips the sprite.
        bool sliced = s.sliced() && (sr->drawSize.x > 0 || sr->drawSize.y > 0);
        Vector2 size = sliced ? sr->drawSize : s.sizeInUnits();
        if (size.x <= 0 || size.y <= 0) continue;
        // Places the rectangle so that the pivot is at the local origin. The flips below negate
        // local points, so they mirror the sprite about its pivot and leave its position alone.
        Rect local{-s.pivot.x * size.x, -s.pivot.y * size.y, size.x, size.y};
        const Transform& t = sr->gameObject->transform();
        float fx = sr->flipX ? -1.f : 1.f, fy = sr->flipY ? -1.f : 1.f;
        auto toScreen = [&](Vector2 p) { return project(t.TransformPoint({p.x * fx, p.y * fy, 0})); };

        // The reference holds only until the next Add, which may move the commands in memory.
        DrawCommand& cmd = list.Add();
        cmd.source = DrawCommand::Source::Sprite;
        cmd.sprite = sr->sprite;
        cmd.world = true;
        cmd.owner = sr->gameObject;
        Tint tint{sr->color};
        if (sliced) AddSliced(cmd, local, s, 1.f / s.pixelsPerUnit, tint, toScreen);
        else AddQuad(cmd, local, {0, 0, 1, 1}, tint, toScreen);
        if (cmd.vertices.empty()) {
            list.DropLast();
            continue;
        }

        // Off-screen sprites are dropped here rather than by the renderer.
        float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
        // The box around all transformed vertices, so a rotated or scaled sprite is judged by what
        // it covers on screen. One that merely touches the screen's edge is kept.
        for (auto& v : cmd.vertices) {
            x0 = std::min(x0, v.position.x);
            y0 = std::min(y0, v.position.y);
            x1 = std::max(x1, v.position.x);
            y1 = std::max(y1, v.position.y);
        }
        if (x1 < 0 || y1 < 0 || x0 > W || y0 > H) {
            list.DropLast();
            continue;
        }
        // Items are sorted by layer, so those below the characters come first and the last
        // assignment leaves the length of that leading part. It has to come after the culling, or
        // dropped sprites would be counted.
        if (sr->sortingLayer < SortingLayers::Characters) list.staticCount = list.commands.size();
    }
}

// ---- interface ----

struct UIContext {
    const IFontMetrics& metrics;
    int H;
    DrawList& list;
};

// Passed by value down the walk: a mask narrows it for its own subtree, and siblings still see the
// parent's clip.
struct Clip {
    bool on = false;
    Rect rect;  // top-left origin
};

// The upright box around the four corners, turned from bottom-up to top-left coordinates. With H =
// 1080, corners between y 100 and 300 give a top of 780 and a height of 200. A rotated mask
// therefore clips to its enclosing box, not to its tilted outline.
Rect ScreenBounds(const RectTransform& rt, int H) {
    Vector2 c[4];
    rt.GetScreenCorners(c);
    float x0 = c[0].x, x1 = c[0].x, y0 = c[0].y, y1 = c[0].y;
    for (auto& p : c) {
        x0 = std::min(x0, p.x);
        x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y);
        y1 = std::max(y1, p.y);
    }
    return {x0, H - y1, x1 - x0, y1 - y0};
}

// Rectangles that don't meet give a zero size rather than a negative one, which WalkUI uses to
// skip the subtree.
Rect Intersect(Rect a, Rect b) {
    float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    float x1 = std::min(a.x + a.width, b.x + b.width), y1 = std::min(a.y + a.height, b.y + b.height);
    return {x0, y0, std::max(0.f, x1 - x0), std::max(0.f, y1 - y0)};
}

// Keeps the command just added with list.Add(), or drops it when it draws nothing.
void Finish(DrawCommand& cmd, const Clip& clip, const GameObject* owner, DrawList& list) {
    // Vertices can be there without indices, when each cell had no area. `cmd` must be the newest
    // command, since DropLast removes whichever is at the end.
    if (cmd.vertices.empty() || cmd.indices.empty()) {
        list.DropLast();
        return;
    }
    cmd.clipped = clip.on;
    cmd.clip = clip.rect;
    cmd.owner = owner;
}

// Points into the component, so it's valid only while that component lives; the tints using it
// last no longer than one emit call. Null means the plain colour.
const ColorGradient* GradientOf(const GameObject* g) {
    auto* ug = g->GetComponent<UIGradient>();
    return ug && ug->enabled ? &ug->gradient : nullptr;
}

void EmitImage(const Image& im, const RectTransform& rt, float alpha, const Clip& clip, UIContext& ctx) {
    Rect r = rt.rect;
    if (r.width <= 0 || r.height <= 0) return;
    // The gradient is tied to the full rectangle, before the aspect fit and the fill change it. A
    // half-filled vertical bar thus shows half of the gradient instead of a squeezed whole one.
    Tint color{Times(im.color, alpha), GradientOf(im.gameObject), r.y, r.height};
    if (color.base.a <= 0) return;
    int H = ctx.H;
    auto toScreen = [&](Vector2 p) {
        Vector2 s = rt.toCanvas.Apply(p) * rt.canvasScale;
        return Vector2{s.x, H - s.y};
    };
    DrawCommand& cmd = ctx.list.Add();
    cmd.source = im.sprite ? DrawCommand::Source::Sprite : DrawCommand::Source::Solid;
    cmd.sprite = im.sprite;
    const Sprite* s = im.sprite;

    // Fits the sprite's shape inside the rectangle and centres it. A 2:1 sprite in a 300 x 100 box
    // is 200 wide and moves 50 to the right. Sliced images are left out because stretching is
    // their purpose.
    if (im.preserveAspect && s && s->region.width > 0 && s->region.height > 0 && im.type != Image::Type::Sliced) {
        float aspect = s->region.width / s->region.height;
        if (r.width / r.height > aspect) {
            float w = r.height * aspect;
            r = {r.x + (r.width - w) / 2, r.y, w, r.height};
        } else {
            float h = r.width / aspect;
            r = {r.x, r.y + (r.height - h) / 2, r.width, h};
        }
    }

    switch (im.type) {
        case Image::Type::Sliced:
            // A sprite made at 100 pixels per unit keeps its border pixels as canvas units.
            if (s && s->sliced()) AddSliced(cmd, r, *s, 100.f / s->pixelsPerUnit, color, toScreen);
            else AddQuad(cmd, r, {0, 0, 1, 1}, color, toScreen);
            break;
        case Image::Type::Filled: {
            float f = Mathf::Clamp01(im.fillAmount);
            // The command is already in the list, so leaving early has to drop it.
            if (f <= 0) {
                ctx.list.DropLast();
                return;
            }
            if (im.fillMethod == Image::FillMethod::Horizontal) {
                // The texture is cropped along with the rectangle, so the picture is revealed and
                // not squashed. At f = 0.25 from the right, the quad covers the last quarter and
                // uses u from 0.75 to 1.
                if (im.fillOrigin == 1) AddQuad(cmd, {r.x + r.width * (1 - f), r.y, r.width * f, r.height}, {1 - f, 0, f, 1}, color, toScreen);
                else AddQuad(cmd, {r.x, r.y, r.width * f, r.height}, {0, 0, f, 1}, color, toScreen);
            } else if (im.fillMethod == Image::FillMethod::Vertical) {
                if (im.fillOrigin == 1) AddQuad(cmd, {r.x, r.y + r.height * (1 - f), r.width, r.height * f}, {0, 1 - f, 1, f}, color, toScreen);
                else AddQuad(cmd, {r.x, r.y, r.width, r.height * f}, {0, 0, 1, f}, color, toScreen);
            } else if (f >= 1) {
                // A full pie is just the rectangle; as a quad it keeps its grid mark, which a fan
                // doesn't have.
                AddQuad(cmd, r, {0, 0, 1, 1}, color, toScreen);
            } else {
                AddRadial(cmd, r, f, im.fillOrigin, im.fillClockwise, color, toScreen);
            }
            break;
        }
        case Image::Type::Simple:
            AddQuad(cmd, r, {0, 0, 1, 1}, color, toScreen);
            break;
    }
    Finish(cmd, clip, im.gameObject, ctx.list);
}

// Texts laid out in earlier frames, kept while their text, box, settings and font stay the same:
// laying out allocates, and most texts on screen hold still. An entry not drawn for a while goes.
struct KeptLayout {
    std::string text;
    TextSettings settings;
    const IFontMetrics* metrics = nullptr;
    // The metrics' version at layout time; a different one now means the measurements may be out
    // of date.
    uint64_t fonts = 0;
    TextLayout layout;
    // Number of the build that last drew it. 0 marks a new entry, which works because Build raises
    // the counter before any text is looked up.
    uint64_t used = 0;
};
// Keys are addresses used only for lookup and never followed, so an entry may outlive its text. A
// new Text at the same address is still compared by content and settings before the old layout is
// used.
struct LayoutCache {
    std::unordered_map<const Text*, KeptLayout> entries;
    uint64_t builds = 0;
};
LayoutCache& Layouts() {
    thread_local LayoutCache cache;
    return cache;
}
constexpr uint64_t kLayoutKeepBuilds = 120;

// The reference stays good while other texts are added, because an unordered_map doesn't move its
// elements when it grows. Entries are erased only at the end of Build, after everything is drawn.
const TextLayout& LayoutOf(const Text& tx, const TextSettings& settings, const IFontMetrics& metrics) {
    LayoutCache& cache = Layouts();
    KeptLayout& k = cache.entries[&tx];
    if (k.used == 0 || k.metrics != &metrics || k.fonts != metrics.version() || !(k.settings == settings) || k.text != tx.text) {
        k.text = tx.text;
        k.settings = settings;
        k.metrics = &metrics;
        k.fonts = metrics.version();
        k.layout = RichText::Layout(tx.text, settings, metrics);
    }
    // Set on a hit as well, or texts that never change would expire while still on screen.
    k.used = cache.builds;
    return k.layout;
}

void EmitText(const Text& tx, const RectTransform& rt, float alpha, const Clip& clip, UIContext& ctx) {
    if (tx.text.empty() || tx.color.a * alpha <= 0) return;
    // The settings take in the rectangle, so resizing the box leads to a new layout when they
    // differ.
    const TextLayout& layout = LayoutOf(tx, TextSettings::From(tx, rt.rect), ctx.metrics);
    int H = ctx.H;
    const Affine2& m = rt.toCanvas;
    auto toScreen = [&](Vector2 p) {
        Vector2 s = m.Apply(p) * rt.canvasScale;
        return Vector2{s.x, H - s.y};
    };
    // Turns a run's font size into screen pixels, so glyphs can be rendered at the size they are
    // shown; emitRun skips runs smaller than one pixel.
    float yScale = std::sqrt(m.c * m.c + m.d * m.d) * rt.canvasScale;

    const ColorGradient* gradient = GradientOf(tx.gameObject);
    auto emitRun = [&](const LaidText& run, Vector2 offset, Color color) {
        float px = run.size * yScale;
        if (px < 1.f || color.a <= 0) return;
        DrawCommand& cmd = ctx.list.Add();
        cmd.source = DrawCommand::Source::Text;
        cmd.text = run.text;
        cmd.pixelSize = px;
        cmd.bold = run.bold;
        float asc = ctx.metrics.Ascent(run.size), desc = ctx.metrics.Descent(run.size);
        // The run's origin is on the baseline; the box reaches from the descent below it to the
        // ascent above. With origin y 100, ascent 16 and descent 4 it spans 96 to 116.
        Rect box{run.origin.x + offset.x, run.origin.y - desc + offset.y, run.width, asc + desc};
        AddQuad(cmd, box, {0, 0, 1, 1}, Tint{color, gradient, rt.rect.y, rt.rect.height}, toScreen);
        Finish(cmd, clip, tx.gameObject, ctx.list);
    };

    if (tx.outlineColor.a > 0) {
        // The outline fades with the text's own opacity as well as the group's.
        Color oc = Times(tx.outlineColor, alpha * tx.color.a);
        // Four shifted copies of each run make the outline. All of them are added before the first
        // real run, so one run's outline can't cover its neighbour's glyphs. The shift is 5% of
        // the size but at least 1 unit: 2 at size 40, 1 at size 10.
        for (const LaidText& run : layout.runs) {
            float o = std::max(1.f, run.size * 0.05f);
            const Vector2 offsets[4] = {{-o, -o}, {o, -o}, {-o, o}, {o, o}};
            for (Vector2 d : offsets) emitRun(run, d, oc);
        }
    }
    for (const LaidText& run : layout.runs) emitRun(run, {0, 0}, Times(run.color, alpha));
    for (const LaidSprite& sp : layout.sprites) {
        // An inline sprite whose name isn't known is left out, and the rest of the text still
        // draws. Inline sprites take the group's opacity, but neither outline nor gradient.
        if (!Assets::sprites().Has(sp.sprite)) continue;
        DrawCommand& cmd = ctx.list.Add();
        cmd.source = DrawCommand::Source::Sprite;
        cmd.sprite = Assets::sprites().Find(sp.sprite);
        AddQuad(cmd, sp.rect, {0, 0, 1, 1}, Tint{Times(sp.tint, alpha)}, toScreen);
        Finish(cmd, clip, tx.gameObject, ctx.list);
    }
}

// Draws an object's own graphics before its children, so children appear on top. Opacity
// multiplies on the way down, and once it reaches zero the whole subtree is skipped.
void WalkUI(GameObject* g, float alpha, Clip clip, bool isRoot, UIContext& ctx) {
    if (!g->activeSelf()) return;
    // A canvas further down is drawn on its own, in the canvas order.
    if (!isRoot) {
        if (auto* c = g->GetComponent<Canvas>(); c && c->enabled) return;
    }
    if (auto* cg = g->GetComponent<CanvasGroup>(); cg && cg->enabled) alpha *= Mathf::Clamp01(cg->alpha);
    if (alpha <= 0) return;
    // An object without a RectTransform draws nothing itself, but its children are still visited.
    auto* rt = g->GetComponent<RectTransform>();
    if (rt) {
        if (auto* mask = g->GetComponent<RectMask2D>(); mask && mask->enabled) {
            Rect b = ScreenBounds(*rt, ctx.H);
            // Nested masks only ever narrow the clip. It is set before the components are drawn,
            // so a mask clips its own graphics too.
            clip.rect = clip.on ? Intersect(clip.rect, b) : b;
            clip.on = true;
            if (clip.rect.width <= 0 || clip.rect.height <= 0) return;
        }
        for (auto& c : g->components()) {
            if (!c->enabled) continue;
            if (auto* im = ComponentAs<Image>(c.get())) EmitImage(*im, *rt, alpha, clip, ctx);
            else if (auto* tx = ComponentAs<Text>(c.get())) EmitText(*tx, *rt, alpha, clip, ctx);
        }
    }
    for (auto& ch : g->children()) WalkUI(ch.get(), alpha, clip, false, ctx);
}

// Returns a thread-local list that the next call overwrites. Nested canvases are included, which
// is why WalkUI stops when it meets one: otherwise they would be drawn twice.
const std::vector<Canvas*>& SortedCanvases(Scene& scene) {
    thread_local std::vector<Canvas*> list, found;
    list.clear();
    for (auto& r : scene.roots()) {
        if (!r->activeSelf()) continue;
        found.clear();
        r->GetComponentsInChildren<Canvas>(found, false);
        for (Canvas* c : found)
            if (c->enabled && c->gameObject->activeInHierarchy()) list.push_back(c);
    }
    // In sorting order, those with the same order as found (std::stable_sort would take a
    // buffer from the heap every frame for these few).
    for (size_t i = 1; i < list.size(); ++i) {
        Canvas* c = list[i];
        size_t j = i;
        // The strict comparison never moves a canvas past an equal one, so ties keep the order in
        // which they were found.
        for (; j > 0 && list[j - 1]->sortingOrder > c->sortingOrder; --j) list[j] = list[j - 1];
        list[j] = c;
    }
    return list;
}

// Group opacity from CanvasGroups above a nested canvas.
float InheritedAlpha(GameObject* g) {
    // Starts at the parent because WalkUI applies the canvas's own group. Two groups of 0.5 above
    // it give 0.25.
    float a = 1.f;
    for (GameObject* p = g->parent(); p; p = p->parent())
        if (auto* cg = p->GetComponent<CanvasGroup>(); cg && cg->enabled) a *= Mathf::Clamp01(cg->alpha);
    return a;
}

}  // namespace

// Takes over a dropped command when there is one, so its vertex, index and text storage is used
// again. A field added to DrawCommand must be reset here too, or it would carry over from an
// earlier use.
DrawCommand& DrawList::Add() {
    if (spare.empty()) return commands.emplace_back();
    DrawCommand& cmd = commands.emplace_back(std::move(spare.back()));
    spare.pop_back();
    // Back to a fresh command, keeping the storage of its lists and text.
    cmd.source = DrawCommand::Source::Solid;
    cmd.sprite = nullptr;
    cmd.text.clear();
    cmd.pixelSize = 0;
    cmd.bold = false;
    cmd.vertices.clear();
    cmd.indices.clear();
    cmd.grid = 0;
    cmd.clipped = false;
    cmd.clip = Rect{};
    cmd.world = false;
    cmd.owner = nullptr;
    return cmd;
}

// Needs a non-empty list. The command moves to `spare` instead of being destroyed, and references
// to it are no longer valid.
void DrawList::DropLast() {
    spare.push_back(std::move(commands.back()));
    commands.pop_back();
}

DrawList DrawList::Build(Scene& scene, const IFontMetrics& metrics, int W, int H) {
    DrawList list;
    Build(scene, metrics, W, H, list);
    return list;
}

void DrawList::Build(Scene& scene, const IFontMetrics& metrics, int W, int H, DrawList& list) {
    while (!list.commands.empty()) list.DropLast();
    list.staticCount = 0;
    list.worldScale = list.worldOffset = Vector2{};
    list.clearColor = Color::black();
    Camera* cam = Camera::main;
    // The global main camera may belong to another scene; then this scene's own camera is used.
    if (!cam || cam->gameObject->scene() != &scene) cam = scene.mainCamera();
    if (cam) {
        // The background colour applies even when the camera is inactive and no sprites are drawn.
        list.clearColor = cam->backgroundColor;
        if (cam->isActiveAndEnabled()) BuildWorld(scene, cam, W, H, list);
    }
    UIContext ctx{metrics, H, list};
    LayoutCache& layouts = Layouts();
    ++layouts.builds;
    for (Canvas* c : SortedCanvases(scene)) {
        c->Layout();  // the frame's updates may have moved things since the event pass
        // The walk starts with no clip, so masks above a nested canvas don't affect it, while the
        // opacity of groups above it does.
        WalkUI(c->gameObject, InheritedAlpha(c->gameObject), Clip{}, true, ctx);
    }
    // Forgets layouts not drawn lately, including those of texts that no longer exist. One last
    // used in build 10 survives build 130 and goes in build 131.
    for (auto it = layouts.entries.begin(); it != layouts.entries.end();) {
        if (layouts.builds - it->second.used > kLayoutKeepBuilds) it = layouts.entries.erase(it);
        else ++it;
    }
}
