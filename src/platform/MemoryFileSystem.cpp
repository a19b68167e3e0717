/*
 * Models a disk as two views: names_ with each inode's data is what callers see now, while
 * durableNames_ with each inode's synced copy is what a crash is sure to leave. Folder changes are
 * logged in order in unsynced_ until SyncDir replays those of one folder or PowerLoss decides each
 * by chance. Names map to inode numbers, so linked names share contents and an open handle still
 * reaches its file after a rename. Each public method takes the non-recursive mutex_, so they must
 * not call one another; NewInode relies on its caller holding it.
 */
#include "platform/MemoryFileSystem.h"

#include <algorithm>
#include <cerrno>
#include <set>

std::string MemoryFileSystem::ParentOf(const std::string& path) {
    // "a/b/c" gives "a/b"; a path without a slash gives "", so SyncDir("") and List("") work on
    // the top level.
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

int MemoryFileSystem::NewInode() {
    int id = nextInode_++;
    inodes_[id] = Inode{};
    return id;
}

int MemoryFileSystem::Create(const std::string& path, int& fd) {
    std::lock_guard<std::mutex> lock(mutex_);
    int inode;
    if (auto it = names_.find(path); it != names_.end()) {
        inode = it->second;
        // Only the live bytes are emptied. The synced copy stays, so a crash before the next Sync
        // can bring the old contents back, and no folder change is logged because the name keeps
        // its inode.
        inodes_[inode].data.clear();
    } else {
        inode = NewInode();
        names_[path] = inode;
        unsynced_.push_back({EntryChange::Bind, path, inode});
    }
    fd = nextFd_++;
    open_[fd] = inode;
    return 0;
}

int MemoryFileSystem::Write(int fd, const char* data, size_t size, size_t& written) {
    std::lock_guard<std::mutex> lock(mutex_);
    written = 0;
    auto it = open_.find(fd);
    if (it == open_.end()) return EBADF;
    inodes_[it->second].data.append(data, size);
    written = size;
    return 0;
}

int MemoryFileSystem::Sync(int fd) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = open_.find(fd);
    if (it == open_.end()) return EBADF;
    Inode& n = inodes_[it->second];
    // Makes the contents durable but not the name: a new file also needs SyncDir on its folder, or
    // a power loss may leave its bytes unreachable.
    n.synced = n.data;
    return 0;
}

int MemoryFileSystem::Close(int fd) {
    std::lock_guard<std::mutex> lock(mutex_);
    return open_.erase(fd) ? 0 : EBADF;
}

int MemoryFileSystem::Rename(const std::string& from, const std::string& to) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = names_.find(from);
    if (it == names_.end()) return ENOENT;
    int inode = it->second;
    names_.erase(it);
    names_[to] = inode;
    // Logged as two separate changes, so a crash before SyncDir can keep both names, just one, or
    // neither. A rename across folders needs SyncDir on both.
    unsynced_.push_back({EntryChange::Bind, to, inode});
    unsynced_.push_back({EntryChange::Unbind, from, inode});
    return 0;
}

int MemoryFileSystem::Link(const std::string& from, const std::string& to) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = names_.find(from);
    if (it == names_.end()) return ENOENT;
    if (names_.count(to)) return EEXIST;
    names_[to] = it->second;
    unsynced_.push_back({EntryChange::Bind, to, it->second});
    return 0;
}

int MemoryFileSystem::Remove(const std::string& path) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = names_.find(path);
    if (it == names_.end()) return ENOENT;
    unsynced_.push_back({EntryChange::Unbind, path, it->second});
    names_.erase(it);
    return 0;
}

int MemoryFileSystem::SyncDir(const std::string& dir) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<EntryChange> rest;
    for (const EntryChange& c : unsynced_) {
        // Changes of other folders stay pending in their original order, which matters when one
        // path was bound and unbound several times.
        if (ParentOf(c.path) != dir) {
            rest.push_back(c);
            continue;
        }
        if (c.kind == EntryChange::Bind) durableNames_[c.path] = c.inode;
        else if (auto it = durableNames_.find(c.path); it != durableNames_.end() && it->second == c.inode)
            durableNames_.erase(it);
    }
    unsynced_ = std::move(rest);
    return 0;
}

