#include "platform/DiskWriter.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <system_error>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/FileIO.h"
#include "platform/Log.h"

namespace {
constexpr size_t kMaxQueue = 64;

std::string ErrText(int err) { return std::generic_category().message(err); }

}  // namespace

DiskWriter::DiskWriter(FileSystem& fs, Mode mode) : fs_(fs), mode_(mode) {
    if (mode_ == Mode::Background) worker_ = std::thread([this] { WorkerLoop(); });
}

DiskWriter::~DiskWriter() { Close(); }

void DiskWriter::Close() {
    bool groupOpen;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (closed_) return;
        // A group left open (an exception on the way, say): what it holds still goes out.
        groupOpen = groupDepth_ > 0;
        if (groupOpen) groupDepth_ = 1;
    }
    if (groupOpen) EndGroup();
    if (mode_ == Mode::Background) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        if (worker_.joinable()) worker_.join();
    } else {
        std::unique_lock<std::mutex> lock(mutex_);
        while (!queue_.empty() && RunHead(lock)) {
        }
    }
    std::unique_lock<std::mutex> lock(mutex_);
    for (const Job& job : queue_) {
        ++stats_.lost;
        Debug::LogError("Could not save " + job.Label() + " before closing; its last change is lost");
    }
    queue_.clear();
    closed_ = true;
}

std::string DiskWriter::Job::Label() const {
    if (group.empty()) return path;
    std::string names;
    for (const File& f : group) names += (names.empty() ? "" : ", ") + f.path;
    return names;
}

bool DiskWriter::IsHelperName(const std::string& name) {
    auto ends = [&](const std::string& s) {
        return name.size() >= s.size() && name.compare(name.size() - s.size(), s.size(), s) == 0;
    };
    return ends(".lastgood") || name == kJournalName || name.find(".tmp-") != std::string::npos ||
           name.find(".corrupt-") != std::string::npos;
}

void DiskWriter::Enqueue(const std::string& path, std::string bytes, Check check) {
    ++stats_.queued;
    // The newest waiting copy of the same file can simply be replaced: nothing queued after it
    // can reach the disk before it, so the order on disk stays the order of the changes.
    size_t busy = headBusy_ ? 1 : 0;
    if (queue_.size() > busy && !path.empty() && queue_.back().path == path) {
        queue_.back().bytes = std::move(bytes);
        ++stats_.merged;
        return;
    }
    Job job;
    job.path = path;
    job.bytes = std::move(bytes);
    job.check = check;
    queue_.push_back(std::move(job));
    if (queue_.size() > kMaxQueue) {
        // The disk can't keep up (or keeps failing): keep only the newest copy of each file.
        if (!behindLogged_) {
            Debug::LogWarning("Saving is falling behind; only the newest copy of each file is kept waiting");
            behindLogged_ = true;
        }
        std::deque<Job> kept;
        size_t start = 0;
        if (headBusy_ || queue_.front().failedTries) kept.push_back(queue_.front()), start = 1;
        // Groups are kept whole: what belongs together still lands together.
        std::map<std::string, size_t> last;
        for (size_t i = start; i < queue_.size(); ++i) last[queue_[i].path] = i;
        for (size_t i = start; i < queue_.size(); ++i)
            if (!queue_[i].group.empty() || last[queue_[i].path] == i) kept.push_back(std::move(queue_[i]));
            else ++stats_.merged;
        queue_ = std::move(kept);
    }
}

bool DiskWriter::Replace(const std::string& path, std::string bytes, Check check) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (groupDepth_ > 0) {
        for (File& f : openGroup_)
            if (f.path == path) {
                f.bytes = std::move(bytes);
                f.check = check;
                return true;
            }
        openGroup_.push_back(File{path, std::move(bytes), check});
        return true;
    }
    Enqueue(path, std::move(bytes), check);
    if (mode_ == Mode::Background && !closed_) {
        lock.unlock();
        wake_.notify_one();
        return true;
    }
    while (!queue_.empty())
        if (!RunHead(lock)) return false;
    return true;
}

void DiskWriter::BeginGroup() {
    std::lock_guard<std::mutex> lock(mutex_);
    ++groupDepth_;
}

void DiskWriter::EndGroup() {
    std::unique_lock<std::mutex> lock(mutex_);
    if (groupDepth_ == 0 || --groupDepth_ > 0) return;
    std::vector<File> files = std::move(openGroup_);
    openGroup_.clear();
    if (files.empty()) return;
    bool oneFolder = true;
    for (const File& f : files) oneFolder = oneFolder && FileIO::ParentOf(f.path) == FileIO::ParentOf(files[0].path);
    if (files.size() == 1 || !oneFolder) {
        // One file is replaced atomically anyway. (Files in several folders can't share a
        // journal; they go one by one, in order.)
        for (File& f : files) Enqueue(f.path, std::move(f.bytes), f.check);
    } else {
        ++stats_.queued;
        Job job;
        job.group = std::move(files);
        queue_.push_back(std::move(job));
    }
    if (mode_ == Mode::Background && !closed_) {
        lock.unlock();
        wake_.notify_one();
        return;
    }
    while (!queue_.empty())
        if (!RunHead(lock)) return;
}

