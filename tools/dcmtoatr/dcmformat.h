// The bytes of a DCM archive that its decoder and encoder share (the layout is
// described in dcmdecode.cpp), and the one mapping of a sector to its place in the
// ATR image of the archive.
#pragma once

#include <cstddef>

namespace dcm {
namespace format {

inline constexpr int kEndOfPass = 0x45;
inline constexpr int kTypeSplit = 0xF9;
inline constexpr int kTypeSingle = 0xFA;
inline constexpr int kSequential = 0x80;  // record code: the next record is for the next sector
inline constexpr int kMethodMask = 0x7F;
inline constexpr int kLastPass = 0x80;  // pass information byte
inline constexpr int kDensityShift = 5;
inline constexpr int kDensityMask = 0x03;
inline constexpr int kInvalidDensity = 3;
inline constexpr int kPassNumberMask = 0x1F;

inline constexpr int kModifyBegin = 0x41;
inline constexpr int kDosSector = 0x42;
inline constexpr int kCompressed = 0x43;
inline constexpr int kModifyEnd = 0x44;
inline constexpr int kSame = 0x46;
inline constexpr int kUncompressed = 0x47;

inline constexpr int kDosFillEnd = 123;  // 42: buffer[0..122] = b0, then b0..b4 from 123
inline constexpr int kDosTailSize = 5;

inline constexpr size_t kAtrHeaderSize = 16;
inline constexpr int kAtrMagicLo = 0x96, kAtrMagicHi = 0x02;
inline constexpr int kBootSectors = 3;  // 128 bytes each in any image
inline constexpr int kBootSectorSize = 128;

struct Geometry {
  int sectorSize;
  int nominalSectors;  // N0
  int maxSector;       // MAX
  const char *name;
};

// Indexed by the density bits.
inline constexpr Geometry kGeometry[] = {
    {128, 720, 9999, "single"},
    {256, 720, 9999, "double"},
    {128, 1040, 1040, "enhanced"},
};

// The one place a sector number becomes a position in the ATR file.
inline size_t sectorOffset(int n, int sectorSize) {
  if (n <= kBootSectors) return kAtrHeaderSize + static_cast<size_t>(n - 1) * kBootSectorSize;
  return kAtrHeaderSize + kBootSectors * kBootSectorSize +
         static_cast<size_t>(n - 1 - kBootSectors) * static_cast<size_t>(sectorSize);
}

inline size_t sectorLength(int n, int sectorSize) {
  return static_cast<size_t>(n <= kBootSectors ? kBootSectorSize : sectorSize);
}

inline size_t imageLength(int sectors, int sectorSize) {
  return sectorOffset(sectors, sectorSize) + sectorLength(sectors, sectorSize);
}

}  // namespace format
}  // namespace dcm
