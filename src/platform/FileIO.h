#pragma once
#include <string>

namespace FileIO {
// Replaces `path` atomically: writes a temp file in the same folder, flushes it to disk,
// renames it over the target and flushes the folder. Returns false (and logs) on any failure;
// the old file is then untouched.
bool WriteAtomic(const std::string& path, const std::string& bytes);
// Whole file into `out`; false when it can't be opened or read.
bool ReadAll(const std::string& path, std::string& out);
bool Exists(const std::string& path);
// Creates the folder and its parents.
bool MakeDirs(const std::string& path);
// Moves an unreadable file aside as "<path>.corrupt-<n>" so it's never overwritten; returns the
// new name or "" on failure.
std::string KeepAside(const std::string& path);
std::string Join(const std::string& dir, const std::string& name);
}  // namespace FileIO
