/*
 * Gives a test a real SDL window and a temporary assets folder, and removes both afterwards. A
 * test calls OpenWindow first, which makes the folder, copies the font and starts the backend, and
 * may then add images with WritePng and render. A test that needs another assets root sets
 * `assetsDir` before that call. The folder name holds the process id and the test name, so
 * parallel runs stay apart.
 */
#pragma once
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/sdl/SdlBackend.h"

// A real window under the test display (Xvfb in ./dev test), software renderer, fixed size,
// with a temporary assets folder that tests fill with generated images.
struct SdlFixture : ::testing::Test {
    std::string dir;
    std::string assetsDir;  // the backend's assets folder when not `dir`
    std::unique_ptr<SdlBackend> backend;

    static bool HaveDisplay() {
        const char* driver = std::getenv("SDL_VIDEODRIVER");
        // A driver chosen by name counts as a display, even without DISPLAY or WAYLAND_DISPLAY.
        if (driver && *driver) return true;
        const char* d = std::getenv("DISPLAY");
        const char* w = std::getenv("WAYLAND_DISPLAY");
        return (d && *d) || (w && *w);
    }

    void OpenWindow(int w = 540, int h = 960, bool software = true) {
        // GTEST_SKIP returns only from this method, so the calling test must check `backend`
        // before it goes on.
        if (!HaveDisplay()) GTEST_SKIP() << "No display (DISPLAY unset): run the front-end tests under xvfb-run (./dev test)";
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // Names of parameterised tests contain slashes, which would split the folder name into
        // several levels.
        std::replace(name.begin(), name.end(), '/', '-');
        dir = (std::filesystem::temp_directory_path() / ("shopfront-sdl-" + std::to_string(::getpid()) + "-" + name)).string();
        std::filesystem::create_directories(dir + "/sprites");
        std::filesystem::create_directories(dir + "/fonts");
        std::error_code ec;
        // The error code keeps a failed copy from throwing.
        std::filesystem::copy_file(std::string(SHOPFRONT_SOURCE_ASSETS) + "/fonts/DejaVuSans.ttf", dir + "/fonts/DejaVuSans.ttf", ec);
        SdlBackendOptions o;
        o.width = w;
        o.height = h;
        o.software = software;
        o.vsync = false;
        o.audio = false;
        o.resizable = false;
        o.assetsDir = assetsDir.empty() ? dir : assetsDir;
        backend = std::make_unique<SdlBackend>(o);
        if (!backend->ok()) {
            backend.reset();
            GTEST_SKIP() << "No SDL window could be opened on this display";
        }
    }

    void TearDown() override {
        backend.reset();
        // `dir` is empty when the test skipped before making a folder.
        if (!dir.empty()) std::filesystem::remove_all(dir);
    }

    // Writes a PNG in the temporary sprites folder; `paint(x, y)` gives 0xRRGGBBAA.
    template <class F>
    void WritePng(const std::string& file, int w, int h, F paint) {
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
        ASSERT_NE(s, nullptr);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                uint32_t c = paint(x, y);
                uint8_t* p = static_cast<uint8_t*>(s->pixels) + y * s->pitch + x * 4;
                // Red is the top byte: 0xFF0000FF gives 255, 0, 0, 255, an opaque red.
                p[0] = c >> 24;
                p[1] = (c >> 16) & 0xFF;
                p[2] = (c >> 8) & 0xFF;
                p[3] = c & 0xFF;
            }
        ASSERT_EQ(IMG_SavePNG(s, (dir + "/sprites/" + file).c_str()), 0);
        SDL_FreeSurface(s);
    }
};
