// MyDOS: which disks are MyDOS's, its VTOC of several sectors for every size,
// each file's links in the form its flags name, subdirectories, and the writes:
// copy-in and delete on every size and in subdirectories, a full disk and a
// full directory, the DOS's own sectors never handed out, and a disk left whole
// by a write that fails or a medium that goes away at any write.
#include "disk/blankdisk.h"
#include "writetest.h"

#include <gtest/gtest.h>

#include <functional>

using namespace writetest;
using imgbuild::AdosBuilder;
using imgbuild::DiskImage;
using imgbuild::MydosBuilder;
using imgbuild::patternBytes;

namespace {

constexpr int root = MydosBuilder::root;

const uchar* entryAt(const TMemoryDevice& dev, unsigned dirFirst, unsigned slot) {
    return dev.Sector(static_cast<ushort>(dirFirst + slot / 8)) + (slot % 8) * 16;
}

// The sectors of a file along its links, in the form its flags name.
std::vector<unsigned> chainOf(const TMemoryDevice& dev, const uchar* entry) {
    const unsigned bps = dev.BytesPerSector();
    const bool long16 = (entry[0] & 0x04) != 0;
    std::vector<unsigned> chain;
    for (unsigned s = readLe16(entry + 3); s != 0 && s <= dev.SectorCount() && chain.size() <= dev.SectorCount();) {
        chain.push_back(s);
        const uchar* p = dev.Sector(static_cast<ushort>(s));
        s = (long16 ? p[bps - 3] : p[bps - 3] & 3) << 8 | p[bps - 2];
    }
    return chain;
}

unsigned freeCount(const TMemoryDevice& dev) {
    return readLe16(dev.Sector(360) + 3);
}

// The listing's entry of the directory of first (0 the main one).
TFile* listedIn(TAtariDisk& d, int first, const std::string& name, const std::string& ext) {
    d.ReadDir(1, first);
    return entryNamed(d, name, ext);
}

DiskImage withDirs(unsigned bps, unsigned sectors) {
    MydosBuilder b(bps, sectors);
    const int dir = b.addDir(root, "DIR1");
    b.addFile(root, "A", "DAT", patternBytes(300, 1));
    b.addFile(dir, "B", "DAT", patternBytes(700, 2));
    return b.image();
}

// ---- which disks are MyDOS's -----------------------------------------------------------

struct ProbeCase {
    const char* what;
    std::function<DiskImage()> make;
    const char* volume;
};

TEST(MydosProbe, MyDosIsToldApartFromDos20And25) {
    const ProbeCase cases[] = {
        {"a MyDOS disk of 720 sectors: 708 usable", [] { return MydosBuilder(128, 720).image(); }, "MyDOS"},
        {"of double density", [] { return MydosBuilder(256, 720).image(); }, "MyDOS"},
        {"format code 3 on 720 x 256, as MyDOS 4.50 writes it",
         [] {
             MydosBuilder b(256, 720);
             b.image().sector(360)[0] = 3;
             return b.image();
         },
         "MyDOS"},
        {"1040 sectors: code 3, VTOC 359-360", [] { return MydosBuilder(128, 1040).image(); }, "MyDOS"},
        {"65535 sectors of 128 bytes", [] { return MydosBuilder(128, 65535).image(); }, "MyDOS"},
        {"a DOS 2.0 disk of 707 sectors", [] { return AdosBuilder(AdosBuilder::Density::Single).image(); },
         "Atari DOS 2.x"},
        {"code 3 on a 720-sector disk of 707 (Top DOS)",
         [] {
             AdosBuilder b(AdosBuilder::Density::Single);
             b.setVtocCode(3);
             b.addFile("A", "", patternBytes(100));
             return b.image();
         },
         "Atari DOS 2.x"},
        {"DOS 2.5 enhanced density", [] { return dos25Image(AdosBuilder(AdosBuilder::Density::Enhanced)); },
         "Atari DOS 2.x"},
        {"code 4 on 1040 sectors whose sectors 357-359 are free: no MyDOS VTOC",
         [] {
             AdosBuilder b(AdosBuilder::Density::Enhanced);
             b.setVtocCode(4);
             return b.image();
         },
         "Atari DOS 2.x"},
        {"a DOS 2.0 disk whose subdirectory's sectors are free",
         [] {
             AdosBuilder b(AdosBuilder::Density::Single);
             b.setEntry(0, 0x10, 8, 400, "SUB", "");
             return b.image();
         },
         "Atari DOS 2.x"},
        {"a DOS 2.0 VTOC with a subdirectory in use",
         [] {
             AdosBuilder b(AdosBuilder::Density::Single);
             b.addFile("SUB", "", patternBytes(8 * 125));
             b.image().sector(361)[0] = 0x10;
             return b.image();
         },
         "MyDOS"},
        {"the boot record of xBIOS",
         [] {
             MydosBuilder b(128, 720);
             b.image().sector(1)[0] = 0x78;
             return b.image();
         },
         "MyDOS layout (xBIOS boot)"},
    };
    for (const ProbeCase& c : cases) {
        Answers answers;
        MemDisk m(c.make());
        EXPECT_STREQ(m.disk->Volume().Name(), c.volume) << c.what;
        EXPECT_TRUE(answers.shown.empty()) << c.what;
    }
}

// ---- the VTOC for every size --------------------------------------------------------------

struct SizeCase {
    unsigned bps, sectors;
    unsigned code, vtocSectors, usable;
};

// The table of the format's description: code, VTOC sectors from 360 down and
// usable sectors, as the blank format of MyDOS makes them for each size and as
// the builder of the tests (written apart from it) does; the formats that kvdisk
// new and Create new image offer are three of them.
TEST(MydosVtoc, EverySizeHasTheVtocMyDosFormats) {
    const SizeCase cases[] = {
        {128, 720, 2, 1, 708},     {256, 720, 2, 1, 708},     {128, 1040, 3, 2, 1027},
        {128, 1440, 3, 2, 1427},   {256, 1440, 3, 1, 1428},   {128, 2880, 4, 4, 2865},
        {256, 2880, 4, 2, 2867},   {256, 65535, 35, 33, 65491}, {128, 65535, 35, 66, 65458},
    };
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.sectors) + " x " + std::to_string(c.bps));
        TBlankFormat format = *findBlankFormat("mydos-sd");
        format.bps = c.bps;
        format.sectors = c.sectors;
        Bytes image;
        ASSERT_TRUE(writeBlankImage(format, [&](const uchar* data, std::size_t n) {
            image.insert(image.end(), data, data + n);
            return true;
        }));
        auto dev = TMemoryDevice::FromImage(image.data(), image.size(), true);
        ASSERT_NE(dev, nullptr);
        const uchar* v = dev->Sector(360);
        EXPECT_EQ(v[0], c.code);
        EXPECT_EQ(readLe16(v + 1), c.usable);
        EXPECT_EQ(readLe16(v + 3), c.usable);
        const MydosBuilder b(c.bps, c.sectors);
        EXPECT_EQ(b.vtocSectors(), c.vtocSectors);
        for (unsigned n = 2; n <= c.sectors; ++n) {
            ASSERT_TRUE(std::equal(b.image().sector(n), b.image().sector(n) + c.bps, dev->Sector(static_cast<ushort>(n))))
                << "sector " << n;
        }
        Answers answers;
        TAtariDisk d(std::move(dev), "memory");
        EXPECT_STREQ(d.Volume().Name(), "MyDOS");
        EXPECT_EQ(d.GetFree(), c.usable);
        EXPECT_EQ(d.Volume().Allocatable(), c.usable);
        EXPECT_EQ(d.Volume().MapFree(720), 1) << "sector 720 is a data sector";
        EXPECT_EQ(d.Volume().MapFree(361 - c.vtocSectors), 0) << "the VTOC's last sector";
        EXPECT_EQ(findings(d), "");
    }
    for (const char* name : {"mydos-sd", "mydos-dd", "mydos-hd"}) {
        ASSERT_NE(findBlankFormat(name), nullptr) << name;
    }
    EXPECT_EQ(findBlankFormat("mydos-hd")->sectors, 65535u);
    EXPECT_FALSE(findBlankFormat("mydos-hd")->shipped) << "made when chosen, no file of zeros";
}

