#pragma once

class Scene;

// The loot chests and key box inside the achievements window, the reward window's cards, the
// popularity unlockables window with their objects in the shop, and the research window.
// Runs after the floor (which makes the window shells) and before the shell part (which hooks
// the research window's buttons).
void BuildChests(Scene& scene);
