#pragma once
#include <nlohmann/json.hpp>

// The game loop's lines of the simulator's report: the current shop and achievement, sales
// started, ads shown and analytics events by name.
void AddLoopReport(nlohmann::ordered_json& report);
