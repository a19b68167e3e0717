// The desktop game: the game scenes in an SDL window.
#include <SDL.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/Analytics.h"
#include "platform/AssetReader.h"
#include "platform/Application.h"
#include "platform/FileIO.h"
#include "platform/Http.h"
#include "platform/Log.h"
#include "platform/RemoteConfig.h"
#include "platform/Runtime.h"
#include "platform/sdl/SdlApplicationHost.h"
#include "platform/sdl/SdlAssetReader.h"
#include "platform/sdl/SdlBackend.h"
#include "scene/Scenes.h"
#include "services/InHouseAdNetwork.h"
#include "platform/headless/ScriptPlayer.h"
#include "platform/headless/ScriptedBackend.h"
#include "services/ServiceSettings.h"
#include "sim/SimRun.h"

namespace {
// Turns the command line into a running game: options are parsed first, then the SDL backend, the
// data folder and the Runtime are set up in that order, and control goes to one of two drivers.
// With a script, ScriptPlayer steps the Runtime through ScriptedBackend and the window loop is not
// reached. Otherwise that loop calls Frame until a quit is requested or the screenshot is due.
// Exit code 2 means a bad option or script, 1 a failure at start or during the run.
void Usage() {
    std::puts(
        "usage: shopfront [--data-dir DIR] [--seed N] [--width W --height H | --window WxH]\n"
        "                 [--scene N] [--screenshot FILE [--frames N]] [--script FILE] [--fps]\n"
        "                 [--software] [--assets DIR]\n"
        "  --data-dir DIR     saves, preferences and log (default: the per-user app data folder)\n"
        "  --assets DIR       the game's assets folder (default: $SHOPFRONT_ASSETS, else assets/\n"
        "                     beside the program, else ../share/shopfront/assets)\n"
        "  --seed N           random seed (default: from the clock)\n"
        "  --width, --height  window size in points (default 540x960, portrait)\n"
        "  --window WxH       the same in one option\n"
        "  --scene N          first scene (0 loading screen, 1 game; default 0)\n"
        "  --screenshot FILE  run --frames frames (default 60) of 1/60 s, save the window as PNG, quit\n"
        "  --script FILE      play a player's script (tap PATH, tapif, drag, type, key, wait, frames,\n"
        "                     dump FILE, shot FILE) at 1/60 s a frame, then quit; dump FILE writes the\n"
        "                     run's JSON report, shot FILE saves the window as PNG\n"
        "  --software         use the software renderer");
    std::fputs(ServiceSettingsUsage(), stdout);
}

// Accepts s only if strtoll consumes the whole text and the value lies within lo..hi, so an empty
// string and "60x" both fail. A number too big for long long is clamped by strtoll and then fails
// the range check, given a lower hi. out is written even on failure, so callers must stop on false
// and not count on their default.
bool ParseInt(const char* s, long long lo, long long hi, long long& out) {
    char* end = nullptr;
    out = std::strtoll(s, &end, 10);
    return end && end != s && *end == 0 && out >= lo && out <= hi;
}
}  // namespace

