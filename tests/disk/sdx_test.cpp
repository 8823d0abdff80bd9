// SpartaDOS X and large SpartaDOS volumes: the blank formats of 512-byte
// sectors with the fields of revision 0x21, the checker's word on those
// fields, and the sectors of a volume as the VTOC window and the info line
// show them (the bitmap, and each sector's owner over the whole volume).
#include "disk/blankdisk.h"
#include "disk/disk.h"
#include "disk/fscheck.h"
#include "disk/memdev.h"
#include "messages.h"
#include "tests/support/fixtures.h"
#include "tests/support/imagebuilder.h"
#include "tests/support/files.h"
#include "tests/support/tempdir.h"
#include "tv/strformat.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace imgbuild;

namespace {

Bytes blankImage(const char* format) {
    Bytes image;
    writeBlankImage(*findBlankFormat(format), [&](const uchar* data, std::size_t n) {
        image.insert(image.end(), data, data + n);
        return true;
    });
    return image;
}

std::unique_ptr<TAtariDisk> openBytes(const Bytes& image) {
    auto dev = TMemoryDevice::FromImage(image.data(), image.size(), true);
    EXPECT_NE(dev, nullptr);
    auto d = std::make_unique<TAtariDisk>(std::move(dev), "test");
    EXPECT_TRUE(*d);
    return d;
}

std::vector<std::string> codesOf(TAtariDisk& d) {
    std::vector<std::string> codes;
    for (const TFinding& f : d.CheckVolume()) codes.push_back(f.code);
    return codes;
}

std::string rows(TAtariDisk& d, ushort n) {
    EXPECT_TRUE(d.GoToSector(n)) << n;
    TSectorDescription out;
    EXPECT_TRUE(d.DescribeCurrentSector(out)) << n;
    return out.first + "|" + out.second;
}

// The boot sector as SpartaDOS X formats 512-byte volumes: one boot sector
// (byte 1), its mark 0x40 at byte 7, the bitmap from sector 2, the size code
// 01, revision 0x21 with the sector size, the entries of a map and clusters of
// one sector; every sector but the system's and the last is free.
TEST(SdxFormats, TheirBootSectorsHaveTheFieldsOfRevision21) {
    struct Row {
        const char* format;
        unsigned sectors, bitmaps, freeSectors;
    };
    const Row table[] = {{"sdx-720", 720, 1, 715}, {"sdx-512", 65535, 16, 65515}};
    for (const Row& r : table) {
        SCOPED_TRACE(r.format);
        const Bytes image = blankImage(r.format);
        ASSERT_EQ(image.size(), 16 + std::size_t{r.sectors} * 512);
        EXPECT_EQ(readLe16(image.data() + 4), 512u);
        const uchar* b = image.data() + 16;
        EXPECT_EQ(b[1], 1) << "one boot sector";
        EXPECT_EQ(b[6], 0x4C);
        EXPECT_EQ(b[7], 0x40);
        EXPECT_EQ(readLe16(b + 9), 2 + r.bitmaps) << "the main directory's map after the bitmap";
        EXPECT_EQ(readLe16(b + 11), r.sectors);
        EXPECT_EQ(readLe16(b + 13), r.freeSectors);
        EXPECT_EQ(b[15], r.bitmaps);
        EXPECT_EQ(readLe16(b + 16), 2u);
        EXPECT_EQ(b[31], 0x01);
        EXPECT_EQ(b[32], 0x21);
        EXPECT_EQ(readLe16(b + 33), 512u);
        EXPECT_EQ(readLe16(b + 35), 254u);
        EXPECT_EQ(b[37], 1);
        ScriptedMessages msgs;
        auto d = openBytes(image);
        EXPECT_STREQ(d->Volume().Name(), "SpartaDOS");
        EXPECT_EQ(d->ReadDir(0, 0), 1);
        EXPECT_EQ(d->GetFree(), r.freeSectors);
        EXPECT_TRUE(codesOf(*d).empty());
        EXPECT_TRUE(msgs.shown.empty());
    }
}

// Revision 0x21's own copy of the geometry disagreeing with the disk is a
// warning; clusters of several sectors, which no SpartaDOS makes, an error.
TEST(SdxChecker, TheRevision21FieldsAreHeldAgainstTheDisk) {
    struct Row {
        unsigned offset;
        uchar value;
        const char* code;
    };
    const Row table[] = {
        {33, 0x00, "volume-fields-mismatch"},  // 256 bytes a sector
        {35, 0x7E, "volume-fields-mismatch"},  // 126 entries a map
        {37, 0x02, "clusters"},
    };
    for (const Row& r : table) {
        SCOPED_TRACE(r.code);
        Bytes image = blankImage("sdx-720");
        image[16 + r.offset] = r.value;
        if (r.offset == 33) image[16 + 34] = 0x01;
        auto d = openBytes(image);
        EXPECT_EQ(codesOf(*d), std::vector<std::string>{r.code});
    }
    // Revision 0x20 gives those bytes other meanings: they are not read.
    Bytes older = blankImage("sdx-720");
    older[16 + 32] = 0x20;
    older[16 + 37] = 0xFF;
    EXPECT_TRUE(codesOf(*openBytes(older)).empty());
}

// Real SpartaDOS X disks keep the fields as the format sheet has them.
TEST(SdxChecker, TheRealSpartaDosXDisksAreClean) {
    KORVAN_SKIP_WITHOUT_FIXTURES();
    for (const char* name : {"sdx_720.atr", "sdx_1440_dirs.atr", "FA_with_Docs.ATR", "epi_512.atr"}) {
        SCOPED_TRACE(name);
        ScriptedMessages msgs;
        TAtariDisk d(kvtest::sharedFixture(name).c_str());
        ASSERT_TRUE(d);
        ASSERT_EQ(d.ReadDir(0, 0), 1);
        EXPECT_EQ(d.GetSparta().sd_rev, 0x21);
        std::vector<std::string> texts;
        for (const TFinding& f : d.CheckVolume()) texts.push_back(f.code + ": " + f.text);
        EXPECT_EQ(texts, std::vector<std::string>{});
    }
}

// A volume of two directories and files of several sectors, on 128-byte
// sectors so that a file takes two maps.
struct Owned {
    DiskImage image;
    SpartaBuilder::Chain big, small;
    unsigned gamesMap;
};

Owned ownedVolume() {
    SpartaBuilder b(128, 720, "OWNERS");
    const int games = b.addDir(SpartaBuilder::mainDir, "GAMES");
    const int big = b.addFile(games, "BIG", "DAT", patternBytes(100 * 128 + 5));  // 101 sectors, two maps
    const int small = b.addFile(SpartaBuilder::mainDir, "SMALL", "TXT", patternBytes(300));
    Owned o{b.build(), b.fileChain(big), b.fileChain(small), b.dirMap(games)};
    return o;
}

TEST(SpartaSectors, TheInfoLineNamesEachSectorsOwnerOverTheWholeVolume) {
    Owned o = ownedVolume();
    // A sector in use that nothing holds.
    const unsigned lost = 700;
    uchar* bitmap = o.image.sector(4);
    bitmap[lost / 8] = static_cast<uchar>(bitmap[lost / 8] & ~(0x80 >> (lost % 8)));
    auto d = openBytes(o.image.atr());
    ASSERT_EQ(d->ReadDir(0, 0), 1);
    const unsigned bigMap2 = o.big.maps.at(1);
    struct Row {
        unsigned sector;
        std::string rows;
    };
    const Row table[] = {
        {1, " Boot sector no. 1|"},
        {3, " Boot sector no. 3|"},
        {4, "#004 Bitmap sector 1 of 1|"},
        {o.small.maps[0], formatted("#%3.3X Sector map 1 of the file SMALL.TXT|", o.small.maps[0])},
        {o.small.data[1], formatted(" Sector no. : %3.3X    Used by file : SMALL.TXT| Data sector 2: bytes 128 to 255 of 300",
                                    o.small.data[1])},
        {o.small.data[2], formatted(" Sector no. : %3.3X    Used by file : SMALL.TXT| Data sector 3: bytes 256 to 299 of 300",
                                    o.small.data[2])},
        {bigMap2, formatted("#%3.3X Sector map 2 of the file GAMES/BIG.DAT|", bigMap2)},
        {o.big.data[100], formatted(" Sector no. : %3.3X    Used by file : GAMES/BIG.DAT| Data sector 101: bytes 12800 "
                                    "to 12804 of 12805",
                                    o.big.data[100])},
        {o.gamesMap, formatted("#%3.3X Sector map 1 of the directory GAMES|", o.gamesMap)},
        {lost, "#2BC In use, of no file or directory|"},
        {650, "#28A Free sector|"},
    };
    for (const Row& r : table) {
        EXPECT_EQ(rows(*d, static_cast<ushort>(r.sector)), r.rows) << r.sector;
    }
}

// The map shows the bitmap as it is after a write: what the listing that
// follows every command finds.
TEST(SpartaSectors, TheMapShowsTheBitmapAfterEveryWrite) {
    ScriptedMessages msgs;
    kvtest::TempDir pc("korvan-sdxmap");
    kvtest::writeBytes(pc.file("NEW.DAT"), patternBytes(2000));
    auto d = openBytes(blankImage("sdx-512"));
    ASSERT_TRUE(d->Volume().Has(vfSectorMap));
    ASSERT_EQ(d->ReadVTOC(), 1);
    EXPECT_EQ(d->VTOCLoaded(), 1);
    for (unsigned s : {1u, 2u, 17u, 18u, 19u}) EXPECT_EQ(d->Volume().MapFree(s), 0) << s;
    for (unsigned s : {20u, 40000u, 65534u}) EXPECT_EQ(d->Volume().MapFree(s), 1) << s;
    ASSERT_EQ(d->ReadDir(0, 0), 1);
    ASSERT_EQ(d->CopyInFileAs(pc.file("NEW.DAT").c_str(), "NEW.DAT"), 1);
    ASSERT_EQ(d->ReadDir(0, 0), 1);
    const TFile* f = d->GetDir()->at(0);
    EXPECT_EQ(d->Volume().MapFree(f->Start), 0) << "its map";
    EXPECT_EQ(rows(*d, f->Start), formatted("#%3.3X Sector map 1 of the file NEW.DAT|", f->Start));
    EXPECT_EQ(rows(*d, 65000), "#FDE8 Free sector|");
}

}  // namespace
