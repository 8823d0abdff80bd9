/*
 * Tells the file system from fields of sector 1 alone: a two-byte test for the usual volumes comes
 * first, the check of mark, revision and layout runs only when that fails, and a sector passing
 * neither is 'A'.
 */
#include "disk/dostype.h"

#include "disk/spartalayout.h"

namespace {

// 720 sectors are 0x2D0, low byte 0xD0, which passes; 768 are 0x300, low byte 0, which does not.
bool usualSpartaCount(const uchar* b) {
    uchar low = b[sparta::bootSectorsOfs];
    return b[sparta::bootFirstByteOfs] == 0 && low != 0 && (low & 0x0F) == 0;
}

bool knownRevision(uchar rev) {
    return rev == sparta::revision11 || rev == sparta::revision20 || rev == sparta::revision21;
}

// A first sector of 0 is refused before the unsigned subtraction matters.
bool insideVolume(unsigned first, unsigned count, unsigned volume) {
    return first >= 1 && first + count - 1 <= volume;
}

// The structures that a listing reaches first all lie inside a volume that the
// medium holds.
bool spartaOfAnySize(const uchar* b, unsigned imageSectors) {
    if (b[sparta::bootMarkOfs] != sparta::bootMark || !knownRevision(b[sparta::bootRevisionOfs])) {
        return false;
    }
    unsigned volume = readLe16(b + sparta::bootSectorsOfs);
    unsigned bitMaps = sparta::bitmapSectors(b[sparta::bootBitMapsOfs]);
    return volume <= imageSectors && insideVolume(readLe16(b + sparta::bootFirstBitMapOfs), bitMaps, volume) &&
           insideVolume(readLe16(b + sparta::bootMainMapOfs), 1, volume);
}

}  // namespace

char dosTypeOf(const uchar* sector1, unsigned imageSectors) {
    return usualSpartaCount(sector1) || spartaOfAnySize(sector1, imageSectors) ? 'S' : 'A';
}
