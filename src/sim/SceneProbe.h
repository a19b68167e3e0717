#pragma once
#include <string>
#include <vector>

class GameObject;

// Read-only looks at the running scene for bots and reports: what is on screen and tappable.
namespace SceneProbe {
GameObject* Find(const std::string& path);
// The object exists and is shown.
bool Shown(const std::string& path);
// The object is shown and its button (if any) can be pressed.
bool Tappable(const std::string& path);
// The text of the first Text at or below `path`, "" when there is none.
std::string TextOf(const std::string& path);
// Paths of every shown object that carries a button, for finding one's way around the scene.
std::vector<std::string> ShownButtons();
}  // namespace SceneProbe
