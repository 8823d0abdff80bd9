// The repair of what the checker finds, on every file system it writes: the
// checker's broken disks (a wrong free count, a file's sectors marked free,
// sectors in use that belong to nothing, a copy-in of a writer without a
// journal killed before its entry, sectors two files hold) repaired, then
// clean where they can be and with what cannot be mended left as it was; the
// files' bytes the same in every case.
#include "disk/repair.h"
#include "tests/disk/writetest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

using imgbuild::Bytes;
using imgbuild::DiskImage;
using imgbuild::patternBytes;
using writetest::MemDisk;

enum class Fs { dos20, dos25, mydos, sparta };
enum class Damage { none, freeCount, markedFree, leaked, killedCopyIn, shared, length };

// The bitmap bit of sector s: free or in use, as each file system keeps it.
void setBit(Fs fs, DiskImage& img, unsigned s, bool free) {
    // SpartaDOS: the builder's bitmap from sector 4; the DOS 2 family: sector 360 from byte 10.
    std::uint8_t* byte = fs == Fs::sparta ? img.sector(4 + (s / 8) / img.bps()) + (s / 8) % img.bps()
                                          : img.sector(360) + 10 + s / 8;
    const auto mask = static_cast<std::uint8_t>(0x80u >> (s % 8));
    *byte = static_cast<std::uint8_t>(free ? *byte | mask : *byte & ~mask);
}

struct Built {
    DiskImage img{128, 720};
    std::vector<unsigned> keep;  // KEEP.DAT's data sectors
    std::vector<unsigned> big;   // BIG.DAT's
};

// KEEP.DAT (300 bytes) and BIG.DAT (1200 bytes) on the file system given.
Built build(Fs fs) {
    Built b;
    if (fs == Fs::sparta) {
        imgbuild::SpartaBuilder s(128, 720);
        const int k = s.addFile(imgbuild::SpartaBuilder::mainDir, "KEEP", "DAT", patternBytes(300, 1));
        const int g = s.addFile(imgbuild::SpartaBuilder::mainDir, "BIG", "DAT", patternBytes(1200, 2));
        b.img = s.build();
        b.keep = s.fileChain(k).data;
        b.big = s.fileChain(g).data;
        return b;
    }
    if (fs == Fs::mydos) {
        imgbuild::MydosBuilder m(128, 720);
        b.keep = m.fileSectors(m.addFile(imgbuild::MydosBuilder::root, "KEEP", "DAT", patternBytes(300, 1)));
        b.big = m.fileSectors(m.addFile(imgbuild::MydosBuilder::root, "BIG", "DAT", patternBytes(1200, 2)));
        b.img = m.image();
        return b;
    }
    imgbuild::AdosBuilder a(fs == Fs::dos20 ? imgbuild::AdosBuilder::Density::Single
                                            : imgbuild::AdosBuilder::Density::Enhanced);
    b.keep = a.fileSectors(a.addFile("KEEP", "DAT", patternBytes(300, 1)));
    b.big = a.fileSectors(a.addFile("BIG", "DAT", patternBytes(1200, 2)));
    b.img = fs == Fs::dos20 ? a.image() : writetest::dos25Image(a);
    return b;
}

// The free count's place: the boot sector's on SpartaDOS, the VTOC's else.
void addToFreeCount(Fs fs, DiskImage& img, int n) {
    const unsigned sector = fs == Fs::sparta ? 1 : 360;
    const unsigned ofs = fs == Fs::sparta ? 13 : 3;
    img.setLe16(sector, ofs, static_cast<unsigned>(static_cast<int>(img.le16(sector, ofs)) + n));
}

