/*
 * Runs a vertical wheel of buttons that shrink and fade with distance from a marker, and glides
 * the list until the selected child sits on it. SetChilds collects the active children; each
 * working frame then lays out, picks the nearest child unless one was requested, restyles the
 * children, computes the target and moves the list. A snapshot of the inputs lets Update skip this
 * work while nothing changes.
 */
#include "ui/ScrollController.h"

#include <cmath>
#include <initializer_list>
#include <cstdint>
#include <cstring>

#include "floor/ItemButton.h"
#include "platform/Screen.h"
#include "platform/Time.h"
#include "platform/UI.h"

namespace {
// Positions come from the last layout; lay the moved part out again so reads see this frame's
// moves (only that branch: the whole canvas twice a frame was a third of a headless run).
void Relayout(GameObject* g, GameObject* marker) {
    Canvas::LayoutBranch(g);
    if (marker) Canvas::LayoutBranch(marker);
}
}  // namespace

void ScrollController::RemapReferences(const CloneMap& m) {
    // The snapshot was taken with the old references, so the next Update must do a full pass.
    atRest_ = false;
    m.Remap(parentContent);
    m.Remap(center);
    m.Remap(blockImage);
    for (auto*& c : childs) m.Remap(c);
}

void ScrollController::Awake() { PublishInstanceNamed("ScrollController"); }

void ScrollController::Start() { ResetChilds(); }

float ScrollController::WorldY(GameObject* g) {
    if (!g) return 0;
    // Canvas position of the element's origin as of the last layout, which is why moves here are
    // followed by Relayout.
    if (auto* rt = g->GetComponent<RectTransform>()) return rt->toCanvas.Apply({0, 0}).y;
    return g->transform().position().y;
}

void ScrollController::SetWorldY(GameObject* g, float y) {
    if (!g) return;
    auto* rt = g->GetComponent<RectTransform>();
    if (!rt) {
        Vector3 p = g->transform().position();
        g->transform().SetPosition({p.x, y, 0});
        return;
    }
    float parentScale = 1.f;
    if (GameObject* parent = g->parent())
        if (auto* prt = parent->GetComponent<RectTransform>())
            if (std::fabs(prt->toCanvas.d) > 1e-6f) parentScale = prt->toCanvas.d;
    // The anchored position is in the parent's units: under a parent scaled by 2, a move of 30 on
    // the canvas adds 15. A scale near zero counts as 1 to avoid dividing by it.
    rt->anchoredPosition.y += (y - WorldY(g)) / parentScale;
    Relayout(g, nullptr);
}

void ScrollController::SetChilds() {
    atRest_ = false;
    if (!parentContent) return;
    if (auto* rt = parentContent->GetComponent<RectTransform>()) rt->anchoredPosition = {0, 0};
    childs.clear();
    // Inactive children are left out, so `index` counts the active ones and this must run again
    // when that set changes.
    for (auto& ch : parentContent->children())
        if (ch->activeSelf()) childs.push_back(ch.get());
    // With no positive spacing the children keep the positions they already have.
    if (spacing > 0) {
        const int n = static_cast<int>(childs.size());
        for (int i = 0; i < n; ++i)
            if (auto* rt = childs[static_cast<size_t>(i)]->GetComponent<RectTransform>())
                rt->anchoredPosition.y = RestY(i, n, spacing);
        if (auto* rt = parentContent->GetComponent<RectTransform>()) rt->anchoredPosition.x = n == 1 ? loneShift : 0;
    }
    childsPos.assign(childs.size(), 0.f);
    index = 0;
    // The distances measured next need the layout to reflect the moves above.
    Relayout(parentContent, center);
    if (!childs.empty()) {
        ChildsPos();
        CalculateScale();
    }
    SetActualPos();
}

void ScrollController::ResetChilds() {
    SetChilds();
    index = 0;
    if (childs.empty()) return;
    // Offset from the list's own position, as in SetActualPos, so the first child lands on the
    // marker wherever the list sits on screen.
    pos = WorldY(center) - WorldY(childs[0]) + WorldY(parentContent);
    SetWorldY(parentContent, pos);
}

void ScrollController::SetCentering(GameObject* obj) {
    atRest_ = false;
    for (size_t i = 0; i < childs.size(); ++i) {
        if (childs[i] == obj) {
            index = static_cast<int>(i);
            // Stops Update from choosing the nearest child, so the requested index holds until the
            // list arrives. An object that is not in the list leaves the selection as it was.
            isCentering = true;
            return;
        }
    }
}

void ScrollController::ChildsPos() {
    const float markerY = WorldY(center);
    childsPos.resize(childs.size());
    for (size_t i = 0; i < childs.size(); ++i) childsPos[i] = std::fabs(WorldY(childs[i]) - markerY);
}

void ScrollController::ClosestChild() {
    ChildsPos();
    int best = 0;
    for (size_t i = 1; i < childsPos.size(); ++i)
        if (childsPos[i] < childsPos[best]) best = static_cast<int>(i);
    index = best;
}

void ScrollController::CalculateScale() {
    const float markerY = WorldY(center);
    childsPos.resize(childs.size());
    for (size_t i = 0; i < childs.size(); ++i) {
        GameObject* child = childs[i];
        const float d = std::fabs(WorldY(child) - markerY);
        childsPos[i] = d;
        // Full size at the marker, 0.75 at a distance of 100, and zero from 400 on.
        const float s = std::max(1.f - d / 400.f, 0.f);
        if (auto* button = child->GetComponent<ItemButton>()) {
            // Despite its name the flag is true away from the marker: a scale below 0.8 means a
            // distance above 80.
            button->center = s < 0.8f;
            button->ShowAway(button->center);
        }
        child->transform().localScale = {s, s, s};
        if (auto* group = child->GetComponent<CanvasGroup>()) group->alpha = s;
        Vector3 local = child->transform().localPosition;
        child->transform().localPosition = {d, local.y, local.z};
    }
}

