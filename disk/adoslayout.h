// Atari DOS 2.x on-disk structures, for the readers and the writers alike.
// Numbers are little-endian.
//
// Directory: 8 consecutive sectors, the main directory 361-368 and a
// subdirectory the 8 sectors from its start sector. Each holds 8 entries of 16
// bytes in its bytes 0-127 (the rest of a 256-byte sector plays no part); the
// entry of slot s (0-63) lies in directory sector s / 8 at byte (s % 8) * 16.
//
// Directory entry, 16 bytes:
//   offset size  field
//   0      1     flags: 0 never used (this slot and all after it: the end of the
//                directory), 0x80 deleted, 0x40 in use, 0x20 locked,
//                0x10 subdirectory (its start sector begins its own directory)
//   1      2     number of sectors of the file
//   3      2     first sector of the file
//   5      8     name, padded with spaces
//   13     3     extension, padded with spaces
//
// VTOC: sector 360 and, when its length code asks for more, 359, 358, ...,
// loaded one after another into one table:
//   offset size  field
//   0      1     length code k: the VTOC spans k - 2 sectors, at least one
//   1      2     usable sectors of the volume (not used)
//   3      2     free sectors
//   5      5     not used
//   10     ...   bitmap, one bit per sector from sector 0: the bit of sector s
//                is 0x80 >> (s % 8) of byte 10 + s / 8; set = free
//
// Link bytes, the last three bytes of a data sector (BPS - 3 data bytes before):
//   offset  disks up to 1040 sectors           disks above 1040 sectors
//   BPS-3   file number << 2 | next, bits 9-8   next, high byte
//   BPS-2   next, low byte                      next, low byte
//   BPS-1   data bytes used in the sector       data bytes used in the sector
// A next sector of 0 ends the file.
//
// DOS 2.5 enhanced density (1040 sectors of 128 bytes whose VTOC has length
// code 2 and 1010 usable sectors) keeps a second VTOC in sector 1024:
//   offset size  field
//   0      84    bitmap of sectors 48-719, a copy of sector 360's
//   84     38    bitmap of sectors 720-1023
//   122    2     free sectors from 721 up (from 720 where the total is 1011)
//   124    4     zero
// The bit of sector s is 0x80 >> (s % 8) of byte (s - 48) / 8; set = free.
// Sector 360's count is then of the sectors below 720 only; the two counts
// together are the disk's free sectors. DOS 2.5 never gives sector 720 to a
// file (its bit stays 0); work-alikes that do count it in a total of 1011.
// Sectors 1025-1040 belong to no one.
#pragma once

#include "disk/bytes.h"

namespace ados {

constexpr unsigned mainDirSector = 361;
constexpr unsigned dirSectorCount = 8;
constexpr unsigned entriesPerDirSector = 8;
constexpr unsigned dirSlotCount = dirSectorCount * entriesPerDirSector;

constexpr unsigned entryLen = 16;
constexpr unsigned entFlagsOfs = 0;
constexpr unsigned entCountOfs = 1;
constexpr unsigned entStartOfs = 3;
constexpr unsigned entNameOfs = 5;
constexpr unsigned entExtOfs = 13;

constexpr uchar flagDeleted = 0x80;
constexpr uchar flagInUse = 0x40;
constexpr uchar flagLocked = 0x20;
constexpr uchar flagSubDir = 0x10;

constexpr unsigned vtocSector = 360;
constexpr unsigned vtocTableLen = 1280;
constexpr unsigned vtocLengthOfs = 0;
constexpr unsigned vtocUsableOfs = 1;
constexpr unsigned vtocFreeOfs = 3;
constexpr unsigned vtocBitmapOfs = 10;
// Sectors that a full table's bitmap describes.
constexpr unsigned vtocBitmapSectors = (vtocTableLen - vtocBitmapOfs) * 8;

// Positions of the link bytes, counted back from the end of the sector.
constexpr unsigned linkLen = 3;
constexpr unsigned linkControlBack = 3;
constexpr unsigned linkNextLowBack = 2;
constexpr unsigned linkUsedBack = 1;
constexpr unsigned linkFileNoShift = 2;
constexpr unsigned linkNextHighMask = 0x03;
// Largest disk whose links carry a file number and a 10-bit next sector.
constexpr unsigned smallDiskLimit = 1040;
// Largest sector that a 10-bit link can name.
constexpr unsigned smallLinkMax = 1023;

// Sectors 1-3 hold the boot code; byte 1 of sector 1, the boot record, counts
// the sectors it loads, more than 3 on disks whose loader is longer.
constexpr unsigned bootSectorCount = 3;
constexpr unsigned bootCountOfs = 1;

constexpr unsigned vtoc2Sector = 1024;
constexpr unsigned vtoc2DiskSectors = 1040;
constexpr unsigned vtoc2Usable = 1010;
constexpr unsigned vtoc2FirstSector = 48;   // the first sector its bitmap describes
constexpr unsigned vtoc2HighFirst = 720;    // below: the copy of sector 360's bitmap
constexpr unsigned vtoc2LastSector = 1023;
constexpr unsigned vtoc2FreeOfs = 122;
constexpr unsigned vtoc2TailOfs = 124;     // 4 bytes, zero
constexpr unsigned vtoc2Len = 128;
constexpr unsigned vtoc2CopyLen = 84;      // bytes 0-83: the copy of sector 360's bytes 16-99
constexpr unsigned vtoc2CopyFrom = vtocBitmapOfs + vtoc2FirstSector / 8;
// Free sectors from 721 up on a new disk, and the total of the work-alikes
// that count sector 720 as well.
constexpr unsigned vtoc2HighFree = 303;
constexpr unsigned vtoc2UsableWith720 = vtoc2Usable + 1;

}  // namespace ados
