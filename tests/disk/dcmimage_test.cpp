// DCM archives opened as disks give, sector for sector, the ATR image that
// dcmtoatr writes from them: every archive of the decoder's tests, whole and in
// parts, and the real images encoded; an archive that does not decode is
// refused with dcmtoatr's reason.
#include "disk/dcmimage.h"
#include "dcmarchives.h"
#include "disk/atximage.h"
#include "disk/container.h"
#include "disk/imagefile.h"
#include "disk/memdev.h"
#include "run_program.h"
#include "tests/support/files.h"
#include "tests/support/fixtures.h"
#include "tests/support/protbuilder.h"
#include "tests/support/tempdir.h"
#include "tests/support/testname.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One archive as the tests open it: a single entry in "parts" is a whole archive, several are its
// files in order.
struct Archive {
    std::string name;
    std::vector<std::string> parts;
};

// Found by gtest when it prints a parameter; without it a failure would show the raw bytes of the
// structure.
void PrintTo(const Archive& a, std::ostream* os) {
    *os << a.name;
}

// Runs while gtest builds its list of tests, outside any test. A round trip whose encoding has
// several parts appears twice, joined and in parts, with a suffix that keeps the names distinct.
std::vector<Archive> testArchives() {
    std::vector<Archive> out;
    for (const dcmtest::Example& e : dcmtest::Examples()) out.push_back({e.name, {e.archive}});
    for (const dcmtest::RoundTrip& r : dcmtest::RoundTrips()) {
        dcmtest::Archive a = dcmtest::Encode(r.disk(), r.options);
        out.push_back({r.name, {a.Joined()}});
        if (a.parts.size() > 1) out.push_back({r.name + " in parts", a.parts});
    }
    return out;
}

// The result points into the given strings and copies nothing, so they have to outlive the call
// that uses it.
std::vector<TDcmPart> partsOf(const std::vector<std::string>& parts) {
    std::vector<TDcmPart> out;
    for (const std::string& p : parts) out.push_back({reinterpret_cast<const uchar*>(p.data()), p.size()});
    return out;
}

struct Converted {
    std::string image;                  // the ATR file dcmtoatr wrote
    std::vector<std::string> warnings;  // the warnings it printed
};

// dcmtoatr run on the parts, as Korvan runs it.
Converted dcmtoatr(const std::vector<std::string>& parts) {
    // The directory and its files go when the function returns, so the image is handed back as a
    // string.
    kvtest::TempDir dir;
    std::vector<std::string> args{DCMTOATR_PATH, "-q"};
    for (std::size_t i = 0; i < parts.size(); ++i) {
        args.push_back(dir.file("part" + std::to_string(i + 1) + ".dcm"));
        kvtest::writeFile(args.back(), parts[i]);
    }
    // The output comes last on the command line, which is why args.back() below is the image's
    // path.
    args.push_back(dir.file("out.atr"));
    tooltest::RunResult r = tooltest::RunProgram(DCMTOATR_PATH, args);
    EXPECT_EQ(r.status, 0) << r.err;
    Converted c;
    const std::string mark = "dcmtoatr: warning: ";
    // Goes through the error output line by line, keeping those that begin with the mark and
    // cutting it off: "dcmtoatr: warning: x" becomes "x", the form in which openDcmImage gives its
    // warnings. A last line without a newline is still taken.
    for (std::size_t at = 0; at < r.err.size();) {
        std::size_t end = r.err.find('\n', at);
        std::string line = r.err.substr(at, end - at);
        if (line.compare(0, mark.size(), mark) == 0) c.warnings.push_back(line.substr(mark.size()));
        at = end == std::string::npos ? r.err.size() : end + 1;
    }
    // On failure the image remains empty, which callers can test for.
    if (r.status == 0) c.image = kvtest::readFile(args.back());
    return c;
}

// Every sector of the device against the same sector of the ATR file.
void expectSameSectors(TSectorDevice& dcm, const std::string& atr) {
    // The ATR file is read through TImageFile, so its header and sector layout are handled there
    // and only sectors are compared. A failed assertion leaves this helper alone; the calling test
    // goes on.
    kvtest::TempDir dir;
    const std::string path = dir.file("image.atr");
    kvtest::writeFile(path, atr);
    TImageFile file(path.c_str());
    ASSERT_EQ(file.GetStatus(), TImageFile::Status::Opened);
    ASSERT_EQ(dcm.BytesPerSector(), file.BytesPerSector());
    ASSERT_EQ(dcm.SectorCount(), file.SectorCount());
    // Both buffers start as zeros and are equal after every sector compared, so bytes that neither
    // read fills cannot cause a difference.
    std::vector<uchar> got(dcm.BytesPerSector());
    std::vector<uchar> want(file.BytesPerSector());
    for (ushort n = 1; n <= file.SectorCount(); ++n) {
        ASSERT_EQ(file.ReadSector(n, want.data()), 1) << "sector " << n;
        ASSERT_EQ(dcm.ReadSector(n, got.data()), 1) << "sector " << n;
        ASSERT_EQ(got, want) << "sector " << n;
    }
}

