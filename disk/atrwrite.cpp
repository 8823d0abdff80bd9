#include "disk/atrwrite.h"

#include "disk/disk.h"
#include "disk/imagelayout.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr unsigned sizeLowOfs = 2;
constexpr unsigned sizeHighOfs = 6;
constexpr unsigned paragraph = 16;
constexpr std::size_t writeChunk = 1 << 16;

std::string directoryOf(const std::string& path) {
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string baseOf(const std::string& path) {
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The permissions that a file made by open(0666) would get.
mode_t newFileMode() {
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// A file beside the target that is removed unless it was put in its place.
class SideFile {
public:
    explicit SideFile(const std::string& target) {
        name = directoryOf(target) + "/." + baseOf(target) + ".XXXXXX";
        fd = mkostemp(name.data(), O_CLOEXEC);
        if (fd < 0) {
            error = errno;
            name.clear();
            return;
        }
        // A file replaced keeps its permissions; a link in its place is replaced
        // itself, never followed, and the new file gets a new file's permissions.
        struct stat st;
        mode_t mode = lstat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? st.st_mode & 07777 : newFileMode();
        fchmod(fd, mode);
    }
    ~SideFile() {
        if (fd >= 0) close(fd);
        if (!name.empty()) unlink(name.c_str());
    }
    SideFile(const SideFile&) = delete;
    SideFile& operator=(const SideFile&) = delete;

    bool ok() const { return fd >= 0; }

    bool write(const uchar* data, std::size_t n) {
        buffer.insert(buffer.end(), data, data + n);
        return buffer.size() < writeChunk || flush();
    }

    // Flushes, syncs, closes and renames over target; false with error set.
    bool putInPlace(const std::string& target) {
        if (!flush()) return false;
        if (fsync(fd) != 0) return fail();
        int rc = close(fd);
        fd = -1;
        if (rc != 0 && errno != EINTR) return fail();
        if (rename(name.c_str(), target.c_str()) != 0) return fail();
        name.clear();
        return true;
    }

    int error = 0;

private:
    bool fail() {
        error = errno != 0 ? errno : EIO;
        return false;
    }

    bool flush() {
        std::size_t done = 0;
        while (done < buffer.size()) {
            ssize_t put = ::write(fd, buffer.data() + done, buffer.size() - done);
            if (put < 0 && errno == EINTR) continue;
            if (put <= 0) {
                if (put == 0) errno = ENOSPC;
                return fail();
            }
            done += static_cast<std::size_t>(put);
        }
        buffer.clear();
        return true;
    }

    std::string name;
    int fd = -1;
    std::vector<uchar> buffer;
};

}  // namespace

void atrHeaderFor(uchar* header, unsigned bps, unsigned sectors) {
    if (bps != 256) bps = shortSectorLen;
    std::memset(header, 0, atrHeaderSize);
    writeLe16(header + atrMagicOfs, atrMagic);
    std::uint64_t bytes = 0;
    if (sectors > 0) {
        SectorPlace last = sectorPlace(sectors, 0, bps);
        bytes = last.offset + last.length;
    }
    std::uint64_t units = bytes / paragraph;
    writeLe16(header + sizeLowOfs, static_cast<unsigned>(units & 0xFFFF));
    writeLe16(header + atrSectorSizeOfs, bps);
    header[sizeHighOfs] = static_cast<uchar>((units >> 16) & 0xFF);
}

TAtrWrite WriteAtrImage(TAtariDisk& disk, const std::string& path, const std::function<void(ushort)>& progress) {
    SideFile out(path);
    if (!out.ok()) {
        return {AtrWriteEnd::cannotCreate, 0, out.error};
    }
    const unsigned bps = disk.GetBPS();
    const ushort last = disk.GetMaxSector();
    uchar header[atrHeaderSize];
    atrHeaderFor(header, bps, last);
    if (!out.write(header, sizeof header)) {
        return {AtrWriteEnd::writeFailed, 0, out.error};
    }
    for (unsigned n = 1; n <= last; ++n) {
        if (!disk.ReadSect(static_cast<ushort>(n))) {
            return {AtrWriteEnd::readFailed, static_cast<ushort>(n), 0};
        }
        if (!out.write(disk.GetSectCont(), sectorPlace(n, 0, bps).length)) {
            return {AtrWriteEnd::writeFailed, 0, out.error};
        }
        if (progress) progress(static_cast<ushort>(n));
    }
    if (!out.putInPlace(path)) {
        return {AtrWriteEnd::writeFailed, 0, out.error};
    }
    return {AtrWriteEnd::done, 0, 0};
}
