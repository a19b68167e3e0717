// Runs the fuzz entry points over the committed seed corpus and every earlier finding, so the
// normal build (any compiler, with or without sanitizers) exercises the same loaders.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "FuzzTargets.h"
#include "platform/Log.h"
#include "platform/Sprite.h"

namespace {

using Entry = std::string (*)(const uint8_t*, size_t);

int Replay(const std::string& target, Entry entry) {
    int inputs = 0;
    for (const char* folder : {"corpus", "findings"}) {
        std::filesystem::path dir = std::filesystem::path(SHOPFRONT_FUZZ_DIR) / folder / target;
        if (!std::filesystem::is_directory(dir)) continue;
        for (const auto& file : std::filesystem::directory_iterator(dir)) {
            std::ifstream in(file.path(), std::ios::binary);
            std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            EXPECT_EQ(entry(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), "") << file.path();
            ++inputs;
            // Save entries: the same bytes as every identifier and placement; replies: under every
            // content type, outcome and starting state.
            const int picks = target == "save_entry" ? 32 : (target == "promo_reply" || target == "remote_config") ? 16 : 0;
            if (!bytes.empty())
                for (int pick = 0; pick < picks; ++pick) {
                    bytes[0] = static_cast<char>(pick);
                    EXPECT_EQ(entry(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), "")
                        << file.path() << " as " << pick;
                    ++inputs;
                }
        }
    }
    return inputs;
}

}  // namespace

TEST(FuzzReplay, SeedCorpusAndFindingsLoadSafely) {
    Debug::SetEcho(false);
    int prefs = Replay("prefs", &Fuzz::PrefsFile);
    int saves = Replay("save_entry", &Fuzz::SaveEntry);
    int sprites = Replay("sprite_manifest", &Fuzz::SpriteManifest);
    int promo = Replay("promo_reply", &Fuzz::PromoReply);
    int remote = Replay("remote_config", &Fuzz::RemoteConfigReply);
    Debug::SetEcho(true);
    EXPECT_GT(prefs, 5);
    EXPECT_GT(saves, 40);
    EXPECT_GT(sprites, 2);
    EXPECT_GT(promo, 100);
    EXPECT_GT(remote, 100);
    std::printf("fuzz replay: prefs %d, save entries %d, sprite manifests %d, promo replies %d, remote settings %d inputs\n",
                prefs, saves, sprites, promo, remote);
}

TEST(FuzzReplay, SpriteValuesOfTheWrongTypeAreRepairedNotFatal) {
    // These made the manifest loader throw (a text where a number belongs) or convert an
    // out-of-range double to float.
    SpriteRegistry registry;
    LogCapture cap;
    ASSERT_TRUE(registry.LoadManifestText(
        R"({"sprites":{"a":{"file":7,"w":4,"h":4,"x":"bad","pivot":[1e300,0.25],"border":[1,"2",3,4]},"b":{"w":1e39,"h":2}}})",
        "test"));
    SpriteRef a = registry.Find("a");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->file, "a.png");
    EXPECT_EQ(a->region.x, 0.f);
    EXPECT_EQ(a->pivot.x, 0.5f);
    EXPECT_EQ(a->pivot.y, 0.25f);
    EXPECT_EQ(a->border[1], 0.f);
    EXPECT_EQ(a->border[2], 3.f);
    EXPECT_FALSE(registry.Has("b"));  // its width isn't a float: no size
    EXPECT_TRUE(cap.Contains("Sprite a has a bad x; using 0.000000"));
    EXPECT_TRUE(cap.Contains("Sprite has no size: b"));
}
