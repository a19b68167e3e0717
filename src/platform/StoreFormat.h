#pragma once
#include <nlohmann/json.hpp>
#include <string>

class DiskWriter;

// Small pieces shared by the preference store and the save store.
namespace StoreFormat {
// The writer used by stores that weren't given one: writes before the call returns, on the
// machine's own file system.
DiskWriter& DirectWriter();
// Parses a whole file: one leading byte-order mark is accepted, nesting deeper than
// kMaxDepth is refused (so nothing later recurses too deep). False with the reason.
constexpr int kMaxDepth = 64;
bool ParseJson(const std::string& bytes, nlohmann::json& out, std::string& why);
bool ParseJson(const std::string& bytes, nlohmann::ordered_json& out, std::string& why);
// Saved numbers are 32-bit integers; "" when every number fits, else the reason.
std::string CheckNumbers(const nlohmann::ordered_json& value);
// Whether ParseJson (as ordered_json) and then CheckNumbers would accept the file, without
// building the document (the check of every file just written runs at each save).
bool CheckSaved(const std::string& bytes);
std::string ErrText(int err);
}  // namespace StoreFormat
