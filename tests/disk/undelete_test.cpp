// Giving deleted files back, on every file system that keeps them: a deleted
// file whole, partly taken by a later file, or lost, built on each; what comes
// back read back byte for byte, the checker clean after, and what cannot come
// back left as it was.
#include "disk/recovery.h"
#include "tests/disk/writetest.h"
#include "tests/support/fixtures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

namespace {

using imgbuild::Bytes;
using imgbuild::DiskImage;
using imgbuild::patternBytes;
using writetest::MemDisk;

enum class Fs { dos20, dos25, mydos, mydosLong, sparta };
enum class Damage { none, middle, first };

constexpr std::size_t goneBytes = 1200;
constexpr unsigned takenIndex = 4;  // the sector of the file that a later file takes, in file order

// The bytes of a data sector that a file gives: the DOS 2 family keeps 3 bytes
// of links in each.
std::size_t perSector(Fs fs, unsigned bps) {
    return fs == Fs::sparta ? bps : bps - 3;
}

void putName(std::uint8_t* field, const std::string& text, std::size_t n) {
    std::memset(field, ' ', n);
    std::memcpy(field, text.data(), std::min(n, text.size()));
}

// A later file TAKER.DAT of one sector, s, in the slot given, as DOS 2 and
// MyDOS store it: the VTOC marks s in use and counts one free sector fewer.
void takeDos2Sector(DiskImage& img, unsigned s, unsigned slot, bool longLinks) {
    std::uint8_t* v = img.sector(360);
    v[10 + s / 8] = static_cast<std::uint8_t>(v[10 + s / 8] & ~(0x80u >> (s % 8)));
    img.setLe16(360, 3, img.le16(360, 3) - 1);
    std::uint8_t* e = img.sector(361 + slot / 8) + (slot % 8) * 16;
    e[0] = longLinks ? 0x46 : 0x42;
    e[1] = 1;
    e[2] = 0;
    e[3] = static_cast<std::uint8_t>(s & 0xFF);
    e[4] = static_cast<std::uint8_t>(s >> 8);
    putName(e + 5, "TAKER", 8);
    putName(e + 13, "DAT", 3);
    std::uint8_t* b = img.sector(s);
    const unsigned bps = img.bps();
    b[bps - 3] = static_cast<std::uint8_t>(longLinks ? 0 : slot << 2);
    b[bps - 2] = 0;
    b[bps - 1] = 10;
}

// KEEP.DAT in use and GONE.DAT deleted (goneBytes of pattern 7), on the file
// system given; with damage a later file holds GONE's sector takenIndex, or
// its first. withTwin: a file in use named GONE.DAT too, after them.
DiskImage build(Fs fs, Damage damage, bool withTwin = false) {
    const Bytes gone = patternBytes(goneBytes, 7);
    std::vector<unsigned> chain;
    DiskImage img(128, 720);
    unsigned nextSlot = 0;
    bool longLinks = false;
    if (fs == Fs::dos20 || fs == Fs::dos25) {
        imgbuild::AdosBuilder b(fs == Fs::dos20 ? imgbuild::AdosBuilder::Density::Single
                                                : imgbuild::AdosBuilder::Density::Enhanced);
        b.addFile("KEEP", "DAT", patternBytes(300, 1));
        chain = b.fileSectors(b.addDeleted("GONE", "DAT", gone));
        if (withTwin) b.addFile("GONE", "DAT", patternBytes(200, 2));
        nextSlot = static_cast<unsigned>(b.nextSlot());
        img = fs == Fs::dos20 ? b.image() : writetest::dos25Image(b);
    } else if (fs == Fs::mydos || fs == Fs::mydosLong) {
        imgbuild::MydosBuilder b(fs == Fs::mydos ? 128 : 256, fs == Fs::mydos ? 720 : 2880);
        longLinks = b.formatCode() > 2;
        b.addFile(imgbuild::MydosBuilder::root, "KEEP", "DAT", patternBytes(300, 1));
        const int g = b.addDeleted(imgbuild::MydosBuilder::root, "GONE", "DAT", gone);
        chain = b.fileSectors(g);
        nextSlot = b.fileSlot(g) + 1;
        img = b.image();
    } else {
        imgbuild::SpartaBuilder b(128, 720);
        b.addFile(imgbuild::SpartaBuilder::mainDir, "KEEP", "DAT", patternBytes(300, 1));
        const int g = b.addFile(imgbuild::SpartaBuilder::mainDir, "GONE", "DAT", gone);
        if (withTwin) b.addFile(imgbuild::SpartaBuilder::mainDir, "GONE", "DAT", patternBytes(200, 2));
        const imgbuild::SpartaBuilder::Chain c = b.fileChain(g);
        img = b.build();
        writetest::deleteAsSparta(img, b, g, 1);
        const unsigned dirData = img.le16(b.dirMap(imgbuild::SpartaBuilder::mainDir), 4);
        if (damage != Damage::none) {
            // KEEP's one data sector given up for GONE's: KEEP holds it now.
            const unsigned keepMap = img.le16(dirData, 23 + 1);
            const unsigned taken = c.data[damage == Damage::first ? 0 : takenIndex];
            b.setFree(img, img.le16(keepMap, 4), true);
            b.setFree(img, taken, false);
            img.setLe16(keepMap, 4, taken);
        }
        return img;
    }
    if (damage != Damage::none) {
        takeDos2Sector(img, chain[damage == Damage::first ? 0 : takenIndex], nextSlot, longLinks);
    }
    return img;
}

struct Case {
    const char* name;
    Fs fs;
    Damage damage;
    bool partial;        // --partial
    TRecoveryState told;  // what the listing tells of GONE.DAT
    bool back;
};

class Undelete : public ::testing::TestWithParam<Case> {};

TEST_P(Undelete, GivesBackWhatIsLeftOrNothing) {
    const Case& c = GetParam();
    MemDisk m(build(c.fs, c.damage));
    TAtariDisk& d = *m.disk;
    ASSERT_EQ(writetest::findings(d), "");
    d.ReadDir(1, 0);
    TFile* f = writetest::entryNamed(d, "GONE", "DAT", true);
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(f->State & fsDeleted);
    EXPECT_EQ(f->Recovery.state, c.told);
    const Bytes before = m.medium();
    TUndeleted out;
    writetest::Answers answers;
    EXPECT_EQ(d.UndeleteFile(*f, c.partial, out), c.back ? 1 : 0) << out.why;
    EXPECT_EQ(writetest::findings(d), "");
    if (!c.back) {
        EXPECT_FALSE(out.why.empty());
        EXPECT_TRUE(f->State & fsDeleted);
        EXPECT_EQ(m.medium(), before);
        return;
    }
    EXPECT_EQ(out.name, "GONE.DAT");
    EXPECT_FALSE(out.renamed);
    EXPECT_FALSE(f->State & fsDeleted);
    Bytes want = patternBytes(goneBytes, 7);
    if (c.damage == Damage::middle) {
        want.resize(takenIndex * perSector(c.fs, d.GetBPS()));
        EXPECT_EQ(out.recovery.sectors, takenIndex);
    }
    EXPECT_EQ(writetest::readBack(d, "GONE", "DAT"), want);
    EXPECT_EQ(writetest::readBack(d, "KEEP", "DAT").size(), 300u);
    // What the listing shows and what the volume reads agree after the return.
    const TFile* again = writetest::entryNamed(d, "GONE", "DAT");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->Length, c.fs == Fs::sparta ? want.size()
                                                : (want.size() + perSector(c.fs, d.GetBPS()) - 1) /
                                                      perSector(c.fs, d.GetBPS()));
}

