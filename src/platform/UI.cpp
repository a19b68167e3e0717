/*
 * Places interface elements on their canvas and turns pointer input into presses, drags and text.
 * A layout pass walks down from a canvas, leaving in each RectTransform it visits a local rect, a
 * map to canvas units and the canvas scale; hit tests, sliders and scrolling read those stored
 * results, so layout has to run before them. EventSystem::Process keeps that order: layout when
 * needed, choice of one pointer, then press, hold and release, with the pressed object, scroll
 * area and slider remembered between frames. Text entry and scroll glide run in the Update of
 * their own components.
 */
#include "platform/UI.h"

#include <algorithm>
#include <cmath>

#include "platform/Input.h"
#include "platform/Scene.h"
#include "platform/Screen.h"
#include "platform/Time.h"

// ---- Affine2 ----

bool Affine2::Invert(Affine2& out) const {
    float det = a * d - b * c;
    // A map that flattens everything, such as a zero scale, has no inverse; out is then left
    // untouched.
    if (std::fabs(det) < 1e-12f) return false;
    float id = 1.f / det;
    out.a = d * id;
    out.b = -b * id;
    out.c = -c * id;
    out.d = a * id;
    // The translation goes through the already inverted a to d, so these two lines must come last.
    // out must not be this same object, whose fields are still being read.
    out.tx = -(out.a * tx + out.c * ty);
    out.ty = -(out.b * tx + out.d * ty);
    return true;
}

Affine2 Affine2::Rotate(float degrees) {
    if (degrees == 0.f) return {};  // nearly every element: skip the sine and cosine
    float r = degrees * Mathf::Deg2Rad, cs = std::cos(r), sn = std::sin(r);
    return {cs, sn, -sn, cs, 0, 0};
}

// ---- RectTransform ----

void RectTransform::SetAnchor(Vector2 anchor, Vector2 position, Vector2 size, Vector2 pivotPoint) {
    anchorMin = anchorMax = anchor;
    anchoredPosition = position;
    sizeDelta = size;
    pivot = pivotPoint;
}

void RectTransform::Stretch(float left, float bottom, float right, float top) {
    anchorMin = {0, 0};
    anchorMax = {1, 1};
    pivot = {0.5f, 0.5f};
    // With the anchors on the parent's edges, sizeDelta is what gets added to the parent's size.
    // In a parent 200 wide, left 10 and right 30 give a width of 160 and a centre moved by -10, so
    // the element spans 10 to 170.
    sizeDelta = {-(left + right), -(bottom + top)};
    anchoredPosition = {(left - right) / 2, (bottom - top) / 2};
}

void RectTransform::GetScreenCorners(Vector2 out[4]) const {
    // Starts at the corner with the smallest x and y, then goes up, across and back down.
    Vector2 local[4] = {{rect.x, rect.y}, {rect.x, rect.y + rect.height}, {rect.x + rect.width, rect.y + rect.height}, {rect.x + rect.width, rect.y}};
    for (int i = 0; i < 4; ++i) out[i] = toCanvas.Apply(local[i]) * canvasScale;
}

Vector2 RectTransform::ScreenCenter() const {
    return toCanvas.Apply(rect.center()) * canvasScale;
}

Vector2 RectTransform::ScreenToLocal(Vector2 screen) const {
    Affine2 inv;
    // (0, 0) also stands for failure here, so a caller that must tell the two apart does its own
    // Invert, as ContainsScreenPoint does.
    if (!toCanvas.Invert(inv) || canvasScale == 0) return {0, 0};
    return inv.Apply(screen / canvasScale);
}

bool RectTransform::ContainsScreenPoint(Vector2 screen) const {
    // An element scaled to nothing covers no point (its map can't be inverted).
    Affine2 inv;
    if (!toCanvas.Invert(inv) || canvasScale == 0) return false;
    return rect.Contains(inv.Apply(screen / canvasScale));
}

// ---- Canvas ----