// ---- links and directories ---------------------------------------------------------------

// The flags decide a file's links, not the disk's size: a 16-bit file on a
// small disk and a DOS 2 form file on a large one read alike; the files of a
// subdirectory carry their slot there as file number.
TEST(MydosRead, EachFileIsReadInTheFormItsFlagsName) {
    struct Case {
        const char* what;
        unsigned bps, sectors;
        std::uint8_t flags;
    } cases[] = {
        {"16-bit links on 720 sectors", 128, 720, 0x46},
        {"the DOS 2 form on 1040 sectors", 128, 1040, 0x42},
        {"16-bit links on 1040 sectors", 128, 1040, 0x46},
        {"16-bit links past sector 1023 of 2880 x 256", 256, 2880, 0x46},
    };
    for (const Case& c : cases) {
        Answers answers;
        MydosBuilder b(c.bps, c.sectors);
        b.addFile(root, "FILLER", "", patternBytes(c.bps * (c.sectors > 1100 ? 1100 : 10), 9));
        const int dir = b.addDir(root, "SUB");
        b.addFile(dir, "FIRST", "", patternBytes(10, 3));
        b.addFile(dir, "TEST", "DAT", patternBytes(c.bps * 5 + 7, 4), c.flags);
        MemDisk m(b.image());
        TAtariDisk& d = *m.disk;
        EXPECT_EQ(readBack(d, "TEST", "DAT", static_cast<int>(b.dirFirst(dir))), patternBytes(c.bps * 5 + 7, 4))
            << c.what;
        EXPECT_EQ(readBack(d, "FIRST", "", static_cast<int>(b.dirFirst(dir))), patternBytes(10, 3)) << c.what;
        EXPECT_EQ(findings(d), "") << c.what;
        // Trace file follows the chain as the volume reads it.
        TFile* f = listedIn(d, static_cast<int>(b.dirFirst(dir)), "TEST", "DAT");
        ASSERT_NE(f, nullptr) << c.what;
        std::vector<unsigned> traced;
        for (bool ok = d.ReadSect(f->Start) != 0; ok && traced.size() < 10; ok = d.TraceFile() != 0) {
            traced.push_back(d.GetCurSector());
        }
        EXPECT_EQ(traced, b.fileSectors(2)) << c.what;
    }
}

