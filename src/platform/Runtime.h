#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "platform/AdNetwork.h"
#include "platform/Analytics.h"
#include "platform/Application.h"
#include "platform/Backend.h"
#include "platform/Http.h"
#include "platform/DiskWriter.h"
#include "platform/FolderLock.h"
#include "platform/PlayerPrefs.h"
#include "platform/RemoteConfig.h"
#include "platform/SaveStore.h"
#include "platform/UI.h"

struct RuntimeOptions {
    std::string dataDir;    // created if missing
    std::string assetsDir;  // empty: found by Assets::Locate
    uint32_t seed = 0;      // 0: seeded from the clock
    bool logToFile = true;
    int firstScene = 0;
    FileSystem* fileSystem = nullptr;  // the stores' disk; the machine's own by default
    // Background: saves go to disk on a worker thread. Immediate: at once (the browser, whose
    // save folder is in memory and copied to IndexedDB by the page).
    DiskWriter::Mode writerMode = DiskWriter::Mode::Background;
};

// Owns one run of the game: stores, services, the frame loop. Backends and services are handed
// in; the runtime wires them into the engine's global access points and unhooks them at the end.
class Runtime {
public:
    Runtime(IBackend& backend, RuntimeOptions options);
    ~Runtime();

    // Services; tests and the apps replace these before Start.
    std::unique_ptr<IHttpClient> http;
    std::unique_ptr<IAdNetwork> ads;
    std::unique_ptr<IRemoteConfig> remoteConfig;
    std::unique_ptr<IAnalytics> analytics;
    std::unique_ptr<IApplicationHost> appHost;
    // Keeps a second copy of the game off the save folder; the platform's own by default. A
    // program may take it early (before writing anything there) and hand it in.
    std::unique_ptr<IFolderLock> folderLock;

    // Wires everything and loads the first scene. False when the run can't start: the reason is
    // in startError() (and the log), for the program to show before it exits.
    bool Start();
    const std::string& startError() const { return startError_; }
    // One frame of `unscaledDelta` seconds.
    void Frame(float unscaledDelta);
    bool quitRequested() const;

    PrefsStore& prefs() { return prefs_; }
    SaveStore& saves() { return saves_; }
    // Flush() before the app is paused or killed; the stores flush when they go.
    DiskWriter& diskWriter() { return diskWriter_; }
    EventSystem& events() { return events_; }
    const RuntimeOptions& options() const { return options_; }
    uint32_t seed() const { return seed_; }
    int64_t frames() const { return frames_; }
    double gameSeconds() const { return gameSeconds_; }
    // Between a frame that reports the app going to the background and one that reports its
    // return, the scene is not run (game time stands still) and the sound is paused.
    bool inBackground() const { return background_; }

    // The assets folder when none is given (Assets::Locate).
    static std::string DefaultAssetsDir();

private:
    void RunFrame(float unscaledDelta);
    void Shutdown();
    IBackend& backend_;
    RuntimeOptions options_;
    DiskWriter diskWriter_;  // both stores write through it, off the main thread, in order
    PrefsStore prefs_;
    SaveStore saves_;
    EventSystem events_;
    uint32_t seed_ = 0;
    int64_t frames_ = 0;
    double gameSeconds_ = 0;
    bool started_ = false;
    bool wired_ = false;  // the folder is ours and the engine's access points are being set
    bool background_ = false;
    std::string startError_;
};
