#include "platform/sdl/SdlRenderer.h"

#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/AssetReader.h"
#include "platform/FileIO.h"
#include "platform/Log.h"
#include "platform/sdl/SdlAssetReader.h"
#include "platform/sdl/SdlFonts.h"

namespace {
Uint8 Byte(float v) { return static_cast<Uint8>(std::clamp(v, 0.f, 1.f) * 255.f + 0.5f); }
SDL_Color ToSdl(Color c) { return {Byte(c.r), Byte(c.g), Byte(c.b), Byte(c.a)}; }
// Missing images are drawn in this colour so they stand out.
constexpr Color kPlaceholder{1.f, 0.f, 1.f, 1.f};
constexpr int64_t kTextKeepFrames = 120;
constexpr int64_t kScaledKeepFrames = 30;
constexpr int kScaledMaxPixels = 512 * 512;
}  // namespace

SdlRenderer::SdlRenderer(SDL_Renderer* renderer, SdlFonts& fonts) : renderer_(renderer), fonts_(fonts) {
    SDL_RendererInfo info;
    software_ = SDL_GetRendererInfo(renderer_, &info) == 0 && std::strcmp(info.name, "software") == 0;
}

SdlRenderer::~SdlRenderer() { DropTextures(); }

void SdlRenderer::DropTextures() {
    for (auto& [k, im] : images_) {
        if (im.texture) SDL_DestroyTexture(im.texture);
        if (im.pixels) SDL_FreeSurface(im.pixels);
    }
    images_.clear();
    for (auto& [k, sc] : scaled_)
        if (sc.texture) SDL_DestroyTexture(sc.texture);
    scaled_.clear();
    for (auto& [k, t] : texts_)
        if (t.texture) SDL_DestroyTexture(t.texture);
    texts_.clear();
    if (staticLayers_) SDL_DestroyTexture(staticLayers_);
    staticLayers_ = nullptr;
    staticValid_ = false;
}