int main(int argc, char** argv) {
    std::string dataDir, screenshot, scriptPath;
    // Every asset read goes through SDL's file access from here on.
    SdlAssetReader::Install();
    if (!Assets::ApplyOption(argc, argv)) return 2;
    const std::string assetsDir = Assets::Locate();
    ServiceSettings services = LoadServiceSettings(argc, argv, assetsDir);
    std::vector<std::string> args(argv, argv + argc);
    long long seed = 0, width = 540, height = 960, frames = 60, scene = 0;
    bool fps = false, software = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Captures i by reference, so taking a value also moves the option loop past it. An option
        // must call this exactly once per value, or the value would be read as an option itself.
        auto next = [&]() -> const char* {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "%s needs a value\n", a.c_str());
                std::exit(2);
            }
            return argv[++i];
        };
        auto number = [&](long long lo, long long hi, long long& out) {
            const char* v = next();
            if (!ParseInt(v, lo, hi, out)) {
                std::fprintf(stderr, "bad value for %s: %s\n", a.c_str(), v);
                std::exit(2);
            }
        };
        // The service settings get the first look at each argument: negative means the value is
        // missing, zero leaves the argument to the chain below.
        if (int taken = services.ApplyOption(args, static_cast<size_t>(i)); taken != 0) {
            if (taken < 0) {
                std::fprintf(stderr, "%s needs a value\n", a.c_str());
                return 2;
            }
            // taken counts the option together with its value, and the loop's own ++i covers one
            // of them: with taken 2 at i = 3, i becomes 4 here and 5 for the next round.
            i += taken - 1;  // a service address or flag
            continue;
        }
        if (a == "--data-dir") {
            dataDir = next();
            if (std::string why = FileIO::DataDirProblem(dataDir); !why.empty()) {
                std::fprintf(stderr, "bad --data-dir: %s\n", why.c_str());
                return 2;
            }
        }
        else if (a == "--assets") next();  // taken above
        else if (a == "--script") scriptPath = next();
        else if (a == "--seed") number(0, 4294967295LL, seed);
        else if (a == "--width") number(64, 16384, width);
        else if (a == "--height") number(64, 16384, height);
        else if (a == "--window") {
            std::string v = next();
            size_t x = v.find('x');
            // For "800x600" the split is at index 3, giving "800" and "600". A second x, as in
            // "800x600x2", stays in the height text and ParseInt rejects it.
            if (x == std::string::npos || !ParseInt(v.substr(0, x).c_str(), 64, 16384, width) ||
                !ParseInt(v.substr(x + 1).c_str(), 64, 16384, height)) {
                std::fprintf(stderr, "bad value for --window: %s (want WxH)\n", v.c_str());
                return 2;
            }
        } else if (a == "--frames") number(1, 1000000, frames);
        else if (a == "--scene") number(0, 1000, scene);
        else if (a == "--screenshot") screenshot = next();
        else if (a == "--fps") fps = true;
        else if (a == "--software") software = true;
        else if (a == "--help" || a == "-h") { Usage(); return 0; }
        else {
            std::fprintf(stderr, "unknown option %s\n", a.c_str());
            Usage();
            return 2;
        }
    }

    ServiceSettings::SetCurrent(services);
    SdlBackendOptions bo;
    bo.width = static_cast<int>(width);
    bo.height = static_cast<int>(height);
    bo.software = software;
    bo.assetsDir = assetsDir;
    // Screenshot and script runs are not paced by the display.
    bo.vsync = screenshot.empty() && scriptPath.empty();
    SdlBackend backend(bo);
    if (!backend.ok()) return 1;
    backend.showFrameTime = fps;

    if (dataDir.empty()) {
        char* pref = SDL_GetPrefPath("Shopfront", "Shopfront");
        if (!pref) {
            Debug::LogError(std::string("No app data folder: ") + SDL_GetError() + "; use --data-dir");
            return 1;
        }
        // SDL allocated this string, so it is copied before SDL_free releases it.
        dataDir = pref;
        SDL_free(pref);
    }

    RegisterGameScenes();
    RuntimeOptions ro;
    ro.dataDir = dataDir;
    ro.assetsDir = assetsDir;
    ro.seed = static_cast<uint32_t>(seed);
    ro.firstScene = static_cast<int>(scene);
    // A script's taps go in front of the window's own input.
    ScriptedBackend scripted(backend);
    // The cast gives both arms of the conditional the same type, so front refers to the existing
    // object and nothing is copied. Both backends are declared before rt and so outlive it.
    IBackend& front = scriptPath.empty() ? static_cast<IBackend&>(backend) : scripted;
    Runtime rt(front, ro);
    rt.http = std::make_unique<CurlHttpClient>();
    rt.ads = std::make_unique<InHouseAdNetwork>();
    rt.remoteConfig = MakeRemoteConfig(services, dataDir);
    rt.analytics = MakeAnalytics(services, dataDir);
    rt.appHost = std::make_unique<SdlApplicationHost>();
    if (!rt.Start()) {
        // Said where the player looks: the terminal, and a dialog when the game runs for them.
        std::fprintf(stderr, "shopfront: %s\n", rt.startError().c_str());
        // The message box blocks until someone closes it, which would hang an unattended
        // screenshot or script run; those get only the terminal line.
        if (screenshot.empty() && scriptPath.empty())
            SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Shopfront", rt.startError().c_str(), nullptr);
        return 1;
    }
    backend.showFrameTime = fps || services.showFps;

    if (!scriptPath.empty()) {
        std::string text;
        if (int err = FileSystem::ReadRegularFile(scriptPath, text)) {
            std::fprintf(stderr, "cannot read %s (%s)\n", scriptPath.c_str(), FileSystem::ReadErrorText(err).c_str());
            return 2;
        }
        std::vector<std::string> errors;
        auto commands = ScriptPlayer::Parse(text, errors);
        for (auto& e : errors) std::fprintf(stderr, "%s: %s\n", scriptPath.c_str(), e.c_str());
        // Every parse error is printed before leaving, and no command runs from a script that has
        // any.
        if (!errors.empty()) return 2;
        ScriptPlayer player(rt, scripted, 1.f / 60.f);
        int failed = 0;
        const Uint64 scriptStart = SDL_GetPerformanceCounter();
        player.onDump = [&](const std::string& file) {
            double wall = static_cast<double>(SDL_GetPerformanceCounter() - scriptStart) / SDL_GetPerformanceFrequency();
            if (WriteReport(file, GameReport(rt, wall))) Debug::Log("Report written: " + file);
            else ++failed;
        };
        player.onShot = [&](const std::string& file) {
            // The capture has to be requested before the step that draws the frame, and saved
            // after it. A shot therefore advances the game by one step.
            backend.CaptureNextFrame();
            player.Step();
            if (backend.SaveLastFrame(file)) Debug::Log("Screenshot written: " + file);
            else ++failed;
        };
        // A failed command does not stop the script; later ones still run. Failed dumps and shots
        // add to the same count, and any nonzero count makes the exit code 1.
        for (auto& c : commands)
            if (!player.Run(c)) {
                std::fprintf(stderr, "%s:%d: %s failed\n", scriptPath.c_str(), c.line, c.verb.c_str());
                ++failed;
            }
        return failed ? 1 : 0;
    }

    const double freq = static_cast<double>(SDL_GetPerformanceFrequency());
    Uint64 last = SDL_GetPerformanceCounter();
    long long frame = 0;
    while (!rt.quitRequested()) {
        Uint64 start = SDL_GetPerformanceCounter();
        // Real seconds since the previous pass began; close to zero on the first pass, because
        // last was read just before the loop.
        float dt = static_cast<float>((start - last) / freq);
        last = start;
        if (!screenshot.empty()) {
            dt = 1.f / 60.f;  // the same picture on every machine
            // frame counts finished frames here, so with 60 frames the request is made at frame
            // 59, just ahead of the 60th Frame call. The check after ++frame then sees 60 and
            // saves that picture.
            if (frame + 1 == frames) backend.CaptureNextFrame();
        }
        rt.Frame(dt);
        ++frame;
        // Taken before the delay below, so the reported time leaves out the sleep.
        backend.SetFrameTime(static_cast<float>((SDL_GetPerformanceCounter() - start) / freq));

        if (!screenshot.empty() && frame >= frames) {
            bool saved = backend.SaveLastFrame(screenshot);
            if (saved) Debug::Log("Screenshot written: " + screenshot);
            return saved ? 0 : 1;
        }
        // Waiting here keeps the loop from running frames while suspended. The continue skips the
        // pacing and goes back to the quit check, so a quit requested meanwhile ends the loop.
        if (backend.suspended()) {
            backend.WaitWhileSuspended();
            last = SDL_GetPerformanceCounter();  // the time away is not game time
            continue;
        }
        if (screenshot.empty()) {
            // The game's frame-rate target; without one, the display's rate but never a spin.
            int target = Application::targetFrameRate > 0 ? Application::targetFrameRate : 240;
            double spent = (SDL_GetPerformanceCounter() - start) / freq;
            // At a target of 60 the budget is 16.67 ms; after 5 ms of work 11.67 ms remain, and
            // the cast cuts that to an 11 ms delay. Remainders of 1 ms or less are not slept,
            // since SDL_Delay takes whole milliseconds.
            double wait = 1.0 / target - spent;
            if (wait > 0.001) SDL_Delay(static_cast<Uint32>(wait * 1000.0));
        }
    }
    return 0;
}
