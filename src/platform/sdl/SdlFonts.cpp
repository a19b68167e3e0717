/*
 * Loads a regular font and, if there is one, a bold one, then measures and renders text with them.
 * The file bytes stay in memory, and a TTF_Font for each pixel size and weight is opened from them
 * on demand and cached. Widths and line metrics are taken at one measuring size and scaled, so
 * layout stays proportional at any size. While no font is ready, measurements come from the
 * fallback metrics and nothing is rendered.
 */
#include "platform/sdl/SdlFonts.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <vector>

#include "platform/AssetReader.h"
#include "platform/FileIO.h"
#include "platform/Log.h"
#include "platform/sdl/SdlAssetReader.h"

namespace fs = std::filesystem;

namespace {
// Ignores case in s only, so part must be given in lower case.
bool Has(const std::string& s, const char* part) {
    std::string low = s;
    std::transform(low.begin(), low.end(), low.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return low.find(part) != std::string::npos;
}

bool Slanted(const std::string& name) { return Has(name, "oblique") || Has(name, "italic"); }
}  // namespace

SdlFonts::~SdlFonts() { Close(); }

void SdlFonts::Close() {
    // Fonts read from the byte buffers for as long as they are open, so they are closed before the
    // buffers are cleared. This must also happen before TTF_Quit.
    for (auto& [key, f] : fonts_)
        if (f) TTF_CloseFont(f);
    fonts_.clear();
    advances_.clear();
    regularPath_.clear();
    boldPath_.clear();
    regularBytes_.clear();
    boldBytes_.clear();
    ++version_;
}

// Overwrites both byte buffers, so no font opened from them may still be in use. A false result
// lets Open try another font.
bool SdlFonts::Use(const std::string& regular, const std::string& bold) {
    std::string why;
    if (!Assets::ReadFile(regular, regularBytes_, &why)) {
        if (why != "missing") Debug::LogError("Font file unreadable: " + regular + " (" + why + ")");
        return false;
    }
    TTF_Font* probe = TTF_OpenFontRW(SdlAssets::FromBytes(regularBytes_), 1, kMeasureSize);
    if (!probe) {
        Debug::LogError("Font file unreadable: " + regular + " (" + TTF_GetError() + ")");
        regularBytes_.clear();
        return false;
    }
    // Without kerning, a line's width is the sum of its single advances, which is how Advance
    // measures. Font does the same for the other sizes.
    TTF_SetFontKerning(probe, 0);
    regularPath_ = regular;
    boldPath_.clear();
    boldBytes_.clear();
    // A missing bold file is no failure; Font then thickens the regular one.
    if (!bold.empty() && Assets::ReadFile(bold, boldBytes_)) boldPath_ = bold;
    // The probe joins the cache, which from here on owns it and closes it.
    fonts_[{kMeasureSize, false}] = probe;
    // Stored per unit of size: an ascent of 93 measured at 100 would be 0.93, or 18.6 at size 20.
    // SDL_ttf gives the descent as a negative number, so its sign is turned.
    ascent_ = static_cast<float>(TTF_FontAscent(probe)) / kMeasureSize;
    descent_ = static_cast<float>(-TTF_FontDescent(probe)) / kMeasureSize;
    lineHeight_ = static_cast<float>(TTF_FontLineSkip(probe)) / kMeasureSize;
    ++version_;
    Debug::Log("Font: " + regularPath_ + (boldPath_.empty() ? "" : ", bold " + boldPath_));
    return true;
}

bool SdlFonts::Open(const std::string& assetsDir) {
    if (!TTF_WasInit() && TTF_Init() != 0) {
        Debug::LogError(std::string("Font system failed to start: ") + TTF_GetError());
        return false;
    }
    // The game's own font by name: a phone's app package cannot be listed, only read.
    const std::string own = FileIO::Join(assetsDir, "fonts");
    if (Use(FileIO::Join(own, "DejaVuSans.ttf"), FileIO::Join(own, "DejaVuSans-Bold.ttf"))) return true;

    // Then a desktop's own DejaVu folder.
    const std::string system = "/usr/share/fonts/truetype/dejavu";
    std::vector<std::string> files;
    std::error_code ec;
    if (fs::is_directory(system, ec))
        for (auto& e : fs::directory_iterator(system, ec)) {
            std::string ext = e.path().extension().string();
            if (Has(ext, ".ttf") || Has(ext, ".otf")) files.push_back(e.path().string());
        }
    // Directory order is unspecified and the first match wins, so sorting keeps the choice the
    // same from run to run.
    std::sort(files.begin(), files.end());
    std::string regular, bold;
    for (const std::string& f : files) {
        std::string name = fs::path(f).filename().string();
        // DejaVuSansMono.ttf is skipped here, while DejaVuSans-Bold.ttf goes on to be the bold
        // choice and DejaVuSans.ttf the regular one.
        if (Slanted(name) || Has(name, "mono") || Has(name, "serif") || Has(name, "condensed") || Has(name, "light") ||
            Has(name, "math"))
            continue;
        if (Has(name, "bold")) {
            if (bold.empty()) bold = f;
        } else if (regular.empty()) {
            regular = f;
        }
    }
    // A folder with only odd cuts still beats no font at all.
    if (regular.empty())
        for (const std::string& f : files)
            if (!Slanted(f)) { regular = f; break; }
    if (!regular.empty() && Use(regular, bold)) return true;
    Debug::LogError("No font found in " + own + " or " + system + "; text will not be drawn");
    return false;
}

// Bold falls back to the regular file with a synthetic bold style. A failure is cached as null, so
// the same size is not tried again.
TTF_Font* SdlFonts::Font(int pixelSize, bool bold) const {
    pixelSize = std::clamp(pixelSize, 1, 512);
    auto key = std::make_pair(pixelSize, bold);
    if (auto it = fonts_.find(key); it != fonts_.end()) return it->second;
    TTF_Font* f = nullptr;
    if (bold && !boldBytes_.empty()) f = TTF_OpenFontRW(SdlAssets::FromBytes(boldBytes_), 1, pixelSize);
    if (!f && !regularBytes_.empty()) {
        f = TTF_OpenFontRW(SdlAssets::FromBytes(regularBytes_), 1, pixelSize);
        if (f && bold) TTF_SetFontStyle(f, TTF_STYLE_BOLD);
    }
    if (f) TTF_SetFontKerning(f, 0);
    fonts_[key] = f;
    return f;
}

float SdlFonts::Advance(uint32_t cp, float size, bool bold) const {
    if (!ready()) return fallback_.Advance(cp, size, bold);
    // The lowest bit holds the weight: code point 65 gives key 130 for regular and 131 for bold.
    uint64_t key = (static_cast<uint64_t>(cp) << 1) | (bold ? 1u : 0u);
    auto it = advances_.find(key);
    if (it == advances_.end()) {
        // The fallback width stands unless the font supplies its own, so a failed lookup still
        // gives a usable advance.
        float adv = fallback_.Advance(cp, kMeasureSize, bold);
        if (TTF_Font* f = Font(kMeasureSize, bold)) {
            int minx, maxx, miny, maxy, a = 0;
            if (TTF_GlyphMetrics32(f, cp, &minx, &maxx, &miny, &maxy, &a) == 0) adv = static_cast<float>(a);
        }
        it = advances_.emplace(key, adv).first;
    }
    // An advance of 60 measured at 100 would give 12 at size 20.
    return it->second * size / kMeasureSize;
}

float SdlFonts::Ascent(float size) const { return ready() ? ascent_ * size : fallback_.Ascent(size); }
float SdlFonts::Descent(float size) const { return ready() ? descent_ * size : fallback_.Descent(size); }
float SdlFonts::LineHeight(float size) const { return ready() ? lineHeight_ * size : fallback_.LineHeight(size); }

// The caller must free the returned surface. It is null for empty text or when no font opens. The
// text is white, so it can be tinted when drawn.
SDL_Surface* SdlFonts::Render(const std::string& utf8, int pixelSize, bool bold) {
    if (!ready() || utf8.empty()) return nullptr;
    TTF_Font* f = Font(pixelSize, bold);
    if (!f) return nullptr;
    return TTF_RenderUTF8_Blended(f, utf8.c_str(), SDL_Color{255, 255, 255, 255});
}