class DcmImage : public testing::TestWithParam<Archive> {};

// The program's output is the reference. The archive is opened in two ways, from its parts in
// memory and from files on disk, and both have to give the same sectors and the same warnings.
TEST_P(DcmImage, OpenedDirectlyIsTheImageThatDcmtoatrWrites) {
    const Archive& a = GetParam();
    Converted c = dcmtoatr(a.parts);
    ASSERT_FALSE(c.image.empty());
    TDcmOpen open = openDcmImage(partsOf(a.parts));
    ASSERT_NE(open.device, nullptr) << open.error;
    EXPECT_EQ(open.error, "");
    EXPECT_EQ(open.warnings, c.warnings);
    EXPECT_TRUE(open.device->IsReadOnly());
    expectSameSectors(*open.device, c.image);
    EXPECT_TRUE(isDcmArchive(reinterpret_cast<const uchar*>(a.parts[0].data()), a.parts[0].size()));

    // The first part's file opened as an image file, the others found beside it.
    kvtest::TempDir dir;
    // Only this first name is given to openContainer. The others come from nextDcmPartName, so the
    // test also shows that the files are looked for under the names that function makes.
    std::string name = dir.file("ARCHIVE1.DCM");
    for (const std::string& part : a.parts) {
        kvtest::writeFile(name, part);
        name = nextDcmPartName(name);
    }
    TContainerOpen file = openContainer(dir.file("ARCHIVE1.DCM").c_str());
    ASSERT_EQ(file.status, TContainerOpen::Status::opened) << file.reason;
    EXPECT_STREQ(file.device->KindName(), "DCM");
    EXPECT_EQ(file.warnings, c.warnings);
    expectSameSectors(*file.device, c.image);
}

INSTANTIATE_TEST_SUITE_P(Archive, DcmImage, testing::ValuesIn(testArchives()),
                         [](const auto& row) { return testName(row.param.name.c_str()); });

TEST(DcmImageReal, EachRealImageEncodedOpensAsDcmtoatrConvertsIt) {
    KORVAN_SKIP_WITHOUT_FIXTURES();
    for (const char* name : {"dos_sd_test1.atr", "dos_ed_test1.atr", "dos_dd_test1.atr", "sd_sd_test1.atr"}) {
        SCOPED_TRACE(name);
        const std::string image = kvtest::readFile(kvtest::sharedFixture(name));
        dcmtest::EncodeOptions o;
        // Passes of at most 100 sectors, written as separate parts, take the real images through
        // the handling of parts as well.
        o.sectorsPerPass = 100;
        o.split = true;
        const dcmtest::Archive archive = dcmtest::Encode(dcmtest::DiskFromAtr(image), o);
        TDcmOpen open = openDcmImage(partsOf(archive.parts));
        ASSERT_NE(open.device, nullptr) << open.error;
        Converted c = dcmtoatr(archive.parts);
        // Compares the whole file, header included. EXPECT_TRUE keeps a mismatch from printing two
        // complete disk images.
        EXPECT_TRUE(c.image == image);
        expectSameSectors(*open.device, c.image);
    }
}

TEST(DcmImageRefused, AnArchiveThatDoesNotDecodeGivesItsReason) {
    dcmtest::EncodeOptions split;
    // Three sectors per pass force more than one part, which the rows on missing and surplus parts
    // need; the assertion below guards that before parts[0] is used.
    split.sectorsPerPass = 3;
    split.split = true;
    const dcmtest::Archive parts = dcmtest::Encode(dcmtest::Mixed(dcmtest::kSingle), split);
    ASSERT_GE(parts.parts.size(), 2u);
    struct Row {
        const char* what;
        std::vector<std::string> parts;
        // True only when the input does not begin as an archive or there is none at all. Damaged
        // or incomplete archives leave it false and differ by their message alone.
        bool notDcm;
        std::string error;
    } rows[] = {
        {"an ATR image",
         {dcmtest::H("96 02 80 16 80 00")},
         true,
         "not a DCM archive: it begins with 96, not with F9 or FA"},
        {"nothing", {}, true, "no archive given"},
        {"a cut archive",
         {dcmtest::H("FA 81 01 00 C3 00 80 E5")},
         false,
         "truncated: the input ends before the end of pass 1 at offset 0x8"},
        {"the first part alone",
         {parts.parts[0]},
         false,
         "the next part of the archive is missing: pass 1 is not the last, and no further part was given"},
        {"a part after the end",
         {parts.Joined(), parts.parts[0]},
         false,
         "the archive had already ended before this file"},
    };
    // In the cut archive the 8 bytes take offsets 0 to 7, so the message names 0x8, the first one
    // missing.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        TDcmOpen open = openDcmImage(partsOf(row.parts));
        EXPECT_EQ(open.device, nullptr);
        EXPECT_EQ(open.notDcm, row.notDcm);
        EXPECT_EQ(open.error, row.error);
    }
}

