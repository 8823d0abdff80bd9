/*
 * Wraps POSIX file calls so that a signal or a short transfer does not end the work early, and
 * creates directory paths from the top down. The transfer loops advance by what each call moved
 * until nothing is left. Failures leave their cause in errno, which closeQuietly preserves while a
 * caller cleans up.
 */
#include "disk/fileops.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

int writeAll(int fd, const void* buf, std::size_t len) {
    const auto* p = static_cast<const unsigned char*>(buf);
    while (len > 0) {
        ssize_t put = ::write(fd, p, len);
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put <= 0) {
            // A write that returns 0 sets no errno, so without this the caller would report a
            // stale one.
            if (put == 0) {
                errno = ENOSPC;
            }
            return 0;
        }
        // After 200 of 512 bytes, the next round writes the remaining 312 from p + 200.
        p += put;
        len -= static_cast<std::size_t>(put);
    }
    return 1;
}

int preadAll(int fd, void* buf, std::size_t len, std::uint64_t offset) {
    auto* p = static_cast<unsigned char*>(buf);
    while (len > 0) {
        ssize_t got = ::pread(fd, p, len, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            if (got == 0) {
                errno = EIO;
            }
            return 0;
        }
        p += got;
        len -= static_cast<std::size_t>(got);
        // pread leaves the descriptor's own position alone, so the offset has to move along with
        // p.
        offset += static_cast<std::uint64_t>(got);
    }
    return 1;
}

int syncData(int fd) {
    while (fdatasync(fd) != 0) {
        if (errno != EINTR) {
            return 0;
        }
    }
    return 1;
}

int syncDirectory(int dirFd) {
    while (fsync(dirFd) != 0) {
        if (errno != EINTR) {
            // File systems that cannot sync a directory keep its entries as they go.
            return errno == EINVAL || errno == EROFS ? 1 : 0;
        }
    }
    return 1;
}

int openAtRetrying(int dirFd, const char* name, int flags, mode_t mode) {
    int fd;
    do {
        fd = ::openat(dirFd, name, flags | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

void closeQuietly(int fd) {
    if (fd >= 0) {
        int saved = errno;
        ::close(fd);
        errno = saved;
    }
}

int makeDirectories(const std::string& dir) {
    // These end the recursion: directoryPartOf brings every path down to "/" or "." at last. For
    // "a/b" the calls go "a/b", "a", ".", and the directories are made on the way back.
    if (dir.empty() || dir == "/" || dir == ".") {
        return 1;
    }
    struct stat st;
    if (stat(dir.c_str(), &st) == 0) {
        if (!S_ISDIR(st.st_mode)) {
            errno = ENOTDIR;
            return 0;
        }
        return 1;
    }
    if (!makeDirectories(directoryPartOf(dir))) {
        return 0;
    }
    // EEXIST counts as success because another process may have made it since the stat, or because
    // the path ended in a slash: for "a/b/" the recursion has already made "a/b".
    return mkdir(dir.c_str(), 0700) == 0 || errno == EEXIST ? 1 : 0;
}

std::string directoryPartOf(const std::string& path) {
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    // The root keeps its slash: "/a" gives "/", where substr would give an empty string.
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string baseNameOf(const std::string& path) {
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

void failWritesPastTheSizeLimit() {
    std::signal(SIGXFSZ, SIG_IGN);
}