int MemoryFileSystem::ReadAll(const std::string& path, std::string& out) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = names_.find(path);
    if (it == names_.end()) return ENOENT;
    out = inodes_[it->second].data;
    return 0;
}

bool MemoryFileSystem::Exists(const std::string& path) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (names_.count(path)) return true;
    // Folders exist implicitly when something lives in them.
    std::string prefix = path + "/";
    // Names are sorted, so the first one not below "saves/" tells whether anything lives in
    // "saves"; "saves.bak" doesn't count.
    auto it = names_.lower_bound(prefix);
    return it != names_.end() && it->first.compare(0, prefix.size(), prefix) == 0;
}

std::vector<std::string> MemoryFileSystem::List(const std::string& dir) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::string> out;
    // Direct children only: with "a/b" and "a/c/d", List("a") gives just "b", since the parent of
    // "a/c/d" is "a/c".
    for (auto& [path, inode] : names_)
        if (ParentOf(path) == dir) out.push_back(path.substr(dir.empty() ? 0 : dir.size() + 1));
    return out;
}

void MemoryFileSystem::Put(const std::string& path, const std::string& bytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    int inode = NewInode();
    inodes_[inode].data = inodes_[inode].synced = bytes;
    names_[path] = inode;
    durableNames_[path] = inode;
}

std::vector<std::string> MemoryFileSystem::Paths() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::string> out;
    for (auto& [path, inode] : names_) out.push_back(path);
    return out;
}

MemoryFileSystem::PowerLossReport MemoryFileSystem::PowerLoss(uint64_t seed) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::mt19937_64 rng(seed);
    PowerLossReport report;
    // Each unsynced folder change independently made it to the disk or not.
    for (const EntryChange& c : unsynced_) {
        if (rng() % 2) {
            ++report.entryChangesDropped;
            continue;
        }
        ++report.entryChangesApplied;
        // An unbind applies only if the durable name still leads to the same inode. Say "a" is
        // durably inode 1, a rename puts inode 2 there and "a" is then removed: if the bind to 2
        // was dropped, the unbind of 2 must leave the old entry alone.
        if (c.kind == EntryChange::Bind) durableNames_[c.path] = c.inode;
        else if (auto it = durableNames_.find(c.path); it != durableNames_.end() && it->second == c.inode)
            durableNames_.erase(it);
    }
    unsynced_.clear();
    // Each file's unsynced contents: all written, none written, or garbage in their place.
    std::set<int> reachable;
    // A set, so a file with several links gets one draw. It also goes through inodes in ascending
    // order, so the same state and seed give the same outcome.
    for (auto& [path, inode] : durableNames_) reachable.insert(inode);
    for (int id : reachable) {
        Inode& n = inodes_[id];
        if (n.data == n.synced) continue;
        switch (rng() % 3) {
            case 0:
                ++report.contentsApplied;
                break;
            case 1:
                ++report.contentsDropped;
                n.data = n.synced;
                break;
            default: {
                ++report.contentsScrambled;
                // The length runs from 0 to the full size, so garbling may also cut the file
                // short; then either all bytes become zero or scattered ones are overwritten.
                size_t len = n.data.empty() ? 0 : rng() % (n.data.size() + 1);
                std::string garbled = n.data.substr(0, len);
                if (rng() % 2) std::fill(garbled.begin(), garbled.end(), '\0');
                else
                    for (size_t i = 0; i < garbled.size(); i += 1 + rng() % 7)
                        garbled[i] = static_cast<char>(rng());
                n.data = garbled;
            }
        }
        n.synced = n.data;
    }
    // Files without a durable name are gone for good. The handles are cleared below too, so none
    // is left pointing at an erased inode.
    for (auto it = inodes_.begin(); it != inodes_.end();)
        it = reachable.count(it->first) ? std::next(it) : inodes_.erase(it);
    names_ = durableNames_;
    open_.clear();
    return report;
}
