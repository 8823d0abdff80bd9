// The templates as the build writes them into TEMPLATE/, and those made when
// chosen (the blank formats that are not shipped): each opens as an empty disk
// of its file system and geometry with its free-sector count, passes the
// checker, takes files from the writers and still passes; the descriptions name
// every template; the tree ships a file for exactly the shipped formats.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "convert/newimage.h"
#include "disk/blankdisk.h"
#include "disk/disk.h"
#include "disk/fscheck.h"
#include "tests/support/files.h"
#include "tests/support/imagebuilder.h"
#include "tests/support/tempdir.h"

namespace fs = std::filesystem;

namespace {

std::string templateDir() {
    const char* tree = std::getenv("KORVAN_TREE");
    return tree != nullptr ? std::string(tree) + "/TEMPLATE" : std::string("TEMPLATE");
}

struct Template {
    const char* file;
    char dosType;
    unsigned bps;
    unsigned sectors;
    unsigned freeSectors;
};

// Atari DOS 2.x: sectors 4-719 but the VTOC (360) and the directory (361-368);
// DOS 2.5 adds 721-1023, MyDOS sector 720.
// SpartaDOS: all but the boot sectors, the bitmap, the main directory's map and
// data sector, and the volume's last sector.
const Template templates[] = {
    {"DOS2SD.ATR", 'A', 128, 720, 707},   {"DOS2DD.ATR", 'A', 256, 720, 707},
    {"DOS25ED.ATR", 'A', 128, 1040, 1010}, {"MYDOSSD.ATR", 'A', 128, 720, 708},
    {"MYDOSDD.ATR", 'A', 256, 720, 708},    {"MYDOSHD.ATR", 'A', 256, 65535, 65491},
    {"SPARTASD.ATR", 'S', 128, 720, 713},
    {"SPARTADD.ATR", 'S', 256, 720, 713}, {"SPARTAHD.ATR", 'S', 256, 65535, 65535 - 38},
    // SpartaDOS X on 512-byte sectors: one boot sector, the bitmap from sector 2.
    {"SDX720.ATR", 'S', 512, 720, 715},   {"SDX512.ATR", 'S', 512, 65535, 65535 - 20},
};

// Sectors 1-3 are of 128 bytes but on 512-byte volumes.
std::uint64_t atrSize(unsigned bps, unsigned sectors) {
    if (bps == 512) return 16 + std::uint64_t{sectors} * bps;
    return 16 + 3 * 128 + std::uint64_t{sectors - 3} * bps;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string s;
    for (const std::string& l : lines) s += l + "\n";
    return s;
}

// The image of a template: the tree's file, or the one made when it is chosen.
std::vector<std::uint8_t> templateImage(const Template& t) {
    const TBlankFormat* f = findBlankTemplate(t.file);
    if (f != nullptr && !f->shipped) {
        std::vector<std::uint8_t> made;
        writeBlankImage(*f, [&](const uchar* data, std::size_t n) {
            made.insert(made.end(), data, data + n);
            return true;
        });
        return made;
    }
    return kvtest::readBytes(templateDir() + "/" + t.file);
}

TEST(TemplateFormats, TheTreeShipsAFileForExactlyTheShippedFormatsAndEveryTemplateIsAFormat) {
    for (const TBlankFormat& f : blankFormats()) {
        EXPECT_EQ(kvtest::fileExists(templateDir() + "/" + f.templateName), f.shipped) << f.templateName;
    }
    for (const Template& t : templates) {
        EXPECT_NE(findBlankTemplate(t.file), nullptr) << t.file;
    }
    EXPECT_EQ(std::size(templates), blankFormats().size());
}

class TemplateFiles : public ::testing::Test {
protected:
    // A copy of the template, so that nothing of the runnable tree changes.
    std::unique_ptr<TAtariDisk> open(const Template& t) {
        std::string path = scratch.file(t.file);
        kvtest::writeBytes(path, templateImage(t));
        auto disk = std::make_unique<TAtariDisk>(path.c_str());
        return disk;
    }

