/*
 * Serves numbered sectors out of one open ATR or XFD file, through a descriptor that the object
 * owns and closes. sectorPlace turns a sector number into an offset and a length, and readBytes or
 * writeBytes moves those bytes by position, without using the descriptor's own file offset. The
 * calls for several sectors ask wholeRun how much can move at once and leave short or lone sectors
 * to the calls for one. Failures pass through fail, which keeps the error for LastError; a later
 * success does not clear it.
 */
#include "disk/imagefile.h"

#include "disk/container.h"

#include <unistd.h>
#include <cerrno>
#include <cstring>

// An image that holds fewer sectors than it names becomes read-only here. WriteSector and
// WriteSectors rely on that: they test readOnly and have no check of their own against geo.held.
TImageFile::TImageFile(int file, bool ro, const TImageGeometry& geometry, const char* kindName)
    : fd(file), status(Status::Opened), readOnly(ro || geometry.held < geometry.sectors), geo(geometry),
      kind(kindName), error(0) {}

// The status starts as CannotOpen, so the branches that only call fail leave the right status
// beside the error. After a failure geo keeps its defaults, with 0 sectors.
TImageFile::TImageFile(const char* path) : fd(-1), status(Status::CannotOpen), readOnly(true), kind(""), error(0) {
    TContainerOpen opened = openContainer(path);
    switch (opened.status) {
        case TContainerOpen::Status::opened: break;
        case TContainerOpen::Status::cannotOpen: fail(opened.error); return;
        case TContainerOpen::Status::badHeader: status = Status::NotAtr; return;
        case TContainerOpen::Status::notDiskImage: status = Status::NotDiskImage; return;
        case TContainerOpen::Status::held: fail(EWOULDBLOCK); return;
    }
    // The container is an image file: this object takes its file over.
    auto* image = dynamic_cast<TImageFile*>(opened.device.get());
    if (image == nullptr) {
        status = Status::NotDiskImage;
        return;
    }
    fd = image->fd;
    // opened.device still destroys its own TImageFile on return; with the descriptor left there,
    // that destructor would close the file this object now uses.
    image->fd = -1;
    readOnly = image->readOnly;
    geo = image->geo;
    kind = image->kind;
    status = Status::Opened;
}

TImageFile::~TImageFile() {
    if (fd >= 0) {
        close(fd);
    }
}

int TImageFile::fail(int err) {
    // An error of 0 would look like no failure, so it becomes EIO.
    error = err != 0 ? err : EIO;
    return 0;
}

int TImageFile::readBytes(std::uint64_t offset, uchar* buf, std::size_t len) {
    std::size_t done = 0;
    while (done < len) {
        // A short read goes on where it stopped: with 100 of 256 bytes got, the next call asks for
        // 156 at offset + 100.
        ssize_t got = pread(fd, buf + done, len - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            // End of file is a sector that the image does not hold whole.
            return fail(got < 0 ? errno : EIO);
        }
        done += static_cast<std::size_t>(got);
    }
    return 1;
}

// A write that takes nothing, or is refused (EFBIG under a file-size limit,
// ENOSPC), fails the sector; a short one goes on from where it stopped.
int TImageFile::writeBytes(std::uint64_t offset, const uchar* buf, std::size_t len) {
    std::size_t done = 0;
    while (done < len) {
        ssize_t put = pwrite(fd, buf + done, len - done, static_cast<off_t>(offset + done));
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put <= 0) {
            return fail(put < 0 ? errno : EIO);
        }
        done += static_cast<std::size_t>(put);
    }
    return 1;
}

int TImageFile::ReadSector(ushort n, uchar* buf) {
    // Cleared before any check, so buf needs room for geo.bps bytes even when the call fails. It
    // also pads short sectors: sector 1 of a 256-byte image fills 128 bytes, and the other 128
    // stay zero.
    std::memset(buf, 0, geo.bps);
    if (status != Status::Opened || n == 0 || n > geo.sectors) {
        return fail(EINVAL);
    }
    if (n > geo.held) {
        return fail(EIO);
    }
    SectorPlace place = sectorPlace(n, geo);
    if (!readBytes(place.offset, buf, place.length)) {
        std::memset(buf, 0, geo.bps);
        return 0;
    }
    return 1;
}

int TImageFile::WriteSector(ushort n, const uchar* buf) {
    if (status != Status::Opened || n == 0 || n > geo.sectors) {
        return fail(EINVAL);
    }
    if (readOnly) {
        return fail(EACCES);
    }
    SectorPlace place = sectorPlace(n, geo);
    // For sectors 1-3 of a 256-byte image only the first 128 bytes of buf are stored.
    return writeBytes(place.offset, buf, place.length);
}

// How many sectors from first on (at most count) lie whole one after another in
// the file; *offset receives where the first lies. 0 when the first is stored
// shorter than a sector, or lies beyond what the file holds.
unsigned TImageFile::wholeRun(ushort first, unsigned count, std::uint64_t* offset) const {
    const SectorPlace start = sectorPlace(first, geo);
    if (start.length != geo.bps || first > geo.held) {
        return 0;
    }
    *offset = start.offset;
    unsigned n = 1;
    while (n < count && first + n <= geo.held) {
        const SectorPlace next = sectorPlace(first + n, geo);
        // In the short ATR layout sector 4 lies at 400 and sector 5 at 656, which is 400 + 1 *
        // 256, so the run goes on.
        if (next.length != geo.bps || next.offset != start.offset + std::uint64_t{n} * geo.bps) {
            break;
        }
        ++n;
    }
    return n;
}

int TImageFile::ReadSectors(ushort first, unsigned count, uchar* buf) {
    // first - 1 + count is the last sector asked for: 718 and 3 end at 720. A count of 0 succeeds
    // whatever first is.
    if (status != Status::Opened || first == 0 || count == 0 || first - 1u + count > geo.sectors) {
        return count == 0 ? 1 : fail(EINVAL);
    }
    for (unsigned i = 0; i < count;) {
        const ushort n = static_cast<ushort>(first + i);
        std::uint64_t offset = 0;
        const unsigned run = wholeRun(n, count - i, &offset);
        uchar* at = buf + std::size_t{i} * geo.bps;
        // A run of 0 is a short sector or one beyond geo.held; ReadSector pads the first and fails
        // the second with EIO.
        if (run <= 1) {
            if (!ReadSector(n, at)) {
                return 0;
            }
            ++i;
            continue;
        }
        if (!readBytes(offset, at, std::size_t{run} * geo.bps)) {
            std::memset(at, 0, std::size_t{run} * geo.bps);
            return 0;
        }
        i += run;
    }
    return 1;
}

int TImageFile::WriteSectors(ushort first, unsigned count, const uchar* buf) {
    if (status != Status::Opened || first == 0 || count == 0 || first - 1u + count > geo.sectors) {
        return count == 0 ? 1 : fail(EINVAL);
    }
    if (readOnly) {
        return fail(EACCES);
    }
    for (unsigned i = 0; i < count;) {
        const ushort n = static_cast<ushort>(first + i);
        std::uint64_t offset = 0;
        const unsigned run = wholeRun(n, count - i, &offset);
        const uchar* at = buf + std::size_t{i} * geo.bps;
        if (run <= 1) {
            // A failure ends the call with the earlier sectors already in the file; nothing here
            // puts them back.
            if (!WriteSector(n, at)) {
                return 0;
            }
            ++i;
            continue;
        }
        if (!writeBytes(offset, at, std::size_t{run} * geo.bps)) {
            return 0;
        }
        i += run;
    }
    return 1;
}
