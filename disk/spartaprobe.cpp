// Telling a SpartaDOS volume (layouts in spartalayout.h). The boot sector's
// signature (byte 7, 0x40 on 512-byte volumes) with a known revision, or the
// older rule of a zero first byte and a sector count of whole sixteens, tells
// it only together with the structures that a listing reaches first: the
// bitmap and the main directory's first map inside the volume, and that map
// leading to a header that names no parent.
#include "disk/spartavolume.h"

#include "disk/spartalayout.h"

#include <algorithm>

namespace {

bool knownRevision(uchar rev) {
    return rev == sparta::revision11 || rev == sparta::revision20 || rev == sparta::revision21;
}

bool sizeCodeAgrees(uchar code, unsigned bps) {
    return code == sparta::sizeCodeOf(bps);
}

// The main directory's first map names a first data sector inside the volume
// whose header names no parent and a length of one header at least.
bool mainHeaderPlausible(TSectorIO& io, unsigned mainMap, unsigned limit) {
    uchar map[maxBPS];
    if (!io.PeekSect(static_cast<ushort>(mainMap), map) || readLe16(map + 2 * sparta::mapPrevWord) != 0) {
        return false;
    }
    unsigned first = readLe16(map + 2 * sparta::mapFirstEntryWord);
    uchar header[maxBPS];
    if (first == 0 || first > limit || !io.PeekSect(static_cast<ushort>(first), header)) {
        return false;
    }
    return readLe16(header + sparta::hdrParentOfs) == 0 && readLe24(header + sparta::hdrLengthOfs) >= sparta::headerLen;
}

}  // namespace

TConfidence SpartaVolume::Probe(TSectorIO& io) {
    const unsigned bps = io.GetBPS();
    uchar b[maxBPS];
    if (!io.PeekSect(1, b)) {
        return 0;
    }
    const unsigned volume = readLe16(b + sparta::bootSectorsOfs);
    const unsigned limit = std::min<unsigned>(volume, io.MediumSectors());
    const unsigned mainMap = readLe16(b + sparta::bootMainMapOfs);
    const unsigned firstBitmap = readLe16(b + sparta::bootFirstBitMapOfs);
    const unsigned bitmaps = sparta::bitmapSectors(b[sparta::bootBitMapsOfs]);
    if (limit == 0 || mainMap == 0 || mainMap > limit || firstBitmap == 0 || firstBitmap + bitmaps - 1 > limit) {
        return 0;
    }
    const uchar mark = b[sparta::bootMarkOfs];
    const bool signature = (mark == sparta::bootMark || (bps == 512 && mark == sparta::bootMark512)) &&
                           knownRevision(b[sparta::bootRevisionOfs]) && volume <= io.MediumSectors();
    const uchar low = b[sparta::bootSectorsOfs];
    const bool usualCount = b[sparta::bootFirstByteOfs] == 0 && low != 0 && (low & 0x0F) == 0;
    const bool header = mainHeaderPlausible(io, mainMap, limit);
    if (signature) {
        return header ? 90 : 60;
    }
    if (usualCount && header) {
        return 60;
    }
    // A volume whose main directory is damaged still shows what the boot
    // sector says of its geometry.
    const bool bitmapCovers = std::uint64_t{bitmaps} * bps * 8 >= std::uint64_t{volume} + 1;
    if (usualCount && sizeCodeAgrees(b[sparta::bootSectSizeOfs], bps) && bitmapCovers) {
        return 40;
    }
    return 0;
}
