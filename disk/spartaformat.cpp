// Blank SpartaDOS volumes (the formats of blankdisk.h), by the layout that the
// volume's readers, writers and checker share (spartalayout.h).
#include <cstring>

#include "disk/blankdisk.h"
#include "disk/spartalayout.h"

namespace {

// SpartaDOS keeps its volume fields from byte 7 on, byte 7 being its mark
// (0x80; 0x40 on a volume of 512-byte sectors): the code at byte 6 is a JMP
// whose low address byte is that mark, to a CLC, RTS placed after the fields.
// The initialisation address is the RTS.
void writeSpartaBoot(TBlankDisk& d, uchar mark) {
    constexpr unsigned codeOfs = 0x30;  // past the last field (offset 40, 2 bytes)
    const unsigned target = 0x0700 | mark;
    const unsigned load = target - codeOfs;
    uchar* b = writeBootRecord(d, load, target + 1);
    b[bootcode::offset] = bootcode::jmp;
    writeLe16(b + bootcode::offset + 1, target);
    b[codeOfs] = bootcode::clc;
    b[codeOfs + 1] = bootcode::rts;
}

constexpr uchar dirHeaderStatus = sparta::stInUse | sparta::stSubDir;
const char volumeName[] = "NEWDISK ";
constexpr unsigned diskSectors = 720;
constexpr unsigned diskTracks = 40;   // 720-sector diskettes: 40 tracks of 18
constexpr unsigned volumeTracks = 1;  // a hard-disk volume has no diskette tracks
constexpr unsigned clusterSectors = 1;
// SpartaDOS X tells a disk that was changed by its name and these two numbers.
constexpr uchar sdxSequence = 0;
constexpr uchar sdxRandom = 0x4B;

void writeField(uchar* at, const char* text, std::size_t len) {
    std::size_t n = std::strlen(text);
    for (std::size_t i = 0; i < len; ++i) at[i] = static_cast<uchar>(i < n ? text[i] : ' ');
}

// What sets the two revisions' volumes apart.
struct TSpartaKind {
    uchar revision;
    unsigned firstBitmap;  // after the boot sectors
    uchar mark;
};

// SpartaDOS 2.x/3.x and BW-DOS: three boot sectors, the bitmap from sector 4.
// SpartaDOS X on 512-byte sectors: the boot sector alone, the bitmap from 2.
TSpartaKind kindOf(uchar revision, unsigned bps) {
    if (bps == 512) {
        return {revision, 2, sparta::bootMark512};
    }
    return {revision, sparta::defaultFirstBitMap, sparta::bootMark};
}

// Boot sectors, the bitmap, the main directory's sector map and its one data
// sector, which holds the directory's header alone. Every sector after them is
// free but the volume's last, which is never handed out.
void formatVolume(TBlankDisk& d, const TSpartaKind& kind) {
    const unsigned bps = d.bps();
    const unsigned sectors = d.sectors();
    const unsigned bitmaps = (sectors + 1 + bps * 8 - 1) / (bps * 8);  // bits for sectors 0 to the last
    const unsigned mainMap = kind.firstBitmap + bitmaps;
    const unsigned mainData = mainMap + 1;
    const unsigned firstFree = mainData + 1;
    const unsigned free = sectors - firstFree;  // firstFree to sectors - 1

    for (unsigned s = firstFree; s < sectors; ++s) {
        uchar* bitmap = d.sector(kind.firstBitmap + sparta::bitmapSectorIndex(s, bps));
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

    writeSpartaBoot(d, kind.mark);
    uchar* b = d.sector(1);
    b[sparta::bootFirstByteOfs] = 0;
    writeLe16(b + sparta::bootMainMapOfs, mainMap);
    writeLe16(b + sparta::bootSectorsOfs, sectors);
    writeLe16(b + sparta::bootFreeOfs, free);
    b[sparta::bootBitMapsOfs] = static_cast<uchar>(bitmaps);
    writeLe16(b + sparta::bootFirstBitMapOfs, kind.firstBitmap);
    writeLe16(b + sparta::bootDataSectOfs, firstFree);
    writeLe16(b + sparta::bootDirSectOfs, firstFree);
    writeField(b + sparta::bootVolNameOfs, volumeName, sparta::bootVolNameLen);
    b[sparta::bootTracksOfs] =
        static_cast<uchar>(sectors == diskSectors && bps < 512 ? diskTracks : volumeTracks);
    b[sparta::bootSectSizeOfs] = sparta::sizeCodeOf(bps);
    b[sparta::bootRevisionOfs] = kind.revision;
    if (kind.revision == sparta::revision21) {
        writeLe16(b + sparta::bootBytesPerSectorOfs, bps);
        writeLe16(b + sparta::bootMapEntriesOfs, sparta::entriesPerMap(bps));
        b[sparta::bootClusterOfs] = clusterSectors;
        b[sparta::bootSeqNumOfs] = sdxSequence;
        b[sparta::bootRanNumOfs] = sdxRandom;
    }
}

void formatSparta(TBlankDisk& d) {
    formatVolume(d, kindOf(sparta::revision20, d.bps()));
}

void formatSdx(TBlankDisk& d) {
    formatVolume(d, kindOf(sparta::revision21, d.bps()));
}

}  // namespace

std::vector<TBlankFormat> spartaBlankFormats() {
    return {
        {"sparta-sd", "SPARTASD.ATR", 128, diskSectors, true, formatSparta},
        {"sparta-dd", "SPARTADD.ATR", 256, diskSectors, true, formatSparta},
        {"sparta-hd", "SPARTAHD.ATR", 256, 65535, false, formatSparta},
        {"sdx-720", "SDX720.ATR", 512, diskSectors, true, formatSdx},
        {"sdx-512", "SDX512.ATR", 512, 65535, false, formatSdx},
    };
}
