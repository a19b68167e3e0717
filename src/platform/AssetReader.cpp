/*
 * Reads the game's files through one replaceable reader and works out which folder they sit in.
 * ReadFile and FileExists go to the reader set by SetReader, or to a plain file reader when there
 * is none. Locate also searches through that reader, so SetReader, SetFolder, SetBaseDir and
 * ApplyOption must run before it to have an effect.
 */
#include "platform/AssetReader.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/FileIO.h"
#include "platform/Log.h"

namespace {
IAssetReader* g_reader = nullptr;
std::string g_baseDir;
std::string g_folder;

std::string ExecutableDir() {
    if (!g_baseDir.empty()) return g_baseDir;
#ifdef __linux__
    char buf[PATH_MAX];
    // readlink writes no terminating zero, so the string below is built from the returned length.
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n > 0) {
        std::string exe(buf, static_cast<size_t>(n));
        return FileIO::ParentOf(exe);
    }
#endif
    return "";
}
}  // namespace

bool FileAssetReader::Read(const std::string& path, std::string& out, size_t maxBytes, std::string& why) {
    out.clear();
    std::FILE* f = std::fopen(path.empty() ? "." : path.c_str(), "rb");
    if (!f) {
        why = "missing";
        return false;
    }
    struct stat st {};
    // Checks the opened handle rather than the path, so the type and size belong to the very file
    // being read. A folder, which fopen can open on Linux, stops here.
    if (fstat(fileno(f), &st) != 0 || !S_ISREG(st.st_mode)) {
        std::fclose(f);
        why = "not a file";
        return false;
    }
    // Compared before the resize, so an oversized file never costs its memory.
    if (static_cast<unsigned long long>(st.st_size) > maxBytes) {
        std::fclose(f);
        why = "larger than " + std::to_string(maxBytes) + " bytes";
        return false;
    }
    out.resize(static_cast<size_t>(st.st_size));
    // An empty file skips fread and still succeeds, with 0 of 0 bytes read. A short read counts as
    // a failure.
    size_t got = out.empty() ? 0 : std::fread(out.data(), 1, out.size(), f);
    bool ok = got == out.size() && !std::ferror(f);
    std::fclose(f);
    if (!ok) {
        out.clear();
        why = "read failed";
    }
    return ok;
}

bool FileAssetReader::Exists(const std::string& path) {
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

namespace Assets {
IAssetReader& reader() {
    static FileAssetReader plain;
    return g_reader ? *g_reader : plain;
}

void SetReader(IAssetReader* r) { g_reader = r; }

bool ReadFile(const std::string& path, std::string& out, std::string* why, size_t maxBytes) {
    std::string reason;
    bool ok = reader().Read(path, out, maxBytes, reason);
    if (!ok) out.clear();
    if (why) *why = reason;
    return ok;
}

bool FileExists(const std::string& path) { return reader().Exists(path); }

bool SafeRelative(const std::string& name) {
    if (name.empty() || name[0] == '/' || name[0] == '\\' || name.find(':') != std::string::npos) return false;
    size_t start = 0;
    // Walks the segments between separators and refuses one that is exactly "..": "a/../b" fails,
    // "a..b" passes. The last segment sets end to name.size(), so start moves past it and the loop
    // ends.
    while (start <= name.size()) {
        size_t end = name.find_first_of("/\\", start);
        if (end == std::string::npos) end = name.size();
        if (name.compare(start, end - start, "..") == 0 && end - start == 2) return false;
        start = end + 1;
    }
    return true;
}

// Drops trailing slashes, so "/opt/app/" becomes "/opt/app", but keeps a lone "/".
void SetBaseDir(std::string dir) {
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    g_baseDir = std::move(dir);
}

void SetFolder(std::string dir) { g_folder = std::move(dir); }

std::string Locate() {
    // A folder from SetFolder or the environment is returned as it is; only the candidates below
    // are probed for settings.json.
    if (!g_folder.empty()) return g_folder;
    if (const char* env = std::getenv("SHOPFRONT_ASSETS"); env && *env) return env;
    std::vector<std::string> candidates;
    if (std::string exe = ExecutableDir(); !exe.empty()) {
        candidates.push_back(FileIO::Join(exe, "assets"));
        candidates.push_back(FileIO::Join(FileIO::ParentOf(exe), "share/shopfront/assets"));
    }
    candidates.push_back("");  // the root of an app package (or the working folder)
    for (const std::string& dir : candidates)
        if (FileExists(FileIO::Join(dir, "settings.json"))) return dir;
    std::string tried;
    for (const std::string& dir : candidates) tried += (tried.empty() ? "" : ", ") + (dir.empty() ? "the app package" : dir);
    Debug::LogError("No assets folder found (looked in " + tried + "); pass --assets DIR or set SHOPFRONT_ASSETS");
    // The list always holds at least the "" entry, so front() is valid even when the executable's
    // folder is unknown.
    return candidates.front();
}

bool ApplyOption(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) != "--assets") continue;
        if (i + 1 >= argc || !*argv[i + 1]) {
            std::fprintf(stderr, "--assets needs a folder\n");
            return false;
        }
        // The extra step skips the value, so it is not read as an option itself. When the option
        // is repeated, the last folder wins.
        SetFolder(argv[++i]);
    }
    return true;
}
}  // namespace Assets
