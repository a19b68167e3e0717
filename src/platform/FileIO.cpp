/*
 * Replaces whole files by way of a temp file, and offers the path helpers this needs. WriteAtomic
 * takes a name from TempNameFor, lets WriteSyncedTemp fill, sync and close that file, renames it
 * over the target and then syncs the parent folder. The order matters: the data must be on disk
 * before the new name points to it. Errors travel up as errno values together with the name of the
 * step, and WriteAtomic turns them into one log line.
 */
#include "platform/FileIO.h"

#include <unistd.h>

#include <atomic>
#include <charconv>
#include <climits>
#include <cerrno>
#include <filesystem>
#include <system_error>

#include "platform/Log.h"

namespace FileIO {

static std::atomic<unsigned> g_tempCounter{0};

std::string TempNameFor(const std::string& path) {
    std::string out;
    TempNameFor(path, out);
    return out;
}

// In process 812, "save" becomes "save.tmp-812-0", then "save.tmp-812-1". The counter is atomic,
// so threads naming the same path at once get different names.
void TempNameFor(const std::string& path, std::string& out) {
    char num[24];
    out.assign(path);
    out += ".tmp-";
    // to_chars writes no terminating null, so its end pointer marks where the digits stop.
    out.append(num, std::to_chars(num, num + sizeof num, static_cast<long>(::getpid())).ptr);
    out += '-';
    out.append(num, std::to_chars(num, num + sizeof num, g_tempCounter++).ptr);
}

int WriteSyncedTemp(FileSystem& fs, const std::string& temp, const std::string& bytes, const char*& step) {
    int fd = -1;
    step = "create";
    if (int err = fs.Create(temp, fd)) return err;
    step = "write";
    int err = 0;
    // Goes on after short writes: 10 bytes taken 4 at a time move `done` to 4, 8 and 10. Empty
    // `bytes` skip the loop and still give a synced, empty file.
    for (size_t done = 0; done < bytes.size() && !err;) {
        size_t n = 0;
        err = fs.Write(fd, bytes.data() + done, bytes.size() - done, n);
        if (!err && n == 0) err = EIO;  // no progress: a failing disk, don't spin
        done += n;
    }
    if (!err) {
        step = "sync";
        err = fs.Sync(fd);
    }
    // Closed after a failed write or sync too, so the handle doesn't leak. The first error is the
    // one kept, and `step` changes only when close is the first to fail.
    int closeErr = fs.Close(fd);
    if (!err && closeErr) {
        step = "close";
        err = closeErr;
    }
    if (err) fs.Remove(temp);
    return err;
}

bool WriteAtomic(const std::string& path, const std::string& bytes, FileSystem& fs) {
    std::string temp = TempNameFor(path);
    const char* step = "";
    int err = WriteSyncedTemp(fs, temp, bytes, step);
    if (!err) {
        step = "rename";
        // After a failed rename the temp file still has its own name and would be left behind.
        if ((err = fs.Rename(temp, path))) fs.Remove(temp);
    }
    if (!err) {
        step = "syncdir";
        err = fs.SyncDir(ParentOf(path));
    }
    if (err) Debug::LogError("Cannot write " + path + " (" + step + "): " + std::generic_category().message(err));
    return err == 0;
}

bool ReadAll(const std::string& path, std::string& out, size_t maxBytes) {
    return FileSystem::ReadRegularFile(path, out, maxBytes) == 0;
}

bool Exists(const std::string& path) { return FileSystem::Real().Exists(path); }

// An existing folder counts as success; the last check refuses a path that isn't a folder in the
// end.
bool MakeDirs(const std::string& path) {
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    return !ec && std::filesystem::is_directory(path, ec);
}

// Takes the first free number from 1 to 999: with ".corrupt-1" present the file becomes
// ".corrupt-2". When all are taken or the rename fails, the file stays where it is.
std::string KeepAside(const std::string& path, FileSystem& fs) {
    for (int n = 1; n < 1000; ++n) {
        std::string aside = path + ".corrupt-" + std::to_string(n);
        if (fs.Exists(aside)) continue;
        if (fs.Rename(path, aside) != 0) return "";
        fs.SyncDir(ParentOf(path));
        return aside;
    }
    return "";
}

std::string Join(const std::string& dir, const std::string& name) {
    std::string out;
    Join(dir, name, out);
    return out;
}

// "a" and "a/" both give "a/b" for the name "b", and an empty `dir` gives plain "b", not "/b".
// `name` must not be the same string as `out`, which is overwritten first.
void Join(const std::string& dir, const std::string& name, std::string& out) {
    out.assign(dir);
    if (!dir.empty() && dir.back() != '/') out += '/';
    out += name;
}

std::string DataDirProblem(const std::string& dir) {
    if (dir.empty()) return "the data folder name is empty";
    // The longest names written there, with room to spare: "analytics-queue.jsonl.damaged" or
    // "Achievements.lastgood" plus ".tmp-<pid>-<n>".
    constexpr size_t kLongestName = 96;
    // The two single bytes are the slash before the file name and the terminating null. Where
    // PATH_MAX is 4096 the limit is 3998.
    const size_t limit = PATH_MAX - 1 - 1 - kLongestName;
    if (dir.size() > limit)
        return "the data folder path is " + std::to_string(dir.size()) + " characters long; at most " +
               std::to_string(limit) + " leave room for the save files";
    return "";
}

std::string ParentOf(const std::string& path) {
    std::string out;
    ParentOf(path, out);
    return out;
}

// "a/b" gives "a", "/b" gives "/" and "b" gives ".", so the result can always be opened as a
// folder name.
void ParentOf(const std::string& path, std::string& out) {
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) out.assign(".");
    else if (slash == 0) out.assign("/");
    else out.assign(path, 0, slash);
}

}  // namespace FileIO
