#include <array>

#include "SdlFixture.h"
#include "platform/Log.h"
#include "platform/Runtime.h"
#include "platform/SceneManager.h"
#include "platform/Screen.h"
#include "scene/Scenes.h"

// The real loading screen through the SDL backend, as the desktop game runs it.
TEST_F(SdlFixture, LoadingScreenShowsLogoTitleAndBar) {
    OpenWindow();
    if (!backend) return;
    backend.reset();
    SdlBackendOptions o;
    o.software = true;
    o.audio = false;
    o.resizable = false;
    o.assetsDir = SHOPFRONT_SOURCE_ASSETS;  // the game's own art and font
    backend = std::make_unique<SdlBackend>(o);
    ASSERT_TRUE(backend->ok());

    SceneManager::ClearRegistry();
    RegisterGameScenes();
    RuntimeOptions ro;
    ro.dataDir = dir + "/data";
    ro.seed = 1;
    ro.logToFile = false;
    ro.assetsDir = SHOPFRONT_SOURCE_ASSETS;
    LogCapture cap;
    {
        Runtime rt(*backend, ro);
        ASSERT_TRUE(rt.Start());
        for (int i = 0; i < 30; ++i) {
            if (i == 29) backend->CaptureNextFrame();
            rt.Frame(1 / 60.f);
        }
    }
    SceneManager::ClearRegistry();
    ASSERT_TRUE(backend->hasCapture());
    for (auto& l : cap.lines()) EXPECT_NE(l.level, LogLevel::Error) << l.text;

    auto at = [&](int x, int y) {
        uint8_t p[4] = {0, 0, 0, 0};
        backend->CapturedPixel(x, y, p);
        return std::array<int, 3>{p[0], p[1], p[2]};
    };
    auto isBackground = [](std::array<int, 3> c) {
        return std::abs(c[0] - 0x1E) < 6 && std::abs(c[1] - 0x2A) < 6 && std::abs(c[2] - 0x3A) < 6;
    };
    EXPECT_TRUE(isBackground(at(5, 5)));
    EXPECT_TRUE(isBackground(at(534, 954)));
    // Something other than background where the logo is (centre at 60% up, 320 pixels across).
    int logo = 0;
    for (int y = 230; y < 530; y += 4)
        for (int x = 120; x < 420; x += 4) logo += !isBackground(at(x, y));
    EXPECT_GT(logo, 1500);
    // The white title at 42% up.
    int white = 0;
    for (int y = 520; y < 595; ++y)
        for (int x = 100; x < 440; ++x) {
            auto c = at(x, y);
            white += c[0] > 230 && c[1] > 230 && c[2] > 230;
        }
    EXPECT_GT(white, 800);
    // The bar's dark track at 30% up.
    auto track = at(270, 672);
    EXPECT_LT(track[0], 0x1E);
    EXPECT_LT(track[2], 0x3A);
}
