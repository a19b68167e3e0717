#include "platform/DiskWriter.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <system_error>
#include <vector>

#include "platform/FileIO.h"
#include "platform/Log.h"

namespace {
constexpr size_t kMaxQueue = 64;

std::string ErrText(int err) { return std::generic_category().message(err); }

}  // namespace

DiskWriter::DiskWriter(FileSystem& fs, Mode mode) : fs_(fs), mode_(mode) {
    if (mode_ == Mode::Background) worker_ = std::thread([this] { WorkerLoop(); });
}

DiskWriter::~DiskWriter() {
    if (mode_ == Mode::Background) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        worker_.join();
    } else {
        std::unique_lock<std::mutex> lock(mutex_);
        while (!queue_.empty() && RunHead(lock)) {
        }
    }
    std::unique_lock<std::mutex> lock(mutex_);
    for (const Job& job : queue_) {
        ++stats_.lost;
        Debug::LogError("Could not save " + job.path + " before closing; its last change is lost");
    }
}

bool DiskWriter::IsHelperName(const std::string& name) {
    auto ends = [&](const std::string& s) {
        return name.size() >= s.size() && name.compare(name.size() - s.size(), s.size(), s) == 0;
    };
    return ends(".lastgood") || name.find(".tmp-") != std::string::npos ||
           name.find(".corrupt-") != std::string::npos;
}

void DiskWriter::Enqueue(const std::string& path, std::string bytes, Check check) {
    ++stats_.queued;
    // The newest waiting copy of the same file can simply be replaced: nothing queued after it
    // can reach the disk before it, so the order on disk stays the order of the changes.
    size_t busy = headBusy_ ? 1 : 0;
    if (queue_.size() > busy && queue_.back().path == path) {
        queue_.back().bytes = std::move(bytes);
        ++stats_.merged;
        return;
    }
    queue_.push_back(Job{path, std::move(bytes), check, 0});
    if (queue_.size() > kMaxQueue) {
        // The disk can't keep up (or keeps failing): keep only the newest copy of each file.
        if (!behindLogged_) {
            Debug::LogWarning("Saving is falling behind; only the newest copy of each file is kept waiting");
            behindLogged_ = true;
        }
        std::deque<Job> kept;
        size_t start = 0;
        if (headBusy_ || queue_.front().failedTries) kept.push_back(queue_.front()), start = 1;
        std::map<std::string, size_t> last;
        for (size_t i = start; i < queue_.size(); ++i) last[queue_[i].path] = i;
        for (size_t i = start; i < queue_.size(); ++i)
            if (last[queue_[i].path] == i) kept.push_back(std::move(queue_[i]));
            else ++stats_.merged;
        queue_ = std::move(kept);
    }
}

bool DiskWriter::Replace(const std::string& path, std::string bytes, Check check) {
    std::unique_lock<std::mutex> lock(mutex_);
    Enqueue(path, std::move(bytes), check);
    if (mode_ == Mode::Background) {
        lock.unlock();
        wake_.notify_one();
        return true;
    }
    while (!queue_.empty())
        if (!RunHead(lock)) return false;
    return true;
}

bool DiskWriter::Flush() {
    std::unique_lock<std::mutex> lock(mutex_);
    if (mode_ == Mode::Immediate) {
        while (!queue_.empty())
            if (!RunHead(lock)) return false;
        return true;
    }
    uint64_t start = attempts_;
    retryNow_ = true;
    wake_.notify_one();
    // Done when everything is written, or when the file at the head has failed again since now.
    progress_.wait(lock, [&] {
        return queue_.empty() || (!headBusy_ && queue_.front().failedTries > 0 && queue_.front().lastTry > start);
    });
    return queue_.empty();
}

size_t DiskWriter::pending() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return queue_.size();
}

DiskWriter::Stats DiskWriter::stats() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return stats_;
}

void DiskWriter::OnDurable(std::function<void(const std::string&, const std::string&)> hook) {
    std::lock_guard<std::mutex> lock(mutex_);
    onDurable_ = std::move(hook);
}

bool DiskWriter::RunHead(std::unique_lock<std::mutex>& lock) {
    Job job = queue_.front();
    headBusy_ = true;
    auto hook = onDurable_;
    lock.unlock();
    const char* step = "";
    int err = ReplaceNow(job, step);
    if (!err && hook) hook(job.path, job.bytes);
    lock.lock();
    headBusy_ = false;
    ++attempts_;
    Job& head = queue_.front();
    if (err) {
        ++stats_.failedTries;
        head.lastTry = attempts_;
        if (head.failedTries++ == 0)
            Debug::LogError("Cannot save " + job.path + " (" + step + "): " + ErrText(err) +
                            "; the change is kept in memory and will be written again");
    } else {
        ++stats_.written;
        if (head.failedTries > 0)
            Debug::Log("Saved " + job.path + " after " + std::to_string(head.failedTries) + " failed tries");
        // A newer copy may have been merged into the head while it was being written.
        if (head.bytes == job.bytes) queue_.pop_front();
        else head.failedTries = 0;
    }
    progress_.notify_all();
    return !err;
}

