#pragma once
#include <SDL.h>
#include <SDL_ttf.h>

#include <map>
#include <string>
#include <unordered_map>

#include "platform/Fonts.h"

// The game's TrueType font through SDL_ttf: real glyph metrics for layout, and glyph runs
// rendered to surfaces. Without a font file every call falls back to the approximation and
// nothing is rendered.
class SdlFonts : public IFontMetrics {
public:
    SdlFonts() = default;
    ~SdlFonts() override;
    SdlFonts(const SdlFonts&) = delete;
    SdlFonts& operator=(const SdlFonts&) = delete;

    // The game's own DejaVuSans.ttf (and -Bold) from `assetsDir`/fonts through the asset reader,
    // else a regular (and bold) .ttf of the system's DejaVu folder. Returns false, with a log
    // line, when no font could be opened.
    bool Open(const std::string& assetsDir);
    bool ready() const { return !regularPath_.empty(); }
    // Closes every opened size (before SDL_ttf is shut down); metrics fall back to the approximation.
    void Close();
    const std::string& regularPath() const { return regularPath_; }

    float Advance(uint32_t codepoint, float size, bool bold) const override;
    float Ascent(float size) const override;
    float Descent(float size) const override;
    float LineHeight(float size) const override;
    uint64_t version() const override { return version_; }

    // White glyphs on transparent, or null. Sizes are whole pixels.
    SDL_Surface* Render(const std::string& utf8, int pixelSize, bool bold);

private:
    TTF_Font* Font(int pixelSize, bool bold) const;
    bool Use(const std::string& regular, const std::string& bold);
    std::string regularPath_, boldPath_;
    // The font files' bytes: SDL_ttf reads glyphs from them for as long as a size is open.
    std::string regularBytes_, boldBytes_;
    mutable std::map<std::pair<int, bool>, TTF_Font*> fonts_;
    mutable std::unordered_map<uint64_t, float> advances_;  // at kMeasureSize
    float ascent_ = 0.8f, descent_ = 0.2f, lineHeight_ = 1.17f;  // per pixel of size
    ApproximateFontMetrics fallback_;
    uint64_t version_ = 1;
    static constexpr int kMeasureSize = 64;
};
