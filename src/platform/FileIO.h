#pragma once
#include <string>

#include "platform/FileSystem.h"

namespace FileIO {
// Replaces `path` atomically: writes a temp file in the same folder, flushes it to disk,
// renames it over the target and flushes the folder. Returns false (and logs) on any failure;
// the old file is then untouched. (The stores use DiskWriter, which also keeps a last-good copy
// and keeps the disk work off the main thread.)
bool WriteAtomic(const std::string& path, const std::string& bytes, FileSystem& fs = FileSystem::Real());
// Whole file into `out`; false when it can't be opened or read, isn't a regular file, or is
// bigger than `maxBytes`.
bool ReadAll(const std::string& path, std::string& out, size_t maxBytes = FileSystem::kMaxReadBytes);
bool Exists(const std::string& path);
// Creates the folder and its parents.
bool MakeDirs(const std::string& path);
// Moves an unreadable file aside as "<path>.corrupt-<n>" so it's never overwritten; returns the
// new name or "" on failure.
std::string KeepAside(const std::string& path, FileSystem& fs = FileSystem::Real());
std::string Join(const std::string& dir, const std::string& name);
void Join(const std::string& dir, const std::string& name, std::string& out);  // into `out`, reusing its storage
// Why `dir` can't hold a save ("" when it can): empty, or so long that the longest file name the
// game writes there (a temp copy beside a last-good copy) would pass the system's path limit,
// which would save some files and not others.
std::string DataDirProblem(const std::string& dir);
// The folder part of a path ("." when there is none).
std::string ParentOf(const std::string& path);
void ParentOf(const std::string& path, std::string& out);  // into `out`, reusing its storage

// Building blocks of an atomic replace. A temp name beside `path`, unique in this process; the
// process id in it lets a later run tell leftovers of a dead run from its own.
std::string TempNameFor(const std::string& path);
void TempNameFor(const std::string& path, std::string& out);  // into `out`, reusing its storage
// Creates `temp` with `bytes`, synced and closed; on failure it's removed again and `step`
// names the call that failed. 0 or errno.
int WriteSyncedTemp(FileSystem& fs, const std::string& temp, const std::string& bytes, const char*& step);
}  // namespace FileIO
