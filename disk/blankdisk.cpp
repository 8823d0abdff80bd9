#include "disk/blankdisk.h"

#include <strings.h>

#include <cstring>

#include "disk/adoslayout.h"
#include "disk/adosvtoc.h"
#include "disk/atrwrite.h"
#include "disk/spartalayout.h"

uchar* TBlankDisk::sector(unsigned n) {
    std::vector<uchar>& s = set_[n];
    if (s.empty()) s.assign(bps_, 0);
    return s.data();
}

const uchar* TBlankDisk::stored(unsigned n) const {
    auto it = set_.find(n);
    return it == set_.end() ? nullptr : it->second.data();
}

namespace {

// Sectors 1-3 are stored with 128 bytes whatever the sector size.
constexpr unsigned shortSectors = 3;
constexpr unsigned shortSectorLen = 128;

std::size_t storedLength(const TBlankDisk& d, unsigned n) {
    return n <= shortSectors ? shortSectorLen : d.bps();
}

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
void writeAdosBoot(TBlankDisk& d) {
    constexpr unsigned load = 0x0700;
    uchar* b = d.sector(1);
    b[bootFlagsOfs] = 0;
    b[bootCountOfs] = 1;
    writeLe16(b + bootLoadOfs, load);
    writeLe16(b + bootInitOfs, load + bootCodeOfs + 1);
    b[bootCodeOfs] = opClc;
    b[bootCodeOfs + 1] = opRts;
}

// SpartaDOS keeps its volume fields from byte 7 on, byte 7 being 0x80: the code
// at byte 6 is a JMP whose low address byte is that 0x80, to a CLC, RTS placed
// after the fields. The initialisation address is the RTS.
void writeSpartaBoot(TBlankDisk& d) {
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

// The DOS 2.5 second VTOC's count of free sectors from 720 up. Its bitmap marks
// the 304 sectors 720-1023 free; DOS 2.5 formats the count one below that, so
// that sector 360's 707 and this count together give the 1010 usable sectors.
constexpr unsigned vtoc2HighFree = 303;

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
    uchar* vtoc2 = d.sector(ados::vtoc2Sector);
    for (unsigned s = ados::vtoc2FirstSector; s <= ados::vtoc2LastSector; ++s) {
        if (s >= ados::vtoc2HighFirst || ados::bitmapBit(vtoc + ados::vtocBitmapOfs, 0, s)) {
            setBit(vtoc2, ados::vtoc2FirstSector, s);
        }
    }
    writeLe16(vtoc2 + ados::vtoc2FreeOfs, vtoc2HighFree);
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
void formatSparta(TBlankDisk& d) {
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

void formatDos2(TBlankDisk& d) {
    formatAdos(d, false);
}

void formatDos25(TBlankDisk& d) {
    formatAdos(d, true);
}

}  // namespace

const std::vector<TBlankFormat>& blankFormats() {
    static const std::vector<TBlankFormat> table{
        {"dos2-sd", "DOS2SD.ATR", 128, 720, true, formatDos2},
        {"dos2-dd", "DOS2DD.ATR", 256, 720, true, formatDos2},
        {"dos25-ed", "DOS25ED.ATR", 128, ados::vtoc2DiskSectors, true, formatDos25},
        {"sparta-sd", "SPARTASD.ATR", 128, 720, true, formatSparta},
        {"sparta-dd", "SPARTADD.ATR", 256, 720, true, formatSparta},
        {"sparta-hd", "SPARTAHD.ATR", 256, 65535, false, formatSparta},
    };
    return table;
}

const TBlankFormat* findBlankFormat(const std::string& name) {
    for (const TBlankFormat& f : blankFormats()) {
        if (name == f.name) return &f;
    }
    return nullptr;
}

const TBlankFormat* findBlankTemplate(const std::string& fileName) {
    for (const TBlankFormat& f : blankFormats()) {
        if (strcasecmp(fileName.c_str(), f.templateName) == 0) return &f;
    }
    return nullptr;
}

std::uint64_t blankImageSize(const TBlankFormat& f) {
    const unsigned shortOnes = f.sectors < shortSectors ? f.sectors : shortSectors;
    return atrHeaderSize + std::uint64_t{shortOnes} * shortSectorLen + std::uint64_t{f.sectors - shortOnes} * f.bps;
}

bool writeBlankImage(const TBlankFormat& f, const std::function<bool(const uchar* data, std::size_t n)>& write) {
    TBlankDisk d(f.bps, f.sectors);
    f.format(d);
    uchar header[atrHeaderSize] = {};
    atrHeaderFor(header, d.bps(), d.sectors());
    if (!write(header, sizeof header)) return false;
    const std::vector<uchar> zeros(d.bps(), 0);
    for (unsigned n = 1; n <= d.sectors(); ++n) {
        const uchar* s = d.stored(n);
        if (!write(s != nullptr ? s : zeros.data(), storedLength(d, n))) return false;
    }
    return true;
}