std::string hex3(unsigned n) {
    char b[8];
    std::snprintf(b, sizeof b, "%3.3X", n);
    return b;
}

// The info line names the VTOC's sectors, the directories and the owner of a
// file's sector, whatever the form of its links.
TEST(MydosRead, TheInfoLineNamesEachSectorsOwner) {
    Answers answers;
    MydosBuilder b(128, 1040);
    const int dir = b.addDir(root, "DIR1");
    const int f = b.addFile(root, "LONG", "DAT", patternBytes(400, 1));
    MemDisk m(b.image());
    TAtariDisk& d = *m.disk;
    d.ReadDir(0, 0);
    const std::vector<unsigned>& chain = b.fileSectors(f);
    const std::string used = " Sector no. : " + hex3(chain[0]) + "    Used by file : LONG    .DAT    Bytes used by file : ";
    const struct {
        unsigned sector;
        std::string first, second;
    } rows[] = {
        {2, " Boot sector no. 2", ""},
        {359, "#167 VTOC sector", ""},
        {360, "#168 VTOC sector", ""},
        {362, "#16A Directory sector", ""},
        {b.dirFirst(dir) + 3, "#" + hex3(b.dirFirst(dir) + 3) + " Directory sector of DIR1", ""},
        {chain[0], used + "125", " File continuation at : " + hex3(chain[1])},
        {chain[3], " Sector no. : " + hex3(chain[3]) + "    Used by file : LONG    .DAT    Bytes used by file : 025",
         " Last file sector"},
        {900, "#384 Free sector", ""},
    };
    for (const auto& r : rows) {
        ASSERT_EQ(d.ReadSect(static_cast<ushort>(r.sector)), 1);
        TSectorDescription out;
        ASSERT_TRUE(d.DescribeCurrentSector(out)) << r.sector;
        EXPECT_EQ(out.first, r.first) << r.sector;
        EXPECT_EQ(out.second, r.second) << r.sector;
    }
}

