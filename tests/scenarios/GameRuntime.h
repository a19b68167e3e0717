#pragma once
// The real game scene on a headless screen: scenes registered, scene 1 first, no log file, and
// stand-ins for every outside service. Tests swap in their own stand-ins before Start().
#include <cstdint>
#include <memory>
#include <string>

#include "platform/AdNetwork.h"
#include "platform/Analytics.h"
#include "platform/Http.h"
#include "platform/RemoteConfig.h"
#include "platform/Runtime.h"
#include "platform/SceneManager.h"
#include "scene/Scenes.h"

inline std::unique_ptr<Runtime> MakeGameRuntime(IBackend& backend, const std::string& dataDir, uint32_t seed = 1,
                                                const std::string& assetsDir = "", FileSystem* fileSystem = nullptr) {
    SceneManager::ClearRegistry();
    RegisterGameScenes();
    RuntimeOptions o;
    o.dataDir = dataDir;
    o.seed = seed;
    o.firstScene = 1;
    o.logToFile = false;
    o.assetsDir = assetsDir;
    o.fileSystem = fileSystem;
    auto rt = std::make_unique<Runtime>(backend, o);
    rt->ads = std::make_unique<ScriptedAdNetwork>();
    rt->remoteConfig = std::make_unique<FakeRemoteConfig>();
    rt->analytics = std::make_unique<RecordingAnalytics>();
    rt->http = std::make_unique<FakeHttpClient>();
    return rt;
}

#include <filesystem>
#include <vector>

#include <unistd.h>

#include "floor/Links.h"
#include "persistence/SaveLinks.h"
#include "platform/FileIO.h"
#include "platform/PlayerPrefs.h"
#include "platform/UI.h"
#include "platform/headless/HeadlessBackend.h"
#include "platform/headless/ScriptPlayer.h"

// A fresh data folder for one test, removed again at the end.
struct TempDataDir {
    std::string path;
    explicit TempDataDir(const std::string& name) {
        path = (std::filesystem::temp_directory_path() / ("shopfront-" + name + "-" + std::to_string(::getpid()))).string();
        std::filesystem::remove_all(path);
        FileIO::MakeDirs(path);
    }
    ~TempDataDir() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    // A returning player's preferences: the tutorial done on an earlier day.
    void ReturningPlayer(int money, int bitcoin = 0) const {
        PrefsStore prefs(FileIO::Join(path, "prefs.json"));
        prefs.SetInt("tutorial", 1);
        prefs.SetInt("version", 1);
        prefs.SetInt("Money", money);
        prefs.SetInt("Bitcoin", bitcoin);
    }
};

// One launch of the real game scene on a data folder, driven by script lines.
struct GameLaunch {
    HeadlessBackend backend{1080, 1920};
    std::unique_ptr<Runtime> runtime;
    std::unique_ptr<ScriptPlayer> player;

    bool started = false;

    explicit GameLaunch(const std::string& dir, uint32_t seed = 1) : GameLaunch(dir, nullptr, "", true, seed) {}
    // On another disk or assets folder; `mustStart` false for a launch that is meant to be refused.
    GameLaunch(const std::string& dir, FileSystem* fs, const std::string& assets = "", bool mustStart = true,
               uint32_t seed = 1) {
        Links::ResetAll();
        SaveLinks::ResetAll();
        runtime = MakeGameRuntime(backend, dir, seed, assets, fs);
        started = runtime->Start();
        if (mustStart) {
            EXPECT_TRUE(started) << runtime->startError();
        }
        if (!started) return;
        player = std::make_unique<ScriptPlayer>(*runtime, backend, 1 / 60.f);
        Run("frames 20");
    }
    ~GameLaunch() {
        player.reset();
        runtime.reset();
        SceneManager::ClearRegistry();
        Links::ResetAll();
        SaveLinks::ResetAll();
    }
    void Run(const std::string& script) {
        std::vector<std::string> errors;
        auto cmds = ScriptPlayer::Parse(script, errors);
        ASSERT_TRUE(errors.empty());
        for (auto& c : cmds) ASSERT_TRUE(player->Run(c)) << c.verb << " " << (c.args.empty() ? "" : c.args[0]);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) player->Step();
    }
    void Seconds(float s) { Frames(static_cast<int>(s * 60.f + 0.5f)); }
    // Taps an object where it is on screen now, as a finger would; false when it is not shown.
    bool Tap(GameObject* g) {
        Vector2 p;
        if (!g || !g->activeInHierarchy()) return false;
        EventSystem::LayoutAll(*SceneManager::active());
        if (!HeadlessBackend::ScreenPointOf(g, p)) return false;
        backend.Tap(p);
        while (!backend.idle()) player->Step();
        return true;
    }
    void Back() {
        InputFrame back;
        back.keysDown = {KeyCode::Escape};
        backend.QueueKeys(back);
        Frames(1);
    }
};