void ScrollController::SetActualPos() {
    if (childs.empty() || !parentContent) return;
    if (index < 0 || index >= static_cast<int>(childs.size())) index = 0;
    // The list's own position plus the gap to close. With the marker at 300, the child at 180 and
    // the list at 50, the target is 170: moving the list by 120 brings the child to 300.
    pos = (WorldY(center) - WorldY(childs[static_cast<size_t>(index)])) + WorldY(parentContent);
}

void ScrollController::LerpToBttn() {
    if (!parentContent) return;
    const float current = WorldY(parentContent);
    const float next = Mathf::Lerp(current, pos, Time::deltaTime() * speed);
    // Within half a unit the request counts as fulfilled, and the nearest child decides again from
    // the next working frame.
    if (std::fabs(current - pos) < 0.5f && isCentering) isCentering = false;
    SetWorldY(parentContent, next);
}

namespace {
// Appends words to a buffer that only ever grows, so a frame writes without allocating.
struct Words {
    std::vector<uint32_t>& buf;
    size_t n = 0;
    uint32_t* Grab(size_t k) {
        // Growing may move the storage, so a pointer from one Grab must not be used after the
        // next. With 10 words used and 16 wanted, a short buffer grows to 52.
        if (n + k > buf.size()) buf.resize(2 * (n + k));
        uint32_t* p = buf.data() + n;
        n += k;
        return p;
    }
    void Floats(std::initializer_list<float> vs) { std::memcpy(Grab(vs.size()), vs.begin(), vs.size() * sizeof(float)); }
};

[[gnu::always_inline]] inline void PutPlacement(Words& out, const GameObject* g) {
    const Transform& t = g->transform();
    const RectTransform* rt = g->GetComponent<RectTransform>();
    // One word of flags, two of position, one of rotation and two of scale make 6; five Vector2
    // fields of the rectangle add 10. The second flag bit tells the two lengths apart.
    uint32_t* w = out.Grab(rt ? 16 : 6);
    w[0] = (g->activeSelf() ? 1u : 0u) | (rt ? 2u : 0u);
    std::memcpy(w + 1, &t.localPosition.x, 2 * sizeof(float));
    std::memcpy(w + 3, &t.localEulerAngles.z, sizeof(float));
    std::memcpy(w + 4, &t.localScale.x, 2 * sizeof(float));
    if (!rt) return;
    std::memcpy(w + 6, &rt->anchorMin, sizeof(Vector2));
    std::memcpy(w + 8, &rt->anchorMax, sizeof(Vector2));
    std::memcpy(w + 10, &rt->pivot, sizeof(Vector2));
    std::memcpy(w + 12, &rt->anchoredPosition, sizeof(Vector2));
    std::memcpy(w + 14, &rt->sizeDelta, sizeof(Vector2));
}
}  // namespace

// Writes what the wheel's result depends on into `buf` and returns the number of words used, since
// the buffer itself may be longer.
size_t ScrollController::Read(std::vector<uint32_t>& buf) const {
    Words out{buf};
    out.Floats({static_cast<float>(index), isCentering ? 1.f : 0.f, dragging ? 1.f : 0.f, pos, speed,
                static_cast<float>(childs.size()), static_cast<float>(Screen::width), static_cast<float>(Screen::height)});
    // Up to the root: the canvas's own size follows the screen and its reference resolution.
    for (const GameObject* e = parentContent; e; e = e->parent()) PutPlacement(out, e);
    // The marker's own elements up to where its branch meets the list's.
    for (const GameObject* e = center; e; e = e->parent()) {
        bool shared = false;
        for (const GameObject* q = parentContent; q && !shared; q = q->parent()) shared = q == e;
        // From the shared ancestor upwards the loop over the list has already recorded the
        // elements.
        if (shared) break;
        PutPlacement(out, e);
    }
    // The buttons' scale and sideways slide are this wheel's own output; where each sits in the
    // list and whether it shows are what others change.
    for (GameObject* child : childs) {
        const RectTransform* rt = child->GetComponent<RectTransform>();
        out.Floats({child->activeSelf() ? 1.f : 0.f, child->transform().localScale.x, rt ? rt->anchoredPosition.y : 0.f,
                    rt ? rt->sizeDelta.y : 0.f});
    }
    return out.n;
}

void ScrollController::Update() {
    if (blockImage) blockImage->SetActive(childs.size() > 2);
    if (childs.empty()) return;
    const size_t now = Read(now_);
    // Nothing has changed since a frame that changed nothing itself, so another pass would give
    // the same result.
    if (atRest_ && Same(now)) return;
    // The order matters from here: measuring needs a current layout, the target needs the chosen
    // index, and the move needs the target.
    Relayout(parentContent, center);
    if (!isCentering) ClosestChild();
    CalculateScale();
    SetActualPos();
    if (!dragging) LerpToBttn();
    restCount_ = Read(rest_);
    // Compares the state before this frame's work with the state after it. A list still gliding
    // has a new anchored position, so it does not count as at rest.
    atRest_ = Same(now);
}