// ---- writing -------------------------------------------------------------------------

struct WriteCase {
    const char* what;
    unsigned bps, sectors;
    unsigned left;               // free sectors left before the copy-in, the disk's last
    std::uint8_t flags;          // the new file's
    std::vector<unsigned> chain; // its sectors
};

// A disk of that size whose only free sectors are its `left` last: FILLER
// takes all others, lowest first.
DiskImage leaving(unsigned bps, unsigned sectors, unsigned left) {
    MydosBuilder b(bps, sectors);
    const unsigned all = b.freeSectors();
    b.addFile(root, "FILLER", "", patternBytes(static_cast<std::size_t>(all - left) * (bps - 3), 8));
    return b.image();
}

std::vector<unsigned> run(unsigned first, unsigned last) {
    std::vector<unsigned> out;
    for (unsigned s = first; s <= last; ++s) out.push_back(s);
    return out;
}

TEST(MydosCopyIn, ChainsRunThroughSector720AndPast1023) {
    const WriteCase cases[] = {
        {"sector 720 is the last of a 720-sector disk", 128, 720, 3, 0x42, {718, 719, 720}},
        {"a file of 16-bit links runs past 1023", 128, 1040, 20, 0x46, run(1021, 1040)},
        {"double density of 1440 sectors", 256, 1440, 4, 0x46, run(1437, 1440)},
    };
    for (const WriteCase& c : cases) {
        Answers answers;
        MemDisk m(leaving(c.bps, c.sectors, c.left));
        TAtariDisk& d = *m.disk;
        ASSERT_EQ(d.GetFree(), c.left) << c.what;
        PcDir pc;
        const Bytes bytes = patternBytes(c.chain.size() * (c.bps - 3) - 2, 5);
        pc.put("new.dat", bytes);
        ASSERT_EQ(d.CopyInFile(pc.path("new.dat").c_str()), 1) << c.what << "\n" << joined(answers.shown);
        const uchar* e = entryAt(*m.dev, 361, 1);
        EXPECT_EQ(e[0], c.flags) << c.what;
        EXPECT_EQ(chainOf(*m.dev, e), c.chain) << c.what;
        EXPECT_EQ(freeCount(*m.dev), c.left - c.chain.size()) << c.what;
        EXPECT_EQ(findings(d), "") << c.what;
        EXPECT_EQ(readBack(d, "NEW", "DAT"), bytes) << c.what;
        ASSERT_EQ(d.DeleteFile(listedIn(d, 0, "NEW", "DAT")), 1) << c.what;
        EXPECT_EQ(freeCount(*m.dev), c.left) << c.what;
        EXPECT_EQ(entryAt(*m.dev, 361, 1)[0], 0x80) << c.what;
        EXPECT_EQ(findings(d), "") << c.what;
    }
}

// Every free sector goes to a file that fills the disk; one more byte does not
// fit, and what was there stays.
TEST(MydosCopyIn, AFullDiskTakesEveryUsableSector) {
    for (unsigned bps : {128u, 256u}) {
        Answers answers;
        MemDisk m(MydosBuilder(bps, 720).image());
        TAtariDisk& d = *m.disk;
        PcDir pc;
        const Bytes bytes = patternBytes(708 * (bps - 3), 1);
        pc.put("all.dat", bytes);
        EXPECT_EQ(d.Volume().Fits(bytes.size(), nullptr), 1) << bps;
        EXPECT_EQ(d.Volume().Fits(bytes.size() + 1, nullptr), 0) << bps;
        ASSERT_EQ(d.CopyInFile(pc.path("all.dat").c_str()), 1) << bps;
        EXPECT_EQ(d.GetFree(), 0u) << bps;
        EXPECT_EQ(findings(d), "") << bps;
        EXPECT_EQ(readBack(d, "ALL", "DAT"), bytes) << bps;
        pc.put("more.dat", patternBytes(1));
        EXPECT_EQ(d.CopyInFile(pc.path("more.dat").c_str()), 0) << bps;
        EXPECT_EQ(answers.shown, (std::vector<std::string>{"more.dat needs 1 sector, 0 are free", "Cannot copy file. Continue ?\nmore.dat"}))
            << bps;
        EXPECT_EQ(findings(d), "") << bps;
    }
}

