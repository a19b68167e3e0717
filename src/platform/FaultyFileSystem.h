#pragma once
#include <array>
#include <functional>
#include <mutex>
#include <string>

#include "platform/FileSystem.h"

// Wraps a file system and makes chosen calls fail, the way a full or failing disk does: the Nth
// create, write, sync, close, rename... returns ENOSPC or EIO (once, or from then on), writes can
// come back short, and a hook runs after each call (tests use it to stop a process at an exact
// point). Thread-safe.
class FaultyFileSystem : public FileSystem {
public:
    enum class Op { Create, Write, Sync, Close, Rename, Link, Remove, SyncDir, Read, Count_ };
    static constexpr int kOps = static_cast<int>(Op::Count_);
    static const char* Name(Op op);

    explicit FaultyFileSystem(FileSystem& inner) : inner_(inner) {}

    // The `nth` call of `op` from now (1 = the next one) fails with `err`; with `sticky` every
    // later call of that kind fails too, until Heal().
    void FailAt(Op op, int nth, int err, bool sticky = false);
    // Every call of any kind fails with `err`, from now until Heal() (a dead disk).
    void FailEverything(int err);
    void Heal();
    // Writes put at most `bytes` bytes per call (0 = no limit).
    void LimitWrites(size_t bytes);
    // Called after every call that went through (not the failed ones), with the call's kind and
    // how many of that kind have gone through so far.
    void OnCall(std::function<void(Op, int)> hook);

    int calls(Op op) const;  // calls of that kind so far, failed ones included
    int failures() const;    // injected failures so far

    int Create(const std::string& path, int& fd) override;
    int Write(int fd, const char* data, size_t size, size_t& written) override;
    int Sync(int fd) override;
    int Close(int fd) override;
    int Rename(const std::string& from, const std::string& to) override;
    int Link(const std::string& from, const std::string& to) override;
    int Remove(const std::string& path) override;
    int SyncDir(const std::string& dir) override;
    int ReadAll(const std::string& path, std::string& out) override;
    bool Exists(const std::string& path) override { return inner_.Exists(path); }
    std::vector<std::string> List(const std::string& dir) override { return inner_.List(dir); }

private:
    // 0 to go ahead, or the errno to fail with.
    int Enter(Op op);
    void Done(Op op);

    FileSystem& inner_;
    mutable std::mutex mutex_;
    std::array<int, kOps> calls_{};
    std::array<int, kOps> passed_{};
    std::array<int, kOps> failAt_{};  // absolute call number, 0 = none
    std::array<int, kOps> failErr_{};
    std::array<bool, kOps> sticky_{};
    int everything_ = 0;
    int failures_ = 0;
    size_t writeLimit_ = 0;
    std::function<void(Op, int)> hook_;
};
