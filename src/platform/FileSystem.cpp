/*
 * Carries out the file operations with POSIX calls and turns each failure into a returned errno
 * value, so callers never read errno themselves. Real() hands out one shared object without state
 * of its own. Reading goes through ReadRegularFile, which opens the path first, checks the type
 * and size on the open handle, and then reads up to the cap. ReadErrorText puts its error codes
 * into words.
 */
#include "platform/FileSystem.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <system_error>

FileSystem& FileSystem::Real() {
    // Built on first use, so it is ready even for code that runs during static initialization.
    static PosixFileSystem real;
    return real;
}

int PosixFileSystem::Create(const std::string& path, int& fd) {
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    return fd < 0 ? errno : 0;
}

int PosixFileSystem::Write(int fd, const char* data, size_t size, size_t& written) {
    written = 0;
    // Only an interrupted write is repeated. A short write returns 0 with the smaller count, and
    // the caller has to send the rest, as WriteSyncedTemp does.
    for (;;) {
        ssize_t n = ::write(fd, data, size);
        if (n >= 0) {
            written = static_cast<size_t>(n);
            return 0;
        }
        if (errno != EINTR) return errno;
    }
}

int PosixFileSystem::Sync(int fd) { return ::fsync(fd) == 0 ? 0 : errno; }
int PosixFileSystem::Close(int fd) { return ::close(fd) == 0 ? 0 : errno; }
int PosixFileSystem::Rename(const std::string& from, const std::string& to) {
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}
int PosixFileSystem::Link(const std::string& from, const std::string& to) {
    return ::link(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}
int PosixFileSystem::Remove(const std::string& path) { return ::unlink(path.c_str()) == 0 ? 0 : errno; }

int PosixFileSystem::SyncDir(const std::string& dir) {
    int dfd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd < 0) return errno;
    // The error is taken before close, which could overwrite errno.
    int err = ::fsync(dfd) == 0 ? 0 : errno;
    ::close(dfd);
    return err;
}

int PosixFileSystem::ReadAll(const std::string& path, std::string& out) { return ReadRegularFile(path, out); }

// `out` comes back empty on every failure, never with part of a file. A file of exactly `maxBytes`
// is accepted.
int FileSystem::ReadRegularFile(const std::string& path, std::string& out, size_t maxBytes) {
    out.clear();
    // O_NONBLOCK lets the open return on a FIFO so the type check below can refuse it. O_NOCTTY
    // keeps a terminal from becoming the controlling one.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return errno == ENXIO ? ENODEV : errno;  // ENXIO: a FIFO or socket nobody serves
    // `err` is passed by value, so fail(errno) keeps the code even if close changes errno.
    auto fail = [&](int err) {
        ::close(fd);
        out.clear();
        return err;
    };
    struct stat st;
    // Asks the open handle, not the path, so the file checked is the file read even if the name is
    // replaced meanwhile.
    if (::fstat(fd, &st) != 0) return fail(errno);
    if (S_ISDIR(st.st_mode)) return fail(EISDIR);
    if (!S_ISREG(st.st_mode)) return fail(ENODEV);
    if (static_cast<uint64_t>(st.st_size) > maxBytes) return fail(EFBIG);
    out.reserve(static_cast<size_t>(st.st_size));
    char buf[16384];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n > 0) {
            // The file may grow while it is read.
            if (out.size() + static_cast<size_t>(n) > maxBytes) return fail(EFBIG);
            out.append(buf, static_cast<size_t>(n));
            continue;
        }
        // End of file decides, not `st_size`: a file that shrank meanwhile still succeeds with
        // what was there.
        if (n == 0) break;
        if (errno == EINTR) continue;
        return fail(errno);
    }
    ::close(fd);
    return 0;
}

std::string FileSystem::ReadErrorText(int err) {
    if (err == ENODEV) return "not a regular file";
    if (err == EFBIG) return "larger than " + std::to_string(kMaxReadBytes >> 20) + " MB";
    return std::generic_category().message(err);
}

bool PosixFileSystem::Exists(const std::string& path) {
    struct stat st;
    // stat follows links, so a link to a missing target doesn't exist here, and neither does a
    // path that can't be examined.
    return ::stat(path.c_str(), &st) == 0;
}

std::vector<std::string> PosixFileSystem::List(const std::string& dir) {
    std::vector<std::string> names;
    DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
    // A folder that can't be opened looks the same as an empty one. The names otherwise come in
    // readdir order, unsorted.
    if (!d) return names;
    while (dirent* e = ::readdir(d)) {
        std::string n = e->d_name;
        if (n != "." && n != "..") names.push_back(n);
    }
    ::closedir(d);
    return names;
}
