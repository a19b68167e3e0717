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
                                                const std::string& assetsDir = "") {
    SceneManager::ClearRegistry();
    RegisterGameScenes();
    RuntimeOptions o;
    o.dataDir = dataDir;
    o.seed = seed;
    o.firstScene = 1;
    o.logToFile = false;
    o.assetsDir = assetsDir;
    auto rt = std::make_unique<Runtime>(backend, o);
    rt->ads = std::make_unique<ScriptedAdNetwork>();
    rt->remoteConfig = std::make_unique<FakeRemoteConfig>();
    rt->analytics = std::make_unique<RecordingAnalytics>();
    rt->http = std::make_unique<FakeHttpClient>();
    return rt;
}
