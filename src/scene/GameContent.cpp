/*
 * Holds the one content store and reloads it when the assets folder changes. An incomplete load
 * becomes a message for the player.
 */
#include "scene/GameContent.h"

#include <memory>
#include <string>

#include "content/ContentStore.h"
#include "platform/Application.h"
#include "platform/Assets.h"
#include "platform/Log.h"

namespace {
bool g_complete = false;
}

ContentStore& GameContent() {
    static std::unique_ptr<ContentStore> store;
    static std::string loadedFrom;
    const std::string& dir = Application::assetsPath();
    // A reload destroys the old store, so pointers to its records must not be kept across a change
    // of folder.
    if (!store || loadedFrom != dir) {
        store = std::make_unique<ContentStore>();
        loadedFrom = dir;
        g_complete = store->Load(dir, Assets::sprites());
        if (!g_complete) Debug::LogError("content could not be read completely from " + dir);
    }
    return *store;
}

std::string GameContentProblem() {
    // Has to come before the flag is read: g_complete starts false and gets its real value only
    // from a load.
    const ContentStore& store = GameContent();
    if (g_complete) return "";
    std::string first;
    if (!store.loadProblems().empty()) {
        const ContentProblem& p = store.loadProblems().front();
        first = " (" + p.file + ": " + p.message + ")";
    }
    return "The game's content in " + store.assetsDir() + " could not be read completely" + first +
           "; the game stops so that your save is not touched. Reinstall the game.";
}
