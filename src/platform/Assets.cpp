/*
 * Holds the run's single sprite registry, built on first use, and joins relative names to the
 * application's assets path.
 */
#include "platform/Assets.h"

#include "platform/Application.h"
#include "platform/FileIO.h"

namespace Assets {
SpriteRegistry& sprites() {
    static SpriteRegistry registry;
    return registry;
}
SpriteRef Sprite(const std::string& name) { return sprites().Find(name); }
std::string Path(const std::string& relative) { return FileIO::Join(Application::assetsPath(), relative); }
}  // namespace Assets
