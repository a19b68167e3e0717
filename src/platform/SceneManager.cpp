/*
 * Keeps scene builders by index and swaps the running scene for a newly built one. LoadScene and
 * LoadSceneAsync only note a request, and ProcessPending carries it out later through LoadNow.
 * When both kinds wait, the plain load runs and the async request is dropped.
 */
#include "platform/SceneManager.h"

#include <map>

#include "platform/Log.h"

namespace {
struct Entry {
    std::string name;
    SceneManager::Builder builder;
};
std::map<int, Entry>& Registry() {
    static std::map<int, Entry> r;
    return r;
}
}  // namespace

void SceneManager::Register(int index, const std::string& name, Builder builder) {
    Registry()[index] = {name, std::move(builder)};
}

bool SceneManager::IsRegistered(int index) { return Registry().count(index) != 0; }

void SceneManager::ClearRegistry() {
    Registry().clear();
    startCheck_ = nullptr;
}

void SceneManager::LoadScene(int index) {
    if (!IsRegistered(index)) {
        Debug::LogError("Scene " + std::to_string(index) + " is not in the build");
        return;
    }
    // A later request replaces an earlier one: LoadScene(0) then LoadScene(1) before the next
    // ProcessPending builds only scene 1.
    pending_ = index;
}

std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(int index) {
    auto op = std::make_shared<AsyncOperation>();
    if (!IsRegistered(index)) {
        Debug::LogError("Scene " + std::to_string(index) + " is not in the build");
        // Finished at once, so a caller that waits for isDone doesn't wait forever on an unknown
        // index.
        op->isDone = true;
        return op;
    }
    pendingAsync_ = op;
    asyncIndex_ = index;
    return op;
}

bool SceneManager::LoadNow(int index) {
    auto it = Registry().find(index);
    if (it == Registry().end()) {
        Debug::LogError("Scene " + std::to_string(index) + " is not in the build");
        return false;
    }
    active_.reset();  // destroys every object; controllers clear their instance
    active_ = std::make_unique<Scene>(index, it->second.name);
    // Set before the builder and Begin, so an Awake that asks for Scene::current() gets the new
    // scene.
    Scene::SetCurrent(active_.get());
    it->second.builder(*active_);
    active_->Begin();
    ++loads_;
    return true;
}

void SceneManager::ProcessPending() {
    if (pending_ >= 0) {
        int index = pending_;
        // Cleared before LoadNow, so a load requested while the new scene is built or woken stays
        // pending for the next call.
        pending_ = -1;
        pendingAsync_.reset();
        asyncIndex_ = -1;
        LoadNow(index);
        return;
    }
    if (pendingAsync_) {
        // The scene is "loaded" in one frame; activation waits for the caller's permission.
        if (pendingAsync_->progress < 0.9f) {
            pendingAsync_->progress = 0.9f;
            return;
        }
        if (!pendingAsync_->allowSceneActivation) return;
        // This copy keeps the operation alive after the reset, to be marked done once the scene
        // has begun.
        auto op = pendingAsync_;
        int index = asyncIndex_;
        pendingAsync_.reset();
        asyncIndex_ = -1;
        LoadNow(index);
        op->progress = 1.f;
        op->isDone = true;
    }
}

void SceneManager::UnloadAll() {
    active_.reset();
    pending_ = -1;
    pendingAsync_.reset();
    asyncIndex_ = -1;
}