constexpr TRecoveryState whole = TRecoveryState::whole;
constexpr TRecoveryState part = TRecoveryState::partial;
constexpr TRecoveryState lost = TRecoveryState::lost;

INSTANTIATE_TEST_SUITE_P(
    States, Undelete,
    ::testing::Values(Case{"Dos20Whole", Fs::dos20, Damage::none, false, whole, true},
                      Case{"Dos25Whole", Fs::dos25, Damage::none, false, whole, true},
                      Case{"MydosWhole", Fs::mydos, Damage::none, false, whole, true},
                      Case{"MydosLongLinksWhole", Fs::mydosLong, Damage::none, false, whole, true},
                      Case{"SpartaWhole", Fs::sparta, Damage::none, false, whole, true},
                      Case{"Dos20PartlyTakenNeedsPartial", Fs::dos20, Damage::middle, false, part, false},
                      Case{"Dos20PartlyTaken", Fs::dos20, Damage::middle, true, part, true},
                      Case{"MydosPartlyTaken", Fs::mydos, Damage::middle, true, part, true},
                      Case{"MydosLongLinksPartlyTaken", Fs::mydosLong, Damage::middle, true, part, true},
                      Case{"SpartaPartlyTakenNeedsPartial", Fs::sparta, Damage::middle, false, part, false},
                      Case{"SpartaPartlyTaken", Fs::sparta, Damage::middle, true, part, true},
                      Case{"Dos20Lost", Fs::dos20, Damage::first, true, lost, false},
                      Case{"MydosLost", Fs::mydos, Damage::first, true, lost, false},
                      Case{"SpartaLost", Fs::sparta, Damage::first, true, lost, false}),
    [](const ::testing::TestParamInfo<Case>& p) { return p.param.name; });

