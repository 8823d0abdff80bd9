// Atari DOS 2.5 enhanced density as Korvan reads and writes it: which 1040-sector
// disks are DOS 2.5 disks, the free count of both VTOCs, files in sectors 721-1023
// given out once those below 720 are gone, their 0x03 flags, and both copies of
// the bitmap of sectors 48-719 left equal.
#include "disk/adosvtoc.h"
#include "writetest.h"

#include <gtest/gtest.h>

#include <functional>

using namespace writetest;
using imgbuild::AdosBuilder;
using imgbuild::DiskImage;
using imgbuild::patternBytes;

namespace {

constexpr unsigned vtoc2 = 1024;
constexpr unsigned perSector = 125;

// The bit of sector s in the second VTOC (sectors 48-1023).
bool highBit(const uchar* v2, unsigned s) {
    return (v2[(s - 48) / 8] >> (7 - s % 8)) & 1;
}

void setHighBit(DiskImage& img, unsigned s, bool free) {
    uchar& b = img.sector(vtoc2)[(s - 48) / 8];
    const auto mask = static_cast<uchar>(0x80 >> (s % 8));
    b = static_cast<uchar>(free ? b | mask : b & ~mask);
}

void setLowBit(DiskImage& img, unsigned s, bool free) {
    uchar& b = img.sector(360)[10 + s / 8];
    const auto mask = static_cast<uchar>(0x80 >> (s % 8));
    b = static_cast<uchar>(free ? b | mask : b & ~mask);
}

// An empty DOS 2.5 disk as DOS 2.5 formats it: 707 free below 720, 303 above.
DiskImage emptyDos25() {
    return dos25Image(AdosBuilder(AdosBuilder::Density::Enhanced));
}

// Stores bytes as the file of slot over the sectors given, in that order, with
// DOS 2.x links that carry the file number, as DOS 2.5 writes a file: the
// sectors in use in the VTOC that describes each, the counts lowered, both
// copies of the bitmap of 48-719 equal.
void placeFile(DiskImage& img, int slot, uchar flags, const std::string& name, const std::string& ext,
               const std::vector<unsigned>& sectors, const Bytes& bytes) {
    for (std::size_t i = 0; i < sectors.size(); ++i) {
        uchar* p = img.sector(sectors[i]);
        const std::size_t from = std::min(i * perSector, bytes.size());
        const std::size_t used = std::min<std::size_t>(perSector, bytes.size() - from);
        std::copy(bytes.begin() + static_cast<long>(from), bytes.begin() + static_cast<long>(from + used), p);
        const unsigned next = i + 1 < sectors.size() ? sectors[i + 1] : 0;
        p[125] = static_cast<uchar>(slot << 2 | next >> 8);
        p[126] = static_cast<uchar>(next & 0xFF);
        p[127] = static_cast<uchar>(used);
        if (sectors[i] < 720) {
            setLowBit(img, sectors[i], false);
            img.setLe16(360, 3, img.le16(360, 3) - 1);
        } else {
            setHighBit(img, sectors[i], false);
            img.setLe16(vtoc2, 122, img.le16(vtoc2, 122) - 1);
        }
    }
    std::copy(img.sector(360) + 16, img.sector(360) + 100, img.sector(vtoc2));
    uchar* e = img.sector(361 + slot / 8) + (slot % 8) * 16;
    e[0] = flags;
    e[1] = static_cast<uchar>(sectors.size() & 0xFF);
    e[2] = static_cast<uchar>(sectors.size() >> 8);
    e[3] = static_cast<uchar>(sectors[0] & 0xFF);
    e[4] = static_cast<uchar>(sectors[0] >> 8);
    const std::string n = name + std::string(8 - name.size(), ' ') + ext + std::string(3 - ext.size(), ' ');
    std::copy(n.begin(), n.end(), e + 5);
}

std::vector<unsigned> range(unsigned first, unsigned last) {
    std::vector<unsigned> out;
    for (unsigned s = first; s <= last; ++s) {
        if (s < 360 || s > 368) out.push_back(s);
    }
    return out;
}

// The sectors of a file, from the medium, along its links.
std::vector<unsigned> chainOf(const TMemoryDevice& dev, unsigned first) {
    std::vector<unsigned> chain;
    for (unsigned s = first; s != 0 && chain.size() <= dev.SectorCount(); s = (dev.Sector(static_cast<ushort>(s))[125] & 3) << 8 | dev.Sector(static_cast<ushort>(s))[126]) {
        chain.push_back(s);
    }
    return chain;
}

const uchar* entryOf(const TMemoryDevice& dev, int slot) {
    return dev.Sector(static_cast<ushort>(361 + slot / 8)) + (slot % 8) * 16;
}

// A disk whose low area holds only the `left` sectors 720 - left to 719: a file
// BIG.DAT takes every other sector below 720.
DiskImage lowAreaLeaving(unsigned left) {
    DiskImage img = emptyDos25();
    placeFile(img, 0, 0x42, "BIG", "DAT", range(4, 719 - left), patternBytes((707 - left) * perSector, 5));
    return img;
}

// ---- which disks are DOS 2.5 disks ---------------------------------------------------------

struct LayoutCase {
    const char* what;
    std::function<void(DiskImage&)> change;
    unsigned free;    // as shown
    bool sector720;   // shown free in the sector map
    bool sector800;   // shown free in the sector map
};

TEST(Dos25Layout, TheSecondVtocDecidesAndAddsItsCount) {
    const LayoutCase cases[] = {
        {"the master's layout: 707 below 720 and 303 above", [](DiskImage&) {}, 1010, false, true},
        {"sector 720 marked free by another program is not counted",
         [](DiskImage& img) { setHighBit(img, 720, true); }, 1010, false, true},
        {"a second VTOC that counts 304 with a total of 1010 is none: a DOS 2.0 layout",
         [](DiskImage& img) { img.setLe16(vtoc2, 122, 304); }, 707, false, false},
        {"a second VTOC whose last bytes are not zero is none",
         [](DiskImage& img) { img.sector(vtoc2)[126] = 1; }, 707, false, false},
        {"a total of 1011 counts sector 720 as the work-alikes do",
         [](DiskImage& img) {
             img.setLe16(360, 1, 1011);
             setHighBit(img, 720, true);
             img.setLe16(vtoc2, 122, 304);
         },
         1011, true, true},
        {"a total of 707 is a DOS 2.0 layout on 1040 sectors, whatever sector 1024 holds",
         [](DiskImage& img) { img.setLe16(360, 1, 707); }, 707, false, false},
    };
    for (const LayoutCase& c : cases) {
        Answers answers;
        DiskImage img = emptyDos25();
        c.change(img);
        MemDisk m(img);
        TAtariDisk& d = *m.disk;
        EXPECT_EQ(d.GetFree(), c.free) << c.what;
        EXPECT_EQ(d.Volume().MapFree(720), c.sector720 ? 1 : 0) << c.what;
        EXPECT_EQ(d.Volume().MapFree(800), c.sector800 ? 1 : 0) << c.what;
        EXPECT_EQ(d.Volume().MapFree(1024), 0) << c.what;
        EXPECT_EQ(d.Volume().Allocatable(), c.free) << c.what;
        EXPECT_EQ(d.GetCurSector(), 360) << c.what << ": listing leaves sector 360 current";
        EXPECT_EQ(findings(d), "") << c.what;
        EXPECT_TRUE(answers.shown.empty()) << c.what;
    }
}

// A 1040-sector image with a DOS 2.0 VTOC keeps every file in sectors up to
// 719, even where sector 360 has bits set beyond them.
TEST(Dos25Layout, ADos20LayoutNeverOffersSectorsFrom720) {
    Answers answers;
    DiskImage img = lowAreaLeaving(2);
    img.setLe16(360, 1, 707);
    for (unsigned s = 720; s < 944; ++s) setLowBit(img, s, true);  // stray bits past 719
    MemDisk m(img);
    TAtariDisk& d = *m.disk;
    EXPECT_EQ(d.Volume().Allocatable(), 2u);
    PcDir pc;
    pc.put("x.dat", patternBytes(2 * perSector));
    ASSERT_EQ(d.CopyInFile(pc.path("x.dat").c_str()), 1) << joined(answers.shown);
    d.ReadDir(0, 0);
    const TFile* x = entryNamed(d, "X", "DAT");
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(chainOf(*m.dev, x->Start), (std::vector<unsigned>{718, 719}));
    EXPECT_EQ(x->State, 0x42);
    pc.put("y.dat", patternBytes(1));
    EXPECT_EQ(d.CopyInFile(pc.path("y.dat").c_str()), 0);
    EXPECT_EQ(answers.shown, (std::vector<std::string>{"y.dat needs 1 sector, 0 are free", "Cannot copy file. Continue ?\ny.dat"}));
}

// ---- files above 719 ------------------------------------------------------------------------

TEST(Dos25Files, AFileCrossesFrom719To721AndIsHiddenFromDos20) {
    Answers answers;
    MemDisk m(lowAreaLeaving(3));
    TAtariDisk& d = *m.disk;
    ASSERT_EQ(d.GetFree(), 3u + 303u);
    PcDir pc;
    const Bytes bytes = patternBytes(6 * perSector - 10, 7);
    pc.put("cross.dat", bytes);
    ASSERT_EQ(d.CopyInFile(pc.path("cross.dat").c_str()), 1) << joined(answers.shown);
    EXPECT_TRUE(answers.shown.empty());
    const uchar* e = entryOf(*m.dev, 1);
    EXPECT_EQ(e[0], 0x03) << "closed, with a sector above 719: DOS 2.0 passes it by";
    EXPECT_EQ(chainOf(*m.dev, readLe16(e + 3)), (std::vector<unsigned>{717, 718, 719, 721, 722, 723}));
    for (unsigned s : {721u, 722u, 723u}) EXPECT_EQ(m.dev->Sector(static_cast<ushort>(s))[125] >> 2, 1) << s;
    EXPECT_EQ(readLe16(m.dev->Sector(360) + 3), 0u);
    EXPECT_EQ(readLe16(m.dev->Sector(vtoc2) + 122), 300u);
    EXPECT_FALSE(highBit(m.dev->Sector(vtoc2), 720)) << "sector 720 stays out of use";
    EXPECT_EQ(Bytes(m.dev->Sector(vtoc2), m.dev->Sector(vtoc2) + 84),
              Bytes(m.dev->Sector(360) + 16, m.dev->Sector(360) + 100));
    EXPECT_EQ(d.GetFree(), 300u);
    EXPECT_EQ(findings(d), "");
    EXPECT_EQ(readBack(d, "CROSS", "DAT"), bytes);
    const TFile* f = entryNamed(d, "CROSS", "DAT");
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(d.Volume().IsInUse(*f));

    ASSERT_EQ(d.DeleteFile(entryNamed(d, "CROSS", "DAT")), 1);
    EXPECT_EQ(entryOf(*m.dev, 1)[0], 0x80);
    EXPECT_EQ(readLe16(m.dev->Sector(360) + 3), 3u);
    EXPECT_EQ(readLe16(m.dev->Sector(vtoc2) + 122), 303u);
    EXPECT_EQ(d.GetFree(), 306u);
    EXPECT_EQ(findings(d), "");
}

// The whole disk: 1010 sectors, none of them 720 or above 1023.
TEST(Dos25Files, AFullDiskTakesAll1010SectorsAndNoOther) {
    Answers answers;
    MemDisk m(emptyDos25());
    TAtariDisk& d = *m.disk;
    PcDir pc;
    const Bytes bytes = patternBytes(1010 * perSector, 3);
    pc.put("all.dat", bytes);
    EXPECT_EQ(d.Volume().Fits(bytes.size(), nullptr), 1);
    EXPECT_EQ(d.Volume().Fits(bytes.size() + 1, nullptr), 0);
    ASSERT_EQ(d.CopyInFile(pc.path("all.dat").c_str()), 1) << joined(answers.shown);
    std::vector<unsigned> chain = chainOf(*m.dev, readLe16(entryOf(*m.dev, 0) + 3));
    std::vector<unsigned> want = range(4, 719);
    for (unsigned s = 721; s <= 1023; ++s) want.push_back(s);
    EXPECT_EQ(chain, want);
    EXPECT_EQ(d.GetFree(), 0u);
    EXPECT_EQ(findings(d), "");
    EXPECT_EQ(readBack(d, "ALL", "DAT"), bytes);
    pc.put("more.dat", patternBytes(1));
    EXPECT_EQ(d.CopyInFile(pc.path("more.dat").c_str()), 0);
    EXPECT_EQ(answers.shown, (std::vector<std::string>{"more.dat needs 1 sector, 0 are free", "Cannot copy file. Continue ?\nmore.dat"}));
    EXPECT_EQ(findings(d), "");
}

// Where the total counts sector 720, it follows 719.
TEST(Dos25Files, TheWorkAlikesSector720Follows719) {
    Answers answers;
    DiskImage img = lowAreaLeaving(1);
    img.setLe16(360, 1, 1011);
    setHighBit(img, 720, true);
    img.setLe16(vtoc2, 122, 304);
    MemDisk m(img);
    TAtariDisk& d = *m.disk;
    ASSERT_EQ(d.GetFree(), 305u);
    PcDir pc;
    pc.put("t.dat", patternBytes(3 * perSector));
    ASSERT_EQ(d.CopyInFile(pc.path("t.dat").c_str()), 1) << joined(answers.shown);
    EXPECT_EQ(chainOf(*m.dev, readLe16(entryOf(*m.dev, 1) + 3)), (std::vector<unsigned>{719, 720, 721}));
    EXPECT_EQ(d.GetFree(), 302u);
    EXPECT_EQ(findings(d), "");
}

// Files that DOS 2.5 wrote above 719: flags 0x03, 0x23 when locked, and the
// hint they are: one wholly below 720 with 0x03 and one above with 0x42 read
// alike. Each is listed, read and deleted.
TEST(Dos25Files, TheDossFilesAbove719AreListedReadAndDeleted) {
    Answers answers;
    const Bytes a = patternBytes(4 * perSector, 1), b = patternBytes(300, 2), c = patternBytes(100, 3),
                e = patternBytes(200, 4);
    DiskImage img = emptyDos25();
    placeFile(img, 0, 0x42, "BIG", "DAT", range(6, 717), patternBytes(700 * perSector, 5));
    placeFile(img, 1, 0x03, "A", "", {718, 719, 721, 722}, a);
    placeFile(img, 2, 0x23, "LOCKED", "", {800, 801, 802}, b);
    placeFile(img, 3, 0x42, "HINT", "", {970}, c);
    placeFile(img, 4, 0x03, "LOW", "", {4, 5}, e);
    MemDisk m(img);
    TAtariDisk& d = *m.disk;
    ASSERT_EQ(findings(d), "");
    ASSERT_EQ(d.ReadDir(0, 0), 1);
    ASSERT_EQ(d.GetDir()->getCount(), 5);
    EXPECT_EQ(d.GetFree(), 303u - 6u);
    const struct {
        const char* name;
        Bytes bytes;
        signed char state;
    } files[] = {{"A", a, 0x03}, {"LOCKED", b, 0x23}, {"HINT", c, 0x42}, {"LOW", e, 0x03}};
    for (const auto& f : files) {
        const TFile* entry = entryNamed(d, f.name, "");
        ASSERT_NE(entry, nullptr) << f.name;
        EXPECT_EQ(entry->State, f.state) << f.name;
        EXPECT_TRUE(d.Volume().IsInUse(*entry)) << f.name;
        EXPECT_EQ(readBack(d, f.name, ""), f.bytes) << f.name;
    }
    for (const auto& f : files) {
        ASSERT_EQ(d.DeleteFile(entryNamed(d, f.name, "")), 1) << f.name;
        EXPECT_EQ(findings(d), "") << f.name;
    }
    EXPECT_EQ(d.GetFree(), 303u + 4u);
    EXPECT_EQ(readBack(d, "BIG", "DAT"), patternBytes(700 * perSector, 5));
}

// The medium goes away at the k-th write of a copy-in that crosses 719: opened
// again, the disk is as it was before the copy, byte for byte, never with a
// closed file of sectors not yet written.
TEST(Dos25Files, ACopyInCutShortLeavesNoClosedFileOfItsPart) {
    const DiskImage img = lowAreaLeaving(2);
    PcDir pc;
    const Bytes bytes = patternBytes(5 * perSector, 9);
    pc.put("cut.dat", bytes);
    const TJournalPlace place = testJournal("dos 2.5 copy-in cut short");
    unsigned writes = 0;
    {
        Answers answers;
        MemDisk m(img, &place);
        ASSERT_EQ(m.disk->CopyInFile(pc.path("cut.dat").c_str()), 1);
        writes = static_cast<unsigned>(m.dev->Writes());
    }
    for (unsigned k = 1; k <= writes; ++k) {
        Answers answers;
        MemDisk m(img, &place);
        const Bytes before = m.medium();
        m.dev->FailWrite(k, EIO, true);
        EXPECT_EQ(m.disk->CopyInFile(pc.path("cut.dat").c_str()), 0) << "write " << k;
        m.Reopen();
        EXPECT_EQ(m.medium(), before) << "write " << k;
        EXPECT_EQ(entryOf(*m.dev, 1)[0], 0) << "write " << k;
        EXPECT_EQ(findings(*m.disk), "") << "write " << k;
    }
}

}  // namespace

