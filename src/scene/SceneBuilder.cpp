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

GameObject* Stretch(GameObject* parent, const std::string& name, float l, float b, float r, float t) {
    GameObject* g = parent->CreateChild(name);
    g->AddComponent<RectTransform>()->Stretch(l, b, r, t);
    return g;
}

Image* AddImage(GameObject* g, const std::string& sprite, Color color, Image::Type type) {
    auto* im = g->AddComponent<Image>();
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

void HitPad(GameObject* g, Vector2 minimum) {
    auto* rt = g->GetComponent<RectTransform>();
    if (!rt) return;
    float padX = std::max(0.f, (minimum.x - rt->sizeDelta.x) / 2);
    float padY = std::max(0.f, (minimum.y - rt->sizeDelta.y) / 2);
    if (padX == 0 && padY == 0) return;
    GameObject* pad = Stretch(g, "HitArea", -padX, -padY, -padX, -padY);
    AddImage(pad, "", Color::clear());
}

GameObject* Canvas(Scene& scene, const std::string& name, int sortingOrder) {
    GameObject* g = scene.CreateObject(name);
    g->AddComponent<RectTransform>();
    g->AddComponent<::Canvas>()->sortingOrder = sortingOrder;
    return g;
}
}  // namespace Build
