// Writing an open disk as a new ATR image: the header for each geometry, the
// image read back sector for sector, and a failure that leaves the target and
// its folder as they were.
#include "disk/atrwrite.h"

#include "tests/support/tempdir.h"
#include "writetest.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <set>

using imgbuild::DiskImage;
using writetest::MemDisk;

namespace {

// Gives two uppercase digits per byte with single spaces between, the form of the expected strings
// in the header table. Four chars in d hold the digits, the space and the terminating null; the
// last space is cut off on return.
std::string hex(const uchar* b, std::size_t n) {
    std::string s;
    char d[4];
    for (std::size_t i = 0; i < n; ++i) {
        std::snprintf(d, sizeof d, "%02X ", b[i]);
        s += d;
    }
    return s.substr(0, s.size() - 1);
}

// A folder that can't be opened gives an empty set, the same as an empty folder. The tests compare
// the whole set, so a stray file left beside the target makes them fail.
std::set<std::string> namesIn(const std::string& dir) {
    std::set<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d)) {
            std::string n = e->d_name;
            if (n != "." && n != "..") names.insert(n);
        }
        closedir(d);
    }
    return names;
}

// Every sector distinct: sector n holds bytes n, n + 1, ...
DiskImage numberedDisk(unsigned bps, unsigned sectors) {
    DiskImage img(bps, sectors);
    for (unsigned n = 1; n <= sectors; ++n) {
        // The cast keeps the low byte of the sum: sector 300 starts with 44 (300 - 256) and counts
        // up from there, wrapping after 255.
        for (unsigned i = 0; i < bps; ++i) img.sector(n)[i] = static_cast<uchar>(n + i);
    }
    return img;
}

TEST(AtrHeader, SizeInParagraphsAndSectorSize) {
    // The header string holds the size in 16-byte paragraphs, low word in bytes 2 and 3 and the
    // high part from byte 6, with the sector size in bytes 4 and 5, low byte first. For 720
    // sectors of 256 bytes: 3 * 128 + 717 * 256 = 183936 bytes, / 16 = 11496 = 0x2CE8, hence E8
    // 2C.
    struct Case {
        const char* what;
        unsigned bps, sectors;
        const char* header;
    } cases[] = {
        {"720 single-density sectors", 128, 720, "96 02 80 16 80 00 00 00 00 00 00 00 00 00 00 00"},
        {"720 double-density sectors, the first three short", 256, 720,
         "96 02 E8 2C 00 01 00 00 00 00 00 00 00 00 00 00"},
        {"1040 enhanced-density sectors", 128, 1040, "96 02 80 20 80 00 00 00 00 00 00 00 00 00 00 00"},
        {"65535 sectors of 256 bytes need the size's high byte", 256, 65535,
         "96 02 D8 FF 00 01 0F 00 00 00 00 00 00 00 00 00"},
        {"720 sectors of 512 bytes, every one whole", 512, 720, "96 02 00 5A 00 02 00 00 00 00 00 00 00 00 00 00"},
        {"a sector size of no kind gets a 128-byte header", 1024, 720,
         "96 02 80 16 80 00 00 00 00 00 00 00 00 00 00 00"},
    };
    for (const Case& c : cases) {
        uchar h[atrHeaderSize];
        atrHeaderFor(h, c.bps, c.sectors);
        EXPECT_EQ(hex(h, sizeof h), c.header) << c.what;
    }
}

TEST(AtrWrite, TheImageHoldsEverySectorAsTheDiskReadsIt) {
    for (unsigned bps : {128u, 256u}) {
        // A new folder for each sector size, so the name check at the end of the round sees this
        // round's files alone.
        kvtest::TempDir dir("korvan-atrwrite");
        DiskImage img = numberedDisk(bps, 720);
        MemDisk m(img);
        std::vector<ushort> progress;
        TAtrWrite r = WriteAtrImage(*m.disk, dir.file("out.atr"), [&](ushort n) { progress.push_back(n); });
        EXPECT_EQ(r.end, AtrWriteEnd::done) << bps;
        // Compared inside EXPECT_TRUE, so a mismatch doesn't print two whole images.
        EXPECT_TRUE(kvtest::readBytes(dir.file("out.atr")) == img.atr()) << bps;
        // ASSERT, since back() on an empty vector is undefined.
        ASSERT_EQ(progress.size(), 720u) << bps;
        EXPECT_EQ(progress.back(), 720) << bps;
        EXPECT_EQ(namesIn(dir.path()), std::set<std::string>{"out.atr"}) << bps;
    }
}

