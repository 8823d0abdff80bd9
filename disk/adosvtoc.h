// The Atari DOS 2.x VTOC as the writers and the checker see it: how many
// sectors it spans, the DOS 2.5 enhanced-density layout with its second VTOC,
// the sectors that belong to the DOS itself, and the bits of the bitmaps
// (layouts in adoslayout.h).
#pragma once

#include "disk/adoslayout.h"
#include "disk/bytes.h"

namespace ados {

// Sectors that a VTOC of length code k spans: k - 2, at least one.
inline unsigned vtocSpan(unsigned k) {
    return k > 3 ? k - 2 : 1;
}

// Sector 360 as DOS 2.5 formats enhanced density: 128-byte sectors, sector 1024
// on the disk, length code 2 and 1010 usable sectors (1011 on the work-alikes
// that count sector 720). Whether the disk is one is for its second VTOC to
// say (isDos25). vtoc is the table loaded from sector 360 on.
inline bool mayBeDos25(const uchar* vtoc, unsigned sectors, unsigned bps) {
    const unsigned total = readLe16(vtoc + vtocUsableOfs);
    return bps == 128 && sectors >= vtoc2Sector && vtoc[vtocLengthOfs] == 2 &&
           (total == vtoc2Usable || total == vtoc2UsableWith720);
}

// The work-alikes' total: sector 720 is a data sector of the second VTOC.
inline bool dos25Counts720(const uchar* vtoc) {
    return readLe16(vtoc + vtocUsableOfs) == vtoc2UsableWith720;
}

// True for a DOS 2.5 enhanced-density disk: sector 360 as mayBeDos25 says, and
// a second VTOC (sector 1024, vtoc2) whose free count is no more than its area
// holds and whose last four bytes are zero. A 1040-sector disk with any other
// VTOC is a DOS 2.0 layout.
inline bool isDos25(const uchar* vtoc, const uchar* vtoc2, unsigned sectors, unsigned bps) {
    if (!mayBeDos25(vtoc, sectors, bps)) {
        return false;
    }
    const unsigned most = vtoc2HighFree + (dos25Counts720(vtoc) ? 1 : 0);
    const bool tailZero = vtoc2[vtoc2TailOfs] == 0 && vtoc2[vtoc2TailOfs + 1] == 0 && vtoc2[vtoc2TailOfs + 2] == 0 &&
                          vtoc2[vtoc2TailOfs + 3] == 0;
    return readLe16(vtoc2 + vtoc2FreeOfs) <= most && tailZero;
}

// DOS 2.0 formats a VTOC of at most this many usable sectors (708 on MyDOS
// disks of 720 sectors).
constexpr unsigned dos20UsableMost = 708;
constexpr unsigned dos20LastSector = 719;

// The last sector that the file system manages: on a larger disk whose one VTOC
// sector has the DOS 2.0 layout (no more usable sectors than a 720-sector disk
// has, or DOS 2.5's total without its second VTOC) it is 719, and the sectors
// above belong to no file system, as DOS 2.0 sees them; else the disk's last.
inline unsigned lastManagedSector(const uchar* vtoc, unsigned span, unsigned sectors, unsigned bps, bool dos25) {
    const bool dos20Layout = !dos25 && span == 1 && sectors > dos20LastSector + 1 &&
                             (readLe16(vtoc + vtocUsableOfs) <= dos20UsableMost || mayBeDos25(vtoc, sectors, bps));
    return dos20Layout ? dos20LastSector : sectors;
}

// Boot sectors, the VTOC sectors (span of them from 360 down, and 1024 on DOS
// 2.5) and the main directory: no file may hold them.
inline bool isSystemSector(unsigned s, unsigned span, bool dos25) {
    return (s >= 1 && s <= bootSectorCount) || (s <= vtocSector && s + span > vtocSector) ||
           (s >= mainDirSector && s < mainDirSector + dirSectorCount) || (dos25 && s == vtoc2Sector);
}

// The sectors of the second VTOC's own part of its bitmap (720-1023).
inline bool inVtoc2High(unsigned s) {
    return s >= vtoc2HighFirst && s <= vtoc2LastSector;
}

// The bit of sector s in a bitmap whose byte 0 describes sectors first to first + 7.
inline bool bitmapBit(const uchar* bitmap, unsigned first, unsigned s) {
    unsigned i = s - first;
    return (bitmap[i / 8] >> (7 - i % 8)) & 1;
}

inline void setBitmapBit(uchar* bitmap, unsigned first, unsigned s, bool free) {
    unsigned i = s - first;
    uchar mask = static_cast<uchar>(0x80 >> (i % 8));
    bitmap[i / 8] = static_cast<uchar>(free ? bitmap[i / 8] | mask : bitmap[i / 8] & ~mask);
}

}  // namespace ados
