#pragma once
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/FileSystem.h"

// Puts whole files on disk so that a crash, a power cut or a failing disk leaves either the old
// or the new complete file, never a torn one:
//   temp file in the same folder -> write -> sync -> close -> the file being replaced becomes the
//   "<path>.lastgood" copy (hard link) -> rename the temp over the file -> sync the folder.
// A file that isn't loadable is never replaced silently: it's kept aside as "<path>.corrupt-N".
//
// Background mode does this on one worker thread, so the frame never waits for the disk. Files
// reach the disk in the order they were queued (the folder is synced after every rename, so a
// power cut can't keep a later file and lose an earlier one); a file queued again while its
// previous copy is still the newest waiting one just replaces that copy. A failed file stays at
// the head of the queue and is retried with a growing pause; everything queued after it waits.
// Immediate mode does the same work before Replace returns (tools, tests, simple programs).
//
// Once the queue and its spare buffers have grown to what a game needs (for the large files, as
// soon as they are loaded: ReserveFor), queuing and writing a file allocate nothing: jobs live in
// a ring that is reused, the bytes are copied into buffers of finished jobs, and the names a
// write needs (temp, last-good copy, folder) are built in place.
//
// Files replaced between BeginGroup and EndGroup belong together (a payment and what it paid
// for): they go to disk as one unit. A journal holding all of them is made durable first, then
// each file is replaced, then the journal is removed; a run that dies in between leaves the
// journal, and FinishGroup puts every file of it in place on the next launch.
class DiskWriter {
public:
    enum class Mode { Immediate, Background };
    // True when the bytes are a file the owner can load (used before keeping a last-good copy).
    using Check = bool (*)(const std::string& bytes);

    explicit DiskWriter(FileSystem& fs = FileSystem::Real(), Mode mode = Mode::Immediate);
    ~DiskWriter();  // writes out what is still queued
    DiskWriter(const DiskWriter&) = delete;
    DiskWriter& operator=(const DiskWriter&) = delete;

    // Queues a copy of `bytes` as the new content of `path`. Immediate mode: true when it (and
    // everything queued before it) is on disk. Background mode: always true; failures are logged.
    bool Replace(const std::string& path, std::string_view bytes, Check check);
    // Runs before anything is queued, a group begins or ends, and before Flush and Close, on the
    // thread doing that: a store that holds changes back (the preferences, written once a frame)
    // queues them here, so files still reach the disk in the order of the changes.
    void BeforeQueue(std::function<void()> hook) { beforeQueue_ = std::move(hook); }
    // Makes spare buffers for as many copies of a file of `bytes` as the queue can hold, so that
    // saving it later allocates nothing. Stores call it for the files they load, which are the
    // ones the game saves again.
    void ReserveFor(size_t bytes);
    // Waits until everything queued so far has been tried; true when all of it is on disk.
    bool Flush();
    // Last tries for everything queued, then the worker stops; later writes are done at once.
    // The destructor does this too; the runtime calls it while the log is still open.
    void Close();

    // Replaces made until the matching EndGroup reach the disk together. Groups nest; the
    // outermost one counts. Every file of a group must be in the same folder.
    void BeginGroup();
    void EndGroup();
    static constexpr const char* kJournalName = "saves.journal";
    // Puts in place the files of a group that a previous run left half written in `dir`, then
    // removes the journal. Call before anything in `dir` is read. True when one was finished.
    bool FinishGroup(const std::string& dir);

    // Whether the file at the head of the queue has failed `minTries` times or more in a row,
    // and the system's words for the last error when it has ("No space left on device").
    bool Failing(int minTries, std::string* why = nullptr) const;
    // Files queued but not yet on disk.
    size_t pending() const;

    FileSystem& fs() { return fs_; }
    Mode mode() const { return mode_; }

