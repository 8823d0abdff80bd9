// Writes the fuzz targets' seeds that the test-image builder and the test DCM
// encoder make: `mkseeds DIR` fills DIR/image, DIR/dcm and DIR/brakken. Each seed
// is a small, sound input that reaches one more structure than the others, so the
// fuzzer starts from every path through the readers rather than finding them.
#include "dcmtoatr_encoder.h"
#include "tests/support/imagebuilder.h"

#include <sys/stat.h>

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

dcmtest::Disk dcmDisk(const Bytes& atr) {
    return dcmtest::DiskFromAtr(std::string(atr.begin(), atr.end()));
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

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "Usage: mkseeds DIR\n");
        return 1;
    }
    const std::string root = argv[1];
    for (const char* sub : {"", "/image", "/dcm", "/brakken"}) {
        if (!makeDir(root + sub)) {
            std::fprintf(stderr, "mkseeds: cannot make %s%s: %s\n", root.c_str(), sub, std::strerror(errno));
            return 1;
        }
    }
    if (!writeImageSeeds(root + "/image") || !writeDcmSeeds(root + "/dcm") || !writeBrakkenSeeds(root + "/brakken")) {
        std::fprintf(stderr, "mkseeds: cannot write the seeds in %s: %s\n", root.c_str(), std::strerror(errno));
        return 1;
    }
    return 0;
}
