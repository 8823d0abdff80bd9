/*
 * Opens a medium's file for reading and writing or for reading alone, and reads whole files into
 * memory. Both openers go through one wrapper that repeats an open cut short by a signal. The
 * loader checks type and size on the descriptor it has opened, not on the path, so the checks and
 * the read concern the same file.
 */
#include "disk/mediumfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace {

int openRetrying(const char* path, int flags) {
    int fd;
    do {
        fd = open(path, flags);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

}  // namespace

int openMediumFile(const char* path, int flags, bool* readOnly) {
    *readOnly = false;
    struct stat st;
    // A path that stat cannot look up counts as writable, so that open is still tried and its
    // errno reaches the caller.
    bool writable = stat(path, &st) != 0 || (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
    int fd = writable ? openRetrying(path, O_RDWR | flags) : -1;
    if (!writable || (fd < 0 && (errno == EACCES || errno == EROFS))) {
        fd = openRetrying(path, O_RDONLY | flags);
        *readOnly = fd >= 0;
    }
    return fd;
}

int readWholeFile(int fd, std::size_t size, std::vector<unsigned char>& out) {
    out.resize(size);
    std::size_t done = 0;
    while (done < size) {
        ssize_t got = read(fd, out.data() + done, size - done);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return errno;
        if (got == 0) break;
        done += static_cast<std::size_t>(got);
    }
    // The file may have shrunk since its size was taken: drop the zeros that resize put past the
    // last byte read.
    out.resize(done);
    return 0;
}

std::string loadWholeFile(const char* path, std::size_t limit, std::vector<unsigned char>& out) {
    out.clear();
    // Non-blocking, so that a FIFO put at the name does not hold the open.
    int fd = openRetrying(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return std::strerror(errno);
    struct stat st;
    std::string reason;
    if (fstat(fd, &st) != 0) {
        reason = std::strerror(errno);
    } else if (!S_ISREG(st.st_mode)) {
        reason = "is not a regular file";
    } else if (static_cast<std::uint64_t>(st.st_size) > limit) {
        reason = "is too large (" + std::to_string(st.st_size) + " bytes) to be a disk image";
    } else if (int err = readWholeFile(fd, static_cast<std::size_t>(st.st_size), out)) {
        reason = std::strerror(err);
    }
    close(fd);
    // A failed read leaves out at its full size, partly filled.
    if (!reason.empty()) out.clear();
    return reason;
}
