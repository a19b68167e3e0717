#include "ui/StartEnd.h"

#include "platform/SceneManager.h"

// The running scene is discarded and rebuilt from the saved game.
void StartEnd::RestartScene() { SceneManager::LoadScene(1); }