bool DiskWriter::Failing(int minTries, std::string* why) const {
    std::lock_guard<std::mutex> lock(mutex_);
    if (queue_.empty() || queue_.front().failedTries < minTries) return false;
    if (why) *why = ErrText(queue_.front().lastErr);
    return true;
}

bool DiskWriter::Flush() {
    std::unique_lock<std::mutex> lock(mutex_);
    if (mode_ == Mode::Immediate || closed_) {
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
    int err = job.group.empty() ? ReplaceNow(job, step) : ReplaceGroupNow(job, step);
    if (!err && hook) {
        if (job.group.empty()) hook(job.path, job.bytes);
        for (const File& f : job.group) hook(f.path, f.bytes);
    }
    lock.lock();
    headBusy_ = false;
    ++attempts_;
    Job& head = queue_.front();
    if (err) {
        ++stats_.failedTries;
        head.lastTry = attempts_;
        head.lastError = job.Label() + " (" + step + "): " + ErrText(err);
        head.lastErr = err;
        if (head.failedTries++ == 0)
            Debug::LogError("Cannot save " + head.lastError + "; the change is kept in memory and will be written again");
    } else {
        stats_.written += job.group.empty() ? 1 : static_cast<int64_t>(job.group.size());
        if (head.failedTries > 0)
            Debug::Log("Saved " + job.Label() + " after " + std::to_string(head.failedTries) + " failed tries");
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
                Debug::LogError("Could not save " + queue_.front().Label() + " before closing; its last change is lost");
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

// The journal: {"files":[{"name":..., "bytes":...}, ...]}, names relative to its folder. The
// encoders give valid UTF-8, so the bytes fit JSON strings as they are.
int DiskWriter::ReplaceGroupNow(const Job& job, const char*& step) {
    const std::string dir = FileIO::ParentOf(job.group.front().path);
    const std::string journal = FileIO::Join(dir, kJournalName);
    nlohmann::json files = nlohmann::json::array();
    for (const File& f : job.group) {
        size_t slash = f.path.find_last_of('/');
        files.push_back({{"name", slash == std::string::npos ? f.path : f.path.substr(slash + 1)}, {"bytes", f.bytes}});
    }
    std::string bytes = nlohmann::json{{"files", files}}.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    std::string temp = FileIO::TempNameFor(journal);
    if (int err = FileIO::WriteSyncedTemp(fs_, temp, bytes, step)) return err;
    step = "rename";
    if (int err = fs_.Rename(temp, journal)) {
        fs_.Remove(temp);
        return err;
    }
    step = "syncdir";
    if (int err = fs_.SyncDir(dir)) return err;
    for (const File& f : job.group) {
        Job one;
        one.path = f.path;
        one.bytes = f.bytes;
        one.check = f.check;
        if (int err = ReplaceNow(one, step)) return err;
    }
    step = "remove journal";
    if (int err = fs_.Remove(journal); err && err != ENOENT) return err;
    step = "syncdir";
    return fs_.SyncDir(dir);
}

bool DiskWriter::FinishGroup(const std::string& dir) {
    const std::string journal = FileIO::Join(dir, kJournalName);
    if (!fs_.Exists(journal)) return false;
    std::string bytes;
    nlohmann::json doc;
    std::string why;
    if (int err = fs_.ReadAll(journal, bytes)) {
        Debug::LogError("Unfinished saves in " + journal + " cannot be read (" + ErrText(err) + "); left in place");
        return false;
    }
    std::vector<File> files;
    doc = nlohmann::json::parse(bytes, nullptr, false);
    if (doc.is_object() && doc.contains("files") && doc["files"].is_array()) {
        for (const auto& f : doc["files"]) {
            if (!f.is_object() || !f.contains("name") || !f["name"].is_string() || !f.contains("bytes") ||
                !f["bytes"].is_string()) {
                files.clear();
                break;
            }
            std::string name = f["name"].get<std::string>();
            if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos ||
                name.find('\\') != std::string::npos || IsHelperName(name) || name == kJournalName) {
                files.clear();
                break;
            }
            files.push_back(File{FileIO::Join(dir, name), f["bytes"].get<std::string>(), nullptr});
        }
    }
    if (files.empty()) {
        std::string aside = KeepAside(journal);
        Debug::LogError("Unfinished saves in " + journal + " are not readable; kept aside as " +
                        (aside.empty() ? std::string("(failed)") : aside));
        return false;
    }
    std::string names;
    for (const File& f : files) {
        Job one;
        one.path = f.path;
        one.bytes = f.bytes;
        const char* step = "";
        if (int err = ReplaceNow(one, step)) {
            Debug::LogError("Cannot finish the unfinished saves of " + journal + ": " + f.path + " (" + step +
                            "): " + ErrText(err) + "; tried again on the next launch");
            return false;
        }
        names += (names.empty() ? "" : ", ") + f.path.substr(f.path.find_last_of('/') + 1);
    }
    fs_.Remove(journal);
    fs_.SyncDir(dir);
    Debug::LogWarning("Finished saving changes that the last run left half written: " + names);
    return true;
}
