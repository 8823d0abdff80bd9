// Blank MyDOS disks (the formats of blankdisk.h), by the layout that the
// volume's readers, writers and checker share (mydoslayout.h), as MyDOS
// formats them: the format code and VTOC sectors of the disk's size, every
// sector but the boot sectors, the VTOC and the root directory free and
// counted, sector 720 among them.
#include "disk/blankdisk.h"
#include "disk/mydoslayout.h"

namespace {

constexpr unsigned diskSectors = 720;

// CLC, RTS at once; the initialisation address is the RTS.
void writeMydosBoot(TBlankDisk& d) {
    constexpr unsigned load = 0x0700;
    uchar* b = writeBootRecord(d, load, load + bootcode::offset + 1);
    b[bootcode::offset] = bootcode::clc;
    b[bootcode::offset + 1] = bootcode::rts;
}

// The byte of the VTOC's array that holds the bit of sector s, in its sector.
uchar* bitmapByte(TBlankDisk& d, unsigned s) {
    const unsigned at = mydos::bitmapOfs + s / 8;
    return d.sector(mydos::vtocFirst - at / d.bps()) + at % d.bps();
}

void formatMydos(TBlankDisk& d) {
    writeMydosBoot(d);
    const unsigned n = d.sectors();
    const unsigned v = mydos::vtocSectorsFor(n, d.bps());
    for (unsigned i = 0; i < v; ++i) d.sector(mydos::vtocFirst - i);
    uchar* vtoc = d.sector(mydos::vtocFirst);
    vtoc[mydos::codeOfs] = static_cast<uchar>(mydos::formatCodeFor(n, d.bps()));
    const unsigned usable = mydos::usableFor(n, v);
    writeLe16(vtoc + mydos::usableOfs, usable);
    writeLe16(vtoc + mydos::freeOfs, usable);
    const unsigned rootLast = ados::mainDirSector + ados::dirSectorCount - 1;
    for (unsigned s = ados::bootSectorCount + 1; s <= n; ++s) {
        if (s < mydos::vtocLast(v) || s > rootLast) {
            *bitmapByte(d, s) |= static_cast<uchar>(0x80 >> (s % 8));
        }
    }
}

}  // namespace

std::vector<TBlankFormat> mydosBlankFormats() {
    return {
        {"mydos-sd", "MYDOSSD.ATR", 128, diskSectors, true, formatMydos},
        {"mydos-dd", "MYDOSDD.ATR", 256, diskSectors, true, formatMydos},
        {"mydos-hd", "MYDOSHD.ATR", 256, mydos::maxSectors, false, formatMydos},
    };
}
