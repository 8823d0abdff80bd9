/*
 * Loops over read and write until the whole amount has moved, since one call may move less than
 * asked; after a failure, what had already moved stays moved.
 */
#include "kvdisk/fdio.h"

#include <unistd.h>

#include <cerrno>

bool readRest(int fd, std::string& bytes) {
    char buf[1 << 16];
    for (;;) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        bytes.append(buf, static_cast<std::size_t>(n));
    }
}

bool readBack(int fd, std::string& bytes) {
    bytes.clear();
    // Needs a descriptor that can seek: on a pipe lseek fails and bytes is left empty.
    return lseek(fd, 0, SEEK_SET) == 0 && readRest(fd, bytes);
}

bool writeAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}