void DiskWriter::WorkerLoop() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return stop_ || !queue_.empty(); });
        if (queue_.empty()) break;  // stopping with nothing left
        if (stop_) {
            // Closing: one last try for each file, in order.
            while (!queue_.empty()) {
                if (RunHead(lock)) continue;
                ++stats_.lost;
                Debug::LogError("Could not save " + queue_.front().path + " before closing; its last change is lost");
                queue_.pop_front();
            }
            break;
        }
        int tries = queue_.front().failedTries;
        if (tries > 0 && !retryNow_) {
            // Pause before retrying a failing file: 20 ms doubling up to 2 s.
            auto pause = std::chrono::milliseconds(std::min(2000, 20 << std::min(tries - 1, 7)));
            wake_.wait_for(lock, pause, [&] { return stop_ || retryNow_; });
            if (stop_) continue;
        }
        retryNow_ = false;
        RunHead(lock);
    }
}

std::string DiskWriter::KeepAside(const std::string& path) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ours_.erase(path);
        ++stats_.keptAside;
    }
    return FileIO::KeepAside(path, fs_);
}

void DiskWriter::RemoveStaleTemps(const std::string& dir) {
    std::string own = ".tmp-" + std::to_string(::getpid()) + "-";
    for (const std::string& name : fs_.List(dir)) {
        size_t at = name.find(".tmp-");
        if (at == std::string::npos || name.compare(at, own.size(), own) == 0) continue;
        fs_.Remove(dir.empty() ? name : dir + "/" + name);
    }
}

int DiskWriter::PromoteToLastGood(const std::string& path) {
    std::string lastGood = LastGoodOf(path);
    int err = fs_.Remove(lastGood);
    if (err && err != ENOENT) return err;
    err = fs_.Link(path, lastGood);
    if (err == EPERM || err == ENOTSUP || err == EOPNOTSUPP || err == EXDEV || err == EMLINK) {
        // No hard links here: copy instead.
        std::string bytes;
        if ((err = fs_.ReadAll(path, bytes))) return err;
        std::string temp = FileIO::TempNameFor(lastGood);
        const char* step;
        if ((err = FileIO::WriteSyncedTemp(fs_, temp, bytes, step))) return err;
        if ((err = fs_.Rename(temp, lastGood))) fs_.Remove(temp);
    }
    return err;
}

int DiskWriter::ReplaceNow(const Job& job, const char*& step) {
    const std::string& path = job.path;
    std::string temp = FileIO::TempNameFor(path);
    if (int err = FileIO::WriteSyncedTemp(fs_, temp, job.bytes, step)) return err;

    // The file being replaced becomes the last-good copy, if it is one: what this writer put
    // there, or a file that still loads. One that doesn't load is kept aside, not overwritten.
    bool ours;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ours = ours_[path];
    }
    bool good = ours;
    if (!ours && fs_.Exists(path)) {
        std::string old;
        int err = fs_.ReadAll(path, old);
        // Something that isn't a file of a sane size is no save either: kept aside below.
        bool unloadable = err == ENODEV || err == EFBIG;
        if (err && !unloadable) {
            fs_.Remove(temp);
            step = "read";
            return err;
        }
        good = !unloadable && (!job.check || job.check(old));
        if (!good) {
            std::string aside = KeepAside(path);
            if (aside.empty()) {
                fs_.Remove(temp);
                step = "keep aside";
                return EIO;
            }
            Debug::LogError("The file " + path + " could not be loaded; kept aside as " + aside + " before saving over it");
        }
    }
    if (good) {
        if (int err = PromoteToLastGood(path)) {
            Debug::LogWarning("Cannot keep a last-good copy of " + path + ": " + ErrText(err));
        } else {
            std::lock_guard<std::mutex> lock(mutex_);
            ++stats_.lastGoodKept;
        }
    }

    step = "rename";
    if (int err = fs_.Rename(temp, path)) {
        fs_.Remove(temp);
        return err;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ours_[path] = true;
    }
    step = "syncdir";
    return fs_.SyncDir(FileIO::ParentOf(path));
}