float Canvas::scaleFactor() const {
    if (referenceResolution.x <= 0 || referenceResolution.y <= 0) return 1.f;
    // The smaller ratio wins, so the whole reference area fits. A 1600x900 screen with an 800x600
    // reference gives min(2, 1.5) = 1.5, and size() then reports about 1067x600.
    return std::min(Screen::width / referenceResolution.x, Screen::height / referenceResolution.y);
}

Vector2 Canvas::size() const {
    float s = scaleFactor();
    // A screen of zero width or height gives a scale of 0, which must not be divided by.
    return s > 0 ? Vector2{Screen::width / s, Screen::height / s} : referenceResolution;
}

// Lays out one element from its parent's results; `rect`/`toCanvas` come back as the values its
// children are laid out in (the parent's when it has no RectTransform).
static void LayoutNode(GameObject* g, Rect& rect, Affine2& toCanvas, float scale) {
    auto* rt = g->GetComponent<RectTransform>();
    if (!rt) return;
    const Rect parentRect = rect;
    float ax0 = parentRect.x + rt->anchorMin.x * parentRect.width;
    float ay0 = parentRect.y + rt->anchorMin.y * parentRect.height;
    float ax1 = parentRect.x + rt->anchorMax.x * parentRect.width;
    float ay1 = parentRect.y + rt->anchorMax.y * parentRect.height;
    // Equal anchors leave a span of 0, so sizeDelta is the whole size. Spread anchors make it a
    // correction: in a parent 400 wide, anchors 0.25 and 0.75 with sizeDelta -20 give 180.
    float w = (ax1 - ax0) + rt->sizeDelta.x;
    float h = (ay1 - ay0) + rt->sizeDelta.y;
    const Transform& t = g->transform();
    // The pivot sits at the anchor reference point plus the offsets.
    float px = ax0 + (ax1 - ax0) * rt->pivot.x + rt->anchoredPosition.x + t.localPosition.x;
    float py = ay0 + (ay1 - ay0) * rt->pivot.y + rt->anchoredPosition.y + t.localPosition.y;
    // The rect is placed so that the pivot is the local origin; rotation and scale therefore turn
    // and grow the element about its pivot.
    rt->rect = {-rt->pivot.x * w, -rt->pivot.y * h, w, h};
    // Translate * Rotate * Scale, composed by hand: one product per element instead of three.
    Affine2 local{t.localScale.x, 0, 0, t.localScale.y, px, py};
    if (t.localEulerAngles.z != 0.f) {
        Affine2 r = Affine2::Rotate(t.localEulerAngles.z);
        local.a = r.a * t.localScale.x;
        local.b = r.b * t.localScale.x;
        local.c = r.c * t.localScale.y;
        local.d = r.d * t.localScale.y;
    }
    // The parent's map stands on the left: a point goes through the element's own placement first,
    // then through the parent's.
    rt->toCanvas = toCanvas * local;
    rt->canvasScale = scale;
    rect = rt->rect;
    toCanvas = rt->toCanvas;
}

// Works on copies of the parent's values, so siblings all start from the same ones. Inactive
// children are skipped and keep the results of their last layout; whether g itself is active is
// for the caller to check.
static void LayoutTree(GameObject* g, const Rect& parentRect, const Affine2& parentToCanvas, float scale) {
    Rect myRect = parentRect;
    Affine2 mine = parentToCanvas;
    LayoutNode(g, myRect, mine, scale);
    for (auto& ch : g->children())
        if (ch->activeSelf()) LayoutTree(ch.get(), myRect, mine, scale);
}