// A file of the directory that has the name now keeps it: the one given back
// takes the name with the lowest number free.
TEST(UndeleteName, ANameTakenGivesTheNextNumber) {
    for (Fs fs : {Fs::dos20, Fs::sparta}) {
        MemDisk m(build(fs, Damage::none, true));
        TAtariDisk& d = *m.disk;
        d.ReadDir(1, 0);
        TFile* f = writetest::entryNamed(d, "GONE", "DAT", true);
        ASSERT_NE(f, nullptr);
        TUndeleted out;
        ASSERT_EQ(d.UndeleteFile(*f, false, out), 1) << out.why;
        EXPECT_EQ(out.name, "GONE1.DAT");
        EXPECT_TRUE(out.renamed);
        EXPECT_EQ(writetest::findings(d), "");
        EXPECT_EQ(writetest::readBack(d, "GONE1", "DAT"), patternBytes(goneBytes, 7));
        EXPECT_EQ(writetest::readBack(d, "GONE", "DAT"), patternBytes(200, 2));
    }
}

TEST(UndeleteName, NumbersReplaceTheEndOfALongName) {
    struct Row {
        const char* own;
        std::set<std::string> taken;
        const char* want;  // "" none
    };
    const Row rows[] = {
        {"GAME    COM", {}, "GAME    COM"},
        {"GAME    COM", {"GAME    COM"}, "GAME1   COM"},
        {"GAME    COM", {"GAME    COM", "GAME1   COM"}, "GAME2   COM"},
        {"GAMEPLANCOM", {"GAMEPLANCOM"}, "GAMEPLA1COM"},
        {"GAMEPLANCOM",
         {"GAMEPLANCOM", "GAMEPLA1COM", "GAMEPLA2COM", "GAMEPLA3COM", "GAMEPLA4COM", "GAMEPLA5COM", "GAMEPLA6COM",
          "GAMEPLA7COM", "GAMEPLA8COM", "GAMEPLA9COM"},
         "GAMEPL10COM"},
    };
    for (const Row& r : rows) {
        char out[11];
        bool renamed = true;
        ASSERT_TRUE(nameForReturn(
            r.own, [&](const char* f) { return r.taken.count(std::string(f, 11)) != 0; }, out, &renamed));
        EXPECT_EQ(std::string(out, 11), r.want);
        EXPECT_EQ(renamed, !r.taken.empty());
    }
}

// An entry in use, and one that a later write changed since it was listed, are
// refused and change nothing.
TEST(UndeleteRefuses, AnEntryInUseOrChangedSinceListed) {
    MemDisk m(build(Fs::dos20, Damage::none));
    TAtariDisk& d = *m.disk;
    d.ReadDir(1, 0);
    const Bytes before = m.medium();
    TUndeleted out;
    EXPECT_EQ(d.UndeleteFile(*writetest::entryNamed(d, "KEEP", "DAT"), false, out), 0);
    EXPECT_EQ(out.why, "it is not deleted");
    TFile* f = writetest::entryNamed(d, "GONE", "DAT", true);
    ++f->Start;
    EXPECT_EQ(d.UndeleteFile(*f, false, out), 0);
    EXPECT_EQ(m.medium(), before);
    --f->Start;
    EXPECT_EQ(d.UndeleteFile(*f, false, out), 1) << out.why;
}