    // Moves an unloadable file out of the way as "<path>.corrupt-N"; the new name or "".
    std::string KeepAside(const std::string& path);
    // Deletes temp files left by earlier runs that died mid-write (other process ids).
    void RemoveStaleTemps(const std::string& dir);
    static std::string LastGoodOf(const std::string& path) { return path + ".lastgood"; }
    // True for the names this writer makes beside a file (temps, last-good and kept-aside copies).
    static bool IsHelperName(const std::string& name);

    struct Stats {
        int64_t queued = 0, written = 0, merged = 0, failedTries = 0, keptAside = 0, lastGoodKept = 0, lost = 0;
    };
    Stats stats() const;
    // Runs on the writing thread after each file is on disk (crash tests report progress here).
    void OnDurable(std::function<void(const std::string& path, const std::string& bytes)> hook);

private:
    struct File {
        std::string path, bytes;
        Check check = nullptr;
    };
    struct Job {
        std::string path, bytes;  // path is empty for a group
        Check check = nullptr;
        int failedTries = 0;
        uint64_t lastTry = 0;  // value of attempts_ after its last failed try
        uint64_t version = 0;  // counts the newer copies merged into it
        std::vector<File> group;  // the files of a group, in the order first queued
        std::string lastError;    // the failed call and its error, after a failed try
        int lastErr = 0;
        std::string Label() const;
    };
    // Names built during one write, kept for their storage.
    struct Names {
        std::string temp, lastGood, dir;
    };
    // One group: journal, files, journal removed. 0 or errno.
    int ReplaceGroupNow(const std::vector<File>& group, Names& names, const char*& step);
    // One durable replacement. 0 or errno; `step` names the call that failed.
    int ReplaceNow(const std::string& path, const std::string& bytes, Check check, Names& names, const char*& step);
    int PromoteToLastGood(const std::string& path, Names& names);
    // Runs the job at the head of the queue; called with the lock held, releases it meanwhile.
    bool RunHead(std::unique_lock<std::mutex>& lock);
    void Enqueue(const std::string& path, std::string_view bytes, Check check);
    // Drops every copy but the newest of each file (groups stay whole), keeping the order.
    void KeepNewestCopies();
    void WorkerLoop();
    void RunBeforeQueue();

    // The queue: a ring over `ring_`, oldest first. Slots keep their storage when reused.
    Job& At(size_t i) { return ring_[(head_ + i) % ring_.size()]; }
    const Job& At(size_t i) const { return ring_[(head_ + i) % ring_.size()]; }
    Job& Front() { return At(0); }
    const Job& Front() const { return At(0); }
    Job& Back() { return At(count_ - 1); }
    Job& PushBack();  // a fresh job at the end
    void PopFront();
    void Recycle(Job& job);  // hands its buffers back, leaving it empty
    static size_t JobBytes(const Job& job);
    std::string TakeBuffer(size_t size);

    FileSystem& fs_;
    const Mode mode_;
    mutable std::mutex mutex_;
    std::condition_variable wake_, progress_;
    std::vector<Job> ring_;
    size_t head_ = 0, count_ = 0;
    size_t queuedBytes_ = 0;  // the bytes of the files in the queue
    size_t longestPath_ = 0;
    std::vector<std::string> spare_;  // byte buffers of finished jobs
    size_t spareBytes_ = 0;           // their capacity in all
    Job busy_;       // the head's path, bytes and group while it is being written (swapped out)
    Names names_;    // for the writes of the head
    std::function<void()> beforeQueue_;
    bool inBeforeQueue_ = false;
    bool headBusy_ = false, stop_ = false, retryNow_ = false;
    uint64_t attempts_ = 0;  // finished tries, for Flush
    std::map<std::string, bool> ours_;  // files whose current content this writer put there
    Stats stats_;
    std::function<void(const std::string&, const std::string&)> onDurable_;
    std::thread worker_;
    bool behindLogged_ = false;
    bool closed_ = false;
    int groupDepth_ = 0;
    std::vector<File> openGroup_;
};
