#include "scene/GameContent.h"

#include <memory>
#include <string>

#include "content/ContentStore.h"
#include "platform/Application.h"
#include "platform/Assets.h"
#include "platform/Log.h"

ContentStore& GameContent() {
    static std::unique_ptr<ContentStore> store;
    static std::string loadedFrom;
    const std::string& dir = Application::assetsPath();
    if (!store || loadedFrom != dir) {
        store = std::make_unique<ContentStore>();
        loadedFrom = dir;
        if (!store->Load(dir, Assets::sprites())) Debug::LogError("content could not be read completely from " + dir);
    }
    return *store;
}