// Lays out g and what is below it without visiting siblings. The ancestors' placements are
// computed again on the way down, because g depends on them and they may have changed since the
// last full pass.
void Canvas::LayoutBranch(GameObject* g) {
    if (!g) return;
    // The elements from just below the canvas down to g, bottom first.
    constexpr int kMaxDepth = 48;
    GameObject* path[kMaxDepth];
    int depth = 0;
    Canvas* canvas = nullptr;
    for (GameObject* p = g; p; p = p->parent()) {
        if ((canvas = p->GetComponent<Canvas>())) break;
        if (depth == kMaxDepth) {
            // Deeper than any interface we build: lay out the whole canvas instead.
            if (auto* c = g->GetComponentInParent<Canvas>()) c->Layout();
            return;
        }
        path[depth++] = p;
    }
    if (!canvas) return;
    // g carries the canvas itself, so its branch is the whole canvas.
    if (depth == 0) {
        canvas->Layout();
        return;
    }
    // A full layout skips inactive elements and what is below them: so does this.
    for (int i = 0; i < depth; ++i)
        if (!path[i]->activeSelf()) return;
    Vector2 sz = canvas->size();
    Rect rect{0, 0, sz.x, sz.y};
    Affine2 toCanvas{};
    float scale = canvas->scaleFactor();
    // The canvas's own rect starts at (0, 0), not at its pivot, and its map is the identity:
    // canvas units count from the lower left corner.
    if (auto* rt = canvas->gameObject->GetComponent<RectTransform>()) {
        rt->rect = rect;
        rt->toCanvas = toCanvas;
        rt->canvasScale = scale;
    }
    // path[0] is g, so this runs from just below the canvas to g's parent, each step passing its
    // rect and map on to the next. g is left to LayoutTree, which places it along with its
    // children.
    for (int i = depth - 1; i > 0; --i) LayoutNode(path[i], rect, toCanvas, scale);
    LayoutTree(g, rect, toCanvas, scale);
}

void Canvas::Layout() {
    Vector2 sz = size();
    Rect root{0, 0, sz.x, sz.y};
    float scale = scaleFactor();
    if (auto* rt = gameObject->GetComponent<RectTransform>()) {
        rt->rect = root;
        rt->toCanvas = Affine2{};
        rt->canvasScale = scale;
    }
    for (auto& ch : gameObject->children())
        if (ch->activeSelf()) LayoutTree(ch.get(), root, Affine2{}, scale);
}

// ---- Selectables ----

bool Selectable::IsInteractable() const {
    // One blocking CanvasGroup anywhere from this object up to the root is enough; a permissive
    // group nearer by doesn't override it.
    if (!interactable || !enabled) return false;
    for (GameObject* g = gameObject; g; g = g->parent())
        if (auto* cg = g->GetComponent<CanvasGroup>())
            if (!cg->interactable) return false;
    return true;
}

static void PlayClick(const Selectable& s) {
    if (!s.clickSoundOnPress) return;
    // A control's own clip takes precedence over the shared default. With both empty, or no player
    // hooked up, the click is silent.
    const std::string& clip = s.clickSound.empty() ? EventSystem::defaultClickSound : s.clickSound;
    if (EventSystem::playClickSound && !clip.empty()) EventSystem::playClickSound(clip);
}

void Button::Press() {
    // Checked here as well as in Process, so a press made from code obeys the same conditions as
    // one made by the pointer.
    if (!IsInteractable() || !gameObject->activeInHierarchy()) return;
    PlayClick(*this);
    onClick.Invoke();
}

void Toggle::SetIsOn(bool on) {
    if (isOn == on) return;
    isOn = on;
    // The look changes before listeners run, so they find the toggle already showing its new
    // state. The click sound isn't played here, which keeps changes made from code quiet.
    if (look) look(on);
    onValueChanged.Invoke(on);
}

// Members of Slider that aren't listed start at their defaults in the copy, so a new field that
// should carry over has to be added here.
Slider::Slider(const Slider& o)
    : Behaviour<Slider, Selectable>(o), minValue(o.minValue), maxValue(o.maxValue), wholeNumbers(o.wholeNumbers),
      fillRect(o.fillRect), handleRect(o.handleRect), value_(o.value_) {}

float Slider::normalizedValue() const {
    // An empty range would divide by zero. A reversed range works: from 10 down to 0, a value of
    // 2.5 gives -7.5 / -10 = 0.75.
    return maxValue == minValue ? 0.f : (value_ - minValue) / (maxValue - minValue);
}

