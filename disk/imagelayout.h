// Where the sectors of an image file lie, and what a file's first bytes and
// size tell of its kind (the ATR and XFD containers; container.h asks them).
//
// ATR image: a 16-byte header, then the sectors (little-endian numbers).
//   offset size  field
//   0      2     magic 0x0296
//   2      2     size of the sector data in 16-byte units, bits 0-15
//   4      2     sector size in bytes: 128, 256 or 512
//   6      1     size of the sector data in 16-byte units, bits 16-23
//   7      9     extensions of other programs (ignored)
// The size decides the number of sectors: a file shorter than it is an image
// cut short, one longer has bytes after the last sector that play no part. A
// size whose high byte (offset 6) makes it larger than the file while the low
// 16 bits alone give the file's size has a stray high byte: the low bits hold.
// Sectors of 128 and 512 bytes lie one after another from offset 16. Sectors
// of 256 bytes keep their first three sectors to 128 bytes of data, in one of
// three layouts that the size and the bytes tell apart:
//   short       sectors 1-3 packed at 16, 144, 272; sector n >= 4 at
//               400 + (n - 4) * 256 (size 256 N - 384: the usual layout)
//   packed gap  sectors 1-3 packed, then 384 zero bytes; sector n >= 4 at
//               784 + (n - 4) * 256 (size 256 N, bytes 384-767 of the data zero)
//   full slots  sector n at 16 + (n - 1) * 256 for every n, the first three
//               holding their data in the first 128 bytes of the slot
//               (size 256 N, bytes 384-767 not all zero)
// Raw (XFD) image: no header; sector n at (n - 1) * 128, always 128 bytes. A
// file without the ATR magic is one only when its size is whole sectors.
#pragma once

#include "disk/bytes.h"

#include <cstdint>
#include <functional>

constexpr unsigned atrHeaderLen = 16;
constexpr unsigned atrMagic = 0x0296;
constexpr unsigned atrMagicOfs = 0;
constexpr unsigned atrSizeLowOfs = 2;
constexpr unsigned atrSectorSizeOfs = 4;
constexpr unsigned atrSizeHighOfs = 6;
constexpr unsigned atrParagraph = 16;
constexpr unsigned shortSectorLen = 128;
constexpr unsigned shortSectorCount = 3;
constexpr unsigned maxSectorNumber = 65535;

struct SectorPlace {
    std::uint64_t offset;
    unsigned length;
};

// How the first three sectors of an image lie.
enum class TBootLayout {
    whole,       // as long as the others (128- and 512-byte images, XFD)
    shortSectors,
    packedGap,
    fullSlots,
};

// The geometry of one image file.
struct TImageGeometry {
    unsigned headLen = 0;  // 16 for ATR, 0 for XFD
    unsigned bps = shortSectorLen;
    TBootLayout boot = TBootLayout::whole;
    unsigned sectors = 0;  // as the image says (at most 65535)
    unsigned held = 0;     // of those, the sectors that the file holds whole
};

SectorPlace sectorPlace(unsigned n, const TImageGeometry& g);

// Reads len bytes at offset of the image file; false when it cannot.
using TImageReader = std::function<bool(std::uint64_t offset, uchar* buf, unsigned len)>;

enum class TImageKind {
    atr,
    xfd,
    badAtr,  // the ATR magic with a header that is not valid
    none,    // not a disk image
};

// The kind and geometry of an image file of fileSize bytes whose first bytes
// (at least the header's, when the file has them) read gives.
TImageKind probeImage(const TImageReader& read, std::uint64_t fileSize, TImageGeometry* g);

// The short layout of an image of headLen 16 (ATR) or 0 (raw): n <= 3 has 128
// bytes unless bps is 512. Pre: n >= 1.
SectorPlace sectorPlace(unsigned n, unsigned headLen, unsigned bps);

// The sector size that a 16-byte ATR header gives, or 0 when the header is not
// valid: a wrong magic word, or a size other than 128, 256 and 512.
unsigned atrSectorSize(const uchar* header);

// Highest sector number that an image file of fileSize bytes can hold in the
// short layout, at most 65535.
ushort sectorCountOf(std::uint64_t fileSize, unsigned headLen, unsigned bps);

// A path names an ATR image when it contains ".atr" in any letter case: what a
// new image is created as.
bool isAtrPath(const char* path);
