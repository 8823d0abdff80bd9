// TAtariDisk: opening an image, its geometry, and sector access.
#include "disk/disk.h"

#include "disk/imagelayout.h"
#include "disk/report.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Sector 1, the bytes that tell SpartaDOS from Atari DOS 2.x.
constexpr unsigned bootFirstByteOfs = 0;
constexpr unsigned bootSectorCountLowOfs = 11;

char* copyPath(const char* path) {
    std::size_t n = std::strlen(path);
    char* copy = new char[n + 1];
    std::memcpy(copy, path, n + 1);
    return copy;
}

} // namespace

TAtariDisk::TAtariDisk(const char* path)
    : SectBuf{}, TabVTOC{}, DriveNo(0), image(-1), imgFileName(copyPath(path)),
      DiskType(dtNoDisk), dirColl(new TDirColl(dirEntryCount, 1)), FreeSect(0), FileCount(0),
      CurrentSector(1), SectInfo{0, 0, 0}, MaxSect(0), BPS(128), headLen(0), dirName{},
      dosType('A'), Sparta{}, dirSect(0), readOnly(false), writeErrno(0), sectorReads(0) {
    if (!openImage(path)) {
        return;
    }
    headLen = isAtrPath(path) ? atrHeaderLen : 0;
    SetDriveType(dtDiskImage);
    if (headLen != 0 && !readAtrHeader()) {
        putMessage(mfError | mfOKButton, "Error: Not a valid ATR Image !");
        SetDriveType(dtNoDisk);
        return;
    }
    struct stat st;
    MaxSect = fstat(image, &st) == 0 ? sectorCountOf(static_cast<std::uint64_t>(st.st_size),
                                                     headLen, BPS)
                                     : 0;
    decideDosType();
}

TAtariDisk::~TAtariDisk() {
    if (image >= 0) {
        close(image);
    }
    delete[] imgFileName;
    delete dirColl;
}

// Read-write when allowed, else read-only when write access is denied. A file
// that carries no write permission at all is opened read-only even for a user
// whom the system would let write it anyway.
int TAtariDisk::openImage(const char* path) {
    struct stat st;
    bool writable = stat(path, &st) != 0 || (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
    image = writable ? open(path, O_RDWR) : -1;
    if (!writable) {
        errno = EACCES;
    }
    if (image < 0 && (errno == EACCES || errno == EROFS)) {
        image = open(path, O_RDONLY);
        readOnly = image >= 0;
    }
    if (image < 0) {
        putMessage(mfError | mfOKButton, "Error %d: Cannot open image file %s", errno, path);
        return 0;
    }
    return 1;
}

// Takes BPS from a valid header; a wrong magic or a sector size other than 128
// or 256 (the buffer holds 256 bytes) is refused.
int TAtariDisk::readAtrHeader() {
    uchar head[atrHeaderLen];
    if (!readImageBytes(0, head, atrHeaderLen) || readLe16(head + atrMagicOfs) != atrMagic) {
        return 0;
    }
    unsigned size = readLe16(head + atrSectorSizeOfs);
    if (size != 128 && size != 256) {
        return 0;
    }
    BPS = static_cast<ushort>(size);
    return 1;
}

// SpartaDOS when sector 1 starts with 0 and the low byte of its sector count is a
// nonzero multiple of 16; otherwise Atari DOS 2.x, whose main directory is listed now.
void TAtariDisk::decideDosType() {
    ReadSect(1);
    uchar low = SectBuf[bootSectorCountLowOfs];
    if (low != 0 && (low & 0x0F) == 0 && SectBuf[bootFirstByteOfs] == 0) {
        dosType = 'S';
        return;
    }
    dosType = 'A';
    ReadDir(1, 0);
}

void TAtariDisk::ClrBuffer() {
    std::memset(SectBuf, 0, BPS);
}

int TAtariDisk::readImageBytes(std::uint64_t offset, uchar* buf, unsigned len) {
    unsigned done = 0;
    while (done < len) {
        ssize_t got = pread(image, buf + done, len - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return 0;
        }
        done += static_cast<unsigned>(got);
    }
    return 1;
}

int TAtariDisk::ReadSect(ushort n) {
    if (n == 0 || n > MaxSect) {
        return 0;
    }
    // A diskette reads through its own service, which joins here with the
    // diskette constructor; an image reads from its file.
    int ok = DiskType == dtDiskImage ? ReadImagSect(n) : 0;
    if (!ok) {
        return 0;
    }
    SetCurSector(n);
    return 1;
}

int TAtariDisk::ReadImagSect(ushort n) {
    ClrBuffer();
    ++sectorReads;
    SectorPlace place = sectorPlace(n, headLen, BPS);
    if (!readImageBytes(place.offset, SectBuf, place.length)) {
        ClrBuffer();
        return 0;
    }
    if (dosType == 'A') {
        GetSectInfo();
    }
    return 1;
}

int TAtariDisk::ReadNext() {
    return CurrentSector < MaxSect ? ReadSect(static_cast<ushort>(CurrentSector + 1)) : 0;
}

int TAtariDisk::ReadPrev() {
    return CurrentSector > 1 ? ReadSect(static_cast<ushort>(CurrentSector - 1)) : 0;
}

int TAtariDisk::WriteSect(ushort n) {
    if (n == 0 || n > MaxSect) {
        return 0;
    }
    // As with reading, a diskette writes through its own service.
    return DiskType == dtDiskImage ? WriteImagSect(n) : 0;
}

int TAtariDisk::WriteImagSect(ushort n) {
    if (readOnly) {
        writeErrno = EACCES;
        return 0;
    }
    SectorPlace place = sectorPlace(n, headLen, BPS);
    unsigned done = 0;
    while (done < place.length) {
        ssize_t put = pwrite(image, SectBuf + done, place.length - done,
                             static_cast<off_t>(place.offset + done));
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put <= 0) {
            writeErrno = put < 0 ? errno : EIO;
            return 0;
        }
        done += static_cast<unsigned>(put);
    }
    return 1;
}

void TAtariDisk::ReportWriteError() const {
    putMessage(mfError | mfOKButton, "Error %d: Cannot write image file %s", writeErrno,
               imgFileName);
}
