// Writes the fuzz targets' seeds that the test-image builder and the test DCM
// encoder make: `mkseeds DIR` fills DIR/image, DIR/write, DIR/windows, DIR/dcm,
// DIR/dcmimage, DIR/atx, DIR/pro, DIR/gzip, DIR/brakken and DIR/xexmap (the same binary
// load files) and DIR/basic (tokenized programs of the lister's tests' builder). Each seed
// is a small, sound input that reaches one more structure
// than the others, so the fuzzer starts from every path through the readers and
// the writers rather than finding them.
#include "dcmtoatr_encoder.h"
#include "disk/gzimage.h"
#include "tests/fuzz/windowscript.h"
#include "tests/support/imagebuilder.h"
#include "tests/support/protbuilder.h"
#include "tests/tools/basicfile.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using namespace imgbuild;

namespace {

bool makeDir(const std::string& path) {
    return mkdir(path.c_str(), 0755) == 0 || errno == EEXIST;
}

bool writeSeed(const std::string& path, const Bytes& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

Bytes textBytes(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

// An Atari DOS 2.x disk with the kinds of entry that a listing meets: files of
// one and of many sectors, a locked one, a deleted one and a subdirectory (its
// eight sectors at the end of the disk) that lists one of the files again.
AdosBuilder adosDisk(unsigned bps, unsigned sectors) {
    AdosBuilder b(bps, sectors);
    b.addFile("README", "TXT", textBytes("A short text.\x9B"));
    int big = b.addFile("BIG", "DAT", patternBytes(3 * bps + 17));
    b.addFile("LOCKED", "COM", patternBytes(bps - 3, 1), 0x62);
    b.addDeleted("OLD", "BAK", patternBytes(2 * bps, 2));
    unsigned subdir = sectors - 8;
    b.setEntry(b.nextSlot(), 0x50, 8, subdir, "SUBDIR", "   ");
    std::uint8_t* entry = b.image().sector(subdir);
    const std::vector<unsigned>& chain = b.fileSectors(big);
    entry[0] = 0x42;
    entry[1] = static_cast<std::uint8_t>(chain.size());
    entry[2] = static_cast<std::uint8_t>(chain.size() >> 8);
    entry[3] = static_cast<std::uint8_t>(chain.front());
    entry[4] = static_cast<std::uint8_t>(chain.front() >> 8);
    std::memcpy(entry + 5, "INNER   DAT", 11);
    return b;
}

// A SpartaDOS volume with a file that needs two sector maps, a subdirectory with
// a file of its own, and a free and a deleted slot. Without the boot sector's
// mark only a sector count that is a multiple of 16 makes it a SpartaDOS volume.
DiskImage spartaDisk(unsigned bps, unsigned sectors, bool bootMark = true) {
    SpartaBuilder b(bps, sectors, "FUZZ");
    b.addFile(SpartaBuilder::mainDir, "SMALL", "TXT", textBytes("Hello.\x9B"));
    unsigned perMap = bps / 2 - 2;
    b.addFile(SpartaBuilder::mainDir, "TWOMAPS", "DAT", patternBytes((perMap + 3) * bps + 5));
    b.addFreeSlot(SpartaBuilder::mainDir);
    b.addDeletedSlot(SpartaBuilder::mainDir, "GONE", "BAK");
    int sub = b.addDir(SpartaBuilder::mainDir, "GAMES");
    b.addFile(sub, "PACMAN", "COM", patternBytes(bps + 1, 3), 0x09);
    b.addDir(sub, "EMPTY");
    DiskImage img = b.build();
    if (bootMark) img.sector(1)[7] = 0x80;
    return img;
}

// The name of the PC file that fuzz_write copies in.
const char* const copiedName = "README";
const char* const copiedExt = "TXT";

// A MyDOS disk with files in the root and in a subdirectory, one of them of
// the copied-in name, a locked one, a deleted one and an empty subdirectory;
// on disks of format code 3 and more the files link with 16 bits, one of them
// with the DOS 2 form beside them.
DiskImage mydosDisk(unsigned bps, unsigned sectors) {
    MydosBuilder b(bps, sectors);
    b.addFile(MydosBuilder::root, copiedName, copiedExt, textBytes("Old text.\x9B"));
    b.addFile(MydosBuilder::root, "LOCKED", "COM", patternBytes(bps + 1, 1), 0x62);
    b.addDeleted(MydosBuilder::root, "OLD", "BAK", patternBytes(2 * bps, 2));
    if (b.formatCode() >= 3) b.addFile(MydosBuilder::root, "SHORT", "LNK", patternBytes(3 * bps, 6), 0x42);
    const int sub = b.addDir(MydosBuilder::root, "GAMES");
    b.addFile(sub, copiedName, copiedExt, patternBytes(3 * bps, 3));
    b.addDir(sub, "EMPTY");
    return b.image();
}

bool writeImageSeeds(const std::string& dir) {
    struct Seed {
        const char* name;
        Bytes bytes;
    };
    const Seed seeds[] = {
        {"ados_small.atr", adosDisk(128, 400).atr()},
        {"ados_sd.atr", adosDisk(128, 720).atr()},
        {"ados_sd.xfd", adosDisk(128, 720).xfd()},
        {"ados_dd.atr", adosDisk(256, 720).atr()},
        {"ados_ed.atr", adosDisk(128, 1040).atr()},
        {"ados_long_links.atr", adosDisk(128, 1100).atr()},
        {"mydos_sd.atr", mydosDisk(128, 720).atr()},
        {"mydos_ed.atr", mydosDisk(128, 1040).atr()},
        {"mydos_dd.atr", mydosDisk(256, 1440).atr()},
        {"sparta_small.atr", spartaDisk(128, 200).atr()},
        {"sparta_sd.atr", spartaDisk(128, 720, false).atr()},
        {"sparta_sd.xfd", spartaDisk(128, 720).xfd()},
        {"sparta_dd.atr", spartaDisk(256, 400).atr()},
    };
    for (const Seed& s : seeds) {
        if (!writeSeed(dir + "/" + s.name, s.bytes)) return false;
    }
    return true;
}


// An Atari DOS 2.x disk that the checker finds consistent, with a file of the
// copied-in name, a locked one, a deleted one and a subdirectory that holds a
// file of its own: eight sectors that a file of eight sectors held, its entries
// before the file's slot deleted ones, so that the file's number stays its slot.
AdosBuilder consistentAdos(unsigned bps, unsigned sectors) {
    AdosBuilder b(bps, sectors);
    b.addFile(copiedName, copiedExt, patternBytes(2 * bps));
    b.addFile("LOCKED", "COM", patternBytes(bps / 2, 1), 0x62);
    b.addDeleted("OLD", "BAK", patternBytes(bps, 2));
    int dirSlot = b.addFile("SUBDIR", "", patternBytes(8 * (bps - 3)));
    std::vector<unsigned> dir = b.fileSectors(dirSlot);
    int inner = b.addFile(copiedName, copiedExt, patternBytes(bps + 9, 3));
    for (unsigned s : dir) std::memset(b.image().sector(s), 0, bps);
    b.setEntry(dirSlot, 0x50, 8, dir.front(), "SUBDIR", "");
    // Slot inner of the subdirectory; the main directory's slot ends it again.
    std::uint8_t* sub = b.image().sector(dir.front() + static_cast<unsigned>(inner) / 8);
    std::uint8_t* mainSlot = b.image().sector(361 + static_cast<unsigned>(inner) / 8) + (inner % 8) * 16;
    std::memcpy(sub + (inner % 8) * 16, mainSlot, 16);
    std::memset(mainSlot, 0, 16);
    for (int slot = 0; slot < inner; ++slot) b.image().sector(dir.front() + slot / 8)[(slot % 8) * 16] = 0x80;
    return b;
}

// A disk whose free sectors hold less than the PC file copied in.
AdosBuilder nearlyFullAdos() {
    AdosBuilder b(128, 720);
    b.addFile(copiedName, "OLD", patternBytes(125));
    b.addFile("FILLER", "DAT", patternBytes((b.freeSectors() - 2) * 125, 4));
    return b;
}

// A main directory of 64 files: no slot for a new one.
AdosBuilder fullDirectoryAdos() {
    AdosBuilder b(128, 720);
    for (int i = 0; i < 64; ++i) {
        b.addFile("FILE" + std::to_string(i), "DAT", patternBytes(10, static_cast<unsigned>(i)));
    }
    return b;
}

// The builder's 1040-sector disk as DOS 2.5 lays out enhanced density: 1010
// usable sectors, sector 360's bitmap ending at 719, the second VTOC in sector
// 1024 with its copy of the bits of sectors 48-719, sector 720 in use and every
// sector from 721 to 1023 free. The files lie below 720.
DiskImage dos25Disk() {
    AdosBuilder b(128, 1040);
    b.addFile(copiedName, copiedExt, patternBytes(300));
    b.addFile("GAME", "COM", patternBytes(2000, 5));
    DiskImage img = b.image();
    std::uint8_t* v = img.sector(360);
    for (unsigned s = 720; s < 944; ++s) v[10 + s / 8] = static_cast<std::uint8_t>(v[10 + s / 8] & ~(0x80 >> (s % 8)));
    unsigned free = 0;
    for (unsigned i = 10; i < 128; ++i) {
        for (unsigned bit = 0; bit < 8; ++bit) free += (v[i] >> bit) & 1;
    }
    img.setLe16(360, 1, 1010);
    img.setLe16(360, 3, free);
    std::uint8_t* v2 = img.sector(1024);
    std::memcpy(v2, v + 16, 84);
    std::memset(v2 + 84, 0xFF, 38);
    v2[84] = 0x7F;
    img.setLe16(1024, 122, 303);
    return img;
}


// A SpartaDOS volume with a file of the copied-in name, a locked file, a file
// that needs two sector maps, a deleted slot, a subdirectory with a file and an
// empty subdirectory. Four entries fill the main directory's first sector on
// 128-byte sectors but for the header, so a new entry needs a sector of its own.
DiskImage consistentSparta(unsigned bps, unsigned sectors) {
    SpartaBuilder b(bps, sectors, "WRITE");
    b.addFile(SpartaBuilder::mainDir, copiedName, copiedExt, textBytes("Old text.\x9B"));
    b.addFile(SpartaBuilder::mainDir, "KEEP", "COM", patternBytes(bps + 1, 1), 0x09);
    b.addDeletedSlot(SpartaBuilder::mainDir, "GONE", "BAK");
    int sub = b.addDir(SpartaBuilder::mainDir, "GAMES");
    b.addFile(sub, copiedName, copiedExt, patternBytes(3 * bps, 2));
    b.addDir(sub, "EMPTY");
    DiskImage img = b.build();
    img.sector(1)[7] = 0x80;
    return img;
}

// A SpartaDOS volume whose free sectors hold less than the PC file copied in.
DiskImage nearlyFullSparta() {
    SpartaBuilder b(128, 200, "FULL");
    b.addFile(SpartaBuilder::mainDir, "SMALL", "TXT", textBytes("Hello.\x9B"));
    b.addFile(SpartaBuilder::mainDir, "FILLER", "DAT", patternBytes((b.freeSectors() - 8) * 128, 4));
    DiskImage img = b.build();
    img.sector(1)[7] = 0x80;
    return img;
}

bool writeWriteSeeds(const std::string& dir) {
    struct Seed {
        const char* name;
        Bytes bytes;
    };
    const Seed seeds[] = {
        {"ados_sd.atr", consistentAdos(128, 720).atr()},
        {"ados_sd.xfd", consistentAdos(128, 720).xfd()},
        {"ados_dd.atr", consistentAdos(256, 720).atr()},
        {"ados_ed.atr", consistentAdos(128, 1040).atr()},
        {"ados_long_links.atr", consistentAdos(128, 1100).atr()},
        {"ados_nearly_full.atr", nearlyFullAdos().atr()},
        {"ados_full_directory.atr", fullDirectoryAdos().atr()},
        {"dos25.atr", dos25Disk().atr()},
        {"mydos_sd.atr", mydosDisk(128, 720).atr()},
        {"mydos_ed.atr", mydosDisk(128, 1040).atr()},
        {"mydos_dd.atr", mydosDisk(256, 1440).atr()},
        {"sparta_sd.atr", consistentSparta(128, 720).atr()},
        {"sparta_dd.atr", consistentSparta(256, 400).atr()},
        {"sparta_small.xfd", consistentSparta(128, 200).xfd()},
        {"sparta_nearly_full.atr", nearlyFullSparta().atr()},
    };
    for (const Seed& s : seeds) {
        if (!writeSeed(dir + "/" + s.name, s.bytes)) return false;
    }
    // The same disks with the byte after their sectors choosing another PC file
    // (fuzz_write's list: none, one byte, 125 and 253 bytes, one byte past a
    // sector map of 128- and of 256-byte sectors).
    struct Variant {
        const char* name;
        Bytes bytes;
        std::vector<std::uint8_t> choices;
    };
    const Variant variants[] = {
        {"ados_sd", consistentAdos(128, 720).atr(), {1, 2, 3, 4, 5, 6}},
        {"ados_dd", consistentAdos(256, 720).atr(), {1, 4, 6}},
        {"ados_long_links", consistentAdos(128, 1100).atr(), {3, 6}},
        {"ados_nearly_full", nearlyFullAdos().atr(), {1, 6}},
        {"dos25", dos25Disk().atr(), {5, 6}},
        {"mydos_ed", mydosDisk(128, 1040).atr(), {1, 3, 6}},
        {"mydos_dd", mydosDisk(256, 1440).atr(), {1, 4, 6}},
        {"sparta_sd", consistentSparta(128, 720).atr(), {1, 2, 3, 4, 5, 6}},
        {"sparta_dd", consistentSparta(256, 400).atr(), {1, 4, 6}},
        {"sparta_nearly_full", nearlyFullSparta().atr(), {1, 5}},
    };
    for (const Variant& v : variants) {
        for (std::uint8_t choice : v.choices) {
            Bytes bytes = v.bytes;
            bytes.push_back(choice);
            if (!writeSeed(dir + "/" + v.name + "_pc" + std::to_string(choice) + ".atr", bytes)) return false;
        }
    }
    return true;
}

// The image with the script in its last bytes (the last sector, which neither
// DOS hands out to a file).
Bytes withScript(Bytes image, std::uint8_t settings, const std::vector<windowscript::Step>& steps) {
    std::vector<std::uint8_t> script = windowscript::bytes(settings, steps);
    std::copy(script.begin(), script.end(), image.end() - static_cast<std::ptrdiff_t>(script.size()));
    return image;
}

bool writeWindowSeeds(const std::string& dir) {
    using namespace windowscript;
    // Screen places of the windows as the fuzz target opens them: the directory
    // list from row 4, the VTOC map's cells from column 35 of row 3, the sector
    // window's bytes from column 8 of row 25.
    const int listY = 4;
    const int cellX = 35, cellY = 3;
    const int byteX = 8, byteY = 25;
    const std::vector<Step> directory = {
        key(keyDown),
        key(keyDown),
        key(keyDown),
        key(keyEnter),
        key(keyDown),
        key(keyEnter),
        key(keyBack),
        key(keySpace),
        key(keyGrayPlus),
        key(keyGrayStar),
        click(stepRightClick, 5, listY + 1),
        click(stepDoubleClick, 5, listY + 4),
        key(keyGrayMinus),
        key(keyEnd),
        key(keyHome),
        key(keyPgDn),
    };
    const std::vector<Step> sectors = {
        click(stepClick, cellX + 3, cellY),
        click(stepClick, cellX + 39, cellY + 17),
        key(keyNextSector),
        key(keyPrevSector),
        key(keyTrace),
        click(stepClick, byteX + 9, byteY + 2),
        key(keyDigit7),
        key(keyLetterf),
        key(keyRight),
        key(keyDown),
        key(keyLetterA),
        key(keyLetterx),
        key(keyNextWindow),
        key(keyUp),
        key(keyClose),
        click(stepClick, byteX, byteY - 1),
    };
    struct Seed {
        const char* name;
        Bytes bytes;
    };
    const Seed seeds[] = {
        {"ados_sd_directory.atr", withScript(adosDisk(128, 720).atr(), showDeleted, directory)},
        {"ados_sd_sectors.atr", withScript(consistentAdos(128, 720).atr(), atasciiSector, sectors)},
        {"ados_dd_sectors.atr", withScript(consistentAdos(256, 720).atr(), atasciiFont, sectors)},
        {"ados_long_links.atr", withScript(adosDisk(128, 1100).atr(), atasciiFont | atasciiSector, directory)},
        {"dos25.atr", withScript(dos25Disk().atr(), 0, sectors)},
        {"sparta_sd_directory.atr", withScript(consistentSparta(128, 720).atr(), atasciiFont, directory)},
        {"sparta_sd_sectors.xfd", withScript(spartaDisk(128, 400).xfd(), showDeleted, sectors)},
        {"sparta_dd.atr", withScript(consistentSparta(256, 400).atr(), atasciiSector, directory)},
    };
    for (const Seed& s : seeds) {
        if (!writeSeed(dir + "/" + s.name, s.bytes)) return false;
    }
    return true;
}

dcmtest::Disk dcmDisk(const Bytes& atr) {
    return dcmtest::DiskFromAtr(std::string(atr.begin(), atr.end()));
}

// The disk with every kind of protection on the sectors after its files, and
// only the tracks kept that keep (when keep is not empty) so that a seed stays
// small.
Bytes atxOf(const DiskImage& disk, const std::vector<unsigned>& keep) {
    AtxBuilder b(disk);
    const unsigned t = b.perTrack();
    const unsigned first = t + 3;  // on track 1
    b.setStatus(first, AtxBuilder::stCrc);
    b.addCopy(first + 1, patternBytes(disk.bps(), 7));
    b.setStatus(first + 2, AtxBuilder::stCrc);
    b.setWeak(first + 2, 16);
    b.remove(first + 3);
    b.setStatus(first + 4, AtxBuilder::stDeleted);
    b.noData(first + 5);
    b.setStatus(first + 6, AtxBuilder::stLong | 0x02);
    b.setStatus(first + 7, AtxBuilder::stCrc);
    b.addCopy(first + 7, patternBytes(disk.bps(), 8));
    for (unsigned track = 0; track < 40 && !keep.empty(); ++track) {
        if (std::find(keep.begin(), keep.end(), track) == keep.end()) b.dropTrack(track);
    }
    return b.build();
}

bool writeAtxSeeds(const std::string& dir) {
    // Tracks 0 and 1 (boot sectors and the protected ones), and those of the
    // VTOC and the directory.
    const std::vector<unsigned> small = {0, 1, 19, 20};
    struct Seed {
        const char* name;
        Bytes bytes;
    };
    const Seed seeds[] = {
        {"ados_sd.atx", atxOf(adosDisk(128, 720).image(), {})},
        {"ados_sd_small.atx", atxOf(adosDisk(128, 720).image(), small)},
        {"ados_dd_small.atx", atxOf(adosDisk(256, 720).image(), small)},
        {"ados_ed_small.atx", atxOf(adosDisk(128, 1040).image(), {0, 1, 13, 14})},
        {"sparta_sd_small.atx", atxOf(spartaDisk(128, 720), {0, 1, 2})},
    };
    for (const Seed& s : seeds) {
        if (!writeSeed(dir + "/" + s.name, s.bytes)) return false;
    }
    return true;
}

Bytes proOf(const DiskImage& disk, char version) {
    ProBuilder b(disk, version);
    b.setStatus(5, ProBuilder::crcError);
    b.setStatus(6, ProBuilder::noRecord);
    b.setStatus(7, ProBuilder::deleted);
    b.setStatus(8, 0x7F);
    b.addPhantom(9, patternBytes(128, 1));
    b.addPhantom(9, patternBytes(128, 2), ProBuilder::crcError);
    b.addPhantom(10, patternBytes(128, 3));
    return b.build();
}

bool writeProSeeds(const std::string& dir) {
    struct Seed {
        const char* name;
        Bytes bytes;
    };
    const Seed seeds[] = {
        {"ados_sd.pro", proOf(adosDisk(128, 720).image(), '3')},
        {"ados_sd_v2.pro", proOf(adosDisk(128, 720).image(), '2')},
        {"small.pro", proOf(DiskImage(128, 24), '3')},
        {"sparta_small.pro", proOf(spartaDisk(128, 200), '3')},
    };
    for (const Seed& s : seeds) {
        if (!writeSeed(dir + "/" + s.name, s.bytes)) return false;
    }
    return true;
}

Bytes gzipped(const Bytes& plain) {
    Bytes out;
    gzipBytes(plain.data(), plain.size(), [&out](const uchar* p, std::size_t n) {
        out.insert(out.end(), p, p + n);
        return true;
    });
    return out;
}

bool writeGzipSeeds(const std::string& dir) {
    Bytes twoMembers = gzipped(textBytes("The first member. "));
    Bytes second = gzipped(adosDisk(128, 400).atr());
    twoMembers.insert(twoMembers.end(), second.begin(), second.end());
    Bytes trailing = gzipped(adosDisk(128, 400).xfd());
    trailing.insert(trailing.end(), {0, 0, 0, 'x'});
    struct Seed {
        const char* name;
        Bytes bytes;
    };
    const Seed seeds[] = {
        {"ados_sd.atr.gz", gzipped(adosDisk(128, 720).atr())},
        {"ados_dd.atz", gzipped(adosDisk(256, 720).atr())},
        {"sparta_small.xfd.gz", gzipped(spartaDisk(128, 200).xfd())},
        {"two_members.gz", twoMembers},
        {"trailing.gz", trailing},
        {"empty.gz", gzipped(Bytes())},
    };
    for (const Seed& s : seeds) {
        if (!writeSeed(dir + "/" + s.name, s.bytes)) return false;
    }
    return true;
}

bool writeDcmSeeds(const std::string& dir) {
    struct Seed {
        const char* name;
        dcmtest::Disk disk;
        dcmtest::EncodeOptions options;
    };
    dcmtest::EncodeOptions passes;
    passes.sectorsPerPass = 4;
    passes.emptyPassBetween = true;
    dcmtest::EncodeOptions numbered;
    numbered.explicitNumbers = true;
    numbered.ending = dcmtest::Ending::kNumber;
    numbered.endNumber = 720;
    dcmtest::EncodeOptions split;
    split.sectorsPerPass = 5;
    split.split = true;
    split.ending = dcmtest::Ending::kNumberMissing;
    const Seed seeds[] = {
        {"single.dcm", dcmDisk(adosDisk(128, 720).atr()), {}},
        {"single_passes.dcm", dcmDisk(adosDisk(128, 720).atr()), passes},
        {"single_numbered.dcm", dcmDisk(adosDisk(128, 720).atr()), numbered},
        {"double_split.dcm", dcmDisk(adosDisk(256, 720).atr()), split},
        {"enhanced.dcm", dcmDisk(adosDisk(128, 1040).atr()), {}},
        {"sparta.dcm", dcmDisk(spartaDisk(128, 720).atr()), passes},
    };
    for (const Seed& s : seeds) {
        std::string archive = dcmtest::Encode(s.disk, s.options).Joined();
        if (!writeSeed(dir + "/" + s.name, Bytes(archive.begin(), archive.end()))) return false;
    }
    return true;
}

// A binary load file from its blocks: start, end and the data bytes for them.
struct Block {
    unsigned start;
    unsigned end;
};

Bytes loadFile(const std::vector<Block>& blocks, bool secondHeader = false) {
    Bytes f{0xFF, 0xFF};
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        if (secondHeader && i == 1) f.insert(f.end(), {0xFF, 0xFF});
        const Block& b = blocks[i];
        f.insert(f.end(), {static_cast<std::uint8_t>(b.start), static_cast<std::uint8_t>(b.start >> 8),
                           static_cast<std::uint8_t>(b.end), static_cast<std::uint8_t>(b.end >> 8)});
        // A block that ends before its start has no data.
        Bytes data = b.end >= b.start ? patternBytes(b.end - b.start + 1, b.start) : Bytes();
        f.insert(f.end(), data.begin(), data.end());
    }
    return f;
}

bool writeBrakkenSeeds(const std::string& dir) {
    const unsigned runLo = 0x2E0, runHi = 0x2E1, initLo = 0x2E2, initHi = 0x2E3;
    Bytes truncated = loadFile({{0x2000, 0x20FF}});
    truncated.resize(truncated.size() - 40);
    Bytes garbage = loadFile({{0x2000, 0x2003}});
    garbage.insert(garbage.end(), {0x00, 0x00, 0x00, 0x00, 0x00, 0x00});
    struct Seed {
        const char* name;
        Bytes bytes;
    };
    const Seed seeds[] = {
        {"run.xex", loadFile({{0x2000, 0x200F}, {runLo, runHi}})},
        {"init_between.xex", loadFile({{0x3000, 0x3007}, {initLo, initHi}, {0x2000, 0x2007}, {runLo, runHi}})},
        {"adjacent_and_overlapping.xex",
         loadFile({{0x2000, 0x2007}, {0x2008, 0x200F}, {0x1FF8, 0x1FFF}, {0x2004, 0x2013}, {0x1FF0, 0x2020}})},
        {"spans_run_and_init.xex", loadFile({{0x2D0, 0x2EF}})},
        {"partial_run.xex", loadFile({{runHi, 0x2E5}, {0x2C0, runLo}})},
        {"second_header.xex", loadFile({{0x2000, 0x2001}, {0x2100, 0x2101}}, true)},
        {"invalid_range.xex", loadFile({{0x2000, 0x2003}, {0x3000, 0x2000}})},
        {"truncated.xex", truncated},
        {"garbage_fill.xex", garbage},
    };
    for (const Seed& s : seeds) {
        if (!writeSeed(dir + "/" + s.name, s.bytes)) return false;
    }
    return true;
}

// Programs that reach each kind of token and each repair of the lister: Atari BASIC
// with numbers, strings, arrays and text statements, Turbo-BASIC XL with blocks and
// hex constants, hidden names, a length byte of 0 and a tail after STARP.
bool writeBasicSeeds(const std::string& dir) {
    using namespace basictest;
    const std::string eol = b({op::kEol}), colon = b({op::kColon});
    const Program atari =
        Program({"A", "B$", "C("})
            .line(10, {{st::kDim, var(1) + b({op::kDimString}) + num(20) + b({op::kCloseParen, op::kComma}) + var(2) +
                                     b({op::kDimArray}) + num(5) + b({op::kCloseParen}) + colon},
                       {st::kImpliedLet, var(0) + b({op::kAssign}) + numBcd({0x3F, 0x50, 0, 0, 0, 0}) + eol}})
            .line(20, {{st::kIf, b({op::kNot}) + var(0) + b({op::kThen})},
                       {st::kPrint, b({op::kChannel}) + num(6) + b({op::kSemicolon}) + str("HI") + eol}})
            .line(30, {{st::kRem, "TEXT\x9B"}});
    const Program turbo =
        Program({"I"})
            .line(10, {{st::kFor, var(0) + b({op::kAssign}) + b({op::kPercent1}) + b({op::kTo}) + hex(0x2C8) + eol}})
            .line(20, {{st::kIf, var(0) + b({op::kEqual}) + num(2) + eol}})
            .line(30, {{st::kEndif, eol}})
            .line(40, {{st::kNext, var(0) + eol}})
            .line(50, {{st::kSeparator, ""}});
    std::string zeroLength = Program().line(10, {{st::kEnd, eol}}).file();
    zeroLength[15 + 2] = 0;  // no names: the lines begin after the 00 that ends the name table
    struct Seed {
        const char* name;
        std::string bytes;
    };
    const Seed seeds[] = {
        {"atari.bas", atari.file()},
        {"turbo.bas", turbo.file()},
        {"hidden_names.bas", atari.fileWithNameTable("\x9B\x9B\x9B")},
        {"zero_length.bas", zeroLength},
        {"tail.bas", atari.file(0x140)},
    };
    for (const Seed& s : seeds) {
        if (!writeSeed(dir + "/" + s.name, Bytes(s.bytes.begin(), s.bytes.end()))) return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "Usage: mkseeds DIR\n");
        return 1;
    }
    const std::string root = argv[1];
    for (const char* sub : {"", "/image", "/write", "/windows", "/dcm", "/dcmimage", "/atx", "/pro", "/gzip", "/brakken",
                            "/xexmap", "/basic", "/container"}) {
        if (!makeDir(root + sub)) {
            std::fprintf(stderr, "mkseeds: cannot make %s%s: %s\n", root.c_str(), sub, std::strerror(errno));
            return 1;
        }
    }
    if (!writeImageSeeds(root + "/image") || !writeWriteSeeds(root + "/write") ||
        !writeWindowSeeds(root + "/windows") || !writeDcmSeeds(root + "/dcm") ||
        !writeDcmSeeds(root + "/dcmimage") || !writeAtxSeeds(root + "/atx") || !writeProSeeds(root + "/pro") ||
        !writeGzipSeeds(root + "/gzip") || !writeBrakkenSeeds(root + "/brakken") ||
        !writeBrakkenSeeds(root + "/xexmap") || !writeBasicSeeds(root + "/basic") ||
        // The container table meets every kind of image.
        !writeImageSeeds(root + "/container") || !writeAtxSeeds(root + "/container") ||
        !writeProSeeds(root + "/container") || !writeGzipSeeds(root + "/container") ||
        !writeDcmSeeds(root + "/container")) {
        std::fprintf(stderr, "mkseeds: cannot write the seeds in %s: %s\n", root.c_str(), std::strerror(errno));
        return 1;
    }
    return 0;
}
