#include "scene/SceneBuilder.h"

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

GameObject* Canvas(Scene& scene, const std::string& name, int sortingOrder) {
    GameObject* g = scene.CreateObject(name);
    g->AddComponent<RectTransform>();
    g->AddComponent<::Canvas>()->sortingOrder = sortingOrder;
    return g;
}
}  // namespace Build