// A subdirectory takes 64 files and refuses the 65th; emptied again it is
// deleted as a file is, and its 8 sectors are free.
TEST(MydosCopyIn, ASubdirectoryIsFilledEmptiedAndDeleted) {
    Answers answers;
    MydosBuilder b(128, 1040);
    const int dir = b.addDir(root, "FULL");
    const unsigned first = b.dirFirst(dir);
    MemDisk m(b.image());
    TAtariDisk& d = *m.disk;
    const unsigned before = d.GetFree();
    PcDir pc;
    for (unsigned i = 0; i < 65; ++i) pc.put("f" + std::to_string(i) + ".dat", patternBytes(60 + i, i));
    d.SetDirName("FULL");
    ASSERT_EQ(d.ReadDir(0, static_cast<int>(first)), 1);
    EXPECT_EQ(d.CopyInFile(pc.pattern("f*.dat").c_str()), 0);
    EXPECT_EQ(answers.shown, (std::vector<std::string>{"No directory entries free\n", "Cannot copy file. Continue ?\nf9.dat"}));
    ASSERT_EQ(d.ReadDir(0, static_cast<int>(first)), 1);
    EXPECT_EQ(d.GetDir()->getCount(), 64);
    EXPECT_EQ(d.GetFree(), before - 64);
    EXPECT_EQ(findings(d), "");
    for (unsigned i : {0u, 33u, 63u}) {
        const std::string name = "F" + std::to_string(i);
        TFile* f = listedIn(d, static_cast<int>(first), name, "DAT");
        ASSERT_NE(f, nullptr) << name;
        EXPECT_EQ(readWithVolume(d, *f), patternBytes(60 + i, i)) << name;
    }
    TFile* full = listedIn(d, 0, "FULL", "");
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(d.DeleteFile(full), 0) << "a directory that lists files stays";
    ASSERT_EQ(d.ReadDir(0, static_cast<int>(first)), 1);
    std::vector<TFile*> files;
    for (ccIndex i = 0; i < d.GetDir()->getCount(); ++i) files.push_back(d.GetDir()->at(i));
    for (TFile* f : files) ASSERT_EQ(d.DeleteFile(f), 1) << f->Name;
    EXPECT_EQ(findings(d), "");
    ASSERT_EQ(d.DeleteFile(listedIn(d, 0, "FULL", "")), 1);
    EXPECT_EQ(d.GetFree(), before + 8);
    EXPECT_EQ(findings(d), "");
}

// Where the bitmap wrongly marks the DOS's own sectors or a directory's free,
// none of them is handed out.
TEST(MydosCopyIn, TheDossOwnSectorsAreNeverHandedOut) {
    Answers answers;
    MydosBuilder b(128, 1040);
    const int dir = b.addDir(root, "SUB");
    b.image().sector(1)[1] = 5;  // a boot record of 5 sectors, which no file holds
    b.setFree(4, false);
    b.setFree(5, false);
    const unsigned all = b.freeSectors();
    b.addFile(root, "FILLER", "", patternBytes(static_cast<std::size_t>(all) * 125, 8));
    std::vector<unsigned> system = {1, 2, 3, 4, 5, 359, 360, 361, 368};
    for (unsigned s = b.dirFirst(dir); s < b.dirFirst(dir) + 8; ++s) system.push_back(s);
    for (unsigned s : system) b.setFree(s, true);
    MemDisk m(b.image());
    TAtariDisk& d = *m.disk;
    EXPECT_EQ(d.Volume().Allocatable(), 0u);
    PcDir pc;
    pc.put("x.dat", patternBytes(10));
    EXPECT_EQ(d.CopyInFile(pc.path("x.dat").c_str()), 0);
    EXPECT_EQ(answers.shown, (std::vector<std::string>{"x.dat needs 1 sector, 0 are free", "Cannot copy file. Continue ?\nx.dat"}));
    EXPECT_EQ(readBack(d, "FILLER", ""), patternBytes(static_cast<std::size_t>(all) * 125, 8));
}

