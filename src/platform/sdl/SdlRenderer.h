#pragma once
#include <SDL.h>

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/DrawList.h"

class SdlFonts;

// Executes a DrawList with SDL_Renderer: consecutive commands that share a texture and a clip
// go out as one SDL_RenderGeometry call. Sprite images are loaded on first use and kept; text
// runs are rendered once and kept while they are drawn.
class SdlRenderer {
public:
    SdlRenderer(SDL_Renderer* renderer, SdlFonts& fonts);
    ~SdlRenderer();
    SdlRenderer(const SdlRenderer&) = delete;
    SdlRenderer& operator=(const SdlRenderer&) = delete;

    void SetAssetsDir(std::string dir) { assetsDir_ = std::move(dir); }
    const std::string& assetsDir() const { return assetsDir_; }
    // The frame's background, opaque: the same bytes wherever it is filled in (the screen, the
    // kept layers, their edges), so a kept picture matches one drawn straight.
    static SDL_Color Background(Color c);
    void Draw(const DrawList& list);
    // Forgets every texture (after the render device was reset); they reload when next drawn.
    void DropTextures();

    int drawCalls() const { return drawCalls_; }
    // Off: the static layers are drawn straight every frame, the picture to compare against.
    bool keepStaticLayers = true;
    // How the static layers went out, frame by frame: the kept picture as it was, the kept
    // picture moved with the camera, drawn afresh into it, or drawn straight.
    struct StaticCounts {
        long kept = 0, moved = 0, redrawn = 0, straight = 0;
    };
    const StaticCounts& staticCounts() const { return counts_; }
    size_t textTextures() const { return texts_.size(); }

private:
    struct Image {
        SDL_Texture* texture = nullptr;
        SDL_Surface* pixels = nullptr;  // kept for the software renderer's scaled copies
        int w = 0, h = 0;
        bool opaque = false;  // every pixel fully opaque (known for the software renderer)
    };
    // The software renderer blends a scaled image several times slower than one at its final
    // size, so images drawn at a new size (or mirrored) are scaled once and kept while used.
    // A size is only worth a copy once it holds for more than one frame (not while zooming).
    struct Scaled {
        SDL_Texture* texture = nullptr;
        bool made = false;
        bool opaque = false;
        int64_t firstSeen = 0;
        int64_t lastUsed = 0;
    };
    SDL_Texture* ScaledCopy(const Image& image, const SDL_Rect& src, int w, int h, int flip, bool& opaque);
    struct TextTexture {
        SDL_Texture* texture = nullptr;
        int w = 0, h = 0;
        int64_t lastUsed = 0;
    };
    const Image* SpriteImage(const Sprite& s);
    const TextTexture* Text(const DrawCommand& cmd);
    void Flush();
    // With `within`, only what falls inside that rectangle of the screen (static layers only).
    void DrawRange(const DrawList& list, size_t begin, size_t end, const SDL_Rect* within = nullptr);
    // Background, floor and objects drawn once into a texture and copied while they stay the
    // same; false when the renderer cannot keep one (then they are drawn as usual).
    bool DrawStaticLayers(const DrawList& list);
    // The layers' look this frame: fills looks_ and boxes_, returns a print of the whole picture.
    uint64_t DescribeStatic(const DrawList& list, int w, int h);
    // The kept picture moved and scaled as the camera did, when the layers are otherwise the
    // same; false when they are not (or it would leave too much to fill in).
    bool DrawMoved(const DrawList& list, int w, int h);
    void KeepDescription(const DrawList& list);
    struct Box {
        float x0, y0, x1, y1;
    };
    // Opaque pictures at full opacity are copied rather than blended.
    void SetBlend(SDL_Texture* texture, bool opaque) {
        SDL_SetTextureBlendMode(texture, opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    }
    void ApplyClip(bool clipped, const SDL_Rect& clip);
    // Axis-aligned grids of one colour go out as rectangle copies, which every renderer (the
    // software one above all) draws far faster than triangles.
    bool DrawAsRects(const DrawCommand& cmd, SDL_Texture* texture, const Image* image, const TextTexture* text, bool placeholder,
                     bool clipped, const SDL_Rect& clip);

    SDL_Renderer* renderer_;
    SdlFonts& fonts_;
    std::string assetsDir_;
    std::unordered_map<std::string, Image> images_;  // by file; a null texture: missing, reported
    std::unordered_map<std::string, TextTexture> texts_;
    struct ScaledKey {
        const Image* image;
        int x, y, w, h, dw, dh, flip;
        bool operator==(const ScaledKey&) const = default;
    };
    struct ScaledHash {
        size_t operator()(const ScaledKey& k) const {
            size_t h = std::hash<const void*>()(k.image);
            for (int v : {k.x, k.y, k.w, k.h, k.dw, k.dh, k.flip}) h = h * 1000003u ^ static_cast<size_t>(v);
            return h;
        }
    };
    std::unordered_map<ScaledKey, Scaled, ScaledHash> scaled_;
    struct SeenOnce {
        ScaledKey key{};
        int64_t frame = -1000;
    };
    std::array<SeenOnce, 2048> seenOnce_{};
    bool software_ = false;
    int64_t frame_ = 0;
    int drawCalls_ = 0;
    bool clipOn_ = false;
    SDL_Rect clipNow_{};

    SDL_Texture* staticLayers_ = nullptr;
    int staticW_ = 0, staticH_ = 0;
    uint64_t staticPrint_ = 0;  // what the kept picture shows
    uint64_t lastPrint_ = 0;    // what the last frame showed
    bool staticValid_ = false;
    bool staticUnavailable_ = false;  // the renderer refused a target texture: not tried again
    int64_t scaledOnce_ = 0;  // pictures drawn scaled on the fly, before their kept copy exists
    // What the kept picture was drawn from, to tell a frame that only moved the camera.
    struct KeptCommand {
        const GameObject* owner;
        const Sprite* sprite;
        uint64_t look;  // everything but where it is
        uint32_t first, count;  // its corners in keptCorners_
        Box box;
    };
    std::vector<KeptCommand> kept_;
    std::vector<Vector2> keptCorners_;
    Vector2 keptScale_, keptOffset_;  // the world's projection then
    Color keptClear_;
    bool keptUsable_ = false;  // the texture shows kept_
    int movedMisses_ = 0;
    StaticCounts counts_;  // moving frames in a row the kept picture could not serve
    std::vector<uint64_t> looks_;  // this frame's static commands
    std::vector<Box> boxes_;
    std::vector<SDL_Rect> dirty_;  // drawn straight over the moved picture
    std::string textKey_;  // reused for the text cache's look-ups

    // The batch being built.
    SDL_Texture* batchTexture_ = nullptr;
    bool batchOpaque_ = false;  // an opaque picture and every vertex at full opacity
    bool batchClipped_ = false;
    SDL_Rect batchClip_{};
    std::vector<SDL_Vertex> vertices_;
    std::vector<int> indices_;
};