    kvtest::TempDir scratch{"korvan-templates"};
};

TEST_F(TemplateFiles, EachOpensAsAnEmptyConsistentDiskWithItsFreeCount) {
    for (const Template& t : templates) {
        SCOPED_TRACE(t.file);
        std::vector<std::uint8_t> head = templateImage(t);
        ASSERT_EQ(head.size(), atrSize(t.bps, t.sectors));
        EXPECT_EQ(blankImageSize(*findBlankTemplate(t.file)), head.size());
        std::uint32_t units = static_cast<std::uint32_t>((atrSize(t.bps, t.sectors) - 16) / 16);
        std::vector<std::uint8_t> header(16, 0);
        header[0] = 0x96;
        header[1] = 0x02;
        header[2] = static_cast<std::uint8_t>(units);
        header[3] = static_cast<std::uint8_t>(units >> 8);
        header[4] = static_cast<std::uint8_t>(t.bps);
        header[5] = static_cast<std::uint8_t>(t.bps >> 8);
        header[6] = static_cast<std::uint8_t>(units >> 16);
        EXPECT_EQ(std::vector<std::uint8_t>(head.begin(), head.begin() + 16), header);

        auto disk = open(t);
        ASSERT_TRUE(*disk);
        EXPECT_EQ(disk->GetDosType(), t.dosType);
        EXPECT_EQ(disk->GetBPS(), t.bps);
        ASSERT_EQ(disk->ReadDir(1, 0), 1);
        EXPECT_EQ(disk->GetMaxSector(), t.sectors);
        EXPECT_EQ(disk->GetDir()->getCount(), 0);
        EXPECT_STREQ(disk->GetDirName(), "MAIN");
        EXPECT_EQ(disk->GetFree(), t.freeSectors);
        EXPECT_EQ(joined(CheckFileSystem(*disk)), "");
    }
}

// The writers take the templates as they are: two files, one of several
// sectors, are copied in; the disk stays consistent and loses exactly the
// sectors the files take.
TEST_F(TemplateFiles, EachTakesFilesAndStaysConsistent) {
    kvtest::TempDir pc("korvan-template-files");
    const std::size_t big = 3000;
    const std::size_t small = 40;
    kvtest::writeBytes(pc.file("BIG.DAT"), imgbuild::patternBytes(big));
    kvtest::writeBytes(pc.file("SMALL.TXT"), imgbuild::patternBytes(small, 7));
    for (const Template& t : templates) {
        SCOPED_TRACE(t.file);
        auto disk = open(t);
        ASSERT_TRUE(*disk);
        ASSERT_EQ(disk->ReadDir(1, 0), 1);
        ASSERT_EQ(disk->CopyInFile(pc.file("*").c_str()), 1);
        ASSERT_EQ(disk->ReadDir(1, 0), 1);
        ASSERT_EQ(disk->GetDir()->getCount(), 2);
        EXPECT_EQ(joined(CheckFileSystem(*disk)), "");
        unsigned used = 0;
        for (std::size_t n : {big, small}) {
            if (t.dosType == 'A') {
                used += static_cast<unsigned>((n + t.bps - 4) / (t.bps - 3));
            } else {
                unsigned data = static_cast<unsigned>((n + t.bps - 1) / t.bps);
                unsigned perMap = t.bps / 2 - 2;
                used += data + (data + perMap - 1) / perMap;
            }
        }
        EXPECT_EQ(disk->GetFree(), t.freeSectors - used);
    }
}

// The checker does not compare DOS 2.5's copy of the bitmap in sector 1024 with
// sector 360's: it is read here. Sectors 721-1023 are free, and the count of
// them is the one DOS 2.5 formats; sector 720 is in use, as on the master.
TEST_F(TemplateFiles, Dos25SecondVtocCopiesTheFirstAndFreesTheHighSectors) {
    std::vector<std::uint8_t> img = kvtest::readBytes(templateDir() + "/DOS25ED.ATR");
    ASSERT_EQ(img.size(), atrSize(128, 1040));
    auto sector = [&](unsigned n) { return img.data() + 16 + (n - 1) * 128; };
    const std::uint8_t* vtoc = sector(360);
    const std::uint8_t* vtoc2 = sector(1024);
    EXPECT_EQ(vtoc[0], 2);
    EXPECT_EQ(vtoc[1] | vtoc[2] << 8, 1010);
    for (unsigned s = 48; s <= 1023; ++s) {
        bool second = (vtoc2[(s - 48) / 8] >> (7 - (s - 48) % 8)) & 1;
        bool first = s < 720 && ((vtoc[10 + s / 8] >> (7 - s % 8)) & 1);
        EXPECT_EQ(second, s > 720 || first) << "sector " << s;
    }
    EXPECT_EQ(vtoc2[122] | vtoc2[123] << 8, 303);
}

TEST(TemplateDescriptions, EveryTemplateHasOne) {
    std::FILE* des = std::fopen((templateDir() + "/TEMPLATE.DES").c_str(), "r");
    ASSERT_NE(des, nullptr);
    for (const Template& t : templates) {
        std::string d = findDescription(des, t.file);
        EXPECT_FALSE(d.empty()) << t.file;
        EXPECT_LE(d.size(), 36u) << t.file << ": the list's description column holds 37";
    }
    std::fclose(des);
}

}  // namespace
