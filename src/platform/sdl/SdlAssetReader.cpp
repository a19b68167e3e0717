#include "platform/sdl/SdlAssetReader.h"

bool SdlAssetReader::Read(const std::string& path, std::string& out, size_t maxBytes, std::string& why) {
    out.clear();
    SDL_RWops* rw = SDL_RWFromFile(path.c_str(), "rb");
    if (!rw) {
        why = "missing";
        return false;
    }
    Sint64 size = SDL_RWsize(rw);
    if (size > 0 && static_cast<unsigned long long>(size) > maxBytes) {
        SDL_RWclose(rw);
        why = "larger than " + std::to_string(maxBytes) + " bytes";
        return false;
    }
    // The size may be unknown (-1) for some streams: read in pieces up to the cap.
    if (size > 0) out.reserve(static_cast<size_t>(size));
    char buf[64 * 1024];
    bool ok = true;
    for (;;) {
        size_t got = SDL_RWread(rw, buf, 1, sizeof buf);
        if (got == 0) break;
        if (out.size() + got > maxBytes) {
            why = "larger than " + std::to_string(maxBytes) + " bytes";
            ok = false;
            break;
        }
        out.append(buf, got);
    }
    SDL_RWclose(rw);
    // SDL_RWread gives 0 on end and on error alike; a short file against its known size is an error.
    if (ok && size > 0 && out.size() != static_cast<size_t>(size)) {
        why = "read failed";
        ok = false;
    }
    if (!ok) out.clear();
    return ok;
}

bool SdlAssetReader::Exists(const std::string& path) {
    SDL_RWops* rw = SDL_RWFromFile(path.c_str(), "rb");
    if (!rw) return false;
    SDL_RWclose(rw);
    return true;
}

void SdlAssetReader::Install() {
    static SdlAssetReader reader;
    static bool done = false;
    if (done) return;
    done = true;
    Assets::SetReader(&reader);
    if (char* base = SDL_GetBasePath()) {
        Assets::SetBaseDir(base);
        SDL_free(base);
    }
}

namespace SdlAssets {
SDL_RWops* FromBytes(const std::string& bytes) {
    return SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
}
}  // namespace SdlAssets