TEST(DcmImageProbe, TheFirstPassHeaderIsTheSign) {
    // The second byte holds the pass number in its low five bits, the density in the next two and
    // the last-pass mark on top: 0x81 is pass 1 in density 0, 0xA1 density 1, 0x41 density 2 and
    // 0xE1 density 3, while 0x82 is pass 2. Four good bytes are still refused, as the header needs
    // a fifth.
    struct Row {
        const char* bytes;
        bool dcm;
    } rows[] = {
        {"FA 81 01 00 45", true},  {"F9 41 01 00 45", true}, {"FA A1 01 00 45", true},
        {"FA E1 01 00 45", false},  // density 3
        {"FA 82 01 00 45", false},  // pass 2 first
        {"FB 81 01 00 45", false}, {"FA 81 01 00", false},   {"FA", false},
    };
    for (const Row& row : rows) {
        const std::string b = dcmtest::H(row.bytes);
        EXPECT_EQ(isDcmArchive(reinterpret_cast<const uchar*>(b.data()), b.size()), row.dcm) << row.bytes;
    }
}

TEST(DcmImageWrite, WritesAreRefused) {
    // The archive's bytes are a temporary that ends with this statement, so the device used below
    // has to hold the decoded disk itself.
    TDcmOpen open = openDcmImage(partsOf({dcmtest::H(dcmtest::kExampleOne)}));
    ASSERT_NE(open.device, nullptr);
    std::vector<uchar> sector(open.device->BytesPerSector(), 0x55);
    EXPECT_EQ(open.device->WriteSector(1, sector.data()), 0);
    EXPECT_NE(open.device->LastError(), 0);
}

// A disk written as an archive: what reads comes back, what does not is zeros and named.
TEST(DcmImageEncode, ADiskBecomesAnArchiveOfItsSectors) {
    imgbuild::AdosBuilder dos(imgbuild::AdosBuilder::Density::Double);
    dos.addFile("GAME", "COM", imgbuild::patternBytes(5000));
    imgbuild::AtxBuilder atx(dos.image());
    // Two kinds of unreadable sector: 30 is missing altogether, 31 is present with a CRC error.
    // Both have to become zeros and be named, without making the encoding fail.
    atx.remove(30);
    atx.setStatus(31, imgbuild::AtxBuilder::stCrc);
    TProtectedParse p = parseAtx(atx.build());
    ASSERT_NE(p.image, nullptr) << p.error;
    TDcmArchive a = encodeDcmImage(*p.image);
    ASSERT_TRUE(a.ok) << a.error;
    EXPECT_EQ(a.warnings, (std::vector<std::string>{"sector 30 cannot be read; the archive holds zeros for it",
                                                    "sector 31 cannot be read; the archive holds zeros for it"}));
    TDcmOpen back = openDcmImage(a.bytes.data(), a.bytes.size());
    ASSERT_NE(back.device, nullptr) << back.error;
    ASSERT_EQ(back.device->SectorCount(), 720);
    ASSERT_EQ(back.device->BytesPerSector(), 256);
    std::vector<uchar> got(256);
    std::vector<uchar> want(256);
    for (ushort n = 1; n <= 720; ++n) {
        // The result is not checked, since sectors 30 and 31 are expected to fail; the next line
        // replaces whatever such a read left in the buffer.
        p.image->ReadSector(n, want.data());
        if (n == 30 || n == 31) std::fill(want.begin(), want.end(), 0);
        ASSERT_EQ(back.device->ReadSector(n, got.data()), 1) << "sector " << n;
        ASSERT_EQ(got, want) << "sector " << n;
    }
}

TEST(DcmImageEncode, AGeometryThatNoArchiveHoldsIsRefused) {
    // The count of 720 is one that archives do hold, so the sector size alone causes the refusal.
    TMemoryDevice big(512, 720);
    TDcmArchive a = encodeDcmImage(big);
    EXPECT_FALSE(a.ok);
    EXPECT_EQ(a.error, "a disk of 512-byte sectors: DCM archives hold sectors of 128 or 256 bytes");
}

}  // namespace
