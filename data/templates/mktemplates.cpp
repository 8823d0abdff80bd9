// Build-time generator of the templates that Create new image copies: empty,
// freshly formatted data disks (no DOS files on them).
//
//   mktemplates FORMAT IMAGE.ATR
//
// FORMAT    disk                                          free sectors
// dos2-sd   Atari DOS 2.0S, 720 sectors of 128 bytes      707
// dos2-dd   Atari DOS 2.0D, 720 sectors of 256 bytes      707
// dos25-ed  Atari DOS 2.5, 1040 sectors of 128 bytes      1010 (707 + 303 above 720)
// mydos-sd  MyDOS, 720 sectors of 128 bytes               708
// mydos-dd  MyDOS, 720 sectors of 256 bytes               708
// sparta-sd SpartaDOS, 720 sectors of 128 bytes           713
// sparta-dd SpartaDOS, 720 sectors of 256 bytes           713
// sparta-hd SpartaDOS, 65535 sectors of 256 bytes         65497
//
// The structures are those of disk/adoslayout.h and disk/spartalayout.h, which
// the readers, the writers and the checker share; MyDOS disks are formatted by
// the disk layer itself (disk/blankdisk.h), which makes the larger ones when
// they are asked for. The boot sectors hold a boot record of a few bytes of
// our own that loads one sector and returns at once: the disks carry no DOS.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "disk/adoslayout.h"
#include "disk/adosvtoc.h"
#include "disk/blankdisk.h"
#include "disk/bytes.h"
#include "disk/memdev.h"
#include "disk/spartalayout.h"

namespace {

// ATR header:
//   offset size  meaning
//   0      2     magic 0x0296
//   2      2     sector data in 16-byte units, bits 0-15
//   4      2     sector size
//   6      1     sector data in 16-byte units, bits 16-23
//   7      9     zero
constexpr unsigned atrHeaderLen = 16;
constexpr unsigned atrMagic = 0x0296;
constexpr unsigned atrUnitsLowOfs = 2;
constexpr unsigned atrSectorSizeOfs = 4;
constexpr unsigned atrUnitsHighOfs = 6;
constexpr unsigned atrUnit = 16;
// Sectors 1-3 are stored with 128 bytes whatever the sector size.
constexpr unsigned shortSectors = 3;
constexpr unsigned shortSectorLen = 128;

// A disk held whole in memory, every sector bps bytes.
class Disk {
public:
    Disk(unsigned bps, unsigned sectors) : bps_(bps), sectors_(sectors), bytes_(std::size_t{bps} * sectors, 0) {}

    unsigned bps() const { return bps_; }
    unsigned sectors() const { return sectors_; }
    // Pre: 1 <= n <= sectors().
    uchar* sector(unsigned n) { return &bytes_[std::size_t{n - 1} * bps_]; }
    const uchar* sector(unsigned n) const { return &bytes_[std::size_t{n - 1} * bps_]; }

