// A blank MyDOS disk (layouts in mydoslayout.h).
#include "disk/blankdisk.h"

#include "disk/mydoslayout.h"

#include <vector>

int formatMydos(TSectorDevice& dev) {
    const unsigned bps = dev.BytesPerSector();
    const unsigned n = dev.SectorCount();
    const unsigned v = mydos::vtocSectorsFor(n, bps);
    std::vector<uchar> vtoc(static_cast<std::size_t>(v) * bps, 0);
    vtoc[mydos::codeOfs] = static_cast<uchar>(mydos::formatCodeFor(n, bps));
    const unsigned usable = mydos::usableFor(n, v);
    writeLe16(vtoc.data() + mydos::usableOfs, usable);
    writeLe16(vtoc.data() + mydos::freeOfs, usable);
    const unsigned vtocLast = mydos::vtocLast(v);
    const unsigned rootLast = ados::mainDirSector + ados::dirSectorCount - 1;
    for (unsigned s = ados::bootSectorCount + 1; s <= n; ++s) {
        if (s < vtocLast || s > rootLast) {
            vtoc[mydos::bitmapOfs + s / 8] |= static_cast<uchar>(0x80 >> (s % 8));
        }
    }
    std::vector<uchar> sector(bps, 0);
    int ok = 1;
    for (unsigned s = 1; s <= n && ok; ++s) {
        std::fill(sector.begin(), sector.end(), 0);
        if (s == 1) {
            writeBlankBoot(sector.data());
        } else if (s >= vtocLast && s <= mydos::vtocFirst) {
            const unsigned i = mydos::vtocFirst - s;
            std::copy(vtoc.begin() + static_cast<long>(i * bps), vtoc.begin() + static_cast<long>((i + 1) * bps),
                      sector.begin());
        }
        ok = dev.WriteSector(static_cast<ushort>(s), sector.data());
    }
    return ok;
}
