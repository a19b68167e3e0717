#include "platform/Sprite.h"

#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/Log.h"

bool SpriteRegistry::LoadManifest(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        Debug::LogError("Sprite manifest missing: " + path);
        return false;
    }
    nlohmann::json doc = nlohmann::json::parse(in, nullptr, false);
    if (doc.is_discarded() || !doc.is_object() || !doc.contains("sprites") || !doc["sprites"].is_object()) {
        Debug::LogError("Sprite manifest unreadable: " + path);
        return false;
    }
    for (auto& [name, e] : doc["sprites"].items()) {
        if (!e.is_object()) {
            Debug::LogWarning("Sprite entry is not an object: " + name);
            continue;
        }
        Sprite s;
        s.name = name;
        s.file = e.value("file", name + ".png");
        s.region = {e.value("x", 0.f), e.value("y", 0.f), e.value("w", 0.f), e.value("h", 0.f)};
        if (s.region.width <= 0 || s.region.height <= 0) {
            Debug::LogWarning("Sprite has no size: " + name);
            continue;
        }
        if (auto p = e.find("pivot"); p != e.end() && p->is_array() && p->size() == 2)
            s.pivot = {(*p)[0].get<float>(), (*p)[1].get<float>()};
        s.pixelsPerUnit = e.value("ppu", 100.f);
        if (s.pixelsPerUnit <= 0) s.pixelsPerUnit = 100.f;
        if (auto b = e.find("border"); b != e.end() && b->is_array() && b->size() == 4)
            for (int i = 0; i < 4; ++i) s.border[i] = (*b)[i].get<float>();
        Add(std::move(s));
    }
    return true;
}

SpriteRef SpriteRegistry::Add(Sprite sprite) {
    // Replacing keeps the old object so references handed out earlier stay valid.
    auto& slot = sprites_[sprite.name];
    if (slot) *slot = std::move(sprite);
    else slot = std::make_unique<Sprite>(std::move(sprite));
    return slot.get();
}

SpriteRef SpriteRegistry::Find(const std::string& name) const {
    if (name.empty()) return nullptr;
    auto it = sprites_.find(name);
    if (it == sprites_.end()) {
        Debug::LogWarning("Unknown sprite: " + name);
        return nullptr;
    }
    return it->second.get();
}
