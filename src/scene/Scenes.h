#pragma once

class Scene;

// Registers the game's scenes with the scene manager: 0 the loading screen, 1 the game.
void RegisterGameScenes();
void BuildLoadingScene(Scene& scene);
void BuildGameScene(Scene& scene);
// Floating buttons of the shop floor are drawn (and hit) below the windows.
void KeepHudBelowWindows(Scene& scene);
// Move mode hides whatever floats over the floor besides its own panel.
void ClearTheFloorInMoveMode(Scene& scene);
