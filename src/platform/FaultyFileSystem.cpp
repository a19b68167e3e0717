/*
 * Counts calls by kind and either returns a planned error or hands the call to the wrapped file
 * system. A wrapped call runs Enter, then the inner call, then Done: Enter counts it and picks the
 * error, Done counts it as gone through and runs the hook, whatever the inner call returned. One
 * mutex guards the counters and settings, but it is never held during an inner call or the hook.
 * Enter and Done therefore take the lock separately, and calls from other threads may fall between
 * them.
 */
#include "platform/FaultyFileSystem.h"

#include <algorithm>

const char* FaultyFileSystem::Name(Op op) {
    static const char* names[] = {"create", "write", "sync", "close", "rename", "link", "remove", "syncdir", "read"};
    return names[static_cast<int>(op)];
}

void FaultyFileSystem::FailAt(Op op, int nth, int err, bool sticky) {
    std::lock_guard<std::mutex> lock(mutex_);
    int i = static_cast<int>(op);
    // Kept as an absolute call number: with 3 creates already counted, `nth` = 2 stores 5, so the
    // fifth create fails.
    failAt_[i] = calls_[i] + nth;
    failErr_[i] = err;
    sticky_[i] = sticky;
}

void FaultyFileSystem::FailEverything(int err) {
    std::lock_guard<std::mutex> lock(mutex_);
    everything_ = err;
}

// Clears only the planned failures. The counters, the write limit and the hook stay, and an old
// error code in `failErr_` has no effect while `failAt_` is 0.
void FaultyFileSystem::Heal() {
    std::lock_guard<std::mutex> lock(mutex_);
    failAt_.fill(0);
    sticky_.fill(false);
    everything_ = 0;
}

void FaultyFileSystem::LimitWrites(size_t bytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    writeLimit_ = bytes;
}

void FaultyFileSystem::OnCall(std::function<void(Op, int)> hook) {
    std::lock_guard<std::mutex> lock(mutex_);
    hook_ = std::move(hook);
}

int FaultyFileSystem::calls(Op op) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return calls_[static_cast<int>(op)];
}

int FaultyFileSystem::failures() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return failures_;
}

int FaultyFileSystem::Enter(Op op) {
    std::lock_guard<std::mutex> lock(mutex_);
    int i = static_cast<int>(op);
    // Counted before the decision, so numbers start at 1 and 0 is free to mean "no failure
    // planned".
    int n = ++calls_[i];
    int err = 0;
    // The general failure wins over a planned one. A one-time failure whose call number goes by
    // meanwhile doesn't fire after it.
    if (everything_) err = everything_;
    else if (failAt_[i] && (n == failAt_[i] || (sticky_[i] && n > failAt_[i]))) err = failErr_[i];
    if (err) ++failures_;
    return err;
}

void FaultyFileSystem::Done(Op op) {
    std::function<void(Op, int)> hook;
    int n;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        n = ++passed_[static_cast<int>(op)];
        hook = hook_;
    }
    // Called on a copy with the lock released, so a hook can call FailAt, calls() or OnCall
    // without deadlocking on the mutex.
    if (hook) hook(op, n);
}

// Returns on both paths, so it has to be the whole rest of a method. `call` is evaluated only when
// Enter lets it through.
#define FAULTY_CALL(op, call)                  \
    if (int err = Enter(op)) return err;       \
    int result = call;                         \
    Done(op);                                  \
    return result;

int FaultyFileSystem::Create(const std::string& path, int& fd) { FAULTY_CALL(Op::Create, inner_.Create(path, fd)) }
int FaultyFileSystem::Write(int fd, const char* data, size_t size, size_t& written) {
    written = 0;
    if (int err = Enter(Op::Write)) return err;
    size_t limit;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        limit = writeLimit_;
    }
    // With a limit of 4, a caller writing 10 bytes in a loop gets 4, 4 and 2, and each of the
    // three counts as a write for FailAt.
    int result = inner_.Write(fd, data, limit ? std::min(size, limit) : size, written);
    Done(Op::Write);
    return result;
}
int FaultyFileSystem::Sync(int fd) { FAULTY_CALL(Op::Sync, inner_.Sync(fd)) }
int FaultyFileSystem::Close(int fd) {
    // A failed close still releases the handle, as on a real system.
    if (int err = Enter(Op::Close)) {
        // The inner result is dropped in favour of the planned error, and Done is skipped, so the
        // hook doesn't see this close.
        inner_.Close(fd);
        return err;
    }
    int result = inner_.Close(fd);
    Done(Op::Close);
    return result;
}
int FaultyFileSystem::Rename(const std::string& from, const std::string& to) {
    FAULTY_CALL(Op::Rename, inner_.Rename(from, to))
}
int FaultyFileSystem::Link(const std::string& from, const std::string& to) { FAULTY_CALL(Op::Link, inner_.Link(from, to)) }
int FaultyFileSystem::Remove(const std::string& path) { FAULTY_CALL(Op::Remove, inner_.Remove(path)) }
int FaultyFileSystem::SyncDir(const std::string& dir) { FAULTY_CALL(Op::SyncDir, inner_.SyncDir(dir)) }
int FaultyFileSystem::ReadAll(const std::string& path, std::string& out) {
    FAULTY_CALL(Op::Read, inner_.ReadAll(path, out))
}
#undef FAULTY_CALL