void Slider::SetValueWithoutNotify(float v) {
    // The bounds are sorted because minValue may be the larger one.
    v = Mathf::Clamp(v, std::min(minValue, maxValue), std::max(minValue, maxValue));
    if (wholeNumbers) v = std::round(v);
    value_ = v;
    UpdateVisuals();
}

void Slider::SetValue(float v) {
    float old = value_;
    SetValueWithoutNotify(v);
    // Compared after clamping and rounding: with whole numbers, going from 3.2 to 3.4 stores 3
    // both times and raises no second event.
    if (value_ != old) onValueChanged.Invoke(value_);
}

// Only anchors and offsets are set here; the parts move on screen at the next layout. The fill
// stretches from 0 to n, while the handle's two x anchors meet at n, so it keeps the width in its
// sizeDelta.
void Slider::UpdateVisuals() {
    float n = Mathf::Clamp01(normalizedValue());
    if (fillRect) {
        fillRect->anchorMin = {0, 0};
        fillRect->anchorMax = {n, 1};
        fillRect->sizeDelta = {0, 0};
        fillRect->anchoredPosition = {0, 0};
    }
    if (handleRect) {
        handleRect->anchorMin = {n, 0};
        handleRect->anchorMax = {n, 1};
        handleRect->anchoredPosition = {0, 0};
    }
}

void Slider::SetFromScreen(Vector2 screen) {
    auto* rt = gameObject->GetComponent<RectTransform>();
    // The rect comes from the last layout; before the first one there may be no width to divide
    // by.
    if (!rt || rt->rect.width <= 0) return;
    Vector2 local = rt->ScreenToLocal(screen);
    // Past either end the slider stays at that end. With a rect from -100 to 100, local x 50 gives
    // 150 / 200 = 0.75, which is 7.5 on a range of 0 to 10.
    float n = Mathf::Clamp01((local.x - rt->rect.x) / rt->rect.width);
    SetValue(minValue + n * (maxValue - minValue));
}

InputField::InputField(const InputField& o)
    : Behaviour<InputField, Selectable>(o), text(o.text), characterLimit(o.characterLimit),
      textComponent(o.textComponent), placeholder(o.placeholder) {}

void InputField::SetText(const std::string& t) {
    std::string v = t;
    if (characterLimit > 0 && static_cast<int>(v.size()) > characterLimit) {
        // Cut at a character boundary, never inside a UTF-8 sequence.
        size_t cut = static_cast<size_t>(characterLimit);
        while (cut > 0 && (static_cast<unsigned char>(v[cut]) & 0xC0) == 0x80) --cut;
        v.resize(cut);
    }
    // Typing into a full field ends here, with no event.
    if (v == text) return;
    text = v;
    if (textComponent) textComponent->text = text;  // shown in this frame's drawing
    onValueChanged.Invoke(text);
}

void InputField::Submit() {
    onSubmit.Invoke(text);
    onEndEdit.Invoke(text);
}

void InputField::Update() {
    if (isFocused()) {
        const InputFrame& f = Input::frame();
        // Typed text goes in before the keys are handled, so a Backspace in the same frame deletes
        // the newest character.
        if (!f.textInput.empty()) SetText(text + f.textInput);
        for (KeyCode k : f.keysDown) {
            if (k == KeyCode::Backspace && !text.empty()) {
                // Shortened on a copy: SetText compares against text and would raise no event if
                // that had been changed already.
                std::string t = text;
                size_t n = t.size() - 1;
                while (n > 0 && (static_cast<unsigned char>(t[n]) & 0xC0) == 0x80) --n;
                t.resize(n);
                SetText(t);
            } else if (k == KeyCode::Return) {
                // Focus is dropped before the handlers run, so one that focuses another field
                // isn't undone.
                focused = nullptr;
                Submit();  // may hide or rebuild what holds this field: nothing after it
                return;
            }
        }
    }
    // After this frame's keys, so that a typed or deleted character shows in this same frame.
    if (textComponent) textComponent->text = text;
    if (placeholder) placeholder->gameObject->SetActive(text.empty() && !isFocused());
}

// ---- ScrollRect ----

