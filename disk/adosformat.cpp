// Blank Atari DOS 2.0S, 2.0D and 2.5 disks (the formats of blankdisk.h), by the
// layout that the volume's readers, writers and checker share (adoslayout.h).
#include "disk/adoslayout.h"
#include "disk/adosvtoc.h"
#include "disk/blankdisk.h"

namespace {

// CLC, RTS at once; the initialisation address is the RTS.
void writeAdosBoot(TBlankDisk& d) {
    constexpr unsigned load = 0x0700;
    uchar* b = writeBootRecord(d, load, load + bootcode::offset + 1);
    b[bootcode::offset] = bootcode::clc;
    b[bootcode::offset + 1] = bootcode::rts;
}

// Usable sectors of a DOS 2.0 disk: 4-719 but the VTOC and the directory. Sector
// 720 is none: DOS 2.0 counts its bitmap from sector 0, so that its 90 bytes end
// with sector 719.
constexpr unsigned dos2Sectors = 720;
constexpr unsigned dos2Usable = 707;
constexpr uchar vtocCodeDos2 = 2;

void setBit(uchar* bitmap, unsigned first, unsigned s) {
    ados::setBitmapBit(bitmap, first, s, true);
}

void formatAdos(TBlankDisk& d, bool dos25) {
    writeAdosBoot(d);
    uchar* vtoc = d.sector(ados::vtocSector);
    vtoc[ados::vtocLengthOfs] = vtocCodeDos2;
    writeLe16(vtoc + ados::vtocUsableOfs, dos25 ? ados::vtoc2Usable : dos2Usable);
    unsigned free = 0;
    for (unsigned s = ados::bootSectorCount + 1; s < dos2Sectors; ++s) {
        if (!ados::isSystemSector(s, ados::vtocSpan(vtocCodeDos2), dos25)) {
            setBit(vtoc + ados::vtocBitmapOfs, 0, s);
            ++free;
        }
    }
    writeLe16(vtoc + ados::vtocFreeOfs, free);
    if (!dos25) {
        return;
    }
    // As the DOS 2.5 master: its copy of sectors 48-719, sectors 721-1023 free
    // and counted (303), sector 720 in use, never given to a file.
    uchar* vtoc2 = d.sector(ados::vtoc2Sector);
    for (unsigned s = ados::vtoc2FirstSector; s <= ados::vtoc2LastSector; ++s) {
        if (s > ados::vtoc2HighFirst || (s < ados::vtoc2HighFirst && ados::bitmapBit(vtoc + ados::vtocBitmapOfs, 0, s))) {
            setBit(vtoc2, ados::vtoc2FirstSector, s);
        }
    }
    writeLe16(vtoc2 + ados::vtoc2FreeOfs, ados::vtoc2HighFree);
}

void formatDos2(TBlankDisk& d) {
    formatAdos(d, false);
}

void formatDos25(TBlankDisk& d) {
    formatAdos(d, true);
}

}  // namespace

std::vector<TBlankFormat> adosBlankFormats() {
    return {
        {"dos2-sd", "DOS2SD.ATR", 128, dos2Sectors, true, formatDos2},
        {"dos2-dd", "DOS2DD.ATR", 256, dos2Sectors, true, formatDos2},
        {"dos25-ed", "DOS25ED.ATR", 128, ados::vtoc2DiskSectors, true, formatDos25},
    };
}
