/*
 * Checks that the game reaches its assets through the installed reader, how the plain file reader
 * answers good and bad paths, and how the assets folder is chosen. PackageReader serves the source
 * assets from memory and records the paths it is asked for; ReaderScope installs it, and
 * ExpectOnlyInside then inspects the record. The reader, the chosen folder and the base folder are
 * shared state in Assets, so the tests put back or clear what they change.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "content/ContentStore.h"
#include "platform/Application.h"
#include "platform/AssetReader.h"
#include "platform/FileIO.h"
#include "platform/Log.h"
#include "platform/headless/HeadlessBackend.h"
#include "scene/GameContent.h"
#include "services/ServiceSettings.h"
#include "../scenarios/GameRuntime.h"

namespace fs = std::filesystem;

namespace {
// The shipped assets held in memory under a folder name that exists nowhere on disk, as they
// are inside a phone's app package: anything read past the reader finds nothing.
class PackageReader : public IAssetReader {
public:
    static constexpr const char* kRoot = "/no-such-disk/package";
    PackageReader() {
        const fs::path src = SHOPFRONT_SOURCE_ASSETS;
        for (auto& e : fs::recursive_directory_iterator(src)) {
            if (!e.is_regular_file()) continue;
            std::string bytes;
            // A constructor cannot use ASSERT_TRUE, which returns from the function on failure, so
            // an unreadable file is reported and the copying goes on.
            EXPECT_TRUE(FileIO::ReadAll(e.path().string(), bytes));
            // The relative path is moved under kRoot with forward slashes, so fonts/a.ttf is
            // stored as /no-such-disk/package/fonts/a.ttf. Lookups compare the whole string, so a
            // request must spell the path the same way.
            files_[FileIO::Join(kRoot, fs::relative(e.path(), src).generic_string())] = std::move(bytes);
        }
    }
    bool Read(const std::string& path, std::string& out, size_t maxBytes, std::string& why) override {
        // Recorded before the lookup, so requests for missing files also show up in the set.
        asked.insert(path);
        auto it = files_.find(path);
        if (it == files_.end()) return why = "missing", false;
        // The limit is inclusive: a file of exactly maxBytes is served.
        if (it->second.size() > maxBytes) return why = "too large", false;
        out = it->second;
        return true;
    }
    bool Exists(const std::string& path) override {
        asked.insert(path);
        return files_.count(path) != 0;
    }
    std::set<std::string> asked;

private:
    std::map<std::string, std::string> files_;
};

// Installs a reader for one test and puts the previous one back.
struct ReaderScope {
    // Taken in the initializer list, before the constructor body replaces the reader. The new
    // reader must outlive this scope, so declare it first.
    IAssetReader* before;
    explicit ReaderScope(IAssetReader* r) : before(&Assets::reader()) { Assets::SetReader(r); }
    ~ReaderScope() { Assets::SetReader(before); }
};

bool Mentions(const LogCapture& log, const std::string& part) {
    for (const LogLine& l : log.lines())
        if (l.text.find(part) != std::string::npos) return true;
    return false;
}

void ExpectOnlyInside(const std::set<std::string>& asked) {
    // An empty set would pass the loop below without proving that the reader was used.
    EXPECT_FALSE(asked.empty());
    // A search limited to position 0 is a prefix test: it gives 0 when the path starts with the
    // root and npos otherwise.
    for (const std::string& p : asked) EXPECT_EQ(p.rfind(PackageReader::kRoot, 0), 0u) << p;
}
}  // namespace

TEST(AssetReader, ContentSpritesFontsAndSoundsAreFoundThroughTheReader) {
    PackageReader pkg;
    ReaderScope scope(&pkg);
    SpriteRegistry sprites;
    ContentStore store;
    ASSERT_TRUE(store.Load(PackageReader::kRoot, sprites));
    EXPECT_GE(store.tables().size(), 8u);
    EXPECT_FALSE(sprites.all().empty());
    // The checker opens every sprite image and looks for every font and sound clip.
    auto problems = store.Check();
    std::string listed;
    for (auto& p : problems) listed += p.ToString() + "\n";
    EXPECT_TRUE(problems.empty()) << listed;
    EXPECT_TRUE(pkg.asked.count(FileIO::Join(PackageReader::kRoot, "fonts/DejaVuSans.ttf")));
    EXPECT_TRUE(pkg.asked.count(FileIO::Join(PackageReader::kRoot, "sounds/coin.wav")));
    ExpectOnlyInside(pkg.asked);

    ServiceSettings settings;
    EXPECT_TRUE(settings.LoadFile(FileIO::Join(PackageReader::kRoot, "settings.json")));
}

TEST(AssetReader, TheGameStartsFromAPackageWithNoFilesOnDisk) {
    PackageReader pkg;
    ReaderScope scope(&pkg);
    std::string dir = (fs::temp_directory_path() / ("shopfront-package-" + std::to_string(::getpid()))).string();
    HeadlessBackend backend;
    {
        // The inner block destroys the runtime before the recorded paths are checked and the
        // folder is removed, while the backend and the reader are still alive.
        auto rt = MakeGameRuntime(backend, dir, 1, PackageReader::kRoot);
        LogCapture log;
        ASSERT_TRUE(rt->Start());
        // Thirty frames of 1/60 s run half a second of play, so assets first requested after the
        // start are covered too.
        for (int i = 0; i < 30; ++i) rt->Frame(1 / 60.f);
        EXPECT_EQ(Application::assetsPath(), PackageReader::kRoot);
        EXPECT_GE(GameContent().tables().size(), 8u);
        EXPECT_FALSE(Mentions(log, "could not be read"));
    }
    EXPECT_TRUE(pkg.asked.count(FileIO::Join(PackageReader::kRoot, "content/tables.json")));
    EXPECT_TRUE(pkg.asked.count(FileIO::Join(PackageReader::kRoot, "sprites/sprites.json")));
    ExpectOnlyInside(pkg.asked);
    fs::remove_all(dir);
}

TEST(AssetReader, PlainFilesReadWholeAndRefuseWhatIsNotAnAsset) {
    fs::path dir = fs::temp_directory_path() / ("shopfront-assetfile-" + std::to_string(::getpid()));
    fs::create_directories(dir / "sub");
    // Each stream is a temporary that closes at the end of its statement, so the ten bytes are on
    // disk before the reads and the second file exists with no content.
    std::ofstream(dir / "ten.bin", std::ios::binary) << std::string(10, 'x');
    std::ofstream(dir / "empty.bin", std::ios::binary);
    FileAssetReader plain;
    struct Case {
        std::string path;
        size_t cap;
        bool ok;
        size_t size;
        const char* why;
        bool exists;
    } cases[] = {
        {(dir / "ten.bin").string(), 10, true, 10, "", true},
        {(dir / "empty.bin").string(), 10, true, 0, "", true},
        {(dir / "ten.bin").string(), 9, false, 0, "larger than 9 bytes", true},
        {(dir / "nothing.bin").string(), 10, false, 0, "missing", false},
        {(dir / "sub").string(), 10, false, 0, "not a file", false},
        {"", 10, false, 0, "not a file", false},
    };
    for (const Case& c : cases) {
        // Starting with text in out shows that a refused read empties it, since the expected size
        // is then 0.
        std::string out = "left over", why;
        EXPECT_EQ(plain.Read(c.path, out, c.cap, why), c.ok) << c.path;
        EXPECT_EQ(out.size(), c.size) << c.path;
        if (!c.ok) {
            EXPECT_EQ(why, c.why) << c.path;
        }
        // Exists ignores the size limit: ten.bin is refused at 9 bytes but still exists, while a
        // folder and an empty path do not count as files.
        EXPECT_EQ(plain.Exists(c.path), c.exists) << c.path;
    }
    fs::remove_all(dir);
}

TEST(AssetReader, SafeRelativeKeepsNamesInsideTheirFolder) {
    // Dots matter only when a whole path part is "..", so "a..b.png" and "..a/b" pass.
    for (const char* ok : {"a.png", "shops/floor.png", "a..b.png", "..a/b", "x/.../y"})
        EXPECT_TRUE(Assets::SafeRelative(ok)) << ok;
    // A ".." part is refused even where the path would not climb out, as in "a/..". Backslashes
    // and colons are refused as well, since they can act as separators or drive marks on some
    // platforms.
    for (const char* bad : {"", "/etc/passwd", "\\x", "../x", "a/../../x", "a/..", "..", "a\\..\\b", "C:x", "a/b:c"})
        EXPECT_FALSE(Assets::SafeRelative(bad)) << bad;
}

TEST(AssetReader, LocateTakesTheOptionThenTheEnvironmentThenTheProgramsFolder) {
    const char* saved = std::getenv("SHOPFRONT_ASSETS");
    // Copied because later setenv and unsetenv calls may invalidate the pointer from getenv. The
    // pointer itself still tells an unset variable from an empty one at the end.
    std::string savedValue = saved ? saved : "";
    unsetenv("SHOPFRONT_ASSETS");
    // The test program sits in the build folder, which links the assets beside it.
    const std::string found = Assets::Locate();
    EXPECT_TRUE(Assets::FileExists(FileIO::Join(found, "settings.json"))) << found;
    EXPECT_TRUE(fs::equivalent(found, SHOPFRONT_SOURCE_ASSETS)) << found;

    setenv("SHOPFRONT_ASSETS", "/from/env", 1);
    EXPECT_EQ(Assets::Locate(), "/from/env");
    // The variable is still set here, so this result shows that the option outranks it.
    Assets::SetFolder("/from/option");
    EXPECT_EQ(Assets::Locate(), "/from/option");
    // An empty name withdraws the option; with the variable gone too, the next block reaches the
    // search near the program.
    Assets::SetFolder("");
    unsetenv("SHOPFRONT_ASSETS");

    {
        // Nowhere to be found: a clear error and the first place looked in.
        FileAssetReader plain;
        ReaderScope scope(&plain);
        Assets::SetBaseDir("/no-such-disk/bin");
        LogCapture log;
        EXPECT_EQ(Assets::Locate(), "/no-such-disk/bin/assets");
        EXPECT_TRUE(Mentions(log, "No assets folder found"));
        EXPECT_TRUE(Mentions(log, "/no-such-disk/share/shopfront/assets"));
        Assets::SetBaseDir("");
    }
    if (saved) setenv("SHOPFRONT_ASSETS", savedValue.c_str(), 1);
}

TEST(AssetReader, TheAssetsOptionNeedsAFolder) {
    struct Case {
        std::vector<std::string> args;
        bool ok;
        std::string folder;
    } cases[] = {
        {{"prog", "--assets", "/a"}, true, "/a"},
        {{"prog", "--seed", "1", "--assets", "/a", "--assets", "/b"}, true, "/b"},
        {{"prog", "--assets"}, false, ""},
        {{"prog", "--assets", ""}, false, ""},
        {{"prog", "--data-dir", "/d"}, true, ""},
    };
    for (const Case& c : cases) {
        // The pointers refer to the strings in c.args, which outlive the call. Unlike main's argv,
        // this one has no closing null pointer, so the count is its only limit.
        std::vector<char*> argv;
        for (const std::string& a : c.args) argv.push_back(const_cast<char*>(a.c_str()));
        // Clears the folder set by the previous case, which could otherwise make this one pass.
        Assets::SetFolder("");
        EXPECT_EQ(Assets::ApplyOption(static_cast<int>(argv.size()), argv.data()), c.ok) << c.args.back();
        // Without a folder from the option, Locate depends on the environment, so there is no
        // fixed answer to compare.
        if (c.ok && !c.folder.empty()) {
            EXPECT_EQ(Assets::Locate(), c.folder);
        }
    }
    Assets::SetFolder("");
}