ScrollRect::ScrollRect(const ScrollRect& o)
    : Behaviour<ScrollRect>(o), content(o.content), horizontal(o.horizontal), vertical(o.vertical),
      inertia(o.inertia), decelerationRate(o.decelerationRate), clampToBounds(o.clampToBounds) {}

// Content and viewport rectangles in canvas units.
static bool Bounds(const ScrollRect& s, Rect& view, Rect& content) {
    auto* vr = s.gameObject->GetComponent<RectTransform>();
    if (!vr || !s.content) return false;
    Vector2 v0 = vr->toCanvas.Apply({vr->rect.x, vr->rect.y});
    Vector2 v1 = vr->toCanvas.Apply({vr->rect.x + vr->rect.width, vr->rect.y + vr->rect.height});
    Vector2 c0 = s.content->toCanvas.Apply({s.content->rect.x, s.content->rect.y});
    Vector2 c1 = s.content->toCanvas.Apply({s.content->rect.x + s.content->rect.width, s.content->rect.y + s.content->rect.height});
    // A negative scale swaps the mapped corners; min and fabs keep the origin lowest and the sizes
    // positive.
    view = {std::min(v0.x, v1.x), std::min(v0.y, v1.y), std::fabs(v1.x - v0.x), std::fabs(v1.y - v0.y)};
    content = {std::min(c0.x, c1.x), std::min(c0.y, c1.y), std::fabs(c1.x - c0.x), std::fabs(c1.y - c0.y)};
    return true;
}

// Moves the content and its last laid-out placement together, so a clamp before the next layout
// pass (headless runs lay out only when a pointer moves) sees where the content is now.
static void MoveContent(RectTransform& content, Vector2 d) {
    content.anchoredPosition += d;
    GameObject* parent = content.gameObject->parent();
    auto* prt = parent ? parent->GetComponent<RectTransform>() : nullptr;
    const Affine2 m = prt ? prt->toCanvas : Affine2{};
    // d is in the units of the content's parent, so it goes through the parent's map without the
    // translation: under a parent scaled by 2, moving by 5 shifts the placement by 10. Maps of the
    // content's children stay as they were until the next layout.
    content.toCanvas.tx += m.a * d.x + m.c * d.y;
    content.toCanvas.ty += m.b * d.x + m.d * d.y;
}

// x runs from 0 at the left to 1 at the right, y from 1 at the top to 0 at the bottom. With a view
// from 0 to 100 and content 300 high whose top is at 150, ny is 50 / 200 = 0.25 and y is 0.75.
// Content that fits reports (0, 1).
Vector2 ScrollRect::normalizedPosition() const {
    Rect v, c;
    if (!Bounds(*this, v, c)) return {0, 0};
    float nx = c.width > v.width ? (v.x - c.x) / (c.width - v.width) : 0.f;
    float ny = c.height > v.height ? ((c.y + c.height) - (v.y + v.height)) / (c.height - v.height) : 0.f;
    return {nx, 1.f - ny};
}

void ScrollRect::SetNormalizedPosition(Vector2 p) {
    Rect v, c;
    if (!Bounds(*this, v, c)) return;
    if (horizontal && c.width > v.width) MoveContent(*content, {(v.x - p.x * (c.width - v.width)) - c.x, 0});
    if (vertical && c.height > v.height) {
        // The reverse of normalizedPosition: p.y = 0.75 with that view and content gives 100 +
        // 0.25 * 200 = 150 for the top. p isn't clamped, and no event is raised.
        float wantTop = v.y + v.height + (1.f - p.y) * (c.height - v.height);
        MoveContent(*content, {0, wantTop - (c.y + c.height)});
    }
}

