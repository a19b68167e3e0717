#pragma once
#include <cstddef>
#include <string>
#include <vector>

// The few file operations the stores use, behind an interface so tests can swap in an in-memory
// disk that loses unsynced data (MemoryFileSystem) or one that fails on cue (FaultyFileSystem).
// Every call returns 0 or an errno value; nothing throws.
class FileSystem {
public:
    virtual ~FileSystem() = default;
    // Creates (or truncates) a file for writing; `fd` receives the handle.
    virtual int Create(const std::string& path, int& fd) = 0;
    // Writes up to `size` bytes; `written` may come back smaller (a short write).
    virtual int Write(int fd, const char* data, size_t size, size_t& written) = 0;
    virtual int Sync(int fd) = 0;
    virtual int Close(int fd) = 0;
    virtual int Rename(const std::string& from, const std::string& to) = 0;
    virtual int Link(const std::string& from, const std::string& to) = 0;
    virtual int Remove(const std::string& path) = 0;
    // Makes the folder's entries (creations, renames, removals) durable.
    virtual int SyncDir(const std::string& dir) = 0;
    // ENOENT when missing. Only regular files of at most kMaxReadBytes are read: anything else
    // (a FIFO, a link to a device) gives ENODEV, a bigger file EFBIG, and nothing is read.
    virtual int ReadAll(const std::string& path, std::string& out) = 0;
    virtual bool Exists(const std::string& path) = 0;
    // Names (not paths) of the entries of a folder.
    virtual std::vector<std::string> List(const std::string& dir) = 0;

    // The machine's own file system.
    static FileSystem& Real();

    // Far above any real save or settings file (those are a few kilobytes), low enough that a
    // damaged or hostile file can't exhaust memory.
    static constexpr size_t kMaxReadBytes = size_t{4} << 20;
    // Reads a regular file of at most `maxBytes` from the machine's disk, as ReadAll does. Opened
    // without blocking, so a FIFO never hangs the reader.
    static int ReadRegularFile(const std::string& path, std::string& out, size_t maxBytes = kMaxReadBytes);
    // The reason for a read error, naming the two refusals above in plain words.
    static std::string ReadErrorText(int err);
};

class PosixFileSystem : public FileSystem {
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
};
