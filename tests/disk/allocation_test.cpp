// Allocation trusts no bitmap over the file system's own structure. Disks whose
// bitmap marks the boot sectors (also those of a boot record that loads more
// than three), the VTOC or the bitmap, a directory's sectors or the maps of a
// directory free are filled to the last sector they can give: nothing is ever
// allocated in those sectors, and the room shown counts none of them. A disk
// whose checker finds sectors held twice is refused for writing before
// anything is written, and can still be read.
#include "messages.h"
#include "spartadisk.h"
#include "writetest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

using namespace imgbuild;

namespace {

using Sectors = std::vector<unsigned>;

void markFreeInVtoc(DiskImage& img, const Sectors& sectors) {
    for (unsigned s : sectors) {
        img.sector(360)[10 + s / 8] = static_cast<std::uint8_t>(img.sector(360)[10 + s / 8] | 0x80 >> (s % 8));
    }
    img.setLe16(360, 3, img.le16(360, 3) + static_cast<unsigned>(sectors.size()));
}

// The same on DOS 2.5, whose second VTOC holds a copy of the bits of sectors
// 48-719: the copy is made sector 360's again, as DOS 2.5 keeps them.
void markFreeInDos25Vtoc(DiskImage& img, const Sectors& sectors) {
    markFreeInVtoc(img, sectors);
    std::copy(img.sector(360) + 16, img.sector(360) + 100, img.sector(1024));
}

void markFreeInBitmap(DiskImage& img, const SpartaBuilder& b, const Sectors& sectors) {
    for (unsigned s : sectors) b.setFree(img, s, true);
    img.setLe16(1, 13, img.le16(1, 13) + static_cast<unsigned>(sectors.size()));
}

Sectors range(unsigned first, unsigned last) {
    Sectors out;
    for (unsigned s = first; s <= last; ++s) out.push_back(s);
    return out;
}

// A SpartaDOS directory's maps and the data sectors they list, as built.
Sectors directorySectors(const DiskImage& img, unsigned firstMap) {
    Sectors out;
    for (unsigned map = firstMap; map != 0; map = img.le16(map, 0)) {
        out.push_back(map);
        for (unsigned w = 2; w < img.bps() / 2; ++w) {
            if (unsigned s = img.le16(map, 2 * w)) out.push_back(s);
        }
    }
    return out;
}

struct LyingDisk {
    DiskImage image;
    Sectors guarded;   // the sectors the bitmap calls free that no file may have
    Sectors bootCode;  // of those, the boot code's, which no write touches
};

struct Row {
    const char* what;
    std::function<LyingDisk()> make;
};

std::vector<Row> rows() {
    auto dos = [] {
        AdosBuilder b(AdosBuilder::Density::Single);
        b.addFile("KEEP", "DAT", patternBytes(600, 1));
        return b.image();
    };
    auto sparta = [](SpartaBuilder& b) {
        const int sub = b.addDir(SpartaBuilder::mainDir, "SUB");
        b.addFile(sub, "INNER", "DAT", patternBytes(300, 2));
        b.addFile(SpartaBuilder::mainDir, "KEEP", "DAT", patternBytes(600, 1));
        return sub;
    };
    return {
        {"Atari DOS 2.x: the boot sectors",
         [=] {
             DiskImage img = dos();
             markFreeInVtoc(img, {1, 2, 3});
             return LyingDisk{img, {1, 2, 3}, {2, 3}};
         }},
        {"Atari DOS 2.x: a boot record that loads 51 sectors, which the VTOC calls free",
         [] {
             AdosBuilder b(AdosBuilder::Density::Single);
             DiskImage img = b.image();
             img.sector(1)[1] = 0x33;
             for (unsigned s = 4; s <= 51; ++s) std::fill(img.sector(s), img.sector(s) + 128, 0xB0);
             return LyingDisk{img, range(1, 51), range(2, 51)};
         }},
        {"Atari DOS 2.x: the VTOC",
         [=] {
             DiskImage img = dos();
             markFreeInVtoc(img, {360});
             return LyingDisk{img, {360}, {}};
         }},
        {"Atari DOS 2.x: the directory",
         [=] {
             DiskImage img = dos();
             markFreeInVtoc(img, range(361, 368));
             return LyingDisk{img, range(361, 368), {}};
         }},
        {"Atari DOS 2.5: the boot sectors, the VTOC and the directory",
         [] {
             AdosBuilder b(AdosBuilder::Density::Enhanced);
             b.addFile("KEEP", "DAT", patternBytes(600, 1));
             DiskImage img = writetest::dos25Image(b);
             Sectors lied{1, 2, 3, 360};
             for (unsigned s : range(361, 368)) lied.push_back(s);
             markFreeInDos25Vtoc(img, lied);
             return LyingDisk{img, lied, {2, 3}};
         }},
        {"Atari DOS 2.5: a boot record that loads 51 sectors, which both VTOCs call free",
         [] {
             DiskImage img = writetest::dos25Image(AdosBuilder(AdosBuilder::Density::Enhanced));
             img.sector(1)[1] = 0x33;
             for (unsigned s = 4; s <= 51; ++s) std::fill(img.sector(s), img.sector(s) + 128, 0xB0);
             return LyingDisk{img, range(1, 51), range(2, 51)};
         }},
        {"MyDOS: the boot sectors, the VTOC and the main directory",
         [] {
             MydosBuilder b(128, 1040);
             b.addFile(MydosBuilder::root, "KEEP", "DAT", patternBytes(600, 1));
             Sectors lied = range(1, 3);
             for (unsigned s = 360 - b.vtocSectors() + 1; s <= 368; ++s) lied.push_back(s);
             for (unsigned s : lied) b.setFree(s, true);
             return LyingDisk{b.image(), lied, {2, 3}};
         }},
        {"MyDOS: a subdirectory's sectors",
         [] {
             MydosBuilder b(128, 720);
             const int sub = b.addDir(MydosBuilder::root, "SUB");
             b.addFile(sub, "INNER", "DAT", patternBytes(300, 2));
             b.addFile(MydosBuilder::root, "KEEP", "DAT", patternBytes(600, 1));
             const Sectors dir = range(b.dirFirst(sub), b.dirFirst(sub) + 7);
             for (unsigned s : dir) b.setFree(s, true);
             return LyingDisk{b.image(), dir, {}};
         }},
        {"MyDOS: a boot record that loads 51 sectors, which the VTOC calls free",
         [] {
             MydosBuilder b(128, 720);
             DiskImage img = b.image();
             img.sector(1)[1] = 0x33;
             for (unsigned s = 4; s <= 51; ++s) std::fill(img.sector(s), img.sector(s) + 128, 0xB0);
             return LyingDisk{img, range(1, 51), range(2, 51)};
         }},
        {"SpartaDOS: the boot sectors",
         [=] {
             SpartaBuilder b(128, 720);
             sparta(b);
             DiskImage img = b.build();
             markFreeInBitmap(img, b, {1, 2, 3});
             return LyingDisk{img, {1, 2, 3}, {2, 3}};
         }},
        {"SpartaDOS: a boot record that loads 20 sectors",
         [] {
             SpartaBuilder b(256, 1440);
             DiskImage img = b.build();
             img.sector(1)[1] = 20;
             Sectors lied;
             for (unsigned s = 1; s <= 20; ++s) {
                 if (!b.isFree(img, s)) lied.push_back(s);
             }
             markFreeInBitmap(img, b, lied);
             for (unsigned s = 1; s <= 20; ++s) {
                 if (b.isFree(img, s) && std::count(lied.begin(), lied.end(), s) == 0) {
                     std::fill(img.sector(s), img.sector(s) + 256, 0xB0);
                 }
             }
             return LyingDisk{img, range(1, 20), {2, 3}};
         }},
        {"SpartaDOS: the bitmap",
         [=] {
             SpartaBuilder b(128, 2000);
             sparta(b);
             DiskImage img = b.build();
             const Sectors bitmap = range(4, 4 + b.bitmapSectors() - 1);
             markFreeInBitmap(img, b, bitmap);
             return LyingDisk{img, bitmap, {}};
         }},
        {"SpartaDOS: the main directory's map and sectors",
         [=] {
             SpartaBuilder b(128, 720);
             sparta(b);
             DiskImage img = b.build();
             const Sectors dir = directorySectors(img, b.dirMap(SpartaBuilder::mainDir));
             markFreeInBitmap(img, b, dir);
             return LyingDisk{img, dir, {}};
         }},
        {"SpartaDOS: a subdirectory's map and sectors",
         [=] {
             SpartaBuilder b(256, 720);
             const int sub = sparta(b);
             DiskImage img = b.build();
             const Sectors dir = directorySectors(img, b.dirMap(sub));
             markFreeInBitmap(img, b, dir);
             return LyingDisk{img, dir, {}};
         }},
    };
}

// Every sector of a listed file: its chain (DOS 2.x), its maps and the data
// sectors they list (SpartaDOS), read from the medium.
Sectors sectorsOf(const TMemoryDevice& dev, const TFile& f, bool sparta) {
    Sectors out;
    const unsigned bps = dev.BytesPerSector();
    auto le16 = [&](unsigned n, unsigned ofs) {
        const uchar* p = dev.Sector(static_cast<ushort>(n)) + ofs;
        return static_cast<unsigned>(p[0] | p[1] << 8);
    };
    for (unsigned s = f.Start, guard = 0; s != 0 && s <= dev.SectorCount() && guard <= dev.SectorCount(); ++guard) {
        out.push_back(s);
        if (sparta) {
            for (unsigned w = 2; w < bps / 2; ++w) {
                if (unsigned data = le16(s, 2 * w)) out.push_back(data);
            }
            s = le16(s, 0);
        } else {
            const uchar* p = dev.Sector(static_cast<ushort>(s));
            s = (p[bps - 3] & 0x03) << 8 | p[bps - 2];
        }
    }
    return out;
}

// The longest file that the volume says fits; found by halving.
std::uint64_t largestFitting(TVolume& v) {
    std::uint64_t lo = 0, hi = 1 << 24;
    while (lo < hi) {
        const std::uint64_t mid = (lo + hi + 1) / 2;
        if (v.Fits(mid, nullptr)) {
            lo = mid;
        } else {
            hi = mid - 1;
        }
    }
    return lo;
}

TEST(Allocation, NothingIsEverAllocatedInTheStructureThatTheBitmapCallsFree) {
    for (const Row& row : rows()) {
        SCOPED_TRACE(row.what);
        writetest::Answers answers(writetest::yesToAll());
        const LyingDisk lying = row.make();
        writetest::MemDisk m(lying.image);
        TAtariDisk& d = *m.disk;
        d.ReadDir(0, 0);
        std::vector<Bytes> held;
        for (unsigned s : lying.guarded) held.emplace_back(m.dev->Sector(static_cast<ushort>(s)), m.dev->Sector(static_cast<ushort>(s)) + d.GetBPS());
        // Filled to its last sector: first the largest file it takes, then,
        // while anything is left, files of one byte.
        const std::uint64_t size = largestFitting(d.Volume());
        ASSERT_GT(size, 0u);
        writetest::PcDir pc;
        ASSERT_EQ(d.CopyInFile(pc.put("big.dat", patternBytes(size, 3)).c_str()), 1) << writetest::joined(answers.shown);
        d.ReadDir(0, 0);
        for (int i = 0; d.Volume().Allocatable() > 0 && i < 8; ++i) {
            const std::string name = "tiny" + std::to_string(i);
            if (!d.Volume().Fits(1, nullptr)) break;
            ASSERT_EQ(d.CopyInFile(pc.put(name, {0x55}).c_str()), 1) << writetest::joined(answers.shown);
            d.ReadDir(0, 0);
        }
        EXPECT_EQ(d.Volume().Fits(1, nullptr), 0) << "full";
        if (d.GetDosType() == 'S') {
            EXPECT_EQ(d.Sparta_AllocSector(1), 0);
            EXPECT_EQ(d.Sparta_AllocSector(0), 0);
        }
        // No file holds a guarded sector, and the checker finds no sector held twice.
        d.ReadDir(0, 0);
        for (ccIndex i = 0; i < d.GetDir()->getCount(); ++i) {
            const TFile& f = *d.GetDir()->at(i);
            if (f.State & (fsDeleted | fsSubDir)) continue;
            for (unsigned s : sectorsOf(*m.dev, f, d.GetDosType() == 'S')) {
                EXPECT_EQ(std::count(lying.guarded.begin(), lying.guarded.end(), s), 0)
                    << "sector " << s << " was given to " << writetest::nameOf(&f);
            }
        }
        for (const TFinding& f : d.CheckVolume()) EXPECT_FALSE(endangersWriting(f)) << f.text;
        // What no write of a copy-in touches is as it was: the boot code.
        for (std::size_t i = 0; i < lying.guarded.size(); ++i) {
            const unsigned s = lying.guarded[i];
            if (std::count(lying.bootCode.begin(), lying.bootCode.end(), s) == 0) continue;
            EXPECT_EQ(Bytes(m.dev->Sector(static_cast<ushort>(s)), m.dev->Sector(static_cast<ushort>(s)) + d.GetBPS()),
                      held[i])
                << "sector " << s;
        }
        EXPECT_EQ(writetest::readBack(d, "BIG", "DAT"), patternBytes(size, 3));
        if (writetest::entryNamed(d, "KEEP", "DAT") != nullptr) {
            EXPECT_EQ(writetest::readBack(d, "KEEP", "DAT"), patternBytes(600, 1));
        }
    }
}

// A file that lies where the boot record, loading more than three sectors,
// counts its own: a delete frees its sectors in the bitmap (the checker finds
// none left in use by no one), no copy-in is given them afterwards, and the room
// of an overwrite counts none of them.
TEST(Allocation, AFileInTheSectorsOfALongBootRecordIsDeletedWholeAndTheyAreNotGivenAgain) {
    struct BootRow {
        const char* what;
        std::function<std::pair<DiskImage, Sectors>()> make;  // the disk and OLD.DAT's sectors
    };
    const BootRow bootRows[] = {
        {"Atari DOS 2.x",
         [] {
             AdosBuilder b(AdosBuilder::Density::Single);
             b.addFile("OLD", "DAT", patternBytes(600, 1));
             return std::make_pair(b.image(), b.fileSectors(0));
         }},
        {"MyDOS",
         [] {
             MydosBuilder b(128, 1040);
             const int old = b.addFile(MydosBuilder::root, "OLD", "DAT", patternBytes(600, 1));
             return std::make_pair(b.image(), b.fileSectors(old));
         }},
        {"SpartaDOS",
         [] {
             SpartaBuilder b(128, 720);
             const int old = b.addFile(SpartaBuilder::mainDir, "OLD", "DAT", patternBytes(600, 1));
             DiskImage img = b.build();
             Sectors held = b.fileChain(old).maps;
             held.insert(held.end(), b.fileChain(old).data.begin(), b.fileChain(old).data.end());
             return std::make_pair(img, held);
         }},
    };
    for (const BootRow& row : bootRows) {
        SCOPED_TRACE(row.what);
        writetest::Answers answers(writetest::yesToAll());
        auto [img, held] = row.make();
        const unsigned bootEnd = *std::max_element(held.begin(), held.end());
        ASSERT_LT(bootEnd, 256u);
        img.sector(1)[1] = static_cast<std::uint8_t>(bootEnd);
        writetest::MemDisk m(img);
        TAtariDisk& d = *m.disk;
        d.ReadDir(0, 0);
        ASSERT_EQ(writetest::findings(d), "");
        const unsigned freeBefore = d.GetFree();
        // An overwrite of OLD.DAT counts none of its sectors as room either.
        const TVolume::TRoom room = d.Volume().Room(600, writetest::entryNamed(d, "OLD", "DAT"));
        EXPECT_EQ(room.have, d.Volume().Allocatable());
        ASSERT_EQ(d.DeleteFile(writetest::entryNamed(d, "OLD", "DAT")), 1) << writetest::joined(answers.shown);
        EXPECT_EQ(writetest::findings(d), "");
        EXPECT_EQ(d.GetFree(), freeBefore + held.size());
        writetest::PcDir pc;
        ASSERT_EQ(d.CopyInFile(pc.put("new.dat", patternBytes(600, 2)).c_str()), 1) << writetest::joined(answers.shown);
        d.ReadDir(0, 0);
        const TFile* added = writetest::entryNamed(d, "NEW", "DAT");
        ASSERT_NE(added, nullptr);
        for (unsigned s : sectorsOf(*m.dev, *added, d.GetDosType() == 'S')) {
            EXPECT_GT(s, bootEnd) << "sector " << s << " was given to NEW.DAT";
        }
        EXPECT_EQ(writetest::findings(d), "");
    }
}

// Two owners for one sector: a write would take it from one of them.
struct SharedRow {
    const char* what;
    std::function<DiskImage()> make;
};

std::vector<SharedRow> sharedRows() {
    return {
        {"Atari DOS 2.x: a chain that runs into another file's sector",
         [] {
             AdosBuilder b(AdosBuilder::Density::Single);
             b.addFile("A", "DAT", patternBytes(300, 1));
             b.addFile("B", "DAT", patternBytes(300, 2));
             DiskImage img = b.image();
             const unsigned last = b.fileSectors(0).back();
             const unsigned other = b.fileSectors(1)[1];
             img.sector(last)[125] = static_cast<std::uint8_t>(other >> 8);
             img.sector(last)[126] = static_cast<std::uint8_t>(other & 0xFF);
             return img;
         }},
        {"SpartaDOS: a map that lists another file's sector",
         [] {
             SpartaBuilder b(128, 720);
             const int a = b.addFile(SpartaBuilder::mainDir, "A", "DAT", patternBytes(300, 1));
             const int other = b.addFile(SpartaBuilder::mainDir, "B", "DAT", patternBytes(300, 2));
             DiskImage img = b.build();
             img.setLe16(b.fileChain(a).maps[0], 4 + 2 * 2, b.fileChain(other).data[0]);
             return img;
         }},
    };
}

TEST(Allocation, ADiskWithSectorsHeldTwiceIsRefusedForWritingAndReadAsItIs) {
    for (const SharedRow& row : sharedRows()) {
        SCOPED_TRACE(row.what);
        writetest::Answers answers(writetest::yesToAll());
        writetest::MemDisk m(row.make());
        TAtariDisk& d = *m.disk;
        d.ReadDir(0, 0);
        const Bytes before = m.medium();
        writetest::PcDir pc;
        EXPECT_EQ(d.CopyInFile(pc.put("new.dat", patternBytes(50, 4)).c_str()), 0);
        EXPECT_EQ(d.DeleteFile(writetest::entryNamed(d, "A", "DAT")), 0);
        ASSERT_EQ(answers.shown.size(), 2u) << writetest::joined(answers.shown);
        for (const std::string& text : answers.shown) {
            EXPECT_EQ(text.rfind("The disk has errors: Sector ", 0), 0u) << text;
            EXPECT_NE(text.find(" belongs to "), std::string::npos) << text;
            EXPECT_NE(text.find(". Writing could destroy files."), std::string::npos) << text;
        }
        EXPECT_EQ(m.medium(), before);
        EXPECT_EQ(m.dev->Writes(), 0u);
        // Reading stays possible.
        EXPECT_EQ(writetest::readBack(d, "B", "DAT"), patternBytes(300, 2));
    }
}

// A directory whose header gives a length past the sectors its maps list (a
// real disk is written so; the checker warns of it) is read as far as those
// sectors go, as the listing reads it: the disk takes a file, and none of the
// directory's sectors is handed out.
TEST(Allocation, ADirectoryLongerThanItsMapsListIsWrittenAsFarAsItsSectorsGo) {
    writetest::Answers answers(writetest::yesToAll());
    SpartaBuilder b(256, 720);
    b.addFile(SpartaBuilder::mainDir, "KEEP", "DAT", patternBytes(600, 1));
    DiskImage img = b.build();
    const Sectors dir = directorySectors(img, b.dirMap(SpartaBuilder::mainDir));
    ASSERT_EQ(dir.size(), 2u) << "a map and one data sector";
    img.sector(dir[1])[3] = 4071 & 0xFF;  // the header's length: 16 sectors' worth
    img.sector(dir[1])[4] = 4071 >> 8;
    writetest::MemDisk m(img);
    TAtariDisk& d = *m.disk;
    d.ReadDir(0, 0);
    writetest::PcDir pc;
    ASSERT_EQ(d.CopyInFile(pc.put("new.dat", patternBytes(3000, 4)).c_str()), 1) << writetest::joined(answers.shown);
    EXPECT_EQ(writetest::readBack(d, "NEW", "DAT"), patternBytes(3000, 4));
    EXPECT_EQ(writetest::readBack(d, "KEEP", "DAT"), patternBytes(600, 1));
    for (const TFinding& f : d.CheckVolume()) EXPECT_EQ(f.severity, TSeverity::warning) << f.text;
}

}  // namespace
