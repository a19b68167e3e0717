#include "platform/sdl/SdlRenderer.h"

#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "platform/Log.h"
#include "platform/sdl/SdlFonts.h"

namespace fs = std::filesystem;

namespace {
Uint8 Byte(float v) { return static_cast<Uint8>(std::clamp(v, 0.f, 1.f) * 255.f + 0.5f); }
SDL_Color ToSdl(Color c) { return {Byte(c.r), Byte(c.g), Byte(c.b), Byte(c.a)}; }
// Missing images are drawn in this colour so they stand out.
constexpr Color kPlaceholder{1.f, 0.f, 1.f, 1.f};
constexpr int64_t kTextKeepFrames = 120;
}  // namespace

SdlRenderer::SdlRenderer(SDL_Renderer* renderer, SdlFonts& fonts) : renderer_(renderer), fonts_(fonts) {}

SdlRenderer::~SdlRenderer() { DropTextures(); }

void SdlRenderer::DropTextures() {
    for (auto& [k, im] : images_)
        if (im.texture) SDL_DestroyTexture(im.texture);
    images_.clear();
    for (auto& [k, t] : texts_)
        if (t.texture) SDL_DestroyTexture(t.texture);
    texts_.clear();
}

const SdlRenderer::Image* SdlRenderer::SpriteImage(const Sprite& s) {
    auto it = images_.find(s.file);
    if (it != images_.end()) return it->second.texture ? &it->second : nullptr;
    Image im;
    fs::path rel(s.file);
    bool safe = !s.file.empty() && !rel.is_absolute() &&
                std::none_of(rel.begin(), rel.end(), [](const fs::path& p) { return p == ".."; });
    std::string path = (fs::path(assetsDir_) / "sprites" / rel).string();
    if (!safe) {
        Debug::LogError("Sprite file refused (outside the sprites folder): " + s.file + " (sprite " + s.name + ")");
    } else if (SDL_Surface* surf = IMG_Load(path.c_str())) {
        im.texture = SDL_CreateTextureFromSurface(renderer_, surf);
        im.w = surf->w;
        im.h = surf->h;
        SDL_FreeSurface(surf);
        if (im.texture) SDL_SetTextureBlendMode(im.texture, SDL_BLENDMODE_BLEND);
        else Debug::LogError("Sprite image could not become a texture: " + path + " (" + SDL_GetError() + ")");
    } else {
        Debug::LogError("Sprite image missing or unreadable: " + path + " (" + IMG_GetError() + ")");
    }
    auto& slot = images_[s.file] = im;
    return slot.texture ? &slot : nullptr;
}

const SdlRenderer::TextTexture* SdlRenderer::Text(const DrawCommand& cmd) {
    int px = std::max(1, static_cast<int>(std::lround(cmd.pixelSize)));
    std::string key = std::to_string(px) + (cmd.bold ? "b|" : "|") + cmd.text;
    auto it = texts_.find(key);
    if (it == texts_.end()) {
        TextTexture t;
        if (SDL_Surface* surf = fonts_.Render(cmd.text, px, cmd.bold)) {
            t.texture = SDL_CreateTextureFromSurface(renderer_, surf);
            t.w = surf->w;
            t.h = surf->h;
            SDL_FreeSurface(surf);
            if (t.texture) SDL_SetTextureBlendMode(t.texture, SDL_BLENDMODE_BLEND);
        }
        it = texts_.emplace(key, t).first;
    }
    it->second.lastUsed = frame_;
    return it->second.texture ? &it->second : nullptr;
}

void SdlRenderer::Flush() {
    if (indices_.empty()) return;
    if (batchClipped_) SDL_RenderSetClipRect(renderer_, &batchClip_);
    else SDL_RenderSetClipRect(renderer_, nullptr);
    SDL_RenderGeometry(renderer_, batchTexture_, vertices_.data(), static_cast<int>(vertices_.size()), indices_.data(),
                       static_cast<int>(indices_.size()));
    ++drawCalls_;
    vertices_.clear();
    indices_.clear();
}

