#pragma once
#include <cstdint>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "platform/FileSystem.h"

// An in-memory disk that behaves like a real one at power loss: file contents become durable only
// at Sync, folder entries (creations, renames, links, removals) only at SyncDir. PowerLoss() then
// applies, drops or scrambles every change that wasn't synced, the way a crash may. Used by the
// storage tests and the fuzz targets (no real disk, so it's fast). Thread-safe.
class MemoryFileSystem : public FileSystem {
public:
    int Create(const std::string& path, int& fd) override;
    int Write(int fd, const char* data, size_t size, size_t& written) override;
    int Sync(int fd) override;
    int Close(int fd) override;
    int Rename(const std::string& from, const std::string& to) override;
    int Link(const std::string& from, const std::string& to) override;
    int Remove(const std::string& path) override;
    int SyncDir(const std::string& dir) override;
    int ReadAll(const std::string& path, std::string& out) override;
    bool Exists(const std::string& path) override;
    std::vector<std::string> List(const std::string& dir) override;

    // Puts a file in place, already durable (fixtures).
    void Put(const std::string& path, const std::string& bytes);
    // Every path that exists now.
    std::vector<std::string> Paths();

    struct PowerLossReport {
        int entryChangesApplied = 0, entryChangesDropped = 0;
        int contentsApplied = 0, contentsDropped = 0, contentsScrambled = 0;
    };
    // The machine loses power: what survives is the synced state plus a random choice, for each
    // unsynced change, of keeping it, losing it or (for contents) garbling it. Open handles are
    // gone afterwards.
    PowerLossReport PowerLoss(uint64_t seed);

private:
    struct Inode {
        std::string data;
        std::string synced;
    };
    struct EntryChange {
        enum Kind { Bind, Unbind } kind;
        std::string path;
        int inode;
    };
    static std::string ParentOf(const std::string& path);
    int NewInode();

    std::mutex mutex_;
    std::map<int, Inode> inodes_;
    std::map<std::string, int> names_;         // what a program sees now
    std::map<std::string, int> durableNames_;  // what survives a power loss for certain
    std::vector<EntryChange> unsynced_;        // folder changes since the folder's last sync
    std::map<int, int> open_;                  // handle -> inode
    int nextInode_ = 1, nextFd_ = 3;
};