namespace {

// The info line names sectors 720-1040 of DOS 2.5 as it does those below: a
// file's sector above 719 with its owner, the second VTOC, and the sectors that
// belong to no one.
TEST(Dos25Info, TheInfoLineDescribesSectorsAbove719) {
    Answers answers;
    DiskImage img = lowAreaLeaving(0);
    placeFile(img, 1, 0x03, "HIGH", "DAT", {721, 722}, patternBytes(200, 1));
    MemDisk m(img);
    TAtariDisk& d = *m.disk;
    d.ReadDir(0, 0);
    const struct {
        unsigned sector;
        std::string first, second;
    } rows[] = {
        {720, " Not a DOS 2.x sector", ""},
        {721, " Sector no. : 2D1    Used by file : HIGH    .DAT    Bytes used by file : 125", " File continuation at : 2D2"},
        {722, " Sector no. : 2D2    Used by file : HIGH    .DAT    Bytes used by file : 075", " Last file sector"},
        {900, "#384 Free sector", ""},
        {1024, "#400 VTOC sector", ""},
        {1030, " Not a DOS 2.x sector", ""},
    };
    for (const auto& r : rows) {
        ASSERT_EQ(d.ReadSect(static_cast<ushort>(r.sector)), 1);
        TSectorDescription out;
        ASSERT_TRUE(d.DescribeCurrentSector(out)) << r.sector;
        EXPECT_EQ(out.first, r.first) << r.sector;
        EXPECT_EQ(out.second, r.second) << r.sector;
    }
}

}  // namespace
