#include "disk/dostype.h"

#include "disk/spartalayout.h"

namespace {

bool usualSpartaCount(const uchar* b) {
    uchar low = b[sparta::bootSectorsOfs];
    return b[sparta::bootFirstByteOfs] == 0 && low != 0 && (low & 0x0F) == 0;
}

}  // namespace

char dosTypeOf(const uchar* sector1, unsigned /*imageSectors*/) {
    return usualSpartaCount(sector1) ? 'S' : 'A';
}
