#include "convert/pcfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "disk/atarinames.h"

namespace {

constexpr std::size_t writeBufferSize = 1 << 16;
constexpr std::size_t compactNameSize = 13;

}  // namespace

std::string safeFileName(std::string_view compact) {
    std::string name(compact);
    for (char& c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '/' || byte < 0x20 || byte == 0x7F) {
            c = '_';
        }
    }
    if (name.empty() || name == "." || name == "..") {
        name.insert(0, 1, '_');
    }
    return name;
}

std::string pcFileName(const char* name, const char* ext) {
    char compact[compactNameSize];
    compactFName(compact, name != nullptr ? name : "", ext != nullptr ? ext : " ");
    return safeFileName(compact);
}

std::string joinPath(const std::string& dir, const std::string& name) {
    if (dir.empty()) {
        return name;
    }
    return dir.back() == '/' ? dir + name : dir + "/" + name;
}

bool pathExists(const std::string& path) {
    struct stat st;
    // lstat looks at the link and not its target, so a dangling link counts as existing.
    return lstat(path.c_str(), &st) == 0;
}

std::string extractPath(const std::string& dir, const char* name, const char* ext) {
    return joinPath(dir, pcFileName(name, ext));
}

// --- TPcFileWriter ----------------------------------------------------------------

TPcFileWriter::~TPcFileWriter() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

bool TPcFileWriter::create(const std::string& path) {
    path_ = path;
    error_ = 0;
    buffer_.clear();
    do {
        fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    } while (fd_ < 0 && errno == EINTR);
    if (fd_ < 0) {
        error_ = errno;
        return false;
    }
    return true;
}

void TPcFileWriter::adopt(int fd, const std::string& path) {
    fd_ = fd;
    path_ = path;
    // A bad descriptor is recorded as an error at once, so write and close both report failure.
    error_ = fd < 0 ? EBADF : 0;
    buffer_.clear();
}

bool TPcFileWriter::write(const void* data, std::size_t n) {
    if (error_ != 0) {
        return false;
    }
    const auto* bytes = static_cast<const unsigned char*>(data);
    // With 60000 bytes held and 10000 more coming, the sum passes 65536 and the old bytes go out
    // first. A single block larger than the buffer is stored whole and flushed just below.
    if (buffer_.size() + n > writeBufferSize && !flush()) {
        return false;
    }
    buffer_.insert(buffer_.end(), bytes, bytes + n);
    return buffer_.size() < writeBufferSize || flush();
}

// A write that takes nothing (a full disk reports that as well) ends the file too.
bool TPcFileWriter::flush() {
    std::size_t done = 0;
    while (done < buffer_.size() && error_ == 0) {
        ssize_t put = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put <= 0) {
            // A result of 0 sets no errno, so a code is supplied to keep the failure visible.
            error_ = put < 0 ? errno : ENOSPC;
        } else {
            done += static_cast<std::size_t>(put);
        }
    }
    buffer_.clear();
    return error_ == 0;
}

bool TPcFileWriter::sync() {
    if (fd_ < 0 || error_ != 0 || !flush()) {
        return false;
    }
    if (fsync(fd_) != 0) {
        error_ = errno;
        return false;
    }
    return true;
}

bool TPcFileWriter::close() {
    if (fd_ < 0) {
        return error_ == 0;
    }
    // After an earlier error nothing more is written, but the descriptor is still released below.
    bool ok = error_ == 0 && flush();
    // Linux releases the descriptor even when close reports a failure.
    if (::close(fd_) != 0 && errno != EINTR && error_ == 0) {
        error_ = errno;
    }
    fd_ = -1;
    return ok && error_ == 0;
}