DiskImage damaged(Fs fs, Damage damage) {
    Built b = build(fs);
    DiskImage& img = b.img;
    switch (damage) {
        case Damage::none: break;
        case Damage::freeCount: addToFreeCount(fs, img, 7); break;
        case Damage::markedFree:
            setBit(fs, img, b.big[1], true);
            addToFreeCount(fs, img, 1);
            break;
        case Damage::leaked:
            for (unsigned s = 600; s < 610; ++s) setBit(fs, img, s, false);
            addToFreeCount(fs, img, -10);
            break;
        case Damage::killedCopyIn:
            // A writer without a journal wrote a file's data and its bitmap and
            // was killed before its entry: the sectors hold bytes, nobody's.
            for (unsigned s = 500; s < 504; ++s) {
                std::fill(img.sector(s), img.sector(s) + img.bps(), static_cast<std::uint8_t>(s));
                setBit(fs, img, s, false);
            }
            addToFreeCount(fs, img, -4);
            break;
        case Damage::length:
            // BIG's entry gives 3 sectors more than its chain has (SpartaDOS:
            // a length that its maps cannot hold).
            if (fs == Fs::sparta) {
                const unsigned dirData = img.le16(imgbuild::SpartaBuilder(128, 720).dirMap(0), 4);
                img.sector(dirData)[2 * 23 + 3 + 1] = 0x40;
            } else {
                img.setLe16(361, 16 + 1, static_cast<unsigned>(b.big.size() + 3));
            }
            break;
        case Damage::shared:
            // KEEP's first data sector is BIG's first now; KEEP's own is nobody's.
            if (fs == Fs::sparta) {
                const unsigned dirData = img.le16(imgbuild::SpartaBuilder(128, 720).dirMap(0), 4);
                img.setLe16(img.le16(dirData, 23 + 1), 4, b.big[0]);
            } else {
                std::uint8_t* e = img.sector(361);
                e[3] = static_cast<std::uint8_t>(b.big[0] & 0xFF);
                e[4] = static_cast<std::uint8_t>(b.big[0] >> 8);
            }
            break;
    }
    return img;
}

struct Case {
    const char* name;
    Fs fs;
    Damage damage;
    bool clean;  // the checker finds nothing after the repair
};

bool hasCode(const std::vector<TFinding>& fs, const std::string& code) {
    return std::any_of(fs.begin(), fs.end(), [&](const TFinding& f) { return f.code == code; });
}

class Repair : public ::testing::TestWithParam<Case> {};

TEST_P(Repair, MendsWhatItCanAndNoFilesBytes) {
    const Case& c = GetParam();
    MemDisk m(damaged(c.fs, c.damage));
    TAtariDisk& d = *m.disk;
    const std::vector<TFinding> before = d.CheckVolume();
    EXPECT_EQ(before.empty(), c.damage == Damage::none);
    const Bytes keep = writetest::readBack(d, "KEEP", "DAT");
    const Bytes big = writetest::readBack(d, "BIG", "DAT");
    const Bytes medium = m.medium();
    TRepair r;
    writetest::Answers answers;
    ASSERT_EQ(d.RepairDisk(false, r), 1) << r.why;
    EXPECT_EQ(writetest::findings(d).empty(), c.clean) << writetest::findings(d);
    EXPECT_EQ(r.left.empty(), c.clean);
    for (const TFinding& f : d.CheckVolume()) EXPECT_FALSE(mendedByRepair(f.code)) << f.text;
    EXPECT_EQ(writetest::readBack(d, "KEEP", "DAT"), keep);
    EXPECT_EQ(writetest::readBack(d, "BIG", "DAT"), big);
    if (c.damage == Damage::none) {
        EXPECT_TRUE(r.steps.empty());
        EXPECT_EQ(m.medium(), medium) << "nothing to mend writes nothing";
    }
    if (c.damage == Damage::shared) {
        EXPECT_TRUE(hasCode(r.left, "sector-shared"));
        EXPECT_TRUE(hasCode(before, "sector-shared"));
    }
    if (c.damage == Damage::killedCopyIn) {
        for (unsigned s = 500; s < 504; ++s) EXPECT_EQ(m.dev->Sector(static_cast<ushort>(s))[0], s & 0xFF);
    }
}