// A SpartaDOS directory whose header gives a length past the sectors its maps
// list (a real disk is so; the checker warns of it) gives a deleted file back
// as it takes a new one: its entry lies in the sectors that are there.
TEST(Undelete, InADirectoryLongerThanItsMapsList) {
    imgbuild::SpartaBuilder b(256, 720);
    b.addFile(imgbuild::SpartaBuilder::mainDir, "KEEP", "DAT", patternBytes(600, 1));
    const int g = b.addFile(imgbuild::SpartaBuilder::mainDir, "GONE", "DAT", patternBytes(goneBytes, 3));
    DiskImage img = b.build();
    writetest::deleteAsSparta(img, b, g, 1);
    const unsigned dirData = img.le16(b.dirMap(imgbuild::SpartaBuilder::mainDir), 4);
    img.sector(dirData)[3] = 4071 & 0xFF;  // the header's length: 16 sectors' worth
    img.sector(dirData)[4] = 4071 >> 8;
    MemDisk m(img);
    TAtariDisk& d = *m.disk;
    d.ReadDir(1, 0);
    TUndeleted out;
    ASSERT_EQ(d.UndeleteFile(*writetest::entryNamed(d, "GONE", "DAT", true), false, out), 1) << out.why;
    EXPECT_EQ(writetest::readBack(d, "GONE", "DAT"), patternBytes(goneBytes, 3));
    EXPECT_EQ(writetest::readBack(d, "KEEP", "DAT"), patternBytes(600, 1));
    for (const TFinding& f : d.CheckVolume()) EXPECT_EQ(f.severity, TSeverity::warning) << f.text;
}

// A deleted file of a MyDOS subdirectory comes back in it, under a number
// when a file of that directory has its name, whatever the main one holds.
TEST(UndeleteName, InAMydosSubdirectory) {
    imgbuild::MydosBuilder b(128, 720);
    const int sub = b.addDir(imgbuild::MydosBuilder::root, "SUB");
    b.addFile(imgbuild::MydosBuilder::root, "KEEP", "DAT", patternBytes(300, 1));
    b.addFile(sub, "GONE", "DAT", patternBytes(100, 2));
    b.addDeleted(sub, "GONE", "DAT", patternBytes(goneBytes, 7));
    MemDisk m(b.image());
    TAtariDisk& d = *m.disk;
    const int first = static_cast<int>(b.dirFirst(sub));
    d.ReadDir(1, first);
    TFile* f = nullptr;
    for (ccIndex i = 0; i < d.GetDir()->getCount(); ++i) {
        if (d.GetDir()->at(i)->State & fsDeleted) f = d.GetDir()->at(i);
    }
    ASSERT_NE(f, nullptr);
    TUndeleted out;
    ASSERT_EQ(d.UndeleteFile(*f, false, out), 1) << out.why;
    EXPECT_EQ(out.name, "GONE1.DAT");
    EXPECT_EQ(writetest::findings(d), "");
    EXPECT_EQ(writetest::readBack(d, "GONE1", "DAT", first), patternBytes(goneBytes, 7));
    EXPECT_EQ(writetest::readBack(d, "GONE", "DAT", first), patternBytes(100, 2));
}

// A fault that was there before is no reason to refuse: a wrong free count
// stays wrong (by as much), and the file comes back.
TEST(UndeleteProof, AFaultThatWasThereBeforeStays) {
    DiskImage img = build(Fs::dos20, Damage::none);
    img.setLe16(360, 3, img.le16(360, 3) + 3);
    MemDisk m(img);
    TAtariDisk& d = *m.disk;
    ASSERT_NE(writetest::findings(d), "");
    d.ReadDir(1, 0);
    TUndeleted out;
    EXPECT_EQ(d.UndeleteFile(*writetest::entryNamed(d, "GONE", "DAT", true), false, out), 1) << out.why;
    const std::vector<TFinding> after = d.CheckVolume();
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0].code, "free-count-mismatch");
    EXPECT_EQ(writetest::readBack(d, "GONE", "DAT"), patternBytes(goneBytes, 7));
}

// A read-only medium is refused before anything is done, and said so once.
TEST(UndeleteRefuses, AReadOnlyMedium) {
    MemDisk m(build(Fs::mydos, Damage::none));
    m.dev->SetReadOnly(true);
    TAtariDisk& d = *m.disk;
    d.ReadDir(1, 0);
    writetest::Answers answers;
    TUndeleted out;
    EXPECT_EQ(d.UndeleteFile(*writetest::entryNamed(d, "GONE", "DAT", true), false, out), 0);
    EXPECT_TRUE(out.told);
    EXPECT_EQ(answers.shown.size(), 1u);
}

