/*
 * Turns a JSON manifest into sprites held by name. LoadManifest reads the file, LoadManifestText
 * parses and checks each entry, and Add stores it. Bad optional values fall back to defaults and
 * an entry without a size is skipped, so the load fails only when the file or its "sprites" object
 * can't be read. Loading a second manifest adds to the registry and overwrites equal names, but
 * removes nothing.
 */
#include "platform/Sprite.h"

#include <cfloat>
#include <cmath>
#include <nlohmann/json.hpp>

#include "platform/AssetReader.h"
#include "platform/Log.h"

namespace {
// A number member as a float, or `fallback` (with a warning) when it isn't a finite float.
float Number(const nlohmann::json& v, const std::string& sprite, const char* what, float fallback) {
    if (v.is_number()) {
        double d = v.get<double>();
        // The range is tested while the value is still a double: 1e39 is finite there but doesn't
        // fit a float, so it takes the fallback.
        if (std::isfinite(d) && std::fabs(d) <= FLT_MAX) return static_cast<float>(d);
    }
    Debug::LogWarning("Sprite " + sprite + " has a bad " + what + "; using " + std::to_string(fallback));
    return fallback;
}
float Member(const nlohmann::json& e, const char* key, const std::string& sprite, float fallback) {
    auto it = e.find(key);
    // An absent member takes the fallback silently; only one that is present but bad is warned
    // about.
    return it == e.end() ? fallback : Number(*it, sprite, key, fallback);
}
}  // namespace

bool SpriteRegistry::LoadManifest(const std::string& path) {
    std::string text, why;
    if (!Assets::ReadFile(path, text, &why)) {
        Debug::LogError("Sprite manifest missing: " + path + " (" + why + ")");
        return false;
    }
    return LoadManifestText(text, path);
}

bool SpriteRegistry::LoadManifestText(const std::string& text, const std::string& source) {
    // With exceptions off, a syntax error gives a discarded value, which the next test catches.
    nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object() || !doc.contains("sprites") || !doc["sprites"].is_object()) {
        Debug::LogError("Sprite manifest unreadable: " + source);
        return false;
    }
    for (auto& [name, e] : doc["sprites"].items()) {
        if (!e.is_object()) {
            Debug::LogWarning("Sprite entry is not an object: " + name);
            continue;
        }
        Sprite s;
        s.name = name;
        s.file = name + ".png";
        if (auto f = e.find("file"); f != e.end()) {
            if (f->is_string()) s.file = f->get<std::string>();
            else Debug::LogWarning("Sprite " + name + " has a bad file; using " + s.file);
        }
        s.region = {Member(e, "x", name, 0.f), Member(e, "y", name, 0.f), Member(e, "w", name, 0.f),
                    Member(e, "h", name, 0.f)};
        // Catches an absent "w" or "h" too, since both default to 0.
        if (!(s.region.width > 0) || !(s.region.height > 0)) {
            Debug::LogWarning("Sprite has no size: " + name);
            continue;
        }
        if (auto p = e.find("pivot"); p != e.end() && p->is_array() && p->size() == 2)
            s.pivot = {Number((*p)[0], name, "pivot", 0.5f), Number((*p)[1], name, "pivot", 0.5f)};
        s.pixelsPerUnit = Member(e, "ppu", name, 100.f);
        // Zero or a negative value also becomes 100, so the scale stays positive.
        if (!(s.pixelsPerUnit > 0)) s.pixelsPerUnit = 100.f;
        // Each side falls back alone: one bad number becomes 0 and the other three are kept.
        if (auto b = e.find("border"); b != e.end() && b->is_array() && b->size() == 4)
            for (size_t i = 0; i < 4; ++i) s.border[i] = Number((*b)[i], name, "border", 0.f);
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
    // An empty name gives null without the warning an unknown name gets.
    if (name.empty()) return nullptr;
    auto it = sprites_.find(name);
    if (it == sprites_.end()) {
        Debug::LogWarning("Unknown sprite: " + name);
        return nullptr;
    }
    return it->second.get();
}
