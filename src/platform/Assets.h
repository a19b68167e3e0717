#pragma once
#include <string>

#include "platform/Sprite.h"

// Run-wide asset registries: the sprite registry and the assets folder.
namespace Assets {
SpriteRegistry& sprites();
// Shorthand for Assets::sprites().Find(name).
SpriteRef Sprite(const std::string& name);
// Path of a file inside the assets folder.
std::string Path(const std::string& relative);
}  // namespace Assets
