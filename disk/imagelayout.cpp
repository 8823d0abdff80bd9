/*
 * Turns a sector number into a byte range of an image file, and a file size into a highest sector
 * number.
 */
#include "disk/imagelayout.h"

#include <cctype>
#include <cstring>

SectorPlace sectorPlace(unsigned n, unsigned headLen, unsigned bps) {
    if (n <= shortSectorCount) {
        return {headLen + std::uint64_t{n - 1} * shortSectorLen, shortSectorLen};
    }
    std::uint64_t first = headLen + std::uint64_t{shortSectorCount} * shortSectorLen;
    // With a 256-byte ATR image sector 4 starts at 16 + 384 = 400 and sector 5 at 656.
    return {first + std::uint64_t{n - 1 - shortSectorCount} * bps, bps};
}

unsigned atrSectorSize(const uchar* header) {
    if (readLe16(header + atrMagicOfs) != atrMagic) {
        return 0;
    }
    unsigned size = readLe16(header + atrSectorSizeOfs);
    return size == 128 || size == 256 ? size : 0;
}

ushort sectorCountOf(std::uint64_t fileSize, unsigned headLen, unsigned bps) {
    // The subtraction below is unsigned and would wrap for a file shorter than its header.
    if (fileSize < headLen) {
        return 0;
    }
    // The three short sectors count as 384 / BPS whole sectors of the file size.
    std::uint64_t count = (fileSize - headLen) / bps + shortSectorCount
                          - shortSectorCount * shortSectorLen / bps;
    // For 183952 bytes, ATR, 256 BPS: 183936 / 256 = 718, + 3 - 1 = 720.
    return static_cast<ushort>(count > maxSectorNumber ? maxSectorNumber : count);
}

bool isAtrPath(const char* path) {
    static const char ext[] = ".atr";
    std::size_t n = std::strlen(path);
    // A path shorter than four characters never enters the loop.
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