void ScrollRect::Clamp() {
    if (!clampToBounds) return;
    Rect v, c;
    if (!Bounds(*this, v, c)) return;
    if (horizontal) {
        float dx = 0;
        if (c.width <= v.width) dx = v.x - c.x;  // short content sticks to the left
        else if (c.x > v.x) dx = v.x - c.x;
        else if (c.x + c.width < v.x + v.width) dx = (v.x + v.width) - (c.x + c.width);
        if (dx != 0) { MoveContent(*content, {dx, 0}); velocity.x = 0; }
    }
    if (vertical) {
        // Long content may not leave a gap at either end: with a view from 0 to 100 and the
        // content's top at 80, dy is 20. A correction also stops the glide on that axis, or it
        // would push against the edge each frame.
        float dy = 0;
        if (c.height <= v.height) dy = (v.y + v.height) - (c.y + c.height);  // ... to the top
        else if (c.y + c.height < v.y + v.height) dy = (v.y + v.height) - (c.y + c.height);
        else if (c.y > v.y) dy = v.y - c.y;
        if (dy != 0) { MoveContent(*content, {0, dy}); velocity.y = 0; }
    }
}

void ScrollRect::BeginDrag() {
    dragging = true;
    // Grabbing content that is still gliding stops it.
    velocity = {0, 0};
    lastDragVelocity_ = {0, 0};
    onBeginDrag.Invoke();
}

void ScrollRect::Drag(Vector2 d) {
    if (!content) return;
    Vector2 step{horizontal ? d.x : 0.f, vertical ? d.y : 0.f};
    MoveContent(*content, step);
    float dt = Time::unscaledDeltaTime();
    // Speed is per second of unscaled time: a step of 12 in 0.02 s is 600. Process calls this on
    // held frames without movement too, so resting before letting go brings the speed to 0 and no
    // glide follows. A zero-length frame keeps the earlier speed.
    if (dt > 0) lastDragVelocity_ = step / dt;
    onValueChanged.Invoke(normalizedPosition());
}

void ScrollRect::EndDrag() {
    dragging = false;
    if (inertia) velocity = lastDragVelocity_;
    onEndDrag.Invoke();
}

void ScrollRect::Update() {
    if (!content) return;
    if (!dragging && inertia && (velocity.x != 0 || velocity.y != 0)) {
        float dt = Time::unscaledDeltaTime();
        MoveContent(*content, Vector2{horizontal ? velocity.x : 0.f, vertical ? velocity.y : 0.f} * dt);
        // decelerationRate is the share of speed left after one second, whatever the frame rate:
        // at 0.25, a frame of 0.5 s keeps half, and two of them keep a quarter.
        float keep = std::pow(decelerationRate, dt);
        velocity = velocity * keep;
        // Decay alone approaches zero slowly, and until it got there every frame would raise an
        // event.
        if (std::fabs(velocity.x) < 1) velocity.x = 0;
        if (std::fabs(velocity.y) < 1) velocity.y = 0;
        onValueChanged.Invoke(normalizedPosition());
    }
    // Content may be pulled past its bounds during a drag; the first update after release brings
    // it back.
    if (!dragging) Clamp();
}

// ---- EventSystem ----

// The topmost object of g's subtree that takes a hit at `screen`: of the objects that do, the
// one drawn last (last in depth-first order). The walk goes last child first and stops at the
// first hit, and looks at each object's components once.
static GameObject* TopHit(GameObject* g, Vector2 screen) {
    if (!g->activeSelf()) return nullptr;
    auto* rt = g->GetComponent<RectTransform>();
    const CanvasGroup* group = nullptr;  // the first one decides, as GetComponent finds it
    bool mask = false, target = false;
    for (auto& c : g->components()) {
        Component* raw = c.get();
        if (raw == rt) continue;  // nearly every element has one, and it is none of these
        if (!group) group = ComponentAs<CanvasGroup>(raw);
        if (!mask) mask = ComponentAs<RectMask2D>(raw) != nullptr;
        if (!target)
            if (auto* gr = ComponentAs<Graphic>(raw)) target = gr->enabled && gr->raycastTarget;
    }
    // A group that lets pointers through takes everything below it out of the test too.
    if (group && !group->blocksRaycasts) return nullptr;
    int inside = -1;  // not asked yet
    // The answer is kept because each test inverts a matrix, and a masked target would ask twice.
    // Both uses check rt first.
    auto contains = [&] {
        if (inside < 0) inside = rt->ContainsScreenPoint(screen) ? 1 : 0;
        return inside == 1;
    };
    // Only a mask limits children to this rect; without one, a child sticking out can still be hit
    // there.
    if (mask && rt && !contains()) return nullptr;
    const auto& kids = g->children();
    for (auto it = kids.rbegin(); it != kids.rend(); ++it)
        if (GameObject* hit = TopHit(it->get(), screen)) return hit;
    // The object comes after its children because they are drawn over it.
    return rt && target && contains() ? g : nullptr;
}

