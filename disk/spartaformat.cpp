// Blank SpartaDOS volumes (the formats of blankdisk.h), by the layout that the
// volume's readers, writers and checker share (spartalayout.h).
#include <cstring>

#include "disk/blankdisk.h"
#include "disk/spartalayout.h"

namespace {

// SpartaDOS keeps its volume fields from byte 7 on, byte 7 being 0x80: the code
// at byte 6 is a JMP whose low address byte is that 0x80, to a CLC, RTS placed
// after the fields. The initialisation address is the RTS.
void writeSpartaBoot(TBlankDisk& d) {
    constexpr unsigned codeOfs = 0x30;  // past the last field (offset 40, 2 bytes)
    constexpr unsigned target = 0x0780;
    constexpr unsigned load = target - codeOfs;
    static_assert((target & 0xFF) == sparta::bootMark, "the JMP's low byte is the volume mark");
    uchar* b = writeBootRecord(d, load, target + 1);
    b[bootcode::offset] = bootcode::jmp;
    writeLe16(b + bootcode::offset + 1, target);
    b[codeOfs] = bootcode::clc;
    b[codeOfs + 1] = bootcode::rts;
}

constexpr unsigned firstBitmapSector = sparta::defaultFirstBitMap;  // after the three boot sectors
constexpr uchar spartaRevision = sparta::revision20;
constexpr uchar dirHeaderStatus = sparta::stInUse | sparta::stSubDir;
const char volumeName[] = "NEWDISK ";
constexpr unsigned diskSectors = 720;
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
    b[sparta::bootTracksOfs] = static_cast<uchar>(sectors == diskSectors ? diskTracks : volumeTracks);
    b[sparta::bootSectSizeOfs] = static_cast<uchar>(bps & 0xFF);  // 0x80, or 0 for 256
    b[sparta::bootRevisionOfs] = spartaRevision;
}

}  // namespace

std::vector<TBlankFormat> spartaBlankFormats() {
    return {
        {"sparta-sd", "SPARTASD.ATR", 128, diskSectors, true, formatSparta},
        {"sparta-dd", "SPARTADD.ATR", 256, diskSectors, true, formatSparta},
        {"sparta-hd", "SPARTAHD.ATR", 256, 65535, false, formatSparta},
    };
}