    // The bytes of the sectors as an ATR image stores them.
    std::size_t storedLength(unsigned n) const { return n <= shortSectors ? shortSectorLen : bps_; }
    std::uint32_t dataBytes() const {
        std::uint32_t total = 0;
        for (unsigned n = 1; n <= sectors_; ++n) total += static_cast<std::uint32_t>(storedLength(n));
        return total;
    }

private:
    unsigned bps_;
    unsigned sectors_;
    std::vector<uchar> bytes_;
};

// --- the boot record -------------------------------------------------------------

// Boot record, the start of sector 1 as the computer loads it:
//   offset size  meaning
//   0      1     flags
//   1      1     boot sectors to load
//   2      2     load address
//   4      2     initialisation address
//   6            code, started at load address + 6; carry clear: booted
constexpr unsigned bootFlagsOfs = 0;
constexpr unsigned bootCountOfs = 1;
constexpr unsigned bootLoadOfs = 2;
constexpr unsigned bootInitOfs = 4;
constexpr unsigned bootCodeOfs = 6;
constexpr uchar opClc = 0x18;
constexpr uchar opRts = 0x60;
constexpr uchar opJmp = 0x4C;

// Atari DOS 2.x: CLC, RTS at once; the initialisation address is the RTS.
void writeAdosBoot(Disk& d) {
    writeBlankBoot(d.sector(1));
}

// SpartaDOS keeps its volume fields from byte 7 on, byte 7 being 0x80: the code
// at byte 6 is a JMP whose low address byte is that 0x80, to a CLC, RTS placed
// after the fields. The initialisation address is the RTS.
void writeSpartaBoot(Disk& d) {
    constexpr unsigned codeOfs = 0x30;  // past the last field (offset 40, 2 bytes)
    constexpr unsigned target = 0x0780;
    constexpr unsigned load = target - codeOfs;
    static_assert((target & 0xFF) == sparta::bootMark, "the JMP's low byte is the volume mark");
    uchar* b = d.sector(1);
    b[bootFlagsOfs] = 0;
    b[bootCountOfs] = 1;
    writeLe16(b + bootLoadOfs, load);
    writeLe16(b + bootInitOfs, target + 1);
    b[bootCodeOfs] = opJmp;
    writeLe16(b + bootCodeOfs + 1, target);
    b[codeOfs] = opClc;
    b[codeOfs + 1] = opRts;
}

// --- Atari DOS 2.x ----------------------------------------------------------------

// Usable sectors of a DOS 2.0 disk: 4-719 but the VTOC and the directory. Sector
// 720 is none: DOS 2.0 counts its bitmap from sector 0, so that its 90 bytes end
// with sector 719.
constexpr unsigned dos2Sectors = 720;
constexpr unsigned dos2Usable = 707;
constexpr uchar vtocCodeDos2 = 2;

void setBit(uchar* bitmap, unsigned first, unsigned s) {
    ados::setBitmapBit(bitmap, first, s, true);
}

void formatAdos(Disk& d, bool dos25) {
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

// --- SpartaDOS ----------------------------------------------------------------------

constexpr unsigned firstBitmapSector = ados::bootSectorCount + 1;
constexpr uchar spartaRevision = sparta::revision20;
constexpr uchar dirHeaderStatus = sparta::stInUse | sparta::stSubDir;
const char volumeName[] = "NEWDISK ";
constexpr unsigned diskTracks = 40;   // 720-sector diskettes: 40 tracks of 18
constexpr unsigned volumeTracks = 1;  // a hard-disk volume has no diskette tracks

void writeField(uchar* at, const char* text, std::size_t len) {
    std::size_t n = std::strlen(text);
    for (std::size_t i = 0; i < len; ++i) at[i] = static_cast<uchar>(i < n ? text[i] : ' ');
}

// Boot sectors, the bitmap from sector 4, the main directory's sector map and
// its one data sector, which holds the directory's header alone. Every sector
// after them is free but the volume's last, which is never handed out.
void formatSparta(Disk& d) {
    const unsigned bps = d.bps();
    const unsigned sectors = d.sectors();
    const unsigned bitmaps = (sectors + 1 + bps * 8 - 1) / (bps * 8);  // bits for sectors 0 to the last
    const unsigned mainMap = firstBitmapSector + bitmaps;
    const unsigned mainData = mainMap + 1;
    const unsigned firstFree = mainData + 1;
    const unsigned free = sectors - firstFree;  // firstFree to sectors - 1

    for (unsigned s = firstFree; s < sectors; ++s) {
        uchar* bitmap = d.sector(firstBitmapSector + sparta::bitmapSectorIndex(s, bps));
        bitmap[sparta::bitmapByteOfs(s, bps)] |= sparta::bitmapMask(s);
    }

    uchar* map = d.sector(mainMap);
    writeLe16(map + 2 * sparta::mapNextWord, 0);
    writeLe16(map + 2 * sparta::mapPrevWord, 0);
    writeLe16(map + 2 * sparta::mapFirstEntryWord, mainData);

    uchar* header = d.sector(mainData);
    header[sparta::hdrStatusOfs] = dirHeaderStatus;
    writeLe16(header + sparta::hdrParentOfs, 0);
    writeLe24(header + sparta::hdrLengthOfs, sparta::headerLen);
    writeField(header + sparta::hdrNameOfs, "MAIN", 8);
    writeField(header + sparta::hdrExtOfs, "", 3);

    writeSpartaBoot(d);
    uchar* b = d.sector(1);
    b[sparta::bootFirstByteOfs] = 0;
    writeLe16(b + sparta::bootMainMapOfs, mainMap);
    writeLe16(b + sparta::bootSectorsOfs, sectors);
    writeLe16(b + sparta::bootFreeOfs, free);
    b[sparta::bootBitMapsOfs] = static_cast<uchar>(bitmaps);
    writeLe16(b + sparta::bootFirstBitMapOfs, firstBitmapSector);
    writeLe16(b + sparta::bootDataSectOfs, firstFree);
    writeLe16(b + sparta::bootDirSectOfs, firstFree);
    writeField(b + sparta::bootVolNameOfs, volumeName, sparta::bootVolNameLen);
    b[sparta::bootTracksOfs] = static_cast<uchar>(sectors == dos2Sectors ? diskTracks : volumeTracks);
    b[sparta::bootSectSizeOfs] = static_cast<uchar>(bps & 0xFF);  // 0x80, or 0 for 256
    b[sparta::bootRevisionOfs] = spartaRevision;
}

// --- MyDOS --------------------------------------------------------------------------

// The disk layer's own blank MyDOS disk, sector by sector.
void formatMydosDisk(Disk& d) {
    TMemoryDevice dev(static_cast<ushort>(d.bps()), static_cast<ushort>(d.sectors()));
    formatMydos(dev);
    for (unsigned n = 1; n <= d.sectors(); ++n) {
        const uchar* s = dev.Sector(static_cast<ushort>(n));
        std::copy(s, s + d.bps(), d.sector(n));
    }
}

// --- the image file -----------------------------------------------------------------

void writeAtrHeader(std::FILE* f, const Disk& d) {
    uchar h[atrHeaderLen] = {};
    std::uint32_t units = d.dataBytes() / atrUnit;
    writeLe16(h, atrMagic);
    writeLe16(h + atrUnitsLowOfs, units & 0xFFFF);
    writeLe16(h + atrSectorSizeOfs, d.bps());
    h[atrUnitsHighOfs] = static_cast<uchar>((units >> 16) & 0xFF);
    std::fwrite(h, 1, sizeof h, f);
}

// Writes beside the target and renames, so that a failed run leaves no half image.
bool writeImage(const std::string& path, const Disk& d) {
    std::string tmp = path + ".tmp";
    std::FILE* f = std::fopen(tmp.c_str(), "wb");
    if (f == nullptr) {
        return false;
    }
    writeAtrHeader(f, d);
    for (unsigned n = 1; n <= d.sectors(); ++n) {
        std::fwrite(d.sector(n), 1, d.storedLength(n), f);
    }
    bool ok = std::ferror(f) == 0;
    ok = std::fclose(f) == 0 && ok;
    ok = ok && std::rename(tmp.c_str(), path.c_str()) == 0;
    if (!ok) {
        std::remove(tmp.c_str());
    }
    return ok;
}

struct Format {
    const char* name;
    unsigned bps;
    unsigned sectors;
    void (*format)(Disk&);
};

const Format formats[] = {
    {"dos2-sd", 128, 720, [](Disk& d) { formatAdos(d, false); }},
    {"dos2-dd", 256, 720, [](Disk& d) { formatAdos(d, false); }},
    {"dos25-ed", 128, ados::vtoc2DiskSectors, [](Disk& d) { formatAdos(d, true); }},
    {"mydos-sd", 128, 720, formatMydosDisk},
    {"mydos-dd", 256, 720, formatMydosDisk},
    {"sparta-sd", 128, 720, formatSparta},
    {"sparta-dd", 256, 720, formatSparta},
    {"sparta-hd", 256, 65535, formatSparta},
};

int usage() {
    std::cerr << "usage: mktemplates FORMAT IMAGE.ATR\nFORMAT is one of:";
    for (const Format& f : formats) std::cerr << " " << f.name;
    std::cerr << "\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        return usage();
    }
    for (const Format& f : formats) {
        if (std::strcmp(argv[1], f.name) != 0) {
            continue;
        }
        Disk d(f.bps, f.sectors);
        f.format(d);
        if (!writeImage(argv[2], d)) {
            std::cerr << "mktemplates: cannot write " << argv[2] << "\n";
            return 1;
        }
        return 0;
    }
    return usage();
}
