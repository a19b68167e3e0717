#pragma once
#include <cstddef>
#include <string>

// Every read of the game's own files (content, sprite manifest and images, fonts, sounds,
// settings) goes through one reader. The files may sit in a folder, inside a phone's app package
// or in a browser's preloaded file store; only the reader knows which. Paths are the assets
// folder joined with a '/'-separated name inside it (FileIO::Join); an empty folder means the
// root of the app package.
class IAssetReader {
public:
    virtual ~IAssetReader() = default;
    // The whole file into `out`. False (and `out` empty) when it is missing, unreadable or larger
    // than `maxBytes`; `why` then says which.
    virtual bool Read(const std::string& path, std::string& out, size_t maxBytes, std::string& why) = 0;
    virtual bool Exists(const std::string& path) = 0;
};

// Plain files through the C library: the headless build's reader, and the default.
class FileAssetReader : public IAssetReader {
public:
    bool Read(const std::string& path, std::string& out, size_t maxBytes, std::string& why) override;
    bool Exists(const std::string& path) override;
};

namespace Assets {
// No asset comes near this; a larger file is a wrong path (a device, a huge download), not art.
inline constexpr size_t kMaxAssetBytes = 64u << 20;

// The reader in use; FileAssetReader until a front end installs its own.
IAssetReader& reader();
// nullptr goes back to plain files. The reader must outlive its use.
void SetReader(IAssetReader* reader);

// Shorthands over reader(): false when missing or unreadable (with `why` for a log line).
bool ReadFile(const std::string& path, std::string& out, std::string* why = nullptr,
              size_t maxBytes = kMaxAssetBytes);
bool FileExists(const std::string& path);

// True for a name that stays inside the folder it is joined to: relative, no "..", no drive.
bool SafeRelative(const std::string& name);

// Where the assets folder is, first match wins: the folder given to SetFolder (the --assets
// option), the SHOPFRONT_ASSETS environment variable, "assets" beside the executable, the
// install prefix's share/shopfront/assets, then the root of the app package. A folder counts
// when the reader finds settings.json in it. Nothing found: the first candidate, with an error
// in the log.
std::string Locate();
// The folder Locate gives from now on ("" goes back to looking).
void SetFolder(std::string dir);
// The executable's folder as the front end knows it (SDL_GetBasePath); /proc/self/exe otherwise.
void SetBaseDir(std::string dir);
// Finds `--assets DIR` on a command line and hands DIR to SetFolder. False, with a message on
// stderr, when the option has no value or an empty one. The program's own option loop then
// skips the option and its value.
bool ApplyOption(int argc, char** argv);
}  // namespace Assets
