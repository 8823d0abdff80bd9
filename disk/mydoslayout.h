// MyDOS 4.x on-disk structures, for its volume, its checker and its formatter.
// Directories, their entries and the link bytes are those of Atari DOS 2.x
// (adoslayout.h); MyDOS adds a VTOC of several sectors, sector 720 and every
// sector up to the disk's last as data, a link form chosen per file, and
// subdirectories. N is the disk's number of sectors, S its sector size.
//
// VTOC: V sectors from 360 down (360, 359, ...), laid end to end as one array
// of S bytes a sector (array byte L lies in sector 360 - L / S at offset L % S):
//   offset size  field
//   0      1     format code M: 2 on disks of one VTOC sector (3 on some), P + 2
//                above (see below)
//   1      2     usable sectors: N - 3 - V - 8 (boot, VTOC, root directory out)
//   3      2     free sectors
//   5      5     zero
//   10     ...   bitmap, one bit per sector from sector 0: the bit of sector s is
//                0x80 >> (s % 8) of array byte s / 8 + 10; set = free. The bits of
//                sector 0, the boot sectors, the VTOC, the root directory and the
//                sectors past N are 0.
//
// Number of VTOC sectors, with L = N / 8 + 10 and P = L / 256 + 1 (the 256-byte
// pages the bitmap needs):
//   S = 128: V = 1 for N up to 943, else 2P        (M = P + 2)
//   S = 256: V = 1 for N up to 1023, else P        (M = P + 2)
// A code M of 4 or more says V itself: 2M - 4 on 128-byte sectors, M - 2 on
// 256-byte ones; codes 2 and 3 leave it to N.
//
// Directory entry flags (entries as DOS 2.x's, 8 in bytes 0-127 of each sector):
//   0x80 deleted (test it alone: other bits may stay), 0x40 in use, 0x20 locked,
//   0x10 subdirectory (its first sector begins 8 sectors in the root
//   directory's form; no entry names its parent), 0x04 the file's links are
//   16-bit (next sector high byte first, no file number), 0x02 written by DOS 2
//   code, 0x01 open for writing. A file's file number, in the links of the DOS 2
//   form, is its slot in its own directory.
//
// Boot record, sector 1: byte 0 0x4D ('M') on a MyDOS 4 boot record.
#pragma once

#include "disk/adoslayout.h"
#include "disk/bytes.h"

namespace mydos {

constexpr unsigned vtocFirst = ados::vtocSector;  // the VTOC grows down from here
constexpr unsigned codeOfs = 0;
constexpr unsigned usableOfs = 1;
constexpr unsigned freeOfs = 3;
constexpr unsigned zeroFirst = 5;
constexpr unsigned zeroLast = 9;
constexpr unsigned bitmapOfs = 10;

constexpr uchar flagOpen = 0x01;
constexpr uchar flagDos2 = 0x02;
constexpr uchar flagLongLinks = 0x04;
constexpr uchar flagSubDir = ados::flagSubDir;
constexpr uchar flagInUse = ados::flagInUse;
constexpr uchar flagDeleted = ados::flagDeleted;
constexpr uchar flagLocked = ados::flagLocked;
// The flags of a file MyDOS has closed: in use, DOS 2 form, 16-bit links or not.
constexpr uchar flagsClosed = flagInUse | flagDos2;
constexpr uchar flagsClosedLong = flagInUse | flagDos2 | flagLongLinks;
// A new subdirectory's entry.
constexpr uchar flagsSubDir = flagSubDir;

constexpr uchar bootMark = 0x4D;
constexpr unsigned bootMarkOfs = 0;

// Boot sectors and the root directory, never in the usable count.
constexpr unsigned fixedSystemSectors = ados::bootSectorCount + ados::dirSectorCount;
constexpr unsigned oneSectorLast128 = 943;
constexpr unsigned oneSectorLast256 = 1023;
constexpr unsigned codeOneSector = 2;
constexpr unsigned codeBase = 2;  // M = P + 2
constexpr unsigned pageLen = 256;
// The largest disk: sector numbers are 16 bits.
constexpr unsigned maxSectors = 65535;

// Array bytes that the bitmap of a disk of n sectors reaches: L + 1.
inline unsigned bitmapEnd(unsigned n) {
    return n / 8 + bitmapOfs + 1;
}

inline unsigned pagesFor(unsigned n) {
    return (n / 8 + bitmapOfs) / pageLen + 1;
}

inline bool oneVtocSector(unsigned n, unsigned bps) {
    return n <= (bps == 128 ? oneSectorLast128 : oneSectorLast256);
}

// V for a disk of n sectors of bps bytes, as MyDOS formats it.
inline unsigned vtocSectorsFor(unsigned n, unsigned bps) {
    if (oneVtocSector(n, bps)) {
        return 1;
    }
    return bps == 128 ? 2 * pagesFor(n) : pagesFor(n);
}

// The format code MyDOS gives a disk of n sectors of bps bytes.
inline unsigned formatCodeFor(unsigned n, unsigned bps) {
    return oneVtocSector(n, bps) ? codeOneSector : pagesFor(n) + codeBase;
}

// V as a disk's VTOC says it: from its code when that is 4 or more, else from n.
inline unsigned vtocSectorsOf(unsigned code, unsigned n, unsigned bps) {
    if (code > codeBase + 1) {
        return bps == 128 ? 2 * (code - codeBase) : code - codeBase;
    }
    return vtocSectorsFor(n, bps);
}

// The usable sectors of a disk of n sectors and v VTOC sectors.
inline unsigned usableFor(unsigned n, unsigned v) {
    return n > fixedSystemSectors + v ? n - fixedSystemSectors - v : 0;
}

// The lowest VTOC sector of v.
inline unsigned vtocLast(unsigned v) {
    return vtocFirst + 1 - v;
}

}  // namespace mydos
