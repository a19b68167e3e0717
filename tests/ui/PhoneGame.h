/*
 * Runs the whole game inside a test and lets the test play it by taps and keys. The constructor
 * prepares a data folder and the service settings, then Launch builds a Runtime on the headless
 * backend, swaps in fake services and starts it. Input is queued on the backend and takes effect
 * as frames are stepped. The scene registry, links, settings and text scale are process-wide, so
 * keep only one instance alive at a time; the destructor resets them.
 */
#pragma once
// The real game scene, headless, on a phone-sized screen, past the tutorial, with every optional
// button switched on (store, channel, promo field and video offer) and scripted services.
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "floor/Links.h"
#include "platform/AdNetwork.h"
#include "platform/Analytics.h"
#include "platform/Http.h"
#include "platform/PlayerPrefs.h"
#include "platform/RemoteConfig.h"
#include "platform/Runtime.h"
#include "platform/SceneManager.h"
#include "platform/UI.h"
#include "platform/headless/HeadlessBackend.h"
#include "scene/Scenes.h"
#include "services/ServiceSettings.h"

struct PhoneGame {
    std::filesystem::path dir;
    std::unique_ptr<HeadlessBackend> backend;
    std::unique_ptr<Runtime> rt;

    // With keepDir the folder is used as found: not emptied, not created, and no tutorial flag
    // written. The destructor deletes it either way.
    PhoneGame(const std::string& name, int width, int height, bool keepDir = false) {
        dir = std::filesystem::temp_directory_path() / ("shopfront-phone-" + std::to_string(::getpid()) + "-" + name);
        if (!keepDir) {
            std::filesystem::remove_all(dir);
            std::filesystem::create_directories(dir);
            PrefsStore prefs((dir / "prefs.json").string());
            prefs.SetInt("tutorial", 1);
        }
        ServiceSettings settings;
        settings.promoUrl = "https://promo.test/api.php?code=";
        settings.channelUrl = "https://channel.test/";
        settings.storeUrl = "https://store.test/";
        ServiceSettings::SetCurrent(settings);
        backend = std::make_unique<HeadlessBackend>(width, height);
        Launch();
    }
    // Starts the game (again) on the same data folder.
    void Launch() {
        // The old runtime must be gone before its scenes and links are cleared and before a new
        // one opens the same folder.
        rt.reset();
        SceneManager::ClearRegistry();
        Links::ResetAll();
        RuntimeOptions o;
        o.dataDir = dir.string();
        o.seed = 1;
        o.firstScene = 1;
        o.logToFile = false;
        rt = std::make_unique<Runtime>(*backend, o);
        // The fakes go in between construction and Start, so the game starts up with them already
        // in place.
        rt->ads = std::make_unique<ScriptedAdNetwork>();
        auto remote = std::make_unique<FakeRemoteConfig>();
        remote->nextOrigin = ConfigOrigin::Remote;
        remote->next = {{"ShowPromoInput", true}, {"ShowPromoText", true}, {"ytLink", "https://video.test/1"}};
        rt->remoteConfig = std::move(remote);
        rt->analytics = std::make_unique<RecordingAnalytics>();
        rt->http = std::make_unique<FakeHttpClient>();
        RegisterGameScenes();
        started = rt->Start();
        Frames(30);
    }
    ~PhoneGame() {
        rt.reset();
        // Nothing in this struct changes the text scale, but the game it ran may have, and the
        // next test must not inherit that.
        Text::globalScale = 1.f;
        Text::scaleFloor = 0.f;
        SceneManager::ClearRegistry();
        Links::ResetAll();
        ServiceSettings::SetCurrent(ServiceSettings{});
        std::filesystem::remove_all(dir);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) rt->Frame(1 / 60.f);
    }
    Scene& scene() { return *SceneManager::active(); }
    GameObject* Find(const std::string& path) { return SceneManager::active()->Find(path); }
    // A finger tap on an object's middle, then a few frames.
    bool Tap(GameObject* g) {
        // True means only that a tap was sent at the object's middle; something lying on top may
        // still receive it. A null or unplaceable object gives false and no frames run.
        Vector2 p;
        EventSystem::LayoutAll(scene());  // headless runs lay out only when a pointer moves
        if (!g || !HeadlessBackend::ScreenPointOf(g, p)) return false;
        backend->Tap(p);
        Frames(3);
        return true;
    }
    void Key(KeyCode k) {
        InputFrame f;
        f.keysDown.push_back(k);
        backend->QueueKeys(f);
        Frames(2);
    }
    // Launch stores the result of Start here without checking it, so tests should look at it
    // first.
    bool started = false;
};
