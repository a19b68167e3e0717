#pragma once

#include <string>

class ContentStore;

// The game's content records, read once from the assets folder on first use and shared by every
// build of the game scene (records keep their addresses, and the identifier repair done at a
// scene start stays in memory, as the saved game expects). Reloaded when the assets folder
// changes between runs.
ContentStore& GameContent();
// "" when every content file was read completely, else what the player is told before the game
// stops (the game never starts on part of its content).
std::string GameContentProblem();
