/*
 * Opens a medium read-write first and falls back to read-only.
 */
#include "disk/mediumfile.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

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
    // A failing stat counts as writable, so that open itself decides and sets errno; an error such
    // as ENOENT is then returned without a read-only try.
    bool writable = stat(path, &st) != 0 || (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
    int fd = writable ? openRetrying(path, O_RDWR | flags) : -1;
    if (!writable || (fd < 0 && (errno == EACCES || errno == EROFS))) {
        fd = openRetrying(path, O_RDONLY | flags);
        *readOnly = fd >= 0;
    }
    return fd;
}
