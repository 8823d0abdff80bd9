/*
 * Serves a disk image file as sectors numbered from 1. The constructor opens the file, takes the
 * sector size from the header if the path is an ATR one, and derives the sector count; status
 * becomes Opened only at its end, and both transfers refuse to run without it. Each transfer gets
 * its offset and length from sectorPlace. Failures return 0 and leave an errno value in error,
 * which a later success does not clear.
 */
#include "disk/imagefile.h"

#include "disk/imagelayout.h"
#include "disk/mediumfile.h"

#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

TImageFile::TImageFile(const char* path)
    : fd(-1),
      status(Status::CannotOpen),
      readOnly(false),
      headLen(0),
      bps(shortSectorLen),
      sectors(0),
      error(0) {
    if (!openFile(path)) {
        return;
    }
    if (isAtrPath(path)) {
        headLen = atrHeaderLen;
        uchar head[atrHeaderLen];
        unsigned size = readBytes(0, head, atrHeaderLen) ? atrSectorSize(head) : 0;
        if (size == 0) {
            status = Status::NotAtr;
            return;
        }
        bps = static_cast<ushort>(size);
    }
    // A file whose size cannot be taken holds no sector that could be read.
    struct stat st;
    // Depends on the final headLen and bps, so the header must be handled first.
    sectors = fstat(fd, &st) == 0 ? sectorCountOf(static_cast<std::uint64_t>(st.st_size), headLen, bps) : 0;
    status = Status::Opened;
}

TImageFile::~TImageFile() {
    if (fd >= 0) {
        close(fd);
    }
}

int TImageFile::openFile(const char* path) {
    fd = openMediumFile(path, 0, &readOnly);
    if (fd < 0) {
        return fail(errno);
    }
    return 1;
}

int TImageFile::fail(int err) {
    error = err != 0 ? err : EIO;
    return 0;
}

int TImageFile::readBytes(std::uint64_t offset, uchar* buf, unsigned len) {
    unsigned done = 0;
    while (done < len) {
        // A short read resumes where it stopped: after 100 of 128 bytes, the next call asks for 28
        // at offset + 100.
        ssize_t got = pread(fd, buf + done, len - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            // End of file is a sector that the image does not hold whole.
            return fail(got < 0 ? errno : EIO);
        }
        done += static_cast<unsigned>(got);
    }
    return 1;
}

int TImageFile::ReadSector(ushort n, uchar* buf) {
    // Clears all bps bytes, so a place.length below bps leaves zeros after the data.
    std::memset(buf, 0, bps);
    if (status != Status::Opened || n == 0 || n > sectors) {
        return fail(EINVAL);
    }
    SectorPlace place = sectorPlace(n, headLen, bps);
    if (!readBytes(place.offset, buf, place.length)) {
        // A read that failed midway may have left part of the sector in buf.
        std::memset(buf, 0, bps);
        return 0;
    }
    return 1;
}

int TImageFile::WriteSector(ushort n, const uchar* buf) {
    if (status != Status::Opened || n == 0 || n > sectors) {
        return fail(EINVAL);
    }
    if (readOnly) {
        return fail(EACCES);
    }
    SectorPlace place = sectorPlace(n, headLen, bps);
    unsigned done = 0;
    while (done < place.length) {
        ssize_t put = pwrite(fd, buf + done, place.length - done, static_cast<off_t>(place.offset + done));
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put <= 0) {
            // Bytes written by earlier rounds stay in the file.
            return fail(put < 0 ? errno : EIO);
        }
        done += static_cast<unsigned>(put);
    }
    return 1;
}