// Active canvases by sorting order. Reuses one buffer so a frame allocates nothing.
static const std::vector<Canvas*>& Canvases(Scene& scene) {
    // Callers share this one list and the next call refills it, so a reference must not be kept
    // across another HitTest or LayoutAll.
    static std::vector<Canvas*> list;
    list.clear();
    for (Canvas* c : scene.canvases())
        if (c && c->enabled && c->gameObject->activeInHierarchy()) list.push_back(c);
    // Insertion sort: stable, and unlike std::stable_sort it needs no buffer.
    for (size_t i = 1; i < list.size(); ++i)
        for (size_t j = i; j > 0 && list[j - 1]->sortingOrder > list[j]->sortingOrder; --j) std::swap(list[j - 1], list[j]);
    return list;
}

GameObject* EventSystem::HitTest(Scene& scene, Vector2 screen) {
    const auto& canvases = Canvases(scene);
    // Later canvases draw on top: the first of them, from the last, with a hit has the topmost.
    for (auto it = canvases.rbegin(); it != canvases.rend(); ++it)
        if (GameObject* hit = TopHit((*it)->gameObject, screen)) return hit;
    return nullptr;
}

bool EventSystem::IsPointerOverGameObject(int fingerId) {
    // The scene is the one last given to Process; before that, nothing is under the pointer.
    if (!scene_) return false;
    const InputFrame& f = Input::frame();
    if (fingerId >= 0) {
        for (auto& t : f.touches)
            if (t.fingerId == fingerId) return HitTest(*scene_, t.position) != nullptr;
        return false;
    }
    // A negative id means whichever pointer is in use: the first touch if there is one, else the
    // mouse.
    if (!f.touches.empty()) return HitTest(*scene_, f.touches.front().position) != nullptr;
    return HitTest(*scene_, f.mousePosition) != nullptr;
}

// Asks for one T on each object; if that one is disabled, the search goes on with the parent.
template <class T>
static T* FindUp(GameObject* g) {
    for (; g; g = g->parent())
        if (auto* t = g->GetComponent<T>())
            if (t->enabled) return t;
    return nullptr;
}

// Stops at the nearest enabled control even when it isn't interactable. Process rejects it
// afterwards, so a press on a greyed-out button doesn't reach a control further up.
static Selectable* SelectableUp(GameObject* g) {
    for (; g; g = g->parent())
        for (auto& c : g->components())
            if (auto* s = ComponentAs<Selectable>(c.get()))
                if (s->enabled) return s;
    return nullptr;
}

void EventSystem::LayoutAll(Scene& scene) {
    for (Canvas* c : Canvases(scene)) c->Layout();
}

