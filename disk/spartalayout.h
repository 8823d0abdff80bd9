// SpartaDOS on-disk structures, for the readers and the writers alike.
// Numbers are little-endian.
//
// Boot sector (sector 1):
//   offset size  field
//   0      1     0 on the volumes of the first detection rule (below)
//   7      1     0x80 on SpartaDOS volumes
//   9      2     first sector map of the main directory
//   11     2     sectors of the volume
//   13     2     free sectors
//   15     1     number of bitmap sectors
//   16     2     first bitmap sector
//   18     2     first sector searched for free data sectors
//   20     2     first sector searched for free map and directory sectors
//   22     8     volume name
//   30     1     tracks
//   31     1     sector size flag
//   32     1     file-system revision: 0x11, 0x20 or 0x21
//   33     2     revision 0x21 (SpartaDOS X): bytes per sector
//   35     2     revision 0x21: data sectors per map, BPS / 2 - 2
//   37     1     revision 0x21: sectors per cluster, always 1
//   34     1     default drive (older revisions; bytes 33-37 hold other values there)
//   38     1     volume sequence number
//   39     1     volume random number
//   40     2     boot sector map
//
// Sector map: BPS / 2 words.
//   word   field
//   0      next map of the same file, 0 for none
//   1      previous map
//   2..    the file's data sectors in order, BPS / 2 - 2 of them; 0 = no sector
// The data sector of file byte b is entry (b / BPS) % C of the map reached after
// (b / BPS) / C steps along word 0, C being the entries of one map.
//
// Directory: a file like any other. Its first 23 bytes are a header, entries of
// 23 bytes follow; slot s lies at byte (s + 1) * 23.
//   header offset size  field
//   0             1     status
//   1             2     first sector map of the parent directory, 0 for the main
//   3             3     length of the directory in bytes
//   6             8     name, padded with spaces
//   14            3     extension, padded with spaces
//
// Directory entry, 23 bytes:
//   offset size  field
//   0      1     status: 0x08 in use (else a free slot), 0x10 deleted,
//                0x01 locked, 0x20 subdirectory
//   1      2     first sector map of the file
//   3      3     length in bytes (not used for a subdirectory)
//   6      8     name, padded with spaces
//   14     3     extension, padded with spaces
//   17     3     date: day, month, year (the year's last two digits)
//   20     3     time: hour, minute, second
//
// Bitmap: num_bit_maps consecutive sectors from first_bit_map (one when the
// count is 0), read as one row of bits from sector 0 on; set means free, clear
// in use. The bit of sector s is 0x80 >> (s % 8) of byte s / 8 of the row, so
// 0x80 is the first sector of each byte:
//   sector s  ->  bitmap sector first_bit_map + s / 8 / BPS, byte s / 8 % BPS
// Sector 0 does not exist and the volume's last sector is never handed out, so
// neither is ever allocated.
#pragma once

#include "disk/bytes.h"

namespace sparta {

constexpr unsigned bootFirstByteOfs = 0;
constexpr unsigned bootMarkOfs = 7;
constexpr unsigned bootMainMapOfs = 9;
constexpr unsigned bootSectorsOfs = 11;
constexpr unsigned bootFreeOfs = 13;
constexpr unsigned bootBitMapsOfs = 15;
constexpr unsigned bootFirstBitMapOfs = 16;
constexpr unsigned bootDataSectOfs = 18;
constexpr unsigned bootDirSectOfs = 20;
constexpr unsigned bootVolNameOfs = 22;
constexpr unsigned bootVolNameLen = 8;
constexpr unsigned bootTracksOfs = 30;
constexpr unsigned bootSectSizeOfs = 31;
constexpr unsigned bootRevisionOfs = 32;
constexpr unsigned bootDefDriveOfs = 34;
constexpr unsigned bootBytesPerSectorOfs = 33;
constexpr unsigned bootMapEntriesOfs = 35;
constexpr unsigned bootClusterOfs = 37;
constexpr unsigned bootSeqNumOfs = 38;
constexpr unsigned bootRanNumOfs = 39;
constexpr unsigned bootBootMapOfs = 40;

constexpr uchar bootMark = 0x80;
constexpr uchar bootMark512 = 0x40;  // byte 7 of a volume of 512-byte sectors
// Byte 31: the sector size.
constexpr uchar sizeCode128 = 0x80;
constexpr uchar sizeCode256 = 0x00;
constexpr uchar sizeCode512 = 0x01;
constexpr uchar sizeCodeOf(unsigned bps) {
    return bps == 128 ? sizeCode128 : bps == 256 ? sizeCode256 : sizeCode512;
}
constexpr uchar revision11 = 0x11;
constexpr uchar revision20 = 0x20;
constexpr uchar revision21 = 0x21;

// Taken when the boot sector cannot be read.
constexpr ushort defaultMainMap = 5;
constexpr ushort defaultFirstBitMap = 4;

constexpr unsigned mapNextWord = 0;
constexpr unsigned mapPrevWord = 1;
constexpr unsigned mapFirstEntryWord = 2;

// Data sectors that one map lists.
constexpr unsigned entriesPerMap(unsigned bps) {
    return bps / 2 - mapFirstEntryWord;
}

constexpr unsigned headerLen = 23;
constexpr unsigned hdrStatusOfs = 0;
constexpr unsigned hdrParentOfs = 1;
constexpr unsigned hdrLengthOfs = 3;
constexpr unsigned hdrNameOfs = 6;
constexpr unsigned hdrExtOfs = 14;

constexpr unsigned entryLen = 23;
constexpr unsigned entStatusOfs = 0;
constexpr unsigned entMapOfs = 1;
constexpr unsigned entLengthOfs = 3;
constexpr unsigned entNameOfs = 6;
constexpr unsigned entExtOfs = 14;
constexpr unsigned entDateOfs = 17;
constexpr unsigned entTimeOfs = 20;

constexpr unsigned yearsPerCentury = 100;

// Lengths are 24 bits wide; a listing keeps a directory's length to 16 bits.
constexpr std::uint32_t maxFileLength = 0xFFFFFF;
constexpr std::uint32_t maxDirLength = 0xFFFF;

constexpr uchar stLocked = 0x01;
constexpr uchar stInUse = 0x08;
constexpr uchar stDeleted = 0x10;
constexpr uchar stSubDir = 0x20;

// The bitmap sectors of a boot sector's count.
constexpr unsigned bitmapSectors(unsigned numBitMaps) {
    return numBitMaps != 0 ? numBitMaps : 1;
}
// Sectors whose bits the bitmap sectors hold, from sector 0 on.
constexpr unsigned bitmapBits(unsigned numBitMaps, unsigned bps) {
    return bitmapSectors(numBitMaps) * bps * 8;
}
// Index of the bitmap sector, counted from first_bit_map, that holds the bit of s.
constexpr unsigned bitmapSectorIndex(unsigned s, unsigned bps) {
    return s / 8 / bps;
}
constexpr unsigned bitmapByteOfs(unsigned s, unsigned bps) {
    return s / 8 % bps;
}
constexpr uchar bitmapMask(unsigned s) {
    return static_cast<uchar>(0x80u >> (s % 8));
}

}  // namespace sparta