INSTANTIATE_TEST_SUITE_P(
    BrokenDisks, Repair,
    ::testing::Values(
        Case{"Dos20Clean", Fs::dos20, Damage::none, true}, Case{"Dos20FreeCount", Fs::dos20, Damage::freeCount, true},
        Case{"Dos20MarkedFree", Fs::dos20, Damage::markedFree, true},
        Case{"Dos20Leaked", Fs::dos20, Damage::leaked, true},
        Case{"Dos20KilledCopyIn", Fs::dos20, Damage::killedCopyIn, true},
        Case{"Dos20Shared", Fs::dos20, Damage::shared, false},
        Case{"Dos20Length", Fs::dos20, Damage::length, true}, Case{"Dos25Length", Fs::dos25, Damage::length, true},
        Case{"MydosLength", Fs::mydos, Damage::length, true}, Case{"SpartaLengthIsLeft", Fs::sparta, Damage::length, false},
        Case{"Dos25FreeCount", Fs::dos25, Damage::freeCount, true},
        Case{"Dos25MarkedFree", Fs::dos25, Damage::markedFree, true},
        Case{"Dos25Leaked", Fs::dos25, Damage::leaked, true},
        Case{"MydosClean", Fs::mydos, Damage::none, true}, Case{"MydosFreeCount", Fs::mydos, Damage::freeCount, true},
        Case{"MydosMarkedFree", Fs::mydos, Damage::markedFree, true},
        Case{"MydosLeaked", Fs::mydos, Damage::leaked, true},
        Case{"MydosKilledCopyIn", Fs::mydos, Damage::killedCopyIn, true},
        Case{"MydosShared", Fs::mydos, Damage::shared, false},
        Case{"SpartaClean", Fs::sparta, Damage::none, true},
        Case{"SpartaFreeCount", Fs::sparta, Damage::freeCount, true},
        Case{"SpartaMarkedFree", Fs::sparta, Damage::markedFree, true},
        Case{"SpartaLeaked", Fs::sparta, Damage::leaked, true},
        Case{"SpartaKilledCopyIn", Fs::sparta, Damage::killedCopyIn, true},
        Case{"SpartaShared", Fs::sparta, Damage::shared, false}),
    [](const ::testing::TestParamInfo<Case>& p) { return p.param.name; });

// With salvage, a chain of lost sectors that looks like a file becomes
// FOUND001.DAT with its bytes, its sectors given the file number of its slot;
// lost sectors that no chain holds are freed.
TEST(RepairSalvage, ALostChainComesBackAsAFoundFile) {
    for (Fs fs : {Fs::dos20, Fs::mydos}) {
        SCOPED_TRACE(fs == Fs::dos20 ? "DOS 2.0" : "MyDOS");
        Built b;
        std::vector<unsigned> orphan;
        if (fs == Fs::dos20) {
            imgbuild::AdosBuilder a(imgbuild::AdosBuilder::Density::Single);
            a.addFile("KEEP", "DAT", patternBytes(300, 1));
            a.addFile("BIG", "DAT", patternBytes(1200, 2));
            orphan = a.fileSectors(a.addFile("GONE", "DAT", patternBytes(700, 3)));
            b.img = a.image();
        } else {
            imgbuild::MydosBuilder m(128, 720);
            m.addFile(imgbuild::MydosBuilder::root, "KEEP", "DAT", patternBytes(300, 1));
            m.addFile(imgbuild::MydosBuilder::root, "BIG", "DAT", patternBytes(1200, 2));
            orphan = m.fileSectors(m.addFile(imgbuild::MydosBuilder::root, "GONE", "DAT", patternBytes(700, 3)));
            b.img = m.image();
        }
        // The entry gone (the directory ends before it), its links of file 7.
        std::fill(b.img.sector(361) + 2 * 16, b.img.sector(361) + 3 * 16, 0);
        for (unsigned s : orphan) b.img.sector(s)[125] = static_cast<std::uint8_t>((7 << 2) | (b.img.sector(s)[125] & 3));
        // A sector in use that no chain holds: its link claims 200 bytes.
        std::fill(b.img.sector(650), b.img.sector(650) + 128, 0xC8);
        setBit(fs, b.img, 650, false);
        MemDisk m(b.img);
        TAtariDisk& d = *m.disk;
        TRepair r;
        ASSERT_EQ(d.RepairDisk(true, r), 1) << r.why;
        EXPECT_EQ(writetest::findings(d), "");
        EXPECT_EQ(writetest::readBack(d, "FOUND001", "DAT"), patternBytes(700, 3));
        EXPECT_EQ(writetest::readBack(d, "KEEP", "DAT"), patternBytes(300, 1));
        EXPECT_EQ(writetest::readBack(d, "BIG", "DAT"), patternBytes(1200, 2));
        ASSERT_FALSE(r.steps.empty());
        EXPECT_EQ(r.steps.front().code, "chain-salvaged");
        EXPECT_EQ(r.steps.front().file, "FOUND001.DAT");
        EXPECT_EQ(m.dev->Sector(650)[0], 0xC8) << "a sector freed keeps its bytes";
    }
}