const SdlRenderer::Image* SdlRenderer::SpriteImage(const Sprite& s) {
    auto it = images_.find(s.file);
    if (it != images_.end()) return it->second.texture ? &it->second : nullptr;
    Image im;
    std::string path = FileIO::Join(assetsDir_, "sprites/" + s.file);
    std::string bytes, why;
    SDL_Surface* surf = nullptr;
    if (!Assets::SafeRelative(s.file)) {
        Debug::LogError("Sprite file refused (outside the sprites folder): " + s.file + " (sprite " + s.name + ")");
    } else if (!Assets::ReadFile(path, bytes, &why)) {
        Debug::LogError("Sprite image missing or unreadable: " + path + " (" + why + ")");
    } else if (!(surf = IMG_Load_RW(SdlAssets::FromBytes(bytes), 1))) {
        Debug::LogError("Sprite image unreadable: " + path + " (" + IMG_GetError() + ")");
    } else {
        im.texture = SDL_CreateTextureFromSurface(renderer_, surf);
        im.w = surf->w;
        im.h = surf->h;
        if (software_) im.pixels = SDL_ConvertSurfaceFormat(surf, SDL_PIXELFORMAT_ARGB8888, 0);
        SDL_FreeSurface(surf);
        if (im.pixels && SDL_LockSurface(im.pixels) == 0) {
            im.opaque = true;
            const auto* px = static_cast<const uint8_t*>(im.pixels->pixels);
            for (int y = 0; y < im.h && im.opaque; ++y) {
                const auto* row = reinterpret_cast<const uint32_t*>(px + y * im.pixels->pitch);
                for (int x = 0; x < im.w; ++x)
                    if ((row[x] >> 24) != 0xFF) { im.opaque = false; break; }
            }
            SDL_UnlockSurface(im.pixels);
        }
        if (im.texture) SDL_SetTextureBlendMode(im.texture, SDL_BLENDMODE_BLEND);
        else Debug::LogError("Sprite image could not become a texture: " + path + " (" + SDL_GetError() + ")");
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

SDL_Texture* SdlRenderer::ScaledCopy(const Image& image, const SDL_Rect& src, int w, int h, int flip, bool& opaque) {
    ScaledKey key{&image, src.x, src.y, src.w, src.h, w, h, flip};
    auto it = scaled_.find(key);
    if (it == scaled_.end()) {
        Scaled fresh;
        fresh.firstSeen = fresh.lastUsed = frame_;
        scaled_.emplace(key, fresh);
        ++scaledOnce_;
        return nullptr;  // drawn scaled this once
    }
    Scaled& sc = it->second;
    sc.lastUsed = frame_;
    if (!sc.made && frame_ > sc.firstSeen) {
        sc.made = true;
        SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
        SDL_Rect s = src;
        if (out && SDL_SoftStretchLinear(image.pixels, &s, out, nullptr) == 0) {
            auto* px = static_cast<uint32_t*>(out->pixels);
            int pitch = out->pitch / 4;
            if (flip & SDL_FLIP_HORIZONTAL)
                for (int y = 0; y < h; ++y) std::reverse(px + y * pitch, px + y * pitch + w);
            if (flip & SDL_FLIP_VERTICAL)
                for (int y = 0; y < h / 2; ++y) std::swap_ranges(px + y * pitch, px + y * pitch + w, px + (h - 1 - y) * pitch);
            sc.opaque = true;
            for (int y = 0; y < h && sc.opaque; ++y)
                for (int x = 0; x < w; ++x)
                    if ((px[y * pitch + x] >> 24) != 0xFF) { sc.opaque = false; break; }
            sc.texture = SDL_CreateTextureFromSurface(renderer_, out);
        }
        if (out) SDL_FreeSurface(out);
    }
    opaque = sc.opaque;
    return sc.texture;
}

void SdlRenderer::ApplyClip(bool clipped, const SDL_Rect& clip) {
    if (clipped == clipOn_ && (!clipped || (clip.x == clipNow_.x && clip.y == clipNow_.y && clip.w == clipNow_.w && clip.h == clipNow_.h)))
        return;
    SDL_RenderSetClipRect(renderer_, clipped ? &clip : nullptr);
    clipOn_ = clipped;
    clipNow_ = clip;
}

bool SdlRenderer::DrawAsRects(const DrawCommand& cmd, SDL_Texture* texture, const Image* image, const TextTexture* text,
                              bool placeholder, const SDL_Rect& clip) {
    const int n = cmd.grid;
    if (n < 2 || cmd.vertices.size() != static_cast<size_t>(n * n)) return false;
    const auto& v = cmd.vertices;
    const Color c0 = v[0].color;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            const DrawVertex& p = v[j * n + i];
            if (!(p.color == c0)) return false;
            if (std::fabs(p.position.x - v[i].position.x) > 0.01f || std::fabs(p.position.y - v[j * n].position.y) > 0.01f)
                return false;
        }
    Flush();  // what was queued before draws first
    ApplyClip(cmd.clipped, clip);
    Color c = placeholder ? Color{kPlaceholder.r, kPlaceholder.g, kPlaceholder.b, c0.a} : c0;
    SDL_Color col = ToSdl(c);
    if (texture) {
        SDL_SetTextureColorMod(texture, col.r, col.g, col.b);
        SDL_SetTextureAlphaMod(texture, col.a);
        SetBlend(texture, image && image->opaque && !placeholder && col.a == 255);
    } else {
        SDL_SetRenderDrawColor(renderer_, col.r, col.g, col.b, col.a);
    }
    float texW = image ? static_cast<float>(image->w) : 1.f, texH = image ? static_cast<float>(image->h) : 1.f;
    auto texX = [&](float u) {
        if (!image) return u;
        const Rect& r = cmd.sprite->region;
        return r.x + u * (r.width > 0 ? r.width : texW);
    };
    auto texY = [&](float vv) {
        if (!image) return 1.f - vv;
        const Rect& r = cmd.sprite->region;
        return texH - (r.y + vv * (r.height > 0 ? r.height : texH));
    };
    for (int j = 0; j + 1 < n; ++j)
        for (int i = 0; i + 1 < n; ++i) {
            const DrawVertex& a = v[j * n + i];          // lower-left corner of the cell
            const DrawVertex& b = v[(j + 1) * n + i + 1];  // upper-right
            float x0 = a.position.x, x1 = b.position.x, y0 = b.position.y, y1 = a.position.y;
            float u0 = a.uv.x, u1 = b.uv.x, v0 = b.uv.y, v1 = a.uv.y;  // v0: the cell's top
            int flip = SDL_FLIP_NONE;
            if (x1 < x0) { std::swap(x0, x1); std::swap(u0, u1); }
            if (y1 < y0) { std::swap(y0, y1); std::swap(v0, v1); }
            if (x1 - x0 < 1e-3f || y1 - y0 < 1e-3f) continue;
            // Edges snap to whole pixels, each edge on its own, so neighbouring cells meet exactly.
            int ix0 = static_cast<int>(std::lround(x0)), ix1 = static_cast<int>(std::lround(x1));
            int iy0 = static_cast<int>(std::lround(y0)), iy1 = static_cast<int>(std::lround(y1));
            if (ix1 <= ix0 || iy1 <= iy0) continue;
            SDL_Rect dst{ix0, iy0, ix1 - ix0, iy1 - iy0};
            if (!texture) {
                SDL_RenderFillRect(renderer_, &dst);
                ++drawCalls_;
                continue;
            }
            if (text) {
                // Glyphs keep their own proportions; the laid-out width only came from metrics.
                // Within a pixel or two of the box they are drawn unscaled: stretching by a
                // rounding pixel made the lines of one paragraph differ in size.
                if (text->h > 0 && std::abs(dst.h - text->h) <= 2) {
                    dst.y += (dst.h - text->h) / 2;
                    dst.h = text->h;
                    dst.w = text->w;
                } else if (text->h > 0) {
                    dst.w = static_cast<int>(std::lround(static_cast<float>(text->w) * dst.h / text->h));
                }
                SDL_RenderCopy(renderer_, texture, nullptr, &dst);
                ++drawCalls_;
                continue;
            }
            float sx0 = texX(u0), sx1 = texX(u1), sy0 = texY(v0), sy1 = texY(v1);
            if (sx1 < sx0) { std::swap(sx0, sx1); flip |= SDL_FLIP_HORIZONTAL; }
            if (sy1 < sy0) { std::swap(sy0, sy1); flip |= SDL_FLIP_VERTICAL; }
            SDL_Rect src{static_cast<int>(std::lround(sx0)), static_cast<int>(std::lround(sy0)),
                         static_cast<int>(std::lround(sx1 - sx0)), static_cast<int>(std::lround(sy1 - sy0))};
            if (src.w <= 0 || src.h <= 0) continue;
            if (software_ && image && image->pixels && (flip != SDL_FLIP_NONE || src.w != dst.w || src.h != dst.h) &&
                dst.w * dst.h <= kScaledMaxPixels) {
                bool opaque = false;
                if (SDL_Texture* t = ScaledCopy(*image, src, dst.w, dst.h, flip, opaque)) {
                    SDL_SetTextureColorMod(t, col.r, col.g, col.b);
                    SDL_SetTextureAlphaMod(t, col.a);
                    SDL_SetTextureBlendMode(t, opaque && col.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
                    SDL_RenderCopy(renderer_, t, nullptr, &dst);
                    ++drawCalls_;
                    continue;
                }
            }
            if (flip == SDL_FLIP_NONE) SDL_RenderCopy(renderer_, texture, &src, &dst);
            else SDL_RenderCopyEx(renderer_, texture, &src, &dst, 0.0, nullptr, static_cast<SDL_RendererFlip>(flip));
            ++drawCalls_;
        }
    return true;
}

void SdlRenderer::Flush() {
    if (indices_.empty()) return;
    ApplyClip(batchClipped_, batchClip_);
    if (batchTexture_) {
        // Geometry carries its colour in the vertices.
        SDL_SetTextureColorMod(batchTexture_, 255, 255, 255);
        SDL_SetTextureAlphaMod(batchTexture_, 255);
        SetBlend(batchTexture_, batchOpaque_);
    }
    SDL_RenderGeometry(renderer_, batchTexture_, vertices_.data(), static_cast<int>(vertices_.size()), indices_.data(),
                       static_cast<int>(indices_.size()));
    ++drawCalls_;
    vertices_.clear();
    indices_.clear();
}

void SdlRenderer::DrawRange(const DrawList& list, size_t begin, size_t end) {
    for (size_t ci = begin; ci < end; ++ci) {
        const DrawCommand& cmd = list.commands[ci];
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
        if (DrawAsRects(cmd, texture, image, text, placeholder, clip)) continue;
        bool sameClip = cmd.clipped == batchClipped_ &&
                        (!cmd.clipped || (clip.x == batchClip_.x && clip.y == batchClip_.y && clip.w == batchClip_.w && clip.h == batchClip_.h));
        if (texture != batchTexture_ || !sameClip) {
            Flush();
            batchTexture_ = texture;
            batchClipped_ = cmd.clipped;
            batchClip_ = clip;
            batchOpaque_ = image && image->opaque && !placeholder;
        }
        if (batchOpaque_)
            for (const DrawVertex& v : cmd.vertices)
                if (v.color.a < 1.f) { batchOpaque_ = false; break; }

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
}

uint64_t SdlRenderer::StaticPrint(const DrawList& list, int w, int h) {
    uint64_t x = 1469598103934665603ull;
    auto mix64 = [&](uint64_t v) { x = (x ^ v) * 1099511628211ull; };
    auto mix = [&](const void* p, size_t n) {
        const auto* b = static_cast<const unsigned char*>(p);
        size_t i = 0;
        for (; i + 8 <= n; i += 8) {
            uint64_t v;
            std::memcpy(&v, b + i, 8);
            mix64(v);
        }
        for (; i < n; ++i) mix64(b[i]);
    };
    mix64(static_cast<uint64_t>(w) << 32 | static_cast<uint32_t>(h));
    mix(&list.clearColor, sizeof list.clearColor);
    for (size_t i = 0; i < list.staticCount; ++i) {
        const DrawCommand& c = list.commands[i];
        mix64(reinterpret_cast<uintptr_t>(c.sprite));
        mix64(static_cast<uint64_t>(c.vertices.size()) << 32 | static_cast<uint32_t>(c.grid));
        mix(c.vertices.data(), c.vertices.size() * sizeof(DrawVertex));
        mix(c.indices.data(), c.indices.size() * sizeof(int));
    }
    return x;
}

bool SdlRenderer::DrawStaticLayers(const DrawList& list) {
    if (staticUnavailable_) return false;
    int w = 0, h = 0;
    if (SDL_GetRendererOutputSize(renderer_, &w, &h) != 0 || w <= 0 || h <= 0) return false;
    if (!staticLayers_ || w != staticW_ || h != staticH_) {
        if (staticLayers_) SDL_DestroyTexture(staticLayers_);
        staticLayers_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
        staticValid_ = false;
        if (!staticLayers_) {
            Debug::LogWarning(std::string("No texture to keep the floor drawn in; drawing it every frame (") + SDL_GetError() + ")");
            staticUnavailable_ = true;
            return false;
        }
        staticW_ = w;
        staticH_ = h;
    }
    uint64_t print = StaticPrint(list, w, h);
    if (staticValid_ && print == staticPrint_) {
        // unchanged: copied below
    } else if (print != lastPrint_) {
        // Moving (a pan, a zoom, a table changing): drawn straight to the screen until it holds
        // still for a frame; keeping a picture that is gone next frame would only cost a copy.
        lastPrint_ = print;
        staticValid_ = false;
        return false;
    } else {
        if (SDL_SetRenderTarget(renderer_, staticLayers_) != 0) {
            staticUnavailable_ = true;
            return false;
        }
        SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
        SDL_SetRenderDrawColor(renderer_, Byte(list.clearColor.r), Byte(list.clearColor.g), Byte(list.clearColor.b), 255);
        SDL_RenderClear(renderer_);
        SDL_RenderSetClipRect(renderer_, nullptr);
        clipOn_ = false;
        const int64_t scaledBefore = scaledOnce_;
        DrawRange(list, 0, list.staticCount);
        Flush();
        batchTexture_ = nullptr;
        SDL_SetRenderTarget(renderer_, nullptr);
        SDL_RenderSetClipRect(renderer_, nullptr);
        clipOn_ = false;
        staticPrint_ = print;
        // A picture scaled on the fly this once gets its smoother kept copy next frame: the
        // layers are drawn again then.
        staticValid_ = scaledOnce_ == scaledBefore;
    }
    SDL_SetTextureBlendMode(staticLayers_, SDL_BLENDMODE_NONE);
    SDL_RenderCopy(renderer_, staticLayers_, nullptr, nullptr);
    ++drawCalls_;
    return true;
}

void SdlRenderer::Draw(const DrawList& list) {
    ++frame_;
    drawCalls_ = 0;
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    SDL_RenderSetClipRect(renderer_, nullptr);
    clipOn_ = false;
    batchTexture_ = nullptr;
    batchClipped_ = false;
    vertices_.clear();
    indices_.clear();

    size_t first = 0;
    if (list.staticCount > 0 && DrawStaticLayers(list)) first = list.staticCount;
    DrawRange(list, first, list.commands.size());
    Flush();
    SDL_RenderSetClipRect(renderer_, nullptr);
    for (auto it = scaled_.begin(); it != scaled_.end();) {
        if (frame_ - it->second.lastUsed > (it->second.made ? kScaledKeepFrames : 2)) {
            if (it->second.texture) SDL_DestroyTexture(it->second.texture);
            it = scaled_.erase(it);
        } else {
            ++it;
        }
    }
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
