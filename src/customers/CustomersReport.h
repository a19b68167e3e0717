#pragma once
#include <nlohmann/json.hpp>

// The customers' lines of the simulator's report: visits, purchases, popularity and its results.
void AddCustomersReport(nlohmann::ordered_json& report);
