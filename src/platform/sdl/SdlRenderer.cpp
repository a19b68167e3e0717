#include "platform/sdl/SdlRenderer.h"

#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string_view>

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
// A size seen once counts as held when it comes again within this many frames.
constexpr int64_t kSeenOnceFrames = 3;
constexpr size_t kSeenOnceProbe = 8;
constexpr int kScaledMaxPixels = 512 * 512;
}  // namespace

SDL_Color SdlRenderer::Background(Color c) {
    auto byte = [](float v) { return static_cast<Uint8>(std::clamp(v, 0.f, 1.f) * 255); };
    return {byte(c.r), byte(c.g), byte(c.b), 255};
}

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
    seenOnce_.fill({});
    for (auto& [k, t] : texts_)
        if (t.texture) SDL_DestroyTexture(t.texture);
    texts_.clear();
    if (staticLayers_) SDL_DestroyTexture(staticLayers_);
    staticLayers_ = nullptr;
    staticValid_ = false;
    keptUsable_ = false;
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
    // The key is built in a kept string: a look-up allocates nothing.
    char head[24];
    int n = std::snprintf(head, sizeof head, "%d%s", px, cmd.bold ? "b|" : "|");
    textKey_.assign(head, static_cast<size_t>(std::max(0, n)));
    textKey_ += cmd.text;
    const std::string& key = textKey_;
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
        // Sizes seen once are only noted (in a ring that never allocates): while zooming, or for
        // a picture that moves through sizes, most are never seen again.
        // A few slots from the key's hash on; a new one takes the stalest of them.
        const size_t home = ScaledHash()(key);
        SeenOnce* seen = nullptr;
        SeenOnce* stalest = nullptr;
        for (size_t i = 0; i < kSeenOnceProbe; ++i) {
            SeenOnce& s = seenOnce_[(home + i) % seenOnce_.size()];
            if (s.key == key && frame_ - s.frame <= kSeenOnceFrames) seen = &s;
            if (!stalest || s.frame < stalest->frame) stalest = &s;
        }
        if (!seen) {
            *stalest = {key, frame_};
            ++scaledOnce_;
            return nullptr;  // drawn scaled this once
        }
        if (seen->frame == frame_) return nullptr;  // another of the same size this frame
        Scaled fresh;
        fresh.firstSeen = seen->frame;
        seen->frame = -kSeenOnceFrames - 1;
        it = scaled_.emplace(key, fresh).first;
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
                              bool placeholder, bool clipped, const SDL_Rect& clip) {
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
    ApplyClip(clipped, clip);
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

void SdlRenderer::DrawRange(const DrawList& list, size_t begin, size_t end, const SDL_Rect* within) {
    for (size_t ci = begin; ci < end; ++ci) {
        const DrawCommand& cmd = list.commands[ci];
        if (within) {
            // Half a pixel to spare: a rectangle's edges round to the nearer pixel.
            const Box& b = boxes_[ci];
            if (b.x1 < within->x - 0.5f || b.y1 < within->y - 0.5f || b.x0 > within->x + within->w + 0.5f ||
                b.y0 > within->y + within->h + 0.5f)
                continue;
        }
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
        bool clipped = cmd.clipped;
        if (clipped) {
            clip = {static_cast<int>(std::floor(cmd.clip.x)), static_cast<int>(std::floor(cmd.clip.y)),
                    static_cast<int>(std::ceil(cmd.clip.width)), static_cast<int>(std::ceil(cmd.clip.height))};
            if (clip.w <= 0 || clip.h <= 0) continue;
        }
        if (within) {
            SDL_Rect in = *within;
            if (clipped && !SDL_IntersectRect(&clip, within, &in)) continue;
            clip = in;
            clipped = true;
        }
        if (DrawAsRects(cmd, texture, image, text, placeholder, clipped, clip)) continue;
        bool sameClip = clipped == batchClipped_ &&
                        (!clipped || (clip.x == batchClip_.x && clip.y == batchClip_.y && clip.w == batchClip_.w && clip.h == batchClip_.h));
        if (texture != batchTexture_ || !sameClip) {
            Flush();
            batchTexture_ = texture;
            batchClipped_ = clipped;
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

namespace {
struct Hasher {
    uint64_t x = 1469598103934665603ull;
    void Mix(uint64_t v) { x = (x ^ v) * 1099511628211ull; }
    void Mix(const void* p, size_t n) {
        const auto* b = static_cast<const unsigned char*>(p);
        size_t i = 0;
        for (; i + 8 <= n; i += 8) {
            uint64_t v;
            std::memcpy(&v, b + i, 8);
            Mix(v);
        }
        for (; i < n; ++i) Mix(b[i]);
    }
};
// The layers' pictures are kept while the camera zooms by no more than this from where they
// were drawn; further off the copy would look too coarse (zoomed in) or leave too much to fill
// in around it (zoomed out).
constexpr float kMovedMinScale = 0.8f, kMovedMaxScale = 1.25f;
// A moved copy leaves at most this share of the screen to be drawn straight (its uncovered
// edges and what changed), in at most this many rectangles for the changes.
constexpr float kMovedMaxRedrawn = 0.2f;
constexpr size_t kMovedMaxDirty = 4;
// How far ahead in the kept commands a frame's command is looked for.
constexpr size_t kMovedLookAhead = 8;
// Corners closer than this (pixels) to where the moved picture puts them count as the same.
constexpr float kMovedTolerance = 0.02f;
}  // namespace

uint64_t SdlRenderer::DescribeStatic(const DrawList& list, int w, int h) {
    Hasher print;
    print.Mix(static_cast<uint64_t>(w) << 32 | static_cast<uint32_t>(h));
    print.Mix(&list.clearColor, sizeof list.clearColor);
    looks_.resize(list.staticCount);
    boxes_.resize(list.staticCount);
    for (size_t i = 0; i < list.staticCount; ++i) {
        const DrawCommand& c = list.commands[i];
        Hasher look;
        look.Mix(static_cast<uint64_t>(c.source) << 48 | static_cast<uint64_t>(c.clipped) << 40 |
                 static_cast<uint64_t>(c.vertices.size()) << 16 | static_cast<uint32_t>(c.grid & 0xFFFF));
        if (c.source == DrawCommand::Source::Text) {
            look.Mix(std::hash<std::string_view>()(c.text));
            look.Mix(&c.pixelSize, sizeof c.pixelSize);
            look.Mix(c.bold);
        }
        if (c.clipped) look.Mix(&c.clip, sizeof c.clip);
        Box b{1e30f, 1e30f, -1e30f, -1e30f};
        for (const DrawVertex& v : c.vertices) {
            look.Mix(&v.color, sizeof v.color);
            look.Mix(&v.uv, sizeof v.uv);
            print.Mix(&v.position, sizeof v.position);
            b.x0 = std::min(b.x0, v.position.x);
            b.y0 = std::min(b.y0, v.position.y);
            b.x1 = std::max(b.x1, v.position.x);
            b.y1 = std::max(b.y1, v.position.y);
        }
        look.Mix(c.indices.data(), c.indices.size() * sizeof(int));
        looks_[i] = look.x;
        boxes_[i] = b;
        print.Mix(reinterpret_cast<uintptr_t>(c.sprite));
        print.Mix(look.x);
    }
    return print.x;
}

void SdlRenderer::KeepDescription(const DrawList& list) {
    kept_.clear();
    keptCorners_.clear();
    for (size_t i = 0; i < list.staticCount; ++i) {
        const DrawCommand& c = list.commands[i];
        kept_.push_back({c.owner, c.sprite, looks_[i], static_cast<uint32_t>(keptCorners_.size()),
                         static_cast<uint32_t>(c.vertices.size()), boxes_[i]});
        for (const DrawVertex& v : c.vertices) keptCorners_.push_back(v.position);
    }
    keptScale_ = list.worldScale;
    keptOffset_ = list.worldOffset;
    keptClear_ = list.clearColor;
    keptUsable_ = true;
}

bool SdlRenderer::DrawMoved(const DrawList& list, int w, int h) {
    if (!keptUsable_ || !(list.clearColor == keptClear_) || keptScale_.x == 0 || keptScale_.y == 0 ||
        list.worldScale.x == 0 || list.worldScale.y == 0)
        return false;
    // Where the kept picture's pixels are now: the world stayed, the camera moved.
    const float sx = list.worldScale.x / keptScale_.x, sy = list.worldScale.y / keptScale_.y;
    if (!(sx >= kMovedMinScale && sx <= kMovedMaxScale && sy >= kMovedMinScale && sy <= kMovedMaxScale)) return false;
    const float tx = list.worldOffset.x - keptOffset_.x * sx, ty = list.worldOffset.y - keptOffset_.y * sy;
    const int x0 = static_cast<int>(std::lround(tx)), y0 = static_cast<int>(std::lround(ty));
    const int x1 = static_cast<int>(std::lround(tx + w * sx)), y1 = static_cast<int>(std::lround(ty + h * sy));
    // What the copy shows for sure; the pixel row or column along an edge inside the screen is
    // drawn straight as well.
    const int left = std::clamp(x0 > 0 ? x0 + 1 : 0, 0, w), right = std::clamp(x1 < w ? x1 - 1 : w, 0, w);
    const int top = std::clamp(y0 > 0 ? y0 + 1 : 0, 0, h), bottom = std::clamp(y1 < h ? y1 - 1 : h, 0, h);
    if (right <= left || bottom <= top) return false;
    const double budget = kMovedMaxRedrawn * w * h;
    double redrawn = static_cast<double>(w) * h - static_cast<double>(right - left) * (bottom - top);
    if (redrawn > budget) return false;

    // Drawn straight over the copy: what changed in itself (a table bouncing, a product put
    // out), where it was and where it is now, in a few rectangles.
    dirty_.clear();
    auto addDirty = [&](const Box& b) {
        SDL_Rect r{static_cast<int>(std::floor(b.x0)) - 1, static_cast<int>(std::floor(b.y0)) - 1, 0, 0};
        r.w = static_cast<int>(std::ceil(b.x1)) + 1 - r.x;
        r.h = static_cast<int>(std::ceil(b.y1)) + 1 - r.y;
        const SDL_Rect inner{left, top, right - left, bottom - top};
        if (!SDL_IntersectRect(&r, &inner, &r)) return true;
        bool merged = false;
        for (SDL_Rect& d : dirty_)
            if (SDL_HasIntersection(&d, &r)) {
                SDL_UnionRect(&d, &r, &d);
                merged = true;
                break;
            }
        if (!merged && dirty_.size() < kMovedMaxDirty) dirty_.push_back(r);
        else if (!merged) SDL_UnionRect(&dirty_.back(), &r, &dirty_.back());
        double area = 0;
        for (const SDL_Rect& d : dirty_) area += static_cast<double>(d.w) * d.h;
        return redrawn + area <= budget;
    };

    // Every command of this frame is one of the kept picture's, moved as the camera did and in
    // the same order, or it is drawn straight (new, changed, or come into view over an edge).
    // Kept ones not matched must have left the screen, or their place is drawn straight too.
    auto moved = [&](const Box& b) { return Box{b.x0 * sx + tx, b.y0 * sy + ty, b.x1 * sx + tx, b.y1 * sy + ty}; };
    auto gone = [&](const Box& b) { return b.x1 < 0.01f || b.y1 < 0.01f || b.x0 > w - 0.01f || b.y0 > h - 0.01f; };
    size_t j = 0;
    for (size_t i = 0; i < list.staticCount; ++i) {
        const DrawCommand& c = list.commands[i];
        bool found = false;
        // Looked for a little way ahead, past what left the screen: what else lies between
        // was taken away or changed.
        for (size_t k = j, ahead = 0; k < kept_.size() && ahead < kMovedLookAhead; ++k) {
            const KeptCommand& kc = kept_[k];
            bool same = kc.owner == c.owner && kc.sprite == c.sprite && kc.look == looks_[i] && kc.count == c.vertices.size();
            for (uint32_t v = 0; v < kc.count && same; ++v) {
                const Vector2 p = keptCorners_[kc.first + v], q = c.vertices[v].position;
                same = std::fabs(p.x * sx + tx - q.x) <= kMovedTolerance && std::fabs(p.y * sy + ty - q.y) <= kMovedTolerance;
            }
            if (!same) {
                if (!gone(moved(kc.box))) ++ahead;
                continue;
            }
            for (; j < k; ++j) {
                const Box b = moved(kept_[j].box);
                if (!gone(b) && !addDirty(b)) return false;
            }
            j = k + 1;
            found = true;
            break;
        }
        if (!found && !addDirty(boxes_[i])) return false;
    }
    for (; j < kept_.size(); ++j) {
        const Box b = moved(kept_[j].box);
        if (!gone(b) && !addDirty(b)) return false;
    }

    SDL_Rect dst{x0, y0, x1 - x0, y1 - y0};
    SDL_SetTextureBlendMode(staticLayers_, SDL_BLENDMODE_NONE);
    SDL_RenderCopy(renderer_, staticLayers_, nullptr, &dst);
    ++drawCalls_;
    const SDL_Rect strips[4] = {{0, 0, w, top}, {0, bottom, w, h - bottom}, {0, top, left, bottom - top}, {right, top, w - right, bottom - top}};
    auto redraw = [&](const SDL_Rect& r) {
        if (r.w <= 0 || r.h <= 0) return;
        // From the clear colour up, as the layers are drawn into the kept picture.
        ApplyClip(false, r);
        SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
        const SDL_Color bg = Background(list.clearColor);
        SDL_SetRenderDrawColor(renderer_, bg.r, bg.g, bg.b, 255);
        SDL_RenderFillRect(renderer_, &r);
        SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
        DrawRange(list, 0, list.staticCount, &r);
        Flush();
    };
    for (const SDL_Rect& strip : strips) redraw(strip);
    for (const SDL_Rect& d : dirty_) redraw(d);
    batchTexture_ = nullptr;
    batchClipped_ = false;
    return true;
}

bool SdlRenderer::DrawStaticLayers(const DrawList& list) {
    if (staticUnavailable_ || !keepStaticLayers) return false;
    int w = 0, h = 0;
    if (SDL_GetRendererOutputSize(renderer_, &w, &h) != 0 || w <= 0 || h <= 0) return false;
    if (!staticLayers_ || w != staticW_ || h != staticH_) {
        if (staticLayers_) SDL_DestroyTexture(staticLayers_);
        // In the window's own format the software renderer copies it with a plain memory copy
        // (three times faster than converting from ARGB).
        Uint32 format = SDL_PIXELFORMAT_ARGB8888;
        if (SDL_Window* window = software_ ? SDL_RenderGetWindow(renderer_) : nullptr) {
            Uint32 own = SDL_GetWindowPixelFormat(window);
            if (own != SDL_PIXELFORMAT_UNKNOWN && SDL_BYTESPERPIXEL(own) == 4) format = own;
        }
        staticLayers_ = SDL_CreateTexture(renderer_, format, SDL_TEXTUREACCESS_TARGET, w, h);
        if (!staticLayers_ && format != SDL_PIXELFORMAT_ARGB8888)
            staticLayers_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
        staticValid_ = false;
        keptUsable_ = false;
        if (!staticLayers_) {
            Debug::LogWarning(std::string("No texture to keep the floor drawn in; drawing it every frame (") + SDL_GetError() + ")");
            staticUnavailable_ = true;
            return false;
        }
        staticW_ = w;
        staticH_ = h;
    }
    const uint64_t print = DescribeStatic(list, w, h);
    const bool still = print == lastPrint_;
    lastPrint_ = print;
    if (staticValid_ && print == staticPrint_) {
        SDL_SetTextureBlendMode(staticLayers_, SDL_BLENDMODE_NONE);
        SDL_RenderCopy(renderer_, staticLayers_, nullptr, nullptr);
        ++drawCalls_;
        ++counts_.kept;
        return true;
    }
    if (!still) {
        // Moving (a pan, a zoom): the kept picture follows the camera, and only what it lacks
        // along the edges is drawn. It is drawn afresh, sharp, once the layers hold still for
        // a frame, and at once when the layers changed in themselves or the camera went too
        // far from it. When that happens two frames in a row (a table animating during a
        // pan), the layers are drawn straight: a picture gone next frame is not worth keeping.
        if (DrawMoved(list, w, h)) {
            movedMisses_ = 0;
            ++counts_.moved;
            return true;
        }
        if (++movedMisses_ > 1) {
            staticValid_ = false;
            ++counts_.straight;
            return false;
        }
    }
    if (SDL_SetRenderTarget(renderer_, staticLayers_) != 0) {
        staticUnavailable_ = true;
        return false;
    }
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    const SDL_Color bg = Background(list.clearColor);
        SDL_SetRenderDrawColor(renderer_, bg.r, bg.g, bg.b, 255);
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
    KeepDescription(list);
    // A picture scaled on the fly this once gets its smoother kept copy next frame: the
    // layers are drawn again then.
    staticValid_ = scaledOnce_ == scaledBefore;
    if (still) movedMisses_ = 0;
    ++counts_.redrawn;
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
        if (frame_ - it->second.lastUsed > kScaledKeepFrames) {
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
