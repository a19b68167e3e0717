/*
 * Chooses the platform's folder lock and implements the one based on flock(). Acquire opens the
 * lock file, asks for the lock without waiting, and either explains the refusal in `why` or keeps
 * the handle. The lock lasts as long as `fd_` stays open, so Release only has to close it.
 */
#include "platform/FolderLock.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/FileIO.h"
#include "platform/StoreFormat.h"

#ifndef __EMSCRIPTEN__
#include <sys/file.h>
#endif

std::unique_ptr<IFolderLock> IFolderLock::MakeDefault() {
#ifdef __EMSCRIPTEN__
    return std::make_unique<GrantedFolderLock>();  // one tab per save is kept by the page
#else
    return std::make_unique<FileFolderLock>();
#endif
}

#ifdef __EMSCRIPTEN__
bool FileFolderLock::Acquire(const std::string& dir, std::string&) {
    dir_ = dir;
    return true;
}
void FileFolderLock::Release() {}
#else
bool FileFolderLock::Acquire(const std::string& dir, std::string& why) {
    // Moving to another folder gives up the old lock first, so a failed move leaves none held.
    if (fd_ >= 0) {
        if (dir == dir_) return true;
        Release();
    }
    std::string path = FileIO::Join(dir, kFileName);
    // Opened without O_TRUNC, because a running copy may own the file and its process id is needed
    // for the message.
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        why = "Cannot open the save folder's lock " + path + ": " + StoreFormat::ErrText(errno);
        return false;
    }
    int rc;
    // LOCK_NB makes a held lock fail at once with EWOULDBLOCK; only an interruption by a signal is
    // tried again.
    do rc = ::flock(fd, LOCK_EX | LOCK_NB);
    while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        // Saved because the pread and close below can change errno.
        int err = errno;
        std::string owner;
        char buf[32] = {};
        ssize_t n = ::pread(fd, buf, sizeof buf - 1, 0);
        if (n > 0) owner.assign(buf, static_cast<size_t>(n));
        while (!owner.empty() && (owner.back() == '\n' || owner.back() == ' ')) owner.pop_back();
        ::close(fd);
        if (err == EWOULDBLOCK)
            why = "The game is already running on the save folder " + dir +
                  (owner.empty() ? std::string() : " (process " + owner + ")") +
                  "; close it first. This copy stops without touching the save.";
        else
            why = "Cannot lock the save folder " + dir + ": " + StoreFormat::ErrText(err);
        return false;
    }
    // Ours now: the process id is only a hint for the message above.
    std::string pid = std::to_string(::getpid()) + "\n";
    // Emptied first, or "812" written over "45120" would leave a stray digit behind. A failure
    // here is ignored, since the lock is already held.
    if (::ftruncate(fd, 0) == 0) (void)!::pwrite(fd, pid.data(), pid.size(), 0);
    fd_ = fd;
    dir_ = dir;
    return true;
}

void FileFolderLock::Release() {
    if (fd_ < 0) return;
    ::close(fd_);  // drops the flock; the file stays, harmless to the next run
    fd_ = -1;
}
#endif
