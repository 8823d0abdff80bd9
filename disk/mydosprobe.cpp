// Telling a MyDOS disk from Atari DOS 2.0 and 2.5 (layouts in mydoslayout.h).
// Its VTOC has the DOS 2.x shape (bytes 5-9 zero, no more free sectors than
// usable ones), and one of MyDOS's own signs holds: the usable count that
// MyDOS formats for the disk's size (708 on 720 sectors, where DOS 2.0 has
// 707), a format code of 3 or more on a disk that needs more than one VTOC
// sector, with those sectors in use, or root directory entries of a
// subdirectory or of 16-bit links whose first sectors the VTOC has in use. A
// format code of 3 on a 720-sector disk alone (Top DOS writes one) and the
// boot record's 'M' alone decide nothing.
#include "disk/mydosvolume.h"

#include "disk/mydoslayout.h"

#include <algorithm>

namespace {

bool bitOf(const uchar* v, unsigned s) {
    return (v[mydos::bitmapOfs + s / 8] >> (7 - s % 8)) & 1;
}

// A MyDOS entry's first sector is in use, where sector 360 holds its bit.
bool firstSectorInUse(const uchar* vtoc, unsigned bps, unsigned first) {
    return mydos::bitmapOfs + first / 8 >= bps || !bitOf(vtoc, first);
}

// Sector 360's header as MyDOS writes it.
bool vtocShape(const uchar* v) {
    const bool zero = std::all_of(v + mydos::zeroFirst, v + mydos::zeroLast + 1, [](uchar c) { return c == 0; });
    return zero && readLe16(v + mydos::freeOfs) <= readLe16(v + mydos::usableOfs) && v[mydos::codeOfs] >= 2;
}

// The VTOC sectors below 360 are in use, as they are on a disk whose VTOC
// they are (and not on a DOS 2.x disk whose code only says so).
bool lowerVtocInUse(const uchar* v, unsigned vtocSectors) {
    for (unsigned s = mydos::vtocLast(vtocSectors); s < mydos::vtocFirst; ++s) {
        if (bitOf(v, s)) return false;
    }
    return true;
}

}  // namespace

TConfidence MydosVolume::Probe(TSectorIO& io) {
    const unsigned bps = io.GetBPS();
    const unsigned medium = io.MediumSectors();
    if ((bps != 128 && bps != 256) || medium < ados::mainDirSector + ados::dirSectorCount - 1) {
        return 0;
    }
    uchar v[maxBPS];
    if (!io.PeekSect(mydos::vtocFirst, v)) {
        return 0;
    }
    const unsigned code = v[mydos::codeOfs];
    const unsigned vtocSectors = mydos::vtocSectorsOf(code, medium, bps);
    if (vtocSectors > mydos::vtocSectorsFor(mydos::maxSectors, bps) || !vtocShape(v)) {
        return 0;
    }
    const bool total = readLe16(v + mydos::usableOfs) == mydos::usableFor(medium, vtocSectors);
    const bool severalSectors =
        code > mydos::codeOneSector && !mydos::oneVtocSector(medium, bps) && lowerVtocInUse(v, vtocSectors);
    // Subdirectories and files of 16-bit links, which DOS 2.x does not write.
    unsigned mydosOnly = 0;
    const dos2::TRootSigns root = dos2::rootSigns(io, [&](const uchar* entry) {
        const uchar flags = entry[ados::entFlagsOfs];
        if (!(flags & mydos::flagDeleted) && (flags & (mydos::flagSubDir | mydos::flagLongLinks)) &&
            firstSectorInUse(v, bps, readLe16(entry + ados::entStartOfs))) {
            ++mydosOnly;
        }
    });
    const bool rootClean = root.implausible == 0;
    if (total || severalSectors) {
        return rootClean ? 90 : (root.plausible > root.implausible ? 70 : 0);
    }
    return rootClean && mydosOnly > 0 ? 85 : 0;
}
