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
// Past this many files, or this many bytes, waiting (a disk that can't keep up or keeps failing),
// only the newest copy of each file waits. A floor save is ~14 KB at most, the rest far less: two
// floor saves and what came between them, and every copy waiting has a buffer of its own.
constexpr size_t kMaxQueue = 64;
constexpr size_t kMaxQueueBytes = 32 * 1024;
// Buffers hold at least this much, so the small files (preferences, lists, records) can use any
// spare one and only the floor saves need their own.
constexpr size_t kSmallBuffer = 512;
// Buffers of finished jobs kept for the next ones: enough for a full queue, so even a writer that
// keeps falling behind stops allocating. In bytes: a queue full of floor saves with their room to
// spare, the one that goes past the limit, and a small buffer for every slot.
constexpr size_t kMaxSpare = kMaxQueue + 2;
constexpr size_t kMaxSpareBytes = kMaxQueueBytes + kMaxQueueBytes / 8 + 16 * 1024 + kMaxSpare * kSmallBuffer;
// What a buffer for a file of `size` bytes holds: some room to spare, as the next copy of a file
// is often a few bytes longer (a stock of 10).
size_t BufferFor(size_t size) { return std::max(size + size / 8, kSmallBuffer); }


std::string ErrText(int err) { return std::generic_category().message(err); }

}  // namespace

DiskWriter::DiskWriter(FileSystem& fs, Mode mode) : fs_(fs), mode_(mode) {
    spare_.reserve(kMaxSpare);
    if (mode_ == Mode::Background) worker_ = std::thread([this] { WorkerLoop(); });
}

DiskWriter::~DiskWriter() { Close(); }

void DiskWriter::RunBeforeQueue() {
    // The hook queues through this writer again; that inner call must not run it a second time.
    if (!beforeQueue_ || inBeforeQueue_) return;
    inBeforeQueue_ = true;
    beforeQueue_();
    inBeforeQueue_ = false;
}

DiskWriter::Job& DiskWriter::PushBack() {
    if (count_ == ring_.size()) {
        std::vector<Job> bigger(std::max<size_t>(8, ring_.size() * 2));
        for (size_t i = 0; i < count_; ++i) bigger[i] = std::move(At(i));
        // Room for the names of a save folder in every new slot, so taking a slot later never
        // has to grow its path.
        for (size_t i = count_; i < bigger.size(); ++i) bigger[i].path.reserve(longestPath_ + 32);
        ring_ = std::move(bigger);
        head_ = 0;
    }
    Job& job = ring_[(head_ + count_++) % ring_.size()];
    job.check = nullptr;
    job.failedTries = 0;
    job.lastTry = 0;
    job.version = 0;
    job.lastErr = 0;
    job.lastError.clear();
    return job;
}

size_t DiskWriter::JobBytes(const Job& job) {
    size_t n = job.bytes.size();
    for (const File& f : job.group) n += f.bytes.size();
    return n;
}

void DiskWriter::Recycle(Job& job) {
    queuedBytes_ -= JobBytes(job);
    const size_t cap = job.bytes.capacity();
    if (spare_.size() < kMaxSpare && cap > std::string().capacity() && spareBytes_ + cap <= kMaxSpareBytes) {
        spareBytes_ += cap;
        spare_.push_back(std::move(job.bytes));
    }
    job.bytes.clear();
    job.group.clear();  // groups are rare: their storage is not kept
}

void DiskWriter::PopFront() {
    Recycle(Front());
    head_ = (head_ + 1) % ring_.size();
    --count_;
}

std::string DiskWriter::TakeBuffer(size_t size) {
    // Bytes that fit in the string itself need no buffer (and must not use up one that a larger
    // file will want).
    if (size <= std::string().capacity()) return std::string();
    // The smallest that holds `size`, else the largest (it grows once).
    size_t best = spare_.size();
    for (size_t i = 0; i < spare_.size(); ++i) {
        size_t cap = spare_[i].capacity();
        if (best == spare_.size()) {
            best = i;
            continue;
        }
        size_t bestCap = spare_[best].capacity();
        if (cap >= size ? (bestCap < size || cap < bestCap) : (bestCap < size && cap > bestCap)) best = i;
    }
    if (best == spare_.size()) return std::string();
    std::string out = std::move(spare_[best]);
    spareBytes_ -= out.capacity();
    if (best + 1 != spare_.size()) spare_[best] = std::move(spare_.back());
    spare_.pop_back();
    return out;
}

