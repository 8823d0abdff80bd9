// Atari DOS 2.x reading: directory, VTOC and the link bytes of data sectors
// (layouts in adoslayout.h).
#include "disk/disk.h"

#include "disk/adoslayout.h"
#include "disk/report.h"

#include <cstring>

namespace {

// GetFileNo's answer for a sector that no file of the listed directory owns.
constexpr ushort noFile = ados::dirSlotCount;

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
        first = ados::mainDirSector;
    }
    dirSect = static_cast<ushort>(first);
    int ended = 0;
    for (unsigned i = 0; i < ados::dirSectorCount && !ended; ++i) {
        bool last = i == ados::dirSectorCount - 1;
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
    for (unsigned e = 0; e < ados::entriesPerDirSector; ++e) {
        if (!listDirEntry(SectBuf + e * ados::entryLen, showDeleted)) {
            *ended = 1;
            return 1;
        }
    }
    return 1;
}

// Returns 0 at the end of the directory. Every slot up to there counts in
// FileCount, listed or not, so that Num is always the slot number.
int TAtariDisk::listDirEntry(const uchar* entry, int showDeleted) {
    uchar flags = entry[ados::entFlagsOfs];
    if (flags == 0) {
        return 0;
    }
    if (!(flags & ados::flagDeleted) || showDeleted == 1) {
        insertEntry(newEntryFile(static_cast<char>(flags), entry + ados::entNameOfs, entry + ados::entExtOfs, FileCount,
                                 readLe16(entry + ados::entCountOfs),
                                 static_cast<ushort>(readLe16(entry + ados::entStartOfs))));
    }
    ++FileCount;
    return 1;
}

int TAtariDisk::ReadVTOC() {
    unsigned pos = 0;
    unsigned counter = 3;
    unsigned sector = ados::vtocSector;
    const unsigned maxCode = vtocTableLen / BPS + 2;
    vtocLoaded = 0;
    for (;;) {
        if (!ReadSect(static_cast<ushort>(sector))) {
            putMessage("Error : Cannot read VTOC sector", mfError | mfOKButton);
            return 0;
        }
        std::memcpy(TabVTOC + pos, SectBuf, BPS);
        pos += BPS;
        unsigned k = TabVTOC[ados::vtocLengthOfs];
        if (k > maxCode) {
            putMessage(mfError | mfOKButton, "Error : Invalid drive, more than %d sectors", ados::vtocBitmapSectors);
            return 0;
        }
        ++counter;
        if (k < counter) {
            FreeSect = static_cast<ushort>(readLe16(TabVTOC + ados::vtocFreeOfs));
            vtocLoaded = 1;
            return 1;
        }
        --sector;
    }
}

void TAtariDisk::GetSectInfo() {
    uchar c = SectBuf[BPS - ados::linkControlBack];
    uchar n = SectBuf[BPS - ados::linkNextLowBack];
    if (MaxSect <= ados::smallDiskLimit) {
        SectInfo.FileNo = static_cast<ushort>(c >> ados::linkFileNoShift);
        SectInfo.Next = static_cast<ushort>((c & ados::linkNextHighMask) << 8 | n);
    } else {
        SectInfo.FileNo = 0;
        SectInfo.Next = static_cast<ushort>(c << 8 | n);
    }
    SectInfo.UsedBytes = SectBuf[BPS - ados::linkUsedBack];
}

// Sector 720 has no bit of its own in the DOS 2.0 bitmap: it is reported through
// the bit of the non-existent sector 0. Sectors beyond the table count as in use.
int TAtariDisk::UsedSect(ushort s) const {
    unsigned bit = s == 720 ? 0 : s;
    unsigned byte = ados::vtocBitmapOfs + bit / 8;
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
    return CurrentSector >= ados::mainDirSector && CurrentSector < ados::mainDirSector + ados::dirSectorCount ? 1 : 0;
}

void TAtariDisk::SetDirName(const char* name) {
    std::strncpy(dirName, name, sizeof dirName - 1);
    dirName[sizeof dirName - 1] = '\0';
}
