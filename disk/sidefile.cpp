/*
 * Writes a file under a temporary name beside its target and renames it into place, so the target
 * keeps its old contents until the new ones are complete. Bytes gather in a buffer that flush
 * empties to the descriptor. commit does all the closing steps; a caller can instead use close or
 * release, then place. The first error sticks and makes later calls fail, and the destructor
 * removes a temporary file that was never placed.
 */
#include "disk/sidefile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

namespace {

constexpr std::size_t bufferLen = 1 << 16;

std::string directoryOf(const std::string& path) {
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string baseOf(const std::string& path) {
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The permissions that a file made by open(0666) would get; the umask is asked
// once (a command that makes a thousand files asks it once).
mode_t newFileMode() {
    // The umask can only be read by setting it, so it is put back at once. A mask of 022 gives
    // 0644.
    static const mode_t mode = [] {
        mode_t mask = umask(0);
        umask(mask);
        return 0666 & ~mask;
    }();
    return mode;
}

// What lstat found at the target (not stat: a link at the target is replaced, so
// what it leads to lends the new file nothing).
mode_t modeFor(bool found, const struct stat& st, TSideFile::Permissions permissions) {
    if (permissions == TSideFile::Permissions::keep && found && S_ISREG(st.st_mode)) {
        return st.st_mode & 07777;
    }
    return newFileMode();
}

// err counts only when nothing was found; an error other than these two leaves open whether
// something is there, so it refuses.
bool replaceable(bool found, int err, const struct stat& st) {
    return found ? S_ISREG(st.st_mode) || S_ISLNK(st.st_mode) : err == ENOENT || err == ENOTDIR;
}

}  // namespace

const char* const notRegularFileText = "is not a regular file";

bool mayReplaceTarget(const std::string& target) {
    struct stat st;
    const bool found = lstat(target.c_str(), &st) == 0;
    return replaceable(found, errno, st);
}

TSideFile::TSideFile(const std::string& target, Permissions permissions) : target_(target) {
    struct stat st{};
    const bool found = lstat(target.c_str(), &st) == 0;
    if (!replaceable(found, errno, st)) {
        fail(found && S_ISDIR(st.st_mode) ? EISDIR : EEXIST);
        return;
    }
    // The same directory keeps both names on one file system, which rename needs.
    std::string name = directoryOf(target) + "/." + baseOf(target) + ".XXXXXX";
    int fd = mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
        fail(errno);
        return;
    }
    fd_ = fd;
    path_ = name;
    // mkostemp creates the file with mode 0600, so the wanted permissions are set here, before any
    // data is written.
    if (fchmod(fd_, modeFor(found, st, permissions)) != 0) {
        // The error is saved before close and unlink can change errno; clearing fd_ and path_ then
        // leaves the destructor nothing to do.
        fail(errno);
        ::close(fd_);
        fd_ = -1;
        unlink(path_.c_str());
        path_.clear();
        return;
    }
    buffer_.reserve(bufferLen);
}

TSideFile::~TSideFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!path_.empty()) unlink(path_.c_str());
}

// Keeps the first error and turns 0 into EIO, so error_ is nonzero after any failure.
bool TSideFile::fail(int err) {
    if (error_ == 0) error_ = err != 0 ? err : EIO;
    return false;
}

// A write that takes nothing (a full disk reports that as well) ends the file too.
bool TSideFile::flush() {
    std::size_t done = 0;
    while (done < buffer_.size()) {
        ssize_t put = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return fail(put < 0 ? errno : ENOSPC);
        // A write may take only part of the buffer; the next pass goes on from done.
        done += static_cast<std::size_t>(put);
    }
    buffer_.clear();
    return true;
}

bool TSideFile::write(const void* data, std::size_t n) {
    if (fd_ < 0 || error_ != 0) return false;
    const auto* p = static_cast<const unsigned char*>(data);
    while (n > 0) {
        // A full buffer is flushed at once, so take is never 0. From an empty buffer, 100000 bytes
        // send 65536 on and leave 34464 waiting.
        std::size_t take = std::min(n, bufferLen - buffer_.size());
        buffer_.insert(buffer_.end(), p, p + take);
        p += take;
        n -= take;
        if (buffer_.size() == bufferLen && !flush()) return false;
    }
    return true;
}

bool TSideFile::commit() {
    if (fd_ < 0 || error_ != 0 || !flush()) return false;
    // The data must be on the medium before the rename, or a crash could leave the target's name
    // on an incomplete file.
    if (fsync(fd_) != 0) return fail(errno);
    return close() && place();
}

// The caller owns the returned descriptor and must close it. path_ stays set, so place can still
// follow; otherwise the destructor unlinks the file.
int TSideFile::release() {
    if (fd_ < 0 || error_ != 0 || !flush()) return -1;
    int fd = fd_;
    fd_ = -1;
    return fd;
}

bool TSideFile::close() {
    if (fd_ < 0 || error_ != 0 || !flush()) return false;
    int fd = fd_;
    // Cleared before closing, so the destructor cannot close the same number again.
    fd_ = -1;
    // Linux releases the descriptor even when close reports a failure.
    if (::close(fd) != 0 && errno != EINTR) return fail(errno);
    return true;
}

bool TSideFile::place() {
    // Needs the descriptor closed or released first.
    if (path_.empty() || fd_ >= 0 || error_ != 0) return false;
    if (rename(path_.c_str(), target_.c_str()) != 0) return fail(errno);
    path_.clear();
    return true;
}

int syncFileSystemOf(const std::string& dir) {
    int fd = open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return 0;
    const int ok = syncfs(fd) == 0;
    // Saved because the close below may overwrite the error of syncfs that the caller reads from
    // errno.
    const int err = errno;
    ::close(fd);
    errno = err;
    return ok;
}