void EventSystem::Process(Scene& scene) {
    scene_ = &scene;
    const InputFrame& f = Input::frame();
    // Drawing needs the layout every frame; without a screen, only pointer activity does.
    bool pointerActive = !f.touches.empty() || f.mouseDown[0] || f.mouseHeld[0] || f.mouseUp[0] || pointerDown_ ||
                         pointerFinger_ >= 0 || f.scrollDelta.x != 0 || f.scrollDelta.y != 0;
    // Hit tests below read stored placements, so this comes first. A scene not yet laid out gets a
    // pass even without a pointer.
    if (layoutEveryFrame || pointerActive || laidOut_ != &scene) LayoutAll(scene);
    laidOut_ = &scene;

    bool down = false, held = false, up = false;
    Vector2 pos;
    // One finger is followed until it lifts, and the others are ignored meanwhile. Its id keeps
    // this branch in use for the frame in which it is missing from the list, so that a release can
    // be made up for it.
    if (!f.touches.empty() || pointerFinger_ >= 0) {
        const Touch* t = nullptr;
        for (auto& tt : f.touches)
            if (pointerFinger_ < 0 ? true : tt.fingerId == pointerFinger_) { t = &tt; break; }
        if (t) {
            pos = t->position;
            down = t->phase == TouchPhase::Began;
            up = t->phase == TouchPhase::Ended || t->phase == TouchPhase::Canceled;
            held = !up;
            pointerFinger_ = up ? -1 : t->fingerId;
        } else {
            up = pointerDown_;  // the finger vanished
            pos = lastPos_;
            pointerFinger_ = -1;
        }
    } else {
        pos = f.mousePosition;
        down = f.mouseDown[0];
        held = f.mouseHeld[0];
        up = f.mouseUp[0];
    }

    if (down) {
        pointerDown_ = true;
        pressPos_ = lastPos_ = pos;
        draggingScroll_ = false;
        GameObject* hit = HitTest(scene, pos);
        Selectable* sel = hit ? SelectableUp(hit) : nullptr;
        // Only remembered here; the click itself waits for the release.
        pressed_ = sel && sel->IsInteractable() ? sel->gameObject : nullptr;
        // Looked up separately from the control, so a press on a button inside a list can still
        // become a scroll.
        scroll_ = hit ? FindUp<ScrollRect>(hit) : nullptr;
        slider_ = dynamic_cast<Slider*>(sel);
        if (slider_ && slider_->IsInteractable()) slider_->SetFromScreen(pos);
        else slider_ = nullptr;
        // Pressing anything but the focused field takes its focus away; a field gains focus only
        // on release.
        if (InputField::focused && (!sel || sel != InputField::focused)) InputField::focused = nullptr;
    }

    if (pointerDown_ && held && !down) {
        Vector2 delta = pos - lastPos_;
        // A slider takes the movement for itself, so dragging one inside a scroll area doesn't
        // scroll.
        if (slider_) {
            slider_->SetFromScreen(pos);
        } else if (scroll_) {
            if (!draggingScroll_ && (pos - pressPos_).magnitude() > dragThresholdPixels) {
                draggingScroll_ = true;
                pressed_ = nullptr;  // a drag is not a click
                scroll_->BeginDrag();
                // The first step covers the whole way from the press, so the content catches up
                // with the pointer: with a threshold of 10 and two moves of 6, it is 12, not 6.
                delta = pos - pressPos_;
            }
            if (draggingScroll_) {
                float s = 1.f;
                if (auto* rt = scroll_->gameObject->GetComponent<RectTransform>()) s = rt->canvasScale > 0 ? rt->canvasScale : 1.f;
                // Pointer movement is in screen pixels and Drag expects canvas units.
                scroll_->Drag(delta / s);
            }
        }
        lastPos_ = pos;
    }

    if (up && pointerDown_) {
        pointerDown_ = false;
        if (draggingScroll_ && scroll_) scroll_->EndDrag();
        else if (pressed_) {
            // Tested again at the release point: a pointer that has slid off the control, or a
            // control disabled meanwhile, gives no click.
            GameObject* hit = HitTest(scene, pos);
            Selectable* sel = hit ? SelectableUp(hit) : nullptr;
            if (sel && sel->gameObject == pressed_ && sel->IsInteractable()) {
                if (auto* b = dynamic_cast<Button*>(sel)) b->Press();
                else if (auto* t = dynamic_cast<Toggle*>(sel)) { PlayClick(*t); t->SetIsOn(!t->isOn); }
                else if (auto* in = dynamic_cast<InputField*>(sel)) InputField::focused = in;
            }
        }
        // These are plain pointers into the scene, so none is kept once the press is over.
        pressed_ = nullptr;
        scroll_ = nullptr;
        slider_ = nullptr;
        draggingScroll_ = false;
    }
}
