/*
 * Tests how asset bytes reach the SDL front end. The first test runs the SDL reader on real files,
 * with its size limit and its error texts. The other two put an in-memory reader in its place,
 * under a root that does not exist on disk, so a font, image or sound that loads can only have
 * come through the reader. That reader must be set before the window or audio device opens, and
 * the earlier one is put back when the test ends.
 */
#include <SDL_image.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "SdlFixture.h"
#include "platform/AssetReader.h"
#include "platform/Assets.h"
#include "platform/Camera.h"
#include "platform/FileIO.h"
#include "platform/Scene.h"
#include "platform/SpriteRenderer.h"
#include "platform/sdl/SdlAssetReader.h"
#include "platform/sdl/SdlAudioDevice.h"

namespace fs = std::filesystem;

TEST(SdlAssetReaderFiles, ReadsWholeFilesThroughSdlAndRefusesMissingOrOversized) {
    fs::path dir = fs::temp_directory_path() / ("shopfront-sdlreader-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::string big(200 * 1024 + 7, '\0');
    // 31 is odd, so the pattern runs through all 256 byte values, zero included. The odd total of
    // 204807 bytes also leaves a short last read for any even block size.
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 31);
    std::ofstream(dir / "big.bin", std::ios::binary) << big;
    SdlAssetReader r;
    std::string out, why;
    EXPECT_TRUE(r.Read((dir / "big.bin").string(), out, big.size(), why));
    EXPECT_EQ(out, big);  // across several reads of the stream
    EXPECT_TRUE(r.Exists((dir / "big.bin").string()));
    // The limit is inclusive: the exact size passed above, and one byte less is refused. `out`
    // still held the file from that read, so this also shows that a refusal empties it.
    EXPECT_FALSE(r.Read((dir / "big.bin").string(), out, big.size() - 1, why));
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(why, "larger than " + std::to_string(big.size() - 1) + " bytes");
    EXPECT_FALSE(r.Read((dir / "none.bin").string(), out, 100, why));
    EXPECT_EQ(why, "missing");
    EXPECT_FALSE(r.Exists((dir / "none.bin").string()));
    fs::remove_all(dir);
}

namespace {
// Files that exist only in memory, as inside an app package.
struct MemoryAssets : IAssetReader {
    std::map<std::string, std::string> files;
    // Every path asked for through Read or Exists, found or not, so a test can tell where the
    // front end looked.
    std::set<std::string> asked;
    bool Read(const std::string& path, std::string& out, size_t maxBytes, std::string& why) override {
        asked.insert(path);
        auto it = files.find(path);
        // The comma sets the reason and then returns false. A file over the limit is reported as
        // missing too.
        if (it == files.end() || it->second.size() > maxBytes) return why = "missing", false;
        out = it->second;
        return true;
    }
    bool Exists(const std::string& path) override { return asked.insert(path), files.count(path) != 0; }
};
}  // namespace

// The window's font and images come through the asset reader, from a folder no file call can see.
TEST_F(SdlFixture, TheFrontEndReadsItsFontAndImagesThroughTheReader) {
    if (!HaveDisplay()) GTEST_SKIP() << "No display";
    SdlAssetReader::Install();  // as the game does first; a later backend leaves our reader alone
    struct Restore {
        // Taken after Install, and put back on any way out of the test, including a failed
        // assertion.
        IAssetReader* before = &Assets::reader();
        ~Restore() { Assets::SetReader(before); }
    } restore;
    MemoryAssets mem;
    const std::string root = "/no-such-disk/package";
    ASSERT_TRUE(FileIO::ReadAll(std::string(SHOPFRONT_SOURCE_ASSETS) + "/fonts/DejaVuSans.ttf", mem.files[root + "/fonts/DejaVuSans.ttf"]));
    // A 4x4 red PNG, made in memory.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 4, 4, 32, SDL_PIXELFORMAT_RGBA32);
    ASSERT_NE(s, nullptr);
    SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, 255, 0, 0, 255));
    std::string png(64 * 1024, '\0');
    SDL_RWops* out = SDL_RWFromMem(png.data(), static_cast<int>(png.size()));
    // The final 0 leaves the stream open, so its position can still be read below: that is the
    // length of the PNG, and the buffer is cut down to it.
    ASSERT_EQ(IMG_SavePNG_RW(s, out, 0), 0);
    png.resize(static_cast<size_t>(SDL_RWtell(out)));
    SDL_RWclose(out);
    SDL_FreeSurface(s);
    mem.files[root + "/sprites/red.png"] = png;
    Assets::SetReader(&mem);

    // Sends the backend to the in-memory root. The fixture's own folder is still created, but not
    // used for assets.
    assetsDir = root;
    OpenWindow();
    if (!backend) return;
    EXPECT_NE(backend->fontMetrics(), nullptr);
    EXPECT_TRUE(mem.asked.count(root + "/fonts/DejaVuSans.ttf"));

    Sprite sp;
    sp.name = "t_memory_red";
    sp.file = "red.png";
    sp.region = {0, 0, 4, 4};
    sp.pixelsPerUnit = 4;  // one unit: 100 pixels at this camera
    SpriteRef red = Assets::sprites().Add(sp);
    Scene scene(1, "memory");
    GameObject* cam = scene.CreateObject("Main Camera");
    cam->transform().localPosition = {0, 0, -10};
    auto* camera = cam->AddComponent<Camera>();
    // Half the view height in units: 9.6 units over 960 pixels make 100 pixels per unit. The red
    // square therefore covers x 220 to 320 and y 430 to 530, around the pixel read below.
    camera->orthographicSize = 4.8f;
    camera->backgroundColor = Color::FromHex(0x202020);
    scene.CreateObject("Red")->AddComponent<SpriteRenderer>()->sprite = red;
    scene.Begin();
    backend->CaptureNextFrame();
    backend->Render(scene);
    uint8_t p[4] = {0, 0, 0, 0};
    ASSERT_TRUE(backend->CapturedPixel(270, 480, p));
    // The background has 32 in each channel, so only the sprite can bring red above 200.
    EXPECT_GT(p[0], 200);
    EXPECT_LT(p[1], 60);
    EXPECT_TRUE(mem.asked.count(root + "/sprites/red.png"));
    // `rfind` at position 0 is a prefix test: nothing outside the package was asked for.
    for (const std::string& path : mem.asked) EXPECT_EQ(path.rfind(root, 0), 0u) << path;
}

// Sounds come through the reader too.
TEST(SdlAssetReaderSounds, AClipIsReadThroughTheReader) {
    SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO), 0) << SDL_GetError();
    struct Restore {
        IAssetReader* before = &Assets::reader();
        ~Restore() {
            // `audio` is declared after `restore` and so destroyed before it, which means the
            // device is gone by the time the subsystem shuts down.
            Assets::SetReader(before);
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
        }
    } restore;
    MemoryAssets mem;
    const std::string root = "/no-such-disk/package";
    ASSERT_TRUE(FileIO::ReadAll(std::string(SHOPFRONT_SOURCE_ASSETS) + "/sounds/coin.wav", mem.files[root + "/sounds/coin.wav"]));
    Assets::SetReader(&mem);
    SdlAudioDevice audio;
    ASSERT_TRUE(audio.Open(root));
    // Looped, so the clip cannot run out before the next line asks about it.
    audio.Play(1, "coin", 1.f, true);
    EXPECT_TRUE(audio.IsPlaying(1));
    EXPECT_TRUE(mem.asked.count(root + "/sounds/coin.wav"));
    for (const std::string& path : mem.asked) EXPECT_EQ(path.rfind(root, 0), 0u) << path;
}
