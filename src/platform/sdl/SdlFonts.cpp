#include "platform/sdl/SdlFonts.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <vector>

#include "platform/Log.h"

namespace fs = std::filesystem;

namespace {
bool Has(const std::string& s, const char* part) {
    std::string low = s;
    std::transform(low.begin(), low.end(), low.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return low.find(part) != std::string::npos;
}

bool Slanted(const std::string& name) { return Has(name, "oblique") || Has(name, "italic"); }
}  // namespace

SdlFonts::~SdlFonts() { Close(); }

void SdlFonts::Close() {
    for (auto& [key, f] : fonts_)
        if (f) TTF_CloseFont(f);
    fonts_.clear();
    advances_.clear();
    regularPath_.clear();
    boldPath_.clear();
}

bool SdlFonts::Open(const std::string& assetsDir) {
    if (!TTF_WasInit() && TTF_Init() != 0) {
        Debug::LogError(std::string("Font system failed to start: ") + TTF_GetError());
        return false;
    }
    std::vector<std::string> dirs{(fs::path(assetsDir) / "fonts").string(), "/usr/share/fonts/truetype/dejavu"};
    for (const std::string& dir : dirs) {
        std::vector<std::string> files;
        // The game's own font by name first: a phone's app package cannot be listed, only read.
        for (const char* known : {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf"}) {
            std::string path = (fs::path(dir) / known).string();
            if (SDL_RWops* rw = SDL_RWFromFile(path.c_str(), "rb")) {
                SDL_RWclose(rw);
                files.push_back(path);
            }
        }
        std::error_code ec;
        if (fs::is_directory(dir, ec))
            for (auto& e : fs::directory_iterator(dir, ec)) {
                std::string ext = e.path().extension().string();
                if ((Has(ext, ".ttf") || Has(ext, ".otf")) && std::find(files.begin(), files.end(), e.path().string()) == files.end())
                    files.push_back(e.path().string());
            }
        std::sort(files.begin(), files.end());
        if (files.empty()) continue;
        std::string regular, bold;
        for (const std::string& f : files) {
            std::string name = fs::path(f).filename().string();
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
        if (regular.empty()) continue;
        TTF_Font* probe = TTF_OpenFont(regular.c_str(), kMeasureSize);
        if (!probe) {
            Debug::LogError("Font file unreadable: " + regular + " (" + TTF_GetError() + ")");
            continue;
        }
        TTF_SetFontKerning(probe, 0);
        regularPath_ = regular;
        boldPath_ = bold;
        fonts_[{kMeasureSize, false}] = probe;
        ascent_ = static_cast<float>(TTF_FontAscent(probe)) / kMeasureSize;
        descent_ = static_cast<float>(-TTF_FontDescent(probe)) / kMeasureSize;
        lineHeight_ = static_cast<float>(TTF_FontLineSkip(probe)) / kMeasureSize;
        Debug::Log("Font: " + regularPath_ + (boldPath_.empty() ? "" : ", bold " + boldPath_));
        return true;
    }
    Debug::LogError("No font found in " + dirs[0] + " or " + dirs[1] + "; text will not be drawn");
    return false;
}

TTF_Font* SdlFonts::Font(int pixelSize, bool bold) const {
    pixelSize = std::clamp(pixelSize, 1, 512);
    auto key = std::make_pair(pixelSize, bold);
    if (auto it = fonts_.find(key); it != fonts_.end()) return it->second;
    TTF_Font* f = nullptr;
    if (bold && !boldPath_.empty()) f = TTF_OpenFont(boldPath_.c_str(), pixelSize);
    if (!f && !regularPath_.empty()) {
        f = TTF_OpenFont(regularPath_.c_str(), pixelSize);
        if (f && bold) TTF_SetFontStyle(f, TTF_STYLE_BOLD);
    }
    if (f) TTF_SetFontKerning(f, 0);
    fonts_[key] = f;
    return f;
}

float SdlFonts::Advance(uint32_t cp, float size, bool bold) const {
    if (!ready()) return fallback_.Advance(cp, size, bold);
    uint64_t key = (static_cast<uint64_t>(cp) << 1) | (bold ? 1u : 0u);
    auto it = advances_.find(key);
    if (it == advances_.end()) {
        float adv = fallback_.Advance(cp, kMeasureSize, bold);
        if (TTF_Font* f = Font(kMeasureSize, bold)) {
            int minx, maxx, miny, maxy, a = 0;
            if (TTF_GlyphMetrics32(f, cp, &minx, &maxx, &miny, &maxy, &a) == 0) adv = static_cast<float>(a);
        }
        it = advances_.emplace(key, adv).first;
    }
    return it->second * size / kMeasureSize;
}

float SdlFonts::Ascent(float size) const { return ready() ? ascent_ * size : fallback_.Ascent(size); }
float SdlFonts::Descent(float size) const { return ready() ? descent_ * size : fallback_.Descent(size); }
float SdlFonts::LineHeight(float size) const { return ready() ? lineHeight_ * size : fallback_.LineHeight(size); }

SDL_Surface* SdlFonts::Render(const std::string& utf8, int pixelSize, bool bold) {
    if (!ready() || utf8.empty()) return nullptr;
    TTF_Font* f = Font(pixelSize, bold);
    if (!f) return nullptr;
    return TTF_RenderUTF8_Blended(f, utf8.c_str(), SDL_Color{255, 255, 255, 255});
}
