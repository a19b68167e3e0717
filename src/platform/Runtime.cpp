#include "platform/Runtime.h"

#include <chrono>
#include <cstdlib>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "platform/AssetReader.h"
#include "platform/Assets.h"
#include "platform/Audio.h"
#include "platform/FileIO.h"
#include "platform/Fonts.h"
#include "platform/Log.h"
#include "platform/MainThread.h"
#include "platform/Random.h"
#include "platform/SceneManager.h"
#include "platform/Time.h"

Runtime::Runtime(IBackend& backend, RuntimeOptions options)
    : backend_(backend),
      options_(std::move(options)),
      diskWriter_(options_.fileSystem ? *options_.fileSystem : FileSystem::Real(), options_.writerMode),
      prefs_(FileIO::Join(options_.dataDir, "prefs.json"), diskWriter_),
      saves_(options_.dataDir, diskWriter_) {
    if (options_.assetsDir.empty()) options_.assetsDir = DefaultAssetsDir();
    folderLock = IFolderLock::MakeDefault();
#if defined(__GLIBC__)
    // The game allocates on one thread; the disk writer's worker allocates a few times a run (its
    // first write of each file). An arena of its own would keep ~100 KB resident for that.
    mallopt(M_ARENA_MAX, 1);
#endif
    // A sale changes the wallet and more keys in one frame: the file is encoded once, at the end
    // of the frame, and before anything else reaches the writer, so the order on disk stays the
    // order of the changes. A crash loses at most the current frame's preference changes.
    prefs_.HoldChanges();
    diskWriter_.BeforeQueue([this] { prefs_.WriteHeld(); });
}

Runtime::~Runtime() {
    Shutdown();  // closing the writer puts what the preferences hold in its queue first
    // The writer outlives the stores (members go in reverse order): it must not call back into
    // the preferences once they are gone.
    diskWriter_.BeforeQueue(nullptr);
}

void Runtime::Shutdown() {
    if (!wired_) return;  // never got the folder: nothing of it, nor of the engine, is ours
    SceneManager::UnloadAll();
    PlayerPrefs::SetStore(nullptr);
    SaveSystem::SetStore(nullptr);
    Audio::SetDevice(nullptr);
    Http::SetClient(nullptr);
    Ads::SetNetwork(nullptr);
    RemoteSettings::SetConfig(nullptr);
    Analytics::SetService(nullptr);
    Application::SetHost(nullptr);
    Fonts::SetMetrics(nullptr);
    MainThread::Drain();
    // The writer's last tries and what they could not save still belong in the log.
    diskWriter_.Close();
    if (options_.logToFile) Debug::CloseLogFile();
    if (folderLock) folderLock->Release();
}

std::string Runtime::DefaultAssetsDir() { return Assets::Locate(); }

bool Runtime::Start() {
    auto fail = [&](const std::string& why) {
        startError_ = why;
        Debug::LogError(why);
        return false;
    };
    if (std::string problem = FileIO::DataDirProblem(options_.dataDir); !problem.empty())
        return fail("Cannot use the data folder: " + problem);
    if (!FileIO::MakeDirs(options_.dataDir)) return fail("Cannot create the data folder " + options_.dataDir);
    // Before anything in the folder is read or written, even the log: it may be another run's.
    std::string why;
    if (folderLock && !folderLock->Acquire(options_.dataDir, why)) return fail(why);
    wired_ = true;
    if (options_.logToFile) Debug::OpenLogFile(FileIO::Join(options_.dataDir, "shopfront.log"));
    diskWriter_.FinishGroup(options_.dataDir);
    seed_ = options_.seed ? options_.seed
                          : static_cast<uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    Random::InitState(seed_);
    Time::Reset();
    Application::SetPaths(options_.dataDir, options_.assetsDir);
    Application::ResetRecords();
    prefs_.SetKnownKeys(PlayerPrefs::gameKeys());
    prefs_.Load();
    PlayerPrefs::SetStore(&prefs_);
    SaveSystem::SetStore(&saves_);
    Audio::SetDevice(&backend_.audio());
    Fonts::SetMetrics(backend_.fontMetrics());
    events_.layoutEveryFrame = backend_.draws();
    Http::SetClient(http.get());
    Ads::SetNetwork(ads.get());
    RemoteSettings::SetConfig(remoteConfig.get());
    Analytics::SetService(analytics.get());
    Application::SetHost(appHost.get());
    std::string manifest = Assets::Path("sprites/sprites.json");
    if (Assets::FileExists(manifest)) Assets::sprites().LoadManifest(manifest);
    if (std::string problem = SceneManager::RunStartCheck(); !problem.empty()) return fail(problem);
    Debug::Log("Shopfront " + Application::version() + " seed " + std::to_string(seed_) + " data " + options_.dataDir);
    started_ = SceneManager::LoadNow(options_.firstScene);
    prefs_.WriteHeld();
    return started_;
}

void Runtime::Frame(float unscaledDelta) {
    if (!started_) return;
    RunFrame(unscaledDelta);
    prefs_.WriteHeld();  // every preference change of the frame, in one file
}

void Runtime::RunFrame(float unscaledDelta) {
    Input::SetFrame(backend_.PollInput());
    if (Input::frame().quitRequested) Application::Quit();
    // A phone may end an app in the background without warning: the game saves what it still
    // holds, then the saves go to disk.
    if (Input::frame().backgrounded) {
        if (Scene* scene = SceneManager::active(); scene && !background_) scene->ApplicationPause(true);
        diskWriter().Flush();
    }
    if (Input::frame().backgrounded != Input::frame().foregrounded) {
        background_ = Input::frame().backgrounded;
        if (!background_)
            if (Scene* scene = SceneManager::active()) scene->ApplicationPause(false);
        if (IAudioDevice* audio = Audio::device()) audio->PauseAll(background_);
    }
    if (background_) return;
    if (ads) ads->Tick(unscaledDelta);
    MainThread::Drain();
    Scene* scene = SceneManager::active();
    if (!scene) return;
    events_.Process(*scene);
    scene->Tick(unscaledDelta);
    gameSeconds_ += Time::deltaTime();
    ++frames_;
    SceneManager::ProcessPending();
    if (Scene* s = SceneManager::active()) backend_.Render(*s);
}

bool Runtime::quitRequested() const { return Application::quitRequested(); }