void DiskWriter::ReserveFor(size_t size) {
    if (size <= kSmallBuffer) return;  // any spare holds a small file
    std::lock_guard<std::mutex> lock(mutex_);
    // A writer that falls behind holds at most this many copies of the file at once: what fits
    // in the queue (the one being written included) before only the newest copies are kept, and
    // the copy that goes past the limit.
    const size_t wanted = std::min(kMaxSpare, kMaxQueueBytes / size + 1);
    size_t have = headBusy_ && busy_.bytes.capacity() >= size ? 1 : 0;
    for (size_t i = 0; i < count_; ++i) have += At(i).bytes.capacity() >= size ? 1 : 0;
    for (const std::string& b : spare_) have += b.capacity() >= size ? 1 : 0;
    const size_t cap = BufferFor(size);
    for (; have < wanted && spare_.size() < kMaxSpare && spareBytes_ + cap <= kMaxSpareBytes; ++have) {
        spare_.emplace_back().reserve(cap);
        spareBytes_ += spare_.back().capacity();
    }
}

void DiskWriter::Close() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (closed_) return;
    }
    RunBeforeQueue();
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
        while (count_ && RunHead(lock)) {
        }
    }
    std::unique_lock<std::mutex> lock(mutex_);
    for (size_t i = 0; i < count_; ++i) {
        ++stats_.lost;
        Debug::LogError("Could not save " + At(i).Label() + " before closing; its last change is lost");
    }
    while (count_) PopFront();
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

void DiskWriter::Enqueue(const std::string& path, std::string_view bytes, Check check) {
    ++stats_.queued;
    // The newest waiting copy of the same file can simply be replaced: nothing queued after it
    // can reach the disk before it, so the order on disk stays the order of the changes.
    size_t busy = headBusy_ ? 1 : 0;
    if (count_ > busy && !path.empty() && Back().path == path) {
        Job& back = Back();
        queuedBytes_ += bytes.size();
        queuedBytes_ -= back.bytes.size();
        back.bytes.assign(bytes);
        ++back.version;
        ++stats_.merged;
        return;
    }
    std::string buffer = TakeBuffer(bytes.size());
    longestPath_ = std::max(longestPath_, path.size());
    Job& job = PushBack();
    job.path.assign(path);
    if (buffer.capacity() < bytes.size()) buffer.reserve(BufferFor(bytes.size()));
    job.bytes = std::move(buffer);
    job.bytes.assign(bytes);
    job.check = check;
    queuedBytes_ += bytes.size();
    if (count_ > kMaxQueue || queuedBytes_ > kMaxQueueBytes) {
        // The disk can't keep up (or keeps failing): keep only the newest copy of each file.
        if (!behindLogged_) {
            Debug::LogWarning("Saving is falling behind; only the newest copy of each file is kept waiting");
            behindLogged_ = true;
        }
        KeepNewestCopies();
    }
}

void DiskWriter::KeepNewestCopies() {
    // The head stays where it is while it is written or waits for a retry.
    const size_t start = headBusy_ || Front().failedTries ? 1 : 0;
    size_t kept = start;
    for (size_t i = start; i < count_; ++i) {
        Job& job = At(i);
        // Groups are kept whole: what belongs together still lands together.
        bool newest = true;
        if (job.group.empty())
            for (size_t later = i + 1; later < count_ && newest; ++later) newest = At(later).path != job.path;
        if (!job.group.empty() || newest) {
            if (kept != i) std::swap(At(kept), job);
            ++kept;
        } else {
            ++stats_.merged;
        }
    }
    for (size_t i = kept; i < count_; ++i) Recycle(At(i));
    count_ = kept;
}

bool DiskWriter::Replace(const std::string& path, std::string_view bytes, Check check) {
    RunBeforeQueue();
    std::unique_lock<std::mutex> lock(mutex_);
    if (groupDepth_ > 0) {
        for (File& f : openGroup_)
            if (f.path == path) {
                f.bytes.assign(bytes);
                f.check = check;
                return true;
            }
        openGroup_.push_back(File{path, std::string(bytes), check});
        return true;
    }
    Enqueue(path, bytes, check);
    if (mode_ == Mode::Background && !closed_) {
        lock.unlock();
        wake_.notify_one();
        return true;
    }
    while (count_)
        if (!RunHead(lock)) return false;
    return true;
}

void DiskWriter::BeginGroup() {
    RunBeforeQueue();  // what was held from before belongs before the group
    std::lock_guard<std::mutex> lock(mutex_);
    ++groupDepth_;
}

void DiskWriter::EndGroup() {
    RunBeforeQueue();  // what is held now is part of the group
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
        for (File& f : files) Enqueue(f.path, f.bytes, f.check);
    } else {
        ++stats_.queued;
        Job& job = PushBack();
        job.path.clear();
        job.group = std::move(files);
        queuedBytes_ += JobBytes(job);
    }
    if (mode_ == Mode::Background && !closed_) {
        lock.unlock();
        wake_.notify_one();
        return;
    }
    while (count_)
        if (!RunHead(lock)) return;
}