void SdlRenderer::Draw(const DrawList& list) {
    ++frame_;
    drawCalls_ = 0;
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    batchTexture_ = nullptr;
    batchClipped_ = false;
    vertices_.clear();
    indices_.clear();

    for (const DrawCommand& cmd : list.commands) {
        SDL_Texture* texture = nullptr;
        bool placeholder = false;
        float texW = 1, texH = 1;
        const Image* image = nullptr;
        const TextTexture* text = nullptr;
        if (cmd.source == DrawCommand::Source::Sprite && cmd.sprite) {
            image = SpriteImage(*cmd.sprite);
            if (image) {
                texture = image->texture;
                texW = static_cast<float>(image->w);
                texH = static_cast<float>(image->h);
            } else {
                placeholder = true;
            }
        } else if (cmd.source == DrawCommand::Source::Text) {
            text = Text(cmd);
            if (!text) continue;
            texture = text->texture;
        }

        SDL_Rect clip{};
        if (cmd.clipped) {
            clip = {static_cast<int>(std::floor(cmd.clip.x)), static_cast<int>(std::floor(cmd.clip.y)),
                    static_cast<int>(std::ceil(cmd.clip.width)), static_cast<int>(std::ceil(cmd.clip.height))};
            if (clip.w <= 0 || clip.h <= 0) continue;
        }
        bool sameClip = cmd.clipped == batchClipped_ &&
                        (!cmd.clipped || (clip.x == batchClip_.x && clip.y == batchClip_.y && clip.w == batchClip_.w && clip.h == batchClip_.h));
        if (texture != batchTexture_ || !sameClip) {
            Flush();
            batchTexture_ = texture;
            batchClipped_ = cmd.clipped;
            batchClip_ = clip;
        }

        int base = static_cast<int>(vertices_.size());
        // Text: the laid-out width came from the metrics; keep the glyphs' real proportions by
        // letting the quad follow the rendered width.
        float stretch = 1.f;
        if (text && cmd.vertices.size() == 4) {
            Vector2 a = cmd.vertices[2].position, b = cmd.vertices[3].position;  // top edge
            float quadW = (b - a).magnitude();
            float quadH = (cmd.vertices[0].position - a).magnitude();
            if (quadW > 0 && quadH > 0 && text->h > 0) stretch = (text->w * quadH / text->h) / quadW;
        }
        for (size_t i = 0; i < cmd.vertices.size(); ++i) {
            const DrawVertex& v = cmd.vertices[i];
            SDL_Vertex out;
            Vector2 p = v.position;
            if (stretch != 1.f && (i == 1 || i == 3)) {
                const Vector2 left = cmd.vertices[i - 1].position;
                p = left + (p - left) * stretch;
            }
            out.position = {p.x, p.y};
            out.color = ToSdl(placeholder ? Color{kPlaceholder.r, kPlaceholder.g, kPlaceholder.b, v.color.a} : v.color);
            if (image) {
                const Rect& r = cmd.sprite->region;
                float rw = r.width > 0 ? r.width : texW, rh = r.height > 0 ? r.height : texH;
                // Regions are measured from the image's lower-left corner.
                out.tex_coord = {(r.x + v.uv.x * rw) / texW, (texH - (r.y + v.uv.y * rh)) / texH};
            } else {
                out.tex_coord = {v.uv.x, 1.f - v.uv.y};
            }
            vertices_.push_back(out);
        }
        for (int idx : cmd.indices) indices_.push_back(base + idx);
    }
    Flush();
    SDL_RenderSetClipRect(renderer_, nullptr);

    // Text textures not drawn for a while go.
    for (auto it = texts_.begin(); it != texts_.end();) {
        if (frame_ - it->second.lastUsed > kTextKeepFrames) {
            if (it->second.texture) SDL_DestroyTexture(it->second.texture);
            it = texts_.erase(it);
        } else {
            ++it;
        }
    }
}