// SpartaDOS: a chain of maps among the lost sectors becomes FOUND001.DAT, as
// long as its data sectors (the bytes of its last one that it used are not
// known).
TEST(RepairSalvage, ALostChainOfMapsComesBackAsAFoundFile) {
    imgbuild::SpartaBuilder s(128, 720);
    s.addFile(imgbuild::SpartaBuilder::mainDir, "KEEP", "DAT", patternBytes(300, 1));
    s.addFile(imgbuild::SpartaBuilder::mainDir, "GONE", "DAT", patternBytes(9000, 3));
    DiskImage img = s.build();
    // GONE's entry cleared: its maps and data sectors are nobody's.
    const unsigned dirData = img.le16(s.dirMap(imgbuild::SpartaBuilder::mainDir), 4);
    std::fill(img.sector(dirData) + 2 * 23, img.sector(dirData) + 3 * 23, 0);
    MemDisk m(img);
    TAtariDisk& d = *m.disk;
    TRepair r;
    ASSERT_EQ(d.RepairDisk(true, r), 1) << r.why;
    EXPECT_EQ(writetest::findings(d), "");
    Bytes found = writetest::readBack(d, "FOUND001", "DAT");
    ASSERT_EQ(found.size(), 9088u) << "71 sectors of 128 bytes";
    found.resize(9000);
    EXPECT_EQ(found, patternBytes(9000, 3));
    EXPECT_EQ(writetest::readBack(d, "KEEP", "DAT"), patternBytes(300, 1));
}

// A read-only medium is refused before anything is done, and said so once.
TEST(RepairRefuses, AReadOnlyMedium) {
    MemDisk m(damaged(Fs::dos20, Damage::leaked));
    m.dev->SetReadOnly(true);
    writetest::Answers answers;
    TRepair r;
    EXPECT_EQ(m.disk->RepairDisk(false, r), 0);
    EXPECT_TRUE(r.told);
    EXPECT_EQ(answers.shown.size(), 1u);
}

// A disk whose checker cannot reach all it needs (a directory that lies
// outside the disk) cannot tell what belongs to nothing: nothing is given
// back as free, nothing written.
TEST(RepairRefuses, WhatNobodyHoldsCannotBeToldWithoutEveryDirectory) {
    imgbuild::MydosBuilder b(128, 720);
    b.addDir(imgbuild::MydosBuilder::root, "SUB");
    b.addFile(imgbuild::MydosBuilder::root, "KEEP", "DAT", patternBytes(300, 1));
    DiskImage img = b.image();
    img.setLe16(361, 3, 716);
    for (unsigned s = 600; s < 610; ++s) setBit(Fs::mydos, img, s, false);
    MemDisk m(img);
    const Bytes medium = m.medium();
    writetest::Answers answers;
    TRepair r;
    EXPECT_EQ(m.disk->RepairDisk(false, r), 0);
    EXPECT_NE(r.why.find("cannot be told"), std::string::npos) << r.why;
    EXPECT_EQ(m.medium(), medium);
}

}  // namespace
