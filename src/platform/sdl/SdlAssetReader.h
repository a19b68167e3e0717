#pragma once
#include <SDL.h>

#include "platform/AssetReader.h"

// Asset files through SDL_RWops: plain files on a desktop, the app package's assets on a phone
// (a relative path there names a file inside the package), the preloaded store in a browser.
class SdlAssetReader : public IAssetReader {
public:
    bool Read(const std::string& path, std::string& out, size_t maxBytes, std::string& why) override;
    bool Exists(const std::string& path) override;

    // Makes the one shared instance the run's reader and the executable's folder the base for
    // finding the assets. Safe to call more than once.
    static void Install();
};

namespace SdlAssets {
// An SDL_RWops over bytes that the caller keeps alive while the stream is in use.
SDL_RWops* FromBytes(const std::string& bytes);
}  // namespace SdlAssets