// Random deletes then undeletes, nothing written between: every file comes
// back byte for byte and the checker finds the disk clean. (Korvan's own
// SpartaDOS delete keeps no name or map to give back.)
TEST(UndeleteModel, DeletesThenUndeletesGiveEveryFileBack) {
    const std::vector<std::string> names = {"A", "B", "C", "D", "E", "F"};
    auto bytesOf = [](std::size_t i) { return patternBytes(100 + 700 * i, static_cast<unsigned>(20 + i)); };
    for (bool mydos : {false, true}) {
        DiskImage img(128, 720);
        if (mydos) {
            imgbuild::MydosBuilder b(256, 720);
            for (std::size_t i = 0; i < names.size(); ++i) b.addFile(imgbuild::MydosBuilder::root, names[i], "DAT", bytesOf(i));
            img = b.image();
        } else {
            imgbuild::AdosBuilder b(imgbuild::AdosBuilder::Density::Single);
            for (std::size_t i = 0; i < names.size(); ++i) b.addFile(names[i], "DAT", bytesOf(i));
            img = b.image();
        }
        MemDisk m(img);
        TAtariDisk& d = *m.disk;
        unsigned seed = mydos ? 5 : 3;
        for (int round = 0; round < 6; ++round) {
            std::set<std::string> gone;
            d.ReadDir(1, 0);
            for (const std::string& n : names) {
                seed = seed * 1103515245u + 12345u;
                if ((seed >> 16) % 2 == 0) continue;
                TFile* f = writetest::entryNamed(d, n, "DAT");
                ASSERT_NE(f, nullptr);
                ASSERT_EQ(d.DeleteFile(f), 1);
                gone.insert(n);
            }
            d.ReadDir(1, 0);
            for (const std::string& n : gone) {
                TFile* f = writetest::entryNamed(d, n, "DAT", true);
                ASSERT_NE(f, nullptr);
                EXPECT_EQ(f->Recovery.state, TRecoveryState::whole) << n;
                TUndeleted out;
                EXPECT_EQ(d.UndeleteFile(*f, false, out), 1) << n << ": " << out.why;
            }
            EXPECT_EQ(writetest::findings(d), "");
            for (std::size_t i = 0; i < names.size(); ++i) {
                EXPECT_EQ(writetest::readBack(d, names[i], "DAT"), bytesOf(i)) << names[i];
            }
        }
    }
}

// The real disks with deleted entries: what the listing tells of each; on the
// DOS 2.x one every whole one given back and read whole, the checker clean.
TEST(UndeleteReal, DeletedFilesOfRealDisks) {
    KORVAN_SKIP_WITHOUT_FIXTURES();
    struct Row {
        const char* file;
        std::size_t whole;
        std::size_t lost;
        bool giveBack;
    };
    const Row rows[] = {{"basic_bad_header.atr", 14, 1, true}, {"sparta_5760.atr", 1, 1, false}};
    for (const Row& r : rows) {
        imgbuild::TempFile copy(imgbuild::readFileBytes(kvtest::sharedFixture(r.file)), ".atr");
        TAtariDisk d(copy.c_str());
        ASSERT_TRUE(d);
        d.ReadDir(1, 0);
        std::vector<std::pair<ushort, std::uint32_t>> wholeOnes;
        std::size_t lostOnes = 0;
        for (ccIndex i = 0; i < d.GetDir()->getCount(); ++i) {
            const TFile* f = d.GetDir()->at(i);
            if (!(f->State & fsDeleted)) continue;
            if (f->Recovery.state == TRecoveryState::whole) wholeOnes.emplace_back(f->Num, f->Recovery.length);
            lostOnes += f->Recovery.state == TRecoveryState::lost ? 1 : 0;
        }
        EXPECT_EQ(wholeOnes.size(), r.whole) << r.file;
        EXPECT_EQ(lostOnes, r.lost) << r.file;
        if (!r.giveBack) continue;
        for (const auto& w : wholeOnes) {
            d.ReadDir(1, 0);
            TFile* f = nullptr;
            for (ccIndex i = 0; i < d.GetDir()->getCount(); ++i) {
                if (d.GetDir()->at(i)->Num == w.first) f = d.GetDir()->at(i);
            }
            ASSERT_NE(f, nullptr);
            TUndeleted out;
            EXPECT_EQ(d.UndeleteFile(*f, false, out), 1) << out.why;
            const std::size_t bytes = writetest::readAdosFile(d, f).size();
            EXPECT_GT(bytes, std::size_t{w.second - 1} * 125) << f->Name;
            EXPECT_LE(bytes, std::size_t{w.second} * 125) << f->Name;
        }
        EXPECT_EQ(writetest::findings(d), "") << r.file;
    }
}

}  // namespace
