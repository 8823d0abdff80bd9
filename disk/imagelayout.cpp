/*
 * Works out which kind of image a file is and where each of its sectors lies, from the file's size
 * and a few of its bytes. probeImage looks for the ATR magic first and hands such a file to
 * probeAtr, which settles sector size, boot layout and sector counts in a TImageGeometry; a file
 * without the magic can only be XFD. sectorPlace then turns a sector number and that geometry into
 * an offset and a length. sectorsIn and sectorPlace must agree on each layout, or a counted sector
 * would lie outside the data.
 */
#include "disk/imagelayout.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace {

constexpr unsigned gapFirst = 384;  // bytes of the data that the packed layout keeps zero
constexpr unsigned gapLen = 384;
constexpr unsigned longBootLen = 768;  // the first three sectors in 256-byte slots

// Sector numbers are 16 bits wide elsewhere, so a larger count stops at 65535 instead of wrapping
// when it is cast to ushort.
unsigned clampSectors(std::uint64_t n) {
    return static_cast<unsigned>(std::min<std::uint64_t>(n, maxSectorNumber));
}

// The sectors of a data length: whole sectors only.
unsigned sectorsIn(std::uint64_t data, unsigned bps, TBootLayout boot) {
    switch (boot) {
        case TBootLayout::shortSectors:
            if (data < std::uint64_t{shortSectorCount} * shortSectorLen) {
                return static_cast<unsigned>(data / shortSectorLen);
            }
            // 183936 bytes of 256-byte sectors give (183936 - 384) / 256 + 3 = 720.
            return clampSectors((data - shortSectorCount * shortSectorLen) / bps + shortSectorCount);
        case TBootLayout::packedGap:
        case TBootLayout::fullSlots:
            if (data < longBootLen) {
                return static_cast<unsigned>(data / bps);
            }
            // The first three sectors take 768 bytes in both layouts, so 184320 bytes give (184320
            // - 768) / 256 + 3 = 720.
            return clampSectors((data - longBootLen) / bps + shortSectorCount);
        case TBootLayout::whole: break;
    }
    return clampSectors(data / bps);
}

bool allZero(const uchar* b, unsigned n) {
    return std::all_of(b, b + n, [](uchar c) { return c == 0; });
}

// The size of the sector data that the header gives, as the file bears it out.
std::uint64_t atrDataLength(const uchar* h, std::uint64_t fileData) {
    std::uint64_t low = std::uint64_t{readLe16(h + atrSizeLowOfs)} * atrParagraph;
    std::uint64_t full = low + (std::uint64_t{h[atrSizeHighOfs]} << 16) * atrParagraph;
    if (full == 0) {
        return fileData;  // no size given: the file's
    }
    // With a low word of 5760 the size is 92160 bytes; a high byte of 1 would add 1048576. If the
    // file has just 92160 bytes of data, the low word wins.
    if (full > fileData && low == fileData) {
        return low;  // a stray high byte
    }
    return full;
}

TImageKind probeAtr(const TImageReader& read, std::uint64_t fileSize, TImageGeometry* g) {
    uchar h[atrHeaderLen];
    if (!read(0, h, atrHeaderLen)) {
        return TImageKind::badAtr;
    }
    unsigned bps = atrSectorSize(h);
    if (bps == 0) {
        return TImageKind::badAtr;
    }
    // Cannot wrap below zero: probeImage calls this only for files of at least atrHeaderLen bytes.
    const std::uint64_t fileData = fileSize - atrHeaderLen;
    const std::uint64_t data = atrDataLength(h, fileData);
    TImageGeometry geo;
    geo.headLen = atrHeaderLen;
    geo.bps = bps;
    if (bps == 256) {
        // A size of whole 256-byte sectors keeps the first three in 384 bytes
        // more: packed with a gap of zeros, or each in a slot of its own.
        geo.boot = TBootLayout::shortSectors;
        // The short layout never gives a multiple of 256, since its 384 boot bytes leave a
        // remainder of 128.
        if (data % 256 == 0 && data >= longBootLen) {
            uchar gap[gapLen];
            // A gap that cannot be read counts as not zero, and so gives fullSlots.
            bool zero = read(atrHeaderLen + gapFirst, gap, gapLen) && allZero(gap, gapLen);
            geo.boot = zero ? TBootLayout::packedGap : TBootLayout::fullSlots;
        }
    }
    geo.sectors = sectorsIn(data, bps, geo.boot);
    // sectors follows the size in the header, held the real file, both by the same layout. A file
    // cut short has held below sectors; a file with extra bytes at its end has them equal.
    geo.held = std::min(geo.sectors, sectorsIn(fileData, bps, geo.boot));
    *g = geo;
    return TImageKind::atr;
}

}  // namespace

