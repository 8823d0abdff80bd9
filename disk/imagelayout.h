// Where the sectors of an image file lie.
//
// ATR image: a 16-byte header, then the sectors.
//   offset size  field
//   0      2     magic 0x0296
//   2      2     image size in 16-byte units, low word (ignored)
//   4      2     sector size in bytes: 128 or 256
//   6      2     image size, high part (ignored)
//   8      8     reserved
// Sectors 1 to 3 are stored with 128 bytes each whatever the sector size; sector
// n >= 4 follows at 16 + 384 + (n - 4) * BPS.
// Raw (XFD) image: no header; sector n at (n - 1) * 128, always 128 bytes.
#pragma once

#include "disk/bytes.h"

#include <cstdint>

constexpr unsigned atrHeaderLen = 16;
constexpr unsigned atrMagic = 0x0296;
constexpr unsigned atrMagicOfs = 0;
constexpr unsigned atrSectorSizeOfs = 4;
constexpr unsigned shortSectorLen = 128;
constexpr unsigned shortSectorCount = 3;
constexpr unsigned maxSectorNumber = 65535;

struct SectorPlace {
    std::uint64_t offset;
    unsigned length;
};

// Pre: n >= 1; headLen is 16 (ATR) or 0 (raw); bps is 128 or 256.
SectorPlace sectorPlace(unsigned n, unsigned headLen, unsigned bps);

// The sector size that a 16-byte ATR header gives, or 0 when the header is not
// valid: a wrong magic word, or a size other than 128 and 256 (the sector buffer
// holds 256 bytes).
unsigned atrSectorSize(const uchar* header);

// Highest sector number that an image file of fileSize bytes can hold, at most 65535.
ushort sectorCountOf(std::uint64_t fileSize, unsigned headLen, unsigned bps);

// A path names an ATR image when it contains ".atr" in any letter case.
bool isAtrPath(const char* path);