// A boot record that claims more sectors than a file left it: the file in
// them is deleted whole, its sectors free again, and none of them is handed out.
TEST(MydosDelete, AFileInSectorsABootRecordClaimsIsFreedWhole) {
    Answers answers(yesToAll());
    MydosBuilder b(128, 720);
    const int file = b.addFile(root, "README", "TXT", patternBytes(300));
    ASSERT_EQ(b.fileSectors(file), (std::vector<unsigned>{4, 5, 6}));
    b.image().sector(1)[1] = 40;
    MemDisk m(b.image());
    TAtariDisk& d = *m.disk;
    ASSERT_TRUE(d.CheckVolume().empty());
    const unsigned before = d.Volume().FreeCount();
    d.ReadDir(0, 0);
    ASSERT_EQ(d.DeleteFile(entryNamed(d, "README", "TXT")), 1);
    EXPECT_EQ(d.Volume().FreeCount(), before + 3);
    EXPECT_TRUE(d.CheckVolume().empty());
    PcDir pc;
    pc.put("x.dat", patternBytes(500, 2));
    d.ReadDir(0, 0);
    ASSERT_EQ(d.CopyInFile(pc.path("x.dat").c_str()), 1);
    for (unsigned s : chainOf(*m.dev, entryAt(*m.dev, 361, 0))) EXPECT_GT(s, 40u) << "a boot record's sector";
    EXPECT_TRUE(d.CheckVolume().empty());
}

// Whichever write of a copy-in, an overwrite or a delete fails, or the medium
// goes away at, the command fails and the disk, opened again, is as it was
// before it, byte for byte, every file whole.
TEST(MydosWriteFailures, EveryWriteFailingOrTheMediumGoneKeepsTheFiles) {
    struct Case {
        const char* what;
        bool copy;
        const char* pcName;
        int dir;  // 0 the root, 1 DIR1
    } cases[] = {
        {"a new file", true, "new.dat", 0},
        {"an overwrite", true, "a.dat", 0},
        {"a new file in a subdirectory", true, "c.dat", 1},
        {"a delete", false, "", 0},
        {"a delete in a subdirectory", false, "", 1},
    };
    for (unsigned sectors : {720u, 1040u}) {
        const DiskImage img = withDirs(128, sectors);
        const unsigned sub = img.le16(361, 3);
        for (const Case& c : cases) {
            const int first = c.dir == 0 ? 0 : static_cast<int>(sub);
            PcDir pc;
            pc.put(c.pcName[0] ? c.pcName : "unused", patternBytes(900, 7));
            auto run = [&](TAtariDisk& d) {
                d.ReadDir(0, first);
                if (c.copy) return d.CopyInFile(pc.path(c.pcName).c_str());
                return d.DeleteFile(entryNamed(d, c.dir == 0 ? "A" : "B", "DAT"));
            };
            const TJournalPlace place = testJournal("mydos write failures");
            unsigned writes = 0;
            {
                Answers answers(yesToAll());
                MemDisk m(img, &place);
                ASSERT_EQ(run(*m.disk), 1) << c.what;
                writes = static_cast<unsigned>(m.dev->Writes());
            }
            for (unsigned k = 1; k <= writes; ++k) {
                for (bool gone : {false, true}) {
                    const std::string where = std::string(c.what) + ", " + std::to_string(sectors) + " sectors, write " +
                                              std::to_string(k) + (gone ? ", the medium gone" : ", failing");
                    Answers answers(yesToAll());
                    MemDisk m(img, &place);
                    const Bytes medium = m.medium();
                    m.dev->FailWrite(k, EIO, gone);
                    EXPECT_EQ(run(*m.disk), 0) << where;
                    m.Reopen();
                    EXPECT_EQ(m.medium(), medium) << where;
                    for (const TFinding& f : m.disk->CheckVolume()) {
                        EXPECT_EQ(f.severity, TSeverity::warning) << where << ": " << f.text;
                    }
                    EXPECT_EQ(readBack(*m.disk, "A", "DAT"), patternBytes(300, 1)) << where;
                    EXPECT_EQ(readBack(*m.disk, "B", "DAT", static_cast<int>(sub)), patternBytes(700, 2)) << where;
                }
            }
        }
    }
}

}  // namespace