SectorPlace sectorPlace(unsigned n, const TImageGeometry& g) {
    // n must be at least 1, since 0 would wrap round to a huge offset.
    const std::uint64_t i = n - 1u;
    switch (g.boot) {
        case TBootLayout::whole: return {g.headLen + i * g.bps, g.bps};
        case TBootLayout::shortSectors: return sectorPlace(n, g.headLen, g.bps);
        case TBootLayout::packedGap:
            if (n <= shortSectorCount) {
                return {g.headLen + i * shortSectorLen, shortSectorLen};
            }
            // From sector 4 on this gives the same offsets as fullSlots, 16 + 768 = 784 for sector
            // 4 of an ATR file; the two layouts differ only in sectors 2 and 3.
            return {g.headLen + longBootLen + (n - 1u - shortSectorCount) * std::uint64_t{g.bps}, g.bps};
        case TBootLayout::fullSlots:
            return {g.headLen + i * g.bps, n <= shortSectorCount ? shortSectorLen : g.bps};
    }
    return {0, 0};
}

TImageKind probeImage(const TImageReader& read, std::uint64_t fileSize, TImageGeometry* g) {
    uchar magic[2];
    // The magic decides alone: a file that starts with it is never taken for XFD, even when its
    // size is a multiple of 128. *g is set only for the results atr and xfd.
    if (fileSize >= 2 && read(0, magic, 2) && readLe16(magic) == atrMagic) {
        return fileSize >= atrHeaderLen ? probeAtr(read, fileSize, g) : TImageKind::badAtr;
    }
    if (fileSize == 0 || fileSize % shortSectorLen != 0 || fileSize / shortSectorLen > maxSectorNumber) {
        return TImageKind::none;
    }
    TImageGeometry geo;
    geo.sectors = geo.held = static_cast<unsigned>(fileSize / shortSectorLen);
    *g = geo;
    return TImageKind::xfd;
}

SectorPlace sectorPlace(unsigned n, unsigned headLen, unsigned bps) {
    if (n <= shortSectorCount && bps != 512) {
        return {headLen + std::uint64_t{n - 1} * shortSectorLen, shortSectorLen};
    }
    if (bps == 512) {
        return {headLen + std::uint64_t{n - 1} * bps, bps};
    }
    // With 128-byte sectors this agrees with plain packing: sector 4 lies at headLen + 384 either
    // way.
    std::uint64_t first = headLen + std::uint64_t{shortSectorCount} * shortSectorLen;
    return {first + std::uint64_t{n - 1 - shortSectorCount} * bps, bps};
}

unsigned atrSectorSize(const uchar* header) {
    if (readLe16(header + atrMagicOfs) != atrMagic) {
        return 0;
    }
    unsigned size = readLe16(header + atrSectorSizeOfs);
    return size == 128 || size == 256 || size == 512 ? size : 0;
}

ushort sectorCountOf(std::uint64_t fileSize, unsigned headLen, unsigned bps) {
    if (fileSize < headLen) {
        return 0;
    }
    TBootLayout boot = bps == 256 ? TBootLayout::shortSectors : TBootLayout::whole;
    if (boot == TBootLayout::shortSectors && fileSize - headLen < shortSectorCount * shortSectorLen) {
        // The three short sectors count as 384 / BPS whole sectors of the file size.
        return static_cast<ushort>((fileSize - headLen) / bps + shortSectorCount - shortSectorCount * shortSectorLen / bps);
    }
    return static_cast<ushort>(sectorsIn(fileSize - headLen, bps, boot));
}

bool isAtrPath(const char* path) {
    static const char ext[] = ".atr";
    std::size_t n = std::strlen(path);
    // The name may stand anywhere in the path, so "disk.atr.gz" matches too. Writing the bound as
    // i + 4 <= n keeps paths shorter than four characters from wrapping n - 4.
    for (std::size_t i = 0; i + 4 <= n; ++i) {
        std::size_t k = 0;
        while (k < 4 && std::tolower(static_cast<unsigned char>(path[i + k])) == ext[k]) {
            ++k;
        }
        if (k == 4) {
            return true;
        }
    }
    return false;
}
