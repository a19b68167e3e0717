/*
 * Turns short calls into ready interface objects: a child with a RectTransform, then the image,
 * text, button or animator that sits on it. The larger helpers are built from the small ones, so a
 * text button is a rectangle with a sliced image, a stretched label and a hit area, and a window's
 * animator is put together from clips, tracks and keys. Nothing is kept here between calls. The
 * objects belong to the scene tree, so the raw pointers handed back are for wiring, not for
 * deleting.
 */
#include "scene/SceneBuilder.h"

#include <algorithm>

#include "platform/Assets.h"
#include "platform/Scene.h"

namespace Build {
GameObject* Rect(GameObject* parent, const std::string& name, Vector2 anchor, Vector2 pos, Vector2 size, Vector2 pivot) {
    GameObject* g = parent->CreateChild(name);
    g->AddComponent<RectTransform>()->SetAnchor(anchor, pos, size, pivot);
    return g;
}

// The four insets run left, bottom, right, top. A negative inset reaches past the parent's edge,
// which is how HitPad makes an area larger than its button.
GameObject* Stretch(GameObject* parent, const std::string& name, float l, float b, float r, float t) {
    GameObject* g = parent->CreateChild(name);
    g->AddComponent<RectTransform>()->Stretch(l, b, r, t);
    return g;
}

Image* AddImage(GameObject* g, const std::string& sprite, Color color, Image::Type type) {
    auto* im = g->AddComponent<Image>();
    // An empty name skips the lookup and leaves the sprite null, as HitPad does for its clear
    // area.
    im->sprite = sprite.empty() ? nullptr : Assets::sprites().Find(sprite);
    im->color = color;
    im->type = type;
    return im;
}

Text* AddText(GameObject* g, const std::string& text, float size, Color color, TextAnchor align) {
    auto* t = g->AddComponent<::Text>();
    t->text = text;
    t->fontSize = size;
    t->color = color;
    t->alignment = align;
    return t;
}

std::shared_ptr<AnimationClip> Clip(const std::string& name, float length) {
    auto c = std::make_shared<AnimationClip>();
    c->name = name;
    c->length = length;
    return c;
}

void Track(AnimationClip& clip, const std::string& path, AnimProperty property, AnimationCurve curve) {
    AnimTrack t;
    t.path = path;
    t.property = property;
    t.curve = std::move(curve);
    clip.tracks.push_back(std::move(t));
}

AnimationCurve Keys(std::initializer_list<std::pair<float, float>> keys) {
    std::vector<Keyframe> k;
    for (auto& [t, v] : keys) k.push_back({t, v, 0, 0});
    return AnimationCurve(k);
}

Text* Label(GameObject* parent, const std::string& name, Vector2 anchor, Vector2 pos, Vector2 size,
            const std::string& text, float fontSize, Color color, TextAnchor align) {
    Text* t = AddText(Rect(parent, name, anchor, pos, size), text, fontSize, color, align);
    t->autoSize = true;
    t->minSize = std::min(fontSize, 36.f);  // never under 12 sp
    return t;
}

Button* TextButton(GameObject* parent, const std::string& name, Vector2 anchor, Vector2 pos, Vector2 size,
                   const std::string& sprite, const std::string& label, std::function<void()> onClick,
                   LabelStyle style, Text** labelOut) {
    GameObject* g = Rect(parent, name, anchor, pos, size);
    AddImage(g, sprite, Color::white(), Image::Type::Sliced);
    auto* b = g->AddComponent<Button>();
    // An empty label with no labelOut makes no text child, so a caller can add its own. With
    // labelOut the label exists even while its text is empty.
    if (!label.empty() || labelOut) {
        GameObject* t = Stretch(g, "Label", style.inset, 6, style.inset, 6);
        Text* text = AddText(t, label, style.fontSize, Color::white());
        text->bold = true;
        text->wrap = style.wrap;
        text->autoSize = true;
        text->minSize = 36;  // 12 sp
        if (labelOut) *labelOut = text;
    }
    HitPad(g);  // a finger needs 50 dp, whatever the button looks like
    if (onClick) b->onClick.AddListener(std::move(onClick));
    return b;
}

void HitPad(GameObject* g, Vector2 minimum) {
    auto* rt = g->GetComponent<RectTransform>();
    if (!rt) return;
    // Each side gets half of what is missing: a 520 by 130 button against 150 by 150 gives padX 0
    // and padY 10. The size is read from sizeDelta, so this suits a rectangle of fixed size, not a
    // stretched one.
    float padX = std::max(0.f, (minimum.x - rt->sizeDelta.x) / 2);
    float padY = std::max(0.f, (minimum.y - rt->sizeDelta.y) / 2);
    if (padX == 0 && padY == 0) return;
    GameObject* pad = Stretch(g, "HitArea", -padX, -padY, -padX, -padY);
    AddImage(pad, "", Color::clear());
}

// Windows: the root keeps its animator running; "Panel" is what shows and takes hits.
Animator* AddWindowAnimator(GameObject* window, bool reward, bool unlock, const std::string& scaled) {
    auto* a = window->AddComponent<Animator>();
    a->unscaledTime = true;  // windows animate while an ad pauses the game
    // A closing window takes no more presses: a second tap on a buy button while it shrinks
    // would pay a second time.
    if (!window->GetComponent<CanvasGroup>()) window->AddComponent<CanvasGroup>();
    // The state the window starts in: it switches Panel off and blocks presses through the root's
    // CanvasGroup, so the window is hidden before its first Show.
    auto closed = Clip("Closed", 0.01f);
    Track(*closed, "Panel", AnimProperty::Active, AnimationCurve::Constant(0, 0.01f, 0));
    Track(*closed, "", AnimProperty::Interactable, AnimationCurve::Constant(0, 0.01f, 0));
    auto show = Clip("Show", 0.25f);
    Track(*show, "Panel", AnimProperty::Active, AnimationCurve::Constant(0, 0.25f, 1));
    Track(*show, scaled, AnimProperty::Scale, Keys({{0, 0.85f}, {0.16f, 1.04f}, {0.25f, 1}}));
    Track(*show, "", AnimProperty::Interactable, AnimationCurve::Constant(0, 0.25f, 1));
    auto hide = Clip("Hide", 0.18f);
    Track(*hide, scaled, AnimProperty::Scale, Keys({{0, 1}, {0.18f, 0.85f}}));
    // The key at 0.17 holds the panel on until the shrink is nearly done; without it the value
    // would start falling at the first frame.
    Track(*hide, "Panel", AnimProperty::Active, Keys({{0, 1}, {0.17f, 1}, {0.18f, 0}}));
    Track(*hide, "", AnimProperty::Interactable, AnimationCurve::Constant(0, 0.18f, 0));
    a->AddState("Closed", closed);
    a->AddState("Shown", show);
    a->AddState("Hidden", hide);
    a->AddTriggerTransition("Show", "Shown");
    a->AddTriggerTransition("Hide", "Hidden");
    // The Reward and Unlock clips switch Panel and its presses on themselves, so they do not
    // depend on Show having set them. They scale Panel even when `scaled` names another child.
    if (reward) {
        auto r = Clip("Reward", 0.35f);
        Track(*r, "Panel", AnimProperty::Active, AnimationCurve::Constant(0, 0.35f, 1));
        Track(*r, "Panel", AnimProperty::Scale, Keys({{0, 1}, {0.15f, 1.08f}, {0.35f, 1}}));
        Track(*r, "", AnimProperty::Interactable, AnimationCurve::Constant(0, 0.35f, 1));
        a->AddState("Rewarded", r);
        a->AddTriggerTransition("Reward", "Rewarded");
    }
    if (unlock) {
        auto u = Clip("Unlock", 0.35f);
        Track(*u, "Panel", AnimProperty::Active, AnimationCurve::Constant(0, 0.35f, 1));
        Track(*u, "Panel", AnimProperty::Scale, Keys({{0, 0.7f}, {0.2f, 1.1f}, {0.35f, 1}}));
        Track(*u, "", AnimProperty::Interactable, AnimationCurve::Constant(0, 0.35f, 1));
        a->AddState("Unlocked", u);
        a->AddTriggerTransition("Unlock", "Unlocked");
    }
    a->defaultState = "Closed";
    return a;
}

GameObject* Canvas(Scene& scene, const std::string& name, int sortingOrder) {
    GameObject* g = scene.CreateObject(name);
    g->AddComponent<RectTransform>();
    // The leading :: is needed: inside this namespace a plain Canvas means this function, not the
    // component.
    g->AddComponent<::Canvas>()->sortingOrder = sortingOrder;
    return g;
}

SpriteRef SpriteOr(SpriteRef set, const char* name) { return set ? set : Assets::Sprite(name); }

// The caption hangs from its top edge, 79 units under the button's centre whatever the height: a
// button 150 high gives 75 + 4, one 170 high gives 85 - 6. Buttons that share a centre line
// therefore get captions that line up.
Text* Caption(GameObject* button, const std::string& words) {
    // One line for every button of the row, whatever the button's size.
    const float below = (button->GetComponent<RectTransform>()->sizeDelta.y - 150) / 2;
    // One line: a caption that wraps drops below the screen's edge on a phone.
    GameObject* g = Rect(button, "Caption", {0.5f, 0}, {0, below - 4}, {196, 44}, {0.5f, 1});
    Text* t = AddText(g, words, 36, Color::white());
    t->wrap = false;
    t->outlineColor = Color::FromHex(0x1E2A3A);  // legible over any floor
    return t;
}
}  // namespace Build
