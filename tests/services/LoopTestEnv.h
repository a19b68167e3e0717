#pragma once
// Shared fixture bits for the loop tests: a temp data folder with its stores wired in, a
// recording analytics service, time restored afterwards.
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

#include "platform/Analytics.h"
#include "platform/PlayerPrefs.h"
#include "platform/Random.h"
#include "platform/SaveStore.h"
#include "platform/Time.h"

struct LoopTestEnv {
    std::filesystem::path dir;
    std::unique_ptr<PrefsStore> prefs;
    std::unique_ptr<SaveStore> saves;
    RecordingAnalytics analytics;

    explicit LoopTestEnv(uint32_t seed = 1) {
        static int counter = 0;
        dir = std::filesystem::temp_directory_path() /
              ("shopfront-loop-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        prefs = std::make_unique<PrefsStore>((dir / "prefs.json").string());
        saves = std::make_unique<SaveStore>(dir.string());
        PlayerPrefs::SetStore(prefs.get());
        SaveSystem::SetStore(saves.get());
        Analytics::SetService(&analytics);
        Random::InitState(seed);
        Time::Reset();
        Time::timeScale = 1.f;
    }
    ~LoopTestEnv() {
        Analytics::SetService(nullptr);
        PlayerPrefs::SetStore(nullptr);
        SaveSystem::SetStore(nullptr);
        Time::timeScale = 1.f;
        std::filesystem::remove_all(dir);
    }
};
