#pragma once
#include <SDL.h>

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
    void Draw(const DrawList& list);
    // Forgets every texture (after the render device was reset); they reload when next drawn.
    void DropTextures();

    int drawCalls() const { return drawCalls_; }
    size_t textTextures() const { return texts_.size(); }

private:
    struct Image {
        SDL_Texture* texture = nullptr;
        int w = 0, h = 0;
    };
    struct TextTexture {
        SDL_Texture* texture = nullptr;
        int w = 0, h = 0;
        int64_t lastUsed = 0;
    };
    const Image* SpriteImage(const Sprite& s);
    const TextTexture* Text(const DrawCommand& cmd);
    void Flush();

    SDL_Renderer* renderer_;
    SdlFonts& fonts_;
    std::string assetsDir_;
    std::unordered_map<std::string, Image> images_;  // by file; a null texture: missing, reported
    std::unordered_map<std::string, TextTexture> texts_;
    int64_t frame_ = 0;
    int drawCalls_ = 0;

    // The batch being built.
    SDL_Texture* batchTexture_ = nullptr;
    bool batchClipped_ = false;
    SDL_Rect batchClip_{};
    std::vector<SDL_Vertex> vertices_;
    std::vector<int> indices_;
};