// A disk of 512-byte sectors is copied with every sector whole, and the copy
// opens as the disk it was made from.
TEST(AtrWrite, ADiskOf512ByteSectorsKeepsEverySectorWhole) {
    kvtest::TempDir dir("korvan-atrwrite");
    DiskImage img = numberedDisk(512, 720);
    MemDisk m(img);
    ASSERT_EQ(WriteAtrImage(*m.disk, dir.file("out.atr")).end, AtrWriteEnd::done);
    const imgbuild::Bytes out = kvtest::readBytes(dir.file("out.atr"));
    // 368656 bytes; with the first three sectors cut to 128 bytes it would be 1152 fewer.
    ASSERT_EQ(out.size(), 16u + 720u * 512u);
    writetest::Answers answers;
    TAtariDisk copy(dir.file("out.atr").c_str());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy.GetBPS(), 512);
    // Sectors 1 and 3 are among those stored short in 256-byte images, 4 is the first after them,
    // 720 the last.
    for (ushort n : {1, 3, 4, 720}) {
        ASSERT_EQ(copy.ReadSect(n), 1) << n;
        EXPECT_TRUE(std::equal(img.sector(n), img.sector(n) + 512, copy.GetSectCont())) << n;
    }
}

TEST(AtrWrite, AFailedReadLeavesTheTargetAndItsFolderAsTheyWere) {
    kvtest::TempDir dir("korvan-atrwrite");
    kvtest::writeFile(dir.file("out.atr"), "keep");
    MemDisk m(numberedDisk(128, 720));
    // Set before the write starts; 300 is neither the first nor the last sector, and the result
    // must name it.
    m.dev->FailRead(300);
    TAtrWrite r = WriteAtrImage(*m.disk, dir.file("out.atr"));
    EXPECT_EQ(r.end, AtrWriteEnd::readFailed);
    EXPECT_EQ(r.sector, 300);
    EXPECT_EQ(kvtest::readFile(dir.file("out.atr")), "keep");
    EXPECT_EQ(namesIn(dir.path()), std::set<std::string>{"out.atr"});
}

TEST(AtrWrite, AReplacedFileKeepsItsPermissionsAndALinkIsReplacedNotFollowed) {
    kvtest::TempDir dir("korvan-atrwrite");
    kvtest::writeFile(dir.file("old.atr"), "old");
    // chmod isn't subject to the umask, so the mode is exactly 0640 before the write.
    chmod(dir.file("old.atr").c_str(), 0640);
    kvtest::writeFile(dir.file("victim"), "the victim's bytes");
    // The relative target resolves in the link's own folder, so the link points at the victim file
    // above.
    ASSERT_EQ(symlink("victim", dir.file("link.atr").c_str()), 0);
    MemDisk m(numberedDisk(128, 720));
    EXPECT_EQ(WriteAtrImage(*m.disk, dir.file("old.atr")).end, AtrWriteEnd::done);
    EXPECT_EQ(WriteAtrImage(*m.disk, dir.file("link.atr")).end, AtrWriteEnd::done);
    struct stat st;
    ASSERT_EQ(stat(dir.file("old.atr").c_str(), &st), 0);
    // The mask drops the file type bits and keeps the permission, set-id and sticky bits.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(kvtest::readBytes(dir.file("old.atr")).size(), 16u + 720 * 128);
    // lstat looks at the name itself; stat would follow a surviving link and report the victim as
    // a regular file.
    ASSERT_EQ(lstat(dir.file("link.atr").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode)) << "the link's place holds the image";
    EXPECT_EQ(kvtest::readFile(dir.file("victim")), "the victim's bytes");
}

TEST(AtrWrite, NoFolderNoFile) {
    kvtest::TempDir dir("korvan-atrwrite");
    MemDisk m(numberedDisk(128, 720));
    // The folder "none" is never made, so creating a file in it fails with ENOENT, which the
    // result must carry.
    TAtrWrite r = WriteAtrImage(*m.disk, dir.file("none/out.atr"));
    EXPECT_EQ(r.end, AtrWriteEnd::cannotCreate);
    EXPECT_EQ(r.error, ENOENT);
}

}  // namespace
