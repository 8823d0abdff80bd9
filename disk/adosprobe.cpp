// Telling an Atari DOS 2.x disk (layouts in adoslayout.h). Its VTOC gives a
// count of usable sectors and of free ones no larger, and leaves bytes 5-9
// zero; the entries of its main directory up to the end of the directory hold
// flags that DOS 2.x writes and first sectors and counts inside the disk. The
// VTOC's length code counts as well, but alone decides nothing: a disk whose
// VTOC is damaged is still a DOS 2.x disk to check.
#include "disk/adosvolume.h"

#include "disk/adoslayout.h"

#include <algorithm>

namespace {

constexpr unsigned vtocUnusedFirst = 5;
constexpr unsigned vtocUnusedLast = 9;
constexpr uchar flagNoDos2 = 0x08;  // a flag bit that no DOS 2.x writes

struct DirSigns {
    unsigned plausible = 0;
    unsigned implausible = 0;
};

// The entries of the main directory up to its end (flags 0).
DirSigns mainDirectorySigns(TSectorIO& io) {
    DirSigns signs;
    const unsigned sectors = io.MediumSectors();
    uchar b[maxBPS];
    for (unsigned i = 0; i < ados::dirSectorCount; ++i) {
        if (!io.PeekSect(static_cast<ushort>(ados::mainDirSector + i), b)) {
            return signs;
        }
        for (unsigned e = 0; e < ados::entriesPerDirSector; ++e) {
            const uchar* entry = b + e * ados::entryLen;
            const uchar flags = entry[ados::entFlagsOfs];
            if (flags == 0) {
                return signs;
            }
            // Names may hold any character: ATASCII shows them all.
            bool ok = !(flags & flagNoDos2) && readLe16(entry + ados::entStartOfs) <= sectors &&
                      readLe16(entry + ados::entCountOfs) <= sectors;
            ++(ok ? signs.plausible : signs.implausible);
        }
    }
    return signs;
}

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
    const DirSigns dir = mainDirectorySigns(io);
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
