// Telling an Atari DOS 2.x disk (layouts in adoslayout.h). Its VTOC gives a
// count of usable sectors and of free ones no larger, and leaves bytes 5-9
// zero; the entries of its main directory up to the end of the directory hold
// flags that DOS 2.x writes and first sectors and counts inside the disk. The
// VTOC's length code counts as well, but alone decides nothing: a disk whose
// VTOC is damaged is still a DOS 2.x disk to check.
#include "disk/adosvolume.h"

#include "disk/adoslayout.h"
#include "disk/dos2family.h"

#include <algorithm>

namespace {

constexpr unsigned vtocUnusedFirst = 5;
constexpr unsigned vtocUnusedLast = 9;

}  // namespace

TConfidence AdosVolume::Probe(TSectorIO& io) {
    const unsigned bps = io.GetBPS();
    if (io.MediumSectors() < ados::mainDirSector + ados::dirSectorCount - 1) {
        return 0;
    }
    uchar v[maxBPS];
    if (!io.PeekSect(ados::vtocSector, v)) {
        return 0;
    }
    const unsigned usable = readLe16(v + ados::vtocUsableOfs);
    const unsigned free = readLe16(v + ados::vtocFreeOfs);
    const bool totals = usable >= 1 && free <= usable;
    const bool unusedZero = std::all_of(v + vtocUnusedFirst, v + vtocUnusedLast + 1, [](uchar c) { return c == 0; });
    const bool headZero = std::all_of(v, v + vtocUnusedFirst, [](uchar c) { return c == 0; });
    const bool codeFits = v[ados::vtocLengthOfs] <= tableLen / bps + 2;
    const bool vtocLike = unusedZero && !headZero && (totals || codeFits);
    const dos2::TRootSigns dir = dos2::rootSigns(io);
    const bool dirClean = dir.implausible == 0;
    if (vtocLike) {
        if (dirClean) {
            return dir.plausible > 0 && totals && codeFits ? 80 : 60;
        }
        return dir.plausible > dir.implausible ? 50 : 0;
    }
    // A VTOC of another shape: only a directory of files says DOS 2.x.
    if (dirClean && dir.plausible > 0) {
        return totals || codeFits ? 40 : 30;
    }
    return 0;
}
