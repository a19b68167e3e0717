#pragma once
#include <string>
#include <vector>

#include "sim/SimRun.h"

// What a long played session must have gone through: sales, a chest, a collected achievement and
// a move to the next shop, with no error line in the log but those the game is meant to write.
// Each problem is one line of text; none means the session passed.
std::vector<std::string> SessionProblems(const RunResult& r, const std::string& logPath);

// Error lines of a log text that the game is not meant to write, each with how often it came.
std::vector<std::pair<std::string, int>> UnexpectedErrorLines(const std::string& logText);
