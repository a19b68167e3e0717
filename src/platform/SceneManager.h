#pragma once
#include <functional>
#include <memory>
#include <string>

#include "platform/Scene.h"

// Progress of a background scene load: 0 … 0.9 while loading, then done (1) once activated.
struct AsyncOperation {
    float progress = 0;
    bool isDone = false;
    bool allowSceneActivation = true;
};

// Builds scenes by index (0: loading screen, 1: the game). A load destroys the running scene
// (which clears every controller instance) and builds the new one; it happens at the end of
// the frame in which it was asked for, so no caller's code runs inside a destroyed scene.
class SceneManager {
public:
    using Builder = std::function<void(Scene&)>;
    static void Register(int index, const std::string& name, Builder builder);
    static bool IsRegistered(int index);
    static void LoadScene(int index);
    static std::shared_ptr<AsyncOperation> LoadSceneAsync(int index);
    static Scene* active() { return active_.get(); }
    static int loads() { return loads_; }

    // Runtime side.
    // Builds a scene at once (no scene must be running code). Returns false for an unknown index.
    static bool LoadNow(int index);
    // Performs a pending load; called by the runtime after the frame's updates.
    static void ProcessPending();
    static void UnloadAll();
    static void ClearRegistry();
    // What the scenes need before any of them may run (their content, say): "" when all is
    // there, else the reason. The runtime refuses to start without it. Cleared with the registry.
    static void SetStartCheck(std::function<std::string()> check) { startCheck_ = std::move(check); }
    static std::string RunStartCheck() { return startCheck_ ? startCheck_() : std::string(); }

private:
    static inline std::unique_ptr<Scene> active_;
    static inline int pending_ = -1;
    static inline std::shared_ptr<AsyncOperation> pendingAsync_;
    static inline int asyncIndex_ = -1;
    static inline int loads_ = 0;
    static inline std::function<std::string()> startCheck_;
};
