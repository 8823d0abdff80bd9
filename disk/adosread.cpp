// Atari DOS 2.x reading: directory, VTOC and the link bytes of data sectors.
//
// Directory entry, 16 bytes, eight to a directory sector (bytes 0-127):
//   offset size  field
//   0      1     flags: 0 never used (end of directory), 0x80 deleted, 0x40 in use,
//                0x20 locked, 0x10 subdirectory
//   1      2     number of sectors of the file
//   3      2     first sector of the file
//   5      8     name, padded with spaces
//   13     3     extension, padded with spaces
//
// VTOC table, the VTOC sectors (360, 359, ...) loaded one after another:
//   offset size  field
//   0      1     length code k: the VTOC spans k - 2 sectors, at least one
//   1      2     usable sectors (not used)
//   3      2     free sectors
//   10     ...   bitmap, one bit per sector from sector 0, 0x80 first; set = free
//
// Link bytes, the last three bytes of a data sector:
//   BPS-3  up to 1040 sectors: file number << 2 | bits 9-8 of next; above: next, high byte
//   BPS-2  next sector, low byte
//   BPS-1  data bytes used in the sector
#include "disk/disk.h"

#include "disk/report.h"

#include <cstring>

namespace {

constexpr unsigned mainDirSector = 361;
constexpr unsigned dirSectorCount = 8;
constexpr unsigned entriesPerDirSector = 8;
constexpr unsigned dirEntryLen = 16;
constexpr unsigned entFlagsOfs = 0;
constexpr unsigned entCountOfs = 1;
constexpr unsigned entStartOfs = 3;
constexpr unsigned entNameOfs = 5;
constexpr unsigned entExtOfs = 13;
constexpr unsigned nameLen = 8;
constexpr unsigned extLen = 3;

constexpr unsigned vtocSector = 360;
constexpr unsigned vtocLengthOfs = 0;
constexpr unsigned vtocFreeOfs = 3;
constexpr unsigned vtocBitmapOfs = 10;
constexpr unsigned vtocBitmapSectors = (vtocTableLen - vtocBitmapOfs) * 8;

constexpr unsigned smallDiskLimit = 1040;
constexpr ushort noFile = 64;

} // namespace

int TAtariDisk::ReadDir(int showDeleted, int firstSector) {
    dirColl->freeAll();
    dirColl->pack();
    FileCount = 0;
    if (dosType == 'S') {
        return Sparta_ReadDir(showDeleted, firstSector);
    }
    unsigned first = static_cast<unsigned>(firstSector);
    if (firstSector == 0) {
        SetDirName("MAIN");
        first = mainDirSector;
    }
    dirSect = static_cast<ushort>(first);
    int ended = 0;
    for (unsigned i = 0; i < dirSectorCount && !ended; ++i) {
        bool last = i == dirSectorCount - 1;
        if (!readDirSector(first + i, showDeleted, &ended) && !last) {
            return 0;
        }
    }
    ReadVTOC();
    return 1;
}

// Lists the entries of one directory sector; *ended becomes 1 at a never-used slot.
int TAtariDisk::readDirSector(unsigned n, int showDeleted, int* ended) {
    if (n > MaxSect || !ReadSect(static_cast<ushort>(n))) {
        *ended = 1;
        return 0;
    }
    for (unsigned e = 0; e < entriesPerDirSector; ++e) {
        if (!listDirEntry(SectBuf + e * dirEntryLen, showDeleted)) {
            *ended = 1;
            return 1;
        }
    }
    return 1;
}

// Returns 0 at the end of the directory. Every slot up to there counts in
// FileCount, listed or not, so that Num is always the slot number.
int TAtariDisk::listDirEntry(const uchar* entry, int showDeleted) {
    uchar flags = entry[entFlagsOfs];
    if (flags == 0) {
        return 0;
    }
    if (!(flags & fsDeleted) || showDeleted == 1) {
        char name[nameLen + 1];
        char ext[extLen + 1];
        std::memcpy(name, entry + entNameOfs, nameLen);
        name[nameLen] = '\0';
        std::memcpy(ext, entry + entExtOfs, extLen);
        ext[extLen] = '\0';
        TFile* f = new TFile(static_cast<char>(flags), name, ext, FileCount,
                             readLe16(entry + entCountOfs),
                             static_cast<ushort>(readLe16(entry + entStartOfs)));
        if (dirColl->insert(f) < 0) {
            delete f;
        }
    }
    ++FileCount;
    return 1;
}

int TAtariDisk::ReadVTOC() {
    unsigned pos = 0;
    unsigned counter = 3;
    unsigned sector = vtocSector;
    const unsigned maxCode = vtocTableLen / BPS + 2;
    for (;;) {
        if (!ReadSect(static_cast<ushort>(sector))) {
            putMessage("Error : Cannot read VTOC sector", mfError | mfOKButton);
            return 0;
        }
        std::memcpy(TabVTOC + pos, SectBuf, BPS);
        pos += BPS;
        unsigned k = TabVTOC[vtocLengthOfs];
        if (k > maxCode) {
            putMessage(mfError | mfOKButton, "Error : Invalid drive, more than %d sectors",
                       vtocBitmapSectors);
            return 0;
        }
        ++counter;
        if (k < counter) {
            FreeSect = static_cast<ushort>(readLe16(TabVTOC + vtocFreeOfs));
            return 1;
        }
        --sector;
    }
}

void TAtariDisk::GetSectInfo() {
    uchar c = SectBuf[BPS - 3];
    uchar n = SectBuf[BPS - 2];
    if (MaxSect <= smallDiskLimit) {
        SectInfo.FileNo = static_cast<ushort>(c >> 2);
        SectInfo.Next = static_cast<ushort>((c & 3) << 8 | n);
    } else {
        SectInfo.FileNo = 0;
        SectInfo.Next = static_cast<ushort>(c << 8 | n);
    }
    SectInfo.UsedBytes = SectBuf[BPS - 1];
}

// Sector 720 has no bit of its own in the DOS 2.0 bitmap: it is reported through
// the bit of the non-existent sector 0. Sectors beyond the table count as in use.
int TAtariDisk::UsedSect(ushort s) const {
    unsigned bit = s == 720 ? 0 : s;
    unsigned byte = vtocBitmapOfs + bit / 8;
    if (byte >= vtocTableLen) {
        return 0;
    }
    return (TabVTOC[byte] >> (7 - bit % 8)) & 1;
}

int TAtariDisk::TraceFile() {
    return SectInfo.Next == 0 ? 0 : ReadSect(SectInfo.Next);
}

ushort TAtariDisk::GetFileNo() const {
    return SectInfo.FileNo < FileCount ? SectInfo.FileNo : noFile;
}

ushort TAtariDisk::GetUsedBytes() const {
    return SectInfo.FileNo > FileCount ? 0 : SectInfo.UsedBytes;
}

int TAtariDisk::InDirectory() const {
    return CurrentSector >= mainDirSector && CurrentSector < mainDirSector + dirSectorCount ? 1
                                                                                          : 0;
}

void TAtariDisk::SetDirName(const char* name) {
    std::strncpy(dirName, name, sizeof dirName - 1);
    dirName[sizeof dirName - 1] = '\0';
}
