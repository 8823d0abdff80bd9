/*
 * Picks usable temporary directories and keeps one uniquely named file in the first that accepts
 * it. The constructor sets the path and descriptor together; afterwards release() gives up only
 * the descriptor, while remove(), which the destructor also calls, ends both.
 */
#include "convert/tempfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "convert/pcfile.h"

namespace {

bool isWritableDirectory(const std::string& dir) {
    struct stat st;
    // Creating an entry in a directory needs both write and search permission, hence W_OK with
    // X_OK.
    return !dir.empty() && stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && access(dir.c_str(), W_OK | X_OK) == 0;
}

void addFromEnvironment(std::vector<std::string>& dirs, const char* name) {
    const char* value = std::getenv(name);
    if (value != nullptr && isWritableDirectory(value)) {
        dirs.emplace_back(value);
    }
}

// Makes a single attempt: after EINTR the number may already belong to another thread's file, so
// closing again could hit that one.
int closeRetrying(int fd) {
    // A close interrupted by a signal has still released the descriptor on Linux.
    return close(fd) == 0 || errno == EINTR ? 0 : -1;
}

}  // namespace

std::vector<std::string> tempDirectories(const std::string& fallback) {
    std::vector<std::string> dirs;
    addFromEnvironment(dirs, "TMPDIR");
    addFromEnvironment(dirs, "TMP");
    if (isWritableDirectory(fallback)) {
        dirs.push_back(fallback);
    }
    return dirs;
}

TTempFile::TTempFile(const char* prefix, const std::vector<std::string>& dirs) {
    // With no directory to try, no file can be made for want of permission.
    error_ = EACCES;
    for (const std::string& dir : dirs) {
        std::string name = joinPath(dir, std::string(prefix != nullptr ? prefix : "") + "XXXXXX");
        // mkostemp replaces the X's within name itself, so path_ is copied from it only
        // afterwards.
        int fd = mkostemp(name.data(), O_CLOEXEC);
        if (fd >= 0) {
            fd_ = fd;
            path_ = name;
            error_ = 0;
            return;
        }
        error_ = errno;
    }
}

TTempFile::~TTempFile() {
    remove();
}

int TTempFile::release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
}

// Resetting both members makes a repeated call, such as the destructor's, do nothing.
void TTempFile::remove() {
    if (fd_ >= 0) {
        closeRetrying(fd_);
        fd_ = -1;
    }
    if (!path_.empty()) {
        unlink(path_.c_str());
        path_.clear();
    }
}
