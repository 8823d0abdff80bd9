// kvdisk check: one line per finding of the disk layer's checker, warnings
// marked so; status 0 only when no image has an error (with --strict, no
// finding at all). Each broken image shows one kind of damage.
#include <gtest/gtest.h>

#include "kvrun.h"
#include "tests/support/fixtures.h"

using imgbuild::AdosBuilder;
using imgbuild::Bytes;
using imgbuild::DiskImage;
using imgbuild::SpartaBuilder;
using kvrun::Row;

namespace {

// A.DAT (slot 0, sectors 4-6), B.DAT (slot 1, sectors 7-8).
AdosBuilder twoFiles() {
    // The expected texts below rely on this layout. A sector holds 125 bytes of data, so 300 bytes
    // take three (125 + 125 + 50) and 200 take two (125 + 75); another order or size would change
    // the sector numbers.
    AdosBuilder b(AdosBuilder::Density::Single);
    b.addFile("A", "DAT", imgbuild::patternBytes(300));
    b.addFile("B", "DAT", imgbuild::patternBytes(200, 1));
    return b;
}

// Changes the bitmap alone, not the free count stored in the same sector. The bitmap starts at
// byte 10, highest bit first, and a set bit means free: sector 7 is mask 0x80 >> 7 = 0x01 in byte
// 10.
void setFreeBit(DiskImage& img, unsigned s, bool free) {
    std::uint8_t* byte = img.sector(360) + 10 + s / 8;
    auto mask = static_cast<std::uint8_t>(0x80 >> (s % 8));
    *byte = static_cast<std::uint8_t>(free ? *byte | mask : *byte & ~mask);
}

// The changed entry claims one sector, number 6, so 7 and 8 stay marked in use with no owner. That
// is why check gives a warning beside the error.
Bytes sharedSector() {
    AdosBuilder b = twoFiles();
    // B.DAT's chain starts in A.DAT's last sector.
    b.setEntry(1, 0x42, 1, 6, "B", "DAT");
    return b.atr();
}

Bytes loopingChain() {
    AdosBuilder b = twoFiles();
    std::uint8_t* s = b.image().sector(5);  // A.DAT's second sector links back to its first
    // The upper six bits hold the file number, here A.DAT's slot 0, and the lower two the high
    // bits of the next sector; byte 126 holds the rest. The chain becomes 4, 5, 4 and so on, which
    // leaves sector 6 out of reach.
    s[125] = 0 << 2;
    s[126] = 4;
    return b.atr();
}

Bytes wrongFreeCount() {
    AdosBuilder b = twoFiles();
    // Bytes 3 and 4 of the VTOC are the stored free count, low byte first. The bitmap still agrees
    // with the files, so the checker only warns.
    b.image().setLe16(360, 3, b.freeSectors() + 2);
    return b.atr();
}

Bytes usedSectorMarkedFree() {
    AdosBuilder b = twoFiles();
    // The count is left as it was, so the bitmap shows one free sector more than the count: one
    // change yields both an error and a warning.
    setFreeBit(b.image(), 7, true);
    return b.atr();
}

// TOOL.COM's sector map lists a sector beyond the volume in place of its first
// data sector, 7.
Bytes mapOutOfRange() {
    SpartaBuilder b(128, 720);
    int tool = b.addFile(SpartaBuilder::mainDir, "TOOL", "COM", imgbuild::patternBytes(300));
    DiskImage img = b.build();
    // The first four bytes of a sector map are links to other maps, so offset 4 is the entry of
    // the first data sector. 5000 lies beyond the 720 sectors, and sector 7 loses the entry that
    // named it.
    img.setLe16(b.fileChain(tool).maps[0], 4, 5000);
    return img.atr();
}

class KvdiskCheck : public testing::TestWithParam<Row> {};

TEST_P(KvdiskCheck, Behaves) {
    kvrun::RunRow(GetParam());
}

// A row gives its name, the maker of the image, the arguments, the expected output, the expected
// error text and the status. Free counts are computed from a fresh twoFiles() disk, not written
// out. In the JSON row the image that cannot be opened still gets an object, with nulls, and the
// next image is checked all the same.
std::vector<Row> checkRows() {
    return {
        {"a consistent disk is clean", [] { return twoFiles().atr(); }, {"check", "{img}"}, "{img}: clean\n", "", 0},
        {"a sector of two files",
         sharedSector,
         {"check", "{img}"},
         "{img}: Sector 6 belongs to A.DAT and to B.DAT\n"
         "{img}: warning: Sectors 7-8 are marked in use in the VTOC but belong to no file\n",
         "",
         1},
        {"a chain that loops",
         loopingChain,
         {"check", "{img}"},
         "{img}: The chain of A.DAT runs in a loop at sector 4\n"
         "{img}: warning: Sector 6 is marked in use in the VTOC but belongs to no file\n",
         "",
         1},
        {"a wrong count of free sectors is a warning",
         wrongFreeCount,
         {"check", "{img}"},
         "{img}: warning: The VTOC gives " + std::to_string(twoFiles().freeSectors() + 2) +
             " free sectors, but its bitmap marks " + std::to_string(twoFiles().freeSectors()) + " free\n"
             "{img}: no errors\n",
         "",
         0},
        {"a warning counts with --strict",
         wrongFreeCount,
         {"check", "--strict", "{img}"},
         "{img}: warning: The VTOC gives " + std::to_string(twoFiles().freeSectors() + 2) +
             " free sectors, but its bitmap marks " + std::to_string(twoFiles().freeSectors()) + " free\n"
             "{img}: no errors\n",
         "",
         1},
        {"a sector of a file marked free",
         usedSectorMarkedFree,
         {"check", "{img}"},
         "{img}: Sector 7 of B.DAT is marked free in the VTOC\n"
         "{img}: warning: The VTOC gives " +
             std::to_string(twoFiles().freeSectors()) + " free sectors, but its bitmap marks " +
             std::to_string(twoFiles().freeSectors() + 1) + " free\n",
         "",
         1},
        {"a sector map that points outside the volume",
         mapOutOfRange,
         {"check", "{img}"},
         "{img}: The sector map of TOOL.COM lists sector 5000, outside the disk\n"
         "{img}: warning: Sector 7 is marked in use but belongs to nothing\n",
         "",
         1},
        {"one broken image of two fails the check",
         sharedSector,
         {"check", "{dir}/none.atr", "{img}", "--json"},
         "{\"image\":\"{dir}/none.atr\",\"dos\":null,\"clean\":null,\"findings\":null,\"found\":null,"
         "\"error\":\"Error 2: Cannot open image file {dir}/none.atr: No such file or directory\"}\n"
         "{\"image\":\"{img}\",\"dos\":\"Atari DOS 2.x\",\"clean\":false,\"findings\":["
         "{\"code\":\"sector-shared\",\"severity\":\"error\",\"text\":\"Sector 6 belongs to A.DAT and to B.DAT\","
         "\"sectors\":[[6,6]],\"file\":\"B.DAT\"},"
         "{\"code\":\"sectors-lost\",\"severity\":\"warning\","
         "\"text\":\"Sectors 7-8 are marked in use in the VTOC but belong to no file\","
         "\"sectors\":[[7,8]],\"file\":null}],\"found\":null,\"error\":null}\n",
         "kvdisk: Error 2: Cannot open image file {dir}/none.atr: No such file or directory\n",
         1},
    };
}

INSTANTIATE_TEST_SUITE_P(Damage, KvdiskCheck, testing::ValuesIn(checkRows()), kvrun::RowTestName);

// kvdisk fix on the same broken images: what it mends, what it leaves, and
// the image clean afterwards where it can be.
void expectCheck(const kvtest::TempDir& d, int status) {
    // Runs check as a new process on the image as fix left it. Warnings alone also give 0 here; a
    // row that allows none passes --strict itself.
    EXPECT_EQ(kvrun::kvdisk({"check", d.file("d.atr")}).status, status);
}

// B.DAT's entry gone (the directory ends before it): its sectors 7-8 are a
// chain that belongs to nothing.
Bytes lostEntry() {
    AdosBuilder b = twoFiles();
    // A directory entry takes 16 bytes, so slot 1 is bytes 16 to 31 of sector 361. The data
    // sectors and the VTOC are not touched, which leaves the chain 7, 8 whole for --salvage to
    // pick up.
    std::fill(b.image().sector(361) + 16, b.image().sector(361) + 32, 0);
    return b.atr();
}

// Longer rows end with a function that looks at the image after the run. The status is 1 when a
// finding is left; a dry run gives 0, although its image still fails the check. Bitmap and count
// both lie in sector 360, so marking sector 7 writes that one sector only.
std::vector<Row> fixRows() {
    const std::string free = std::to_string(twoFiles().freeSectors());
    return {
        {"a consistent disk has nothing to mend", [] { return twoFiles().atr(); }, {"fix", "{img}"},
         "{img}: nothing to mend\n", "", 0},
        {"a wrong count of free sectors is counted again",
         wrongFreeCount,
         {"fix", "{img}"},
         "{img}: The free count set to the sectors marked free\n",
         "",
         0,
         "d.atr",
         {},
         [](const kvtest::TempDir& d) { EXPECT_EQ(kvrun::kvdisk({"check", "--strict", d.file("d.atr")}).status, 0); }},
        {"a sector of a file marked free is marked in use",
         usedSectorMarkedFree,
         {"fix", "{img}", "--json"},
         "{\"image\":\"{img}\",\"clean\":true,\"steps\":["
         "{\"code\":\"marked-in-use\",\"text\":\"Sector 7 of B.DAT, marked in use\",\"sectors\":[[7,7]],"
         "\"file\":\"B.DAT\"},"
         "{\"code\":\"free-count-set\",\"text\":\"The free count set to the sectors marked free\",\"sectors\":[],"
         "\"file\":null}],\"left\":[],\"sectors\":[[360,360]],\"dry_run\":false,\"error\":null}\n",
         "",
         0,
         "d.atr",
         {},
         [](const kvtest::TempDir& d) {
             expectCheck(d, 0);
             // A clean check says nothing about the data, so B.DAT is read back and compared with
             // the bytes it was made from.
             EXPECT_EQ(kvrun::kvdisk({"cat", d.file("d.atr"), "B.DAT"}).out,
                       kvrun::text(imgbuild::patternBytes(200, 1)));
         }},
        {"sectors two files hold are left, the lost ones freed",
         sharedSector,
         {"fix", "{img}"},
         "{img}: Sectors 7 to 8, in use and nobody's, marked free\n"
         "{img}: The free count set to the sectors marked free\n"
         "{img}: left: Sector 6 belongs to A.DAT and to B.DAT\n",
         "",
         1,
         "d.atr",
         {},
         [](const kvtest::TempDir& d) { expectCheck(d, 1); }},
        {"--salvage keeps a chain that belongs to nothing as a file",
         lostEntry,
         {"fix", "--salvage", "{img}"},
         "{img}: A chain of 2 sectors that belonged to nothing, from sector 7, kept as FOUND001.DAT\n",
         "",
         0,
         "d.atr",
         {},
         [](const kvtest::TempDir& d) {
             expectCheck(d, 0);
             // All 200 bytes have to come back, 125 from sector 7 and 75 from sector 8, so the
             // salvaged file must keep its exact length too.
             EXPECT_EQ(kvrun::kvdisk({"cat", d.file("d.atr"), "FOUND001.DAT"}).out,
                       kvrun::text(imgbuild::patternBytes(200, 1)));
         }},
        {"without --salvage the chain's sectors are freed",
         lostEntry,
         {"fix", "{img}"},
         "{img}: Sectors 7 to 8, in use and nobody's, marked free\n"
         "{img}: The free count set to the sectors marked free\n",
         "",
         0},
        {"a dry run writes nothing",
         usedSectorMarkedFree,
         {"fix", "-n", "{img}"},
         "{img}: would be: Sector 7 of B.DAT, marked in use\n"
         "{img}: would be: The free count set to the sectors marked free\n"
         "{img}: would write sectors 360\n",
         "",
         0,
         "d.atr",
         {},
         [](const kvtest::TempDir& d) { expectCheck(d, 1); }},
        {"a sector map outside the volume is left, the lost sector freed",
         mapOutOfRange,
         {"fix", "{img}"},
         "{img}: Sector 7, in use and nobody's, marked free\n"
         "{img}: The free count set to the sectors marked free\n"
         "{img}: left: The sector map of TOOL.COM lists sector 5000, outside the disk\n",
         "",
         1},
    };
}

// A class apart from KvdiskCheck, so that gtest keeps the two tables as separate suites and both
// can use the prefix Damage.
class KvdiskFix : public testing::TestWithParam<Row> {};

TEST_P(KvdiskFix, Behaves) {
    kvrun::RunRow(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Damage, KvdiskFix, testing::ValuesIn(fixRows()), kvrun::RowTestName);

TEST(KvdiskCheckReal, TheRealImagesAreClean) {
    KORVAN_SKIP_WITHOUT_FIXTURES();
    std::vector<std::string> args{"check"};
    for (const char* f : {"dos_sd_test1.atr", "dos_dd_test1.atr", "dos_ed_test1.atr", "sd_sd_test1.atr"}) {
        args.push_back(kvtest::sharedFixture(f));
    }
    const tooltest::RunResult r = kvrun::kvdisk(args);
    std::string clean;
    // Starts at 1 to pass over the word check. The whole output is compared, in argument order, so
    // a mere warning on one image fails the test even though the status would stay 0.
    for (std::size_t i = 1; i < args.size(); ++i) clean += args[i] + ": clean\n";
    EXPECT_EQ(r.out, clean);
    EXPECT_EQ(r.status, 0);
}

}  // namespace
