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

// True for a DOS 2.5 enhanced-density disk, whose second VTOC lies in sector
// 1024. vtoc is the table loaded from sector 360 on.
inline bool isDos25(const uchar* vtoc, unsigned maxSect, unsigned bps) {
    return maxSect == vtoc2DiskSectors && bps == 128 && vtoc[vtocLengthOfs] == 2 &&
           readLe16(vtoc + vtocUsableOfs) == vtoc2Usable;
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