bool DiskWriter::Failing(int minTries, std::string* why) const {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!count_ || Front().failedTries < minTries) return false;
    if (why) *why = ErrText(Front().lastErr);
    return true;
}

bool DiskWriter::Flush() {
    RunBeforeQueue();
    std::unique_lock<std::mutex> lock(mutex_);
    if (mode_ == Mode::Immediate || closed_) {
        while (count_)
            if (!RunHead(lock)) return false;
        return true;
    }
    uint64_t start = attempts_;
    retryNow_ = true;
    wake_.notify_one();
    // Done when everything is written, or when the file at the head has failed again since now.
    progress_.wait(lock, [&] {
        return !count_ || (!headBusy_ && Front().failedTries > 0 && Front().lastTry > start);
    });
    return !count_;
}

size_t DiskWriter::pending() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return count_;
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
    // The head's content is swapped out (no copy) while the lock is released: nothing queued
    // meanwhile touches the head, and the ring may move its slots as it grows.
    Job& head = Front();
    Job& job = busy_;
    job.path.swap(head.path);
    job.bytes.swap(head.bytes);
    job.group.swap(head.group);
    job.check = head.check;
    const uint64_t version = head.version;
    headBusy_ = true;
    auto hook = onDurable_;
    lock.unlock();
    const char* step = "";
    int err = job.group.empty() ? ReplaceNow(job.path, job.bytes, job.check, names_, step)
                                : ReplaceGroupNow(job.group, names_, step);
    if (!err && hook) {
        if (job.group.empty()) hook(job.path, job.bytes);
        for (const File& f : job.group) hook(f.path, f.bytes);
    }
    lock.lock();
    headBusy_ = false;
    ++attempts_;
    Job& back = Front();
    back.path.swap(job.path);
    back.bytes.swap(job.bytes);
    back.group.swap(job.group);
    if (err) {
        ++stats_.failedTries;
        back.lastTry = attempts_;
        back.lastError = back.Label() + " (" + step + "): " + ErrText(err);
        back.lastErr = err;
        if (back.failedTries++ == 0)
            Debug::LogError("Cannot save " + back.lastError + "; the change is kept in memory and will be written again");
    } else {
        stats_.written += back.group.empty() ? 1 : static_cast<int64_t>(back.group.size());
        if (back.failedTries > 0)
            Debug::Log("Saved " + back.Label() + " after " + std::to_string(back.failedTries) + " failed tries");
        // A newer copy may have been merged into the head while it was being written.
        if (back.version == version) PopFront();
        else back.failedTries = 0;
    }
    progress_.notify_all();
    return !err;
}

void DiskWriter::WorkerLoop() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return stop_ || count_; });
        if (!count_) break;  // stopping with nothing left
        if (stop_) {
            // Closing: one last try for each file, in order.
            while (count_) {
                if (RunHead(lock)) continue;
                ++stats_.lost;
                Debug::LogError("Could not save " + Front().Label() + " before closing; its last change is lost");
                PopFront();
            }
            break;
        }
        int tries = Front().failedTries;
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

int DiskWriter::PromoteToLastGood(const std::string& path, Names& names) {
    std::string& lastGood = names.lastGood;
    lastGood.assign(path);
    lastGood += ".lastgood";  // LastGoodOf, in place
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

int DiskWriter::ReplaceNow(const std::string& path, const std::string& bytes, Check check, Names& names,
                           const char*& step) {
    std::string& temp = names.temp;
    FileIO::TempNameFor(path, temp);
    if (int err = FileIO::WriteSyncedTemp(fs_, temp, bytes, step)) return err;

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
        good = !unloadable && (!check || check(old));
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
        if (int err = PromoteToLastGood(path, names)) {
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
    FileIO::ParentOf(path, names.dir);
    return fs_.SyncDir(names.dir);
}

// The journal: {"files":[{"name":..., "bytes":...}, ...]}, names relative to its folder. The
// encoders give valid UTF-8, so the bytes fit JSON strings as they are.
int DiskWriter::ReplaceGroupNow(const std::vector<File>& group, Names& names, const char*& step) {
    const std::string dir = FileIO::ParentOf(group.front().path);
    const std::string journal = FileIO::Join(dir, kJournalName);
    nlohmann::json files = nlohmann::json::array();
    for (const File& f : group) {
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
    for (const File& f : group)
        if (int err = ReplaceNow(f.path, f.bytes, f.check, names, step)) return err;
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
    Names scratch;
    for (const File& f : files) {
        const char* step = "";
        if (int err = ReplaceNow(f.path, f.bytes, nullptr, scratch, step)) {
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
