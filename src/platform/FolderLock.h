#pragma once
#include <memory>
#include <string>

// One running game owns a save folder. The runtime takes the folder's lock before it reads or
// writes anything there and holds it until the run ends; a second copy on the same folder is
// refused and writes nothing.
class IFolderLock {
public:
    virtual ~IFolderLock() = default;
    // Takes the lock on `dir` (already created). False with a reason a player can read when
    // another copy holds it or the lock can't be taken. Taking it again on the same folder is a
    // no-op that returns true.
    virtual bool Acquire(const std::string& dir, std::string& why) = 0;
    virtual void Release() = 0;
    virtual bool held() const = 0;

    // The lock the platform uses.
    static std::unique_ptr<IFolderLock> MakeDefault();
};

// A lock file in the folder held with flock(): the kernel drops it when the process ends in any
// way, so a lock file left by a crashed run is never mistaken for a running game. The file holds
// the owner's process id, only as a hint in the message.
class FileFolderLock : public IFolderLock {
public:
    static constexpr const char* kFileName = "shopfront.lock";
    ~FileFolderLock() override { Release(); }
    bool Acquire(const std::string& dir, std::string& why) override;
    void Release() override;
    bool held() const override { return fd_ >= 0; }

private:
    int fd_ = -1;
    std::string dir_;
};

// For a platform where the page or the system already keeps a second copy out (a browser tab
// lock, say): always granted.
class GrantedFolderLock : public IFolderLock {
public:
    bool Acquire(const std::string&, std::string&) override { return held_ = true; }
    void Release() override { held_ = false; }
    bool held() const override { return held_; }

private:
    bool held_ = false;
};
