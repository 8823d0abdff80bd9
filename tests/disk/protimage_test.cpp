// ATX and PRO images read as sector arrays: which copy each sector reads as, the
// status that every kind of protection gives it, damaged files read past or
// refused with their reason, and the files of such a disk read through the disk
// layer as a real drive would give them.
#include "disk/atximage.h"
#include "disk/disk.h"
#include "disk/fscheck.h"
#include "disk/proimage.h"
#include "messages.h"
#include "tests/support/files.h"
#include "tests/support/fixtures.h"
#include "tests/support/protbuilder.h"
#include "tests/support/testname.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

using namespace imgbuild;

namespace {

// A single-density DOS 2.x disk whose every sector is told apart.
DiskImage patternDisk(unsigned bps = 128, unsigned sectors = 720) {
    DiskImage img(bps, sectors);
    for (unsigned n = 1; n <= sectors; ++n) {
        // The sector's number is the seed of its bytes, so a read from the wrong place differs
        // from the expected sector.
        Bytes b = patternBytes(bps, n);
        std::copy(b.begin(), b.end(), img.sector(n));
    }
    return img;
}

Bytes sectorOf(const DiskImage& img, unsigned n) {
    return Bytes(img.sector(n), img.sector(n) + img.bps());
}

struct Read {
    int ok;
    // Zero after a good read; the device's error is asked for only when the read failed.
    int error;
    Bytes bytes;
};

Read readSector(TSectorDevice& dev, ushort n) {
    // The buffer starts as 0xAA, so zeros in it after a failed read were put there by the device
    // and are not left over.
    Read r{0, 0, Bytes(dev.BytesPerSector(), 0xAA)};
    r.ok = dev.ReadSector(n, r.bytes.data());
    r.error = r.ok ? 0 : dev.LastError();
    return r;
}

// The result of ReadCopy is dropped: callers look at the bytes and flags. If nothing were copied,
// the 0xAA filling would show up in the comparison.
Bytes readCopy(const TProtectedImage& img, ushort n, unsigned k, unsigned* flags) {
    Bytes b(img.BytesPerSector(), 0xAA);
    img.ReadCopy(n, k, b.data(), flags);
    return b;
}

std::unique_ptr<TProtectedImage> parsed(TProtectedParse p) {
    EXPECT_EQ(p.error, "");
    // front() is evaluated only when the check fails, which means that there is a warning to show;
    // on an empty list it would be undefined.
    EXPECT_TRUE(p.warnings.empty()) << p.warnings.front();
    // A member is not moved out by a plain return, and a unique_ptr cannot be copied. After a
    // refused parse this is null, which is why callers test the result before using it.
    return std::move(p.image);
}

// ---- Each kind of protection, ATX and PRO alike ----

// What reading one sector gives: its status, whether it reads, the errno of a
// failed read and which of the given copies' bytes are in the buffer.
struct ProtectionCase {
    const char* name;
    std::function<void(AtxBuilder&)> atx;  // null: not an ATX case
    std::function<void(ProBuilder&)> pro;  // null: not a PRO case
    std::string status;
    bool reads;
    int error;
    int bytesOfCopy;  // -1 for zeros; 0 for the disk's own bytes; k for the k-th added copy
};

// Sector 100 is the tenth of track 5, as 5 * 18 + 10 = 100. Its neighbours 99 and 101 lie on the
// same track, so damage that spills over to them is seen.
constexpr ushort victim = 100;
// Each added copy is filled with one value of its own, so the bytes in the buffer tell which copy
// was read.
const Bytes copy1 = Bytes(128, 0x11);
const Bytes copy2 = Bytes(128, 0x22);

// One table serves both formats, so that the same protection has to give the same status, errno
// and bytes in each. Where a format cannot express a case, or treats it differently, its function
// is null.
std::vector<ProtectionCase> protectionCases() {
    return {
        {"a plain sector reads its bytes", [](AtxBuilder&) {}, [](ProBuilder&) {}, "", true, 0, 0},
        {"a sector its track lacks is missing", [](AtxBuilder& b) { b.remove(victim); }, nullptr, "missing", false,
         ENODATA, -1},
        {"a header without data is missing", [](AtxBuilder& b) { b.noData(victim); },
         [](ProBuilder& b) { b.setStatus(victim, ProBuilder::noRecord); }, "missing", false, ENODATA, -1},
        {"a CRC error fails with the stored bytes", [](AtxBuilder& b) { b.setStatus(victim, AtxBuilder::stCrc); },
         [](ProBuilder& b) { b.setStatus(victim, ProBuilder::crcError); }, "CRC error", false, EIO, 0},
        {"a deleted data mark fails with the stored bytes",
         [](AtxBuilder& b) { b.setStatus(victim, AtxBuilder::stDeleted); },
         [](ProBuilder& b) { b.setStatus(victim, ProBuilder::deleted); }, "deleted", false, EIO, 0},
        {"weak bits fail with the stored bytes",
         [](AtxBuilder& b) {
             b.setStatus(victim, AtxBuilder::stCrc);
             // The weak part starts at offset 100, inside the 128 bytes. The case after this one
             // puts it at 128, just past the last byte, where it must have no effect.
             b.setWeak(victim, 100);
         },
         nullptr, "weak bits, CRC error", false, EIO, 0},
        {"a weak offset past the sector is no weak sector", [](AtxBuilder& b) { b.setWeak(victim, 128); }, nullptr, "",
         true, 0, 0},
        {"a long sector fails", [](AtxBuilder& b) { b.setStatus(victim, AtxBuilder::stLong | 0x02); },
         [](ProBuilder& b) { b.setStatus(victim, 0xFB); }, "long sector", false, EIO, 0},
        {"another controller error fails", nullptr, [](ProBuilder& b) { b.setStatus(victim, 0x7F); }, "drive error",
         false, EIO, 0},
        {"a duplicate reads as the first copy", [](AtxBuilder& b) { b.addCopy(victim, copy1); },
         [](ProBuilder& b) { b.addPhantom(victim, copy1); }, "2 copies", true, 0, 0},
        {"a bad first copy gives way to a good one on an ATX track",
         [](AtxBuilder& b) {
             // The first copy has a CRC error and the added one is good, so the read succeeds with
             // copy1's bytes. The status then names just the number of copies, not the error of
             // the copy passed over.
             b.setStatus(victim, AtxBuilder::stCrc);
             b.addCopy(victim, copy1);
         },
         nullptr, "2 copies", true, 0, 1},
        {"a copy without data gives way to one with a CRC error",
         [](AtxBuilder& b) {
             // Neither copy reads well, but the second at least has bytes. The read fails with EIO
             // and those bytes, not with ENODATA and zeros.
             b.noData(victim);
             b.addCopy(victim, copy1, AtxBuilder::stCrc);
         },
         nullptr, "CRC error, 2 copies", false, EIO, 1},
        {"a PRO sector reads as its own record even when a phantom is good", nullptr,
         [](ProBuilder& b) {
             // Here the choice differs from ATX: the good phantom does not take over, so the read
             // fails with the bytes of the sector's own record. Both phantoms still count, which
             // makes three copies.
             b.setStatus(victim, ProBuilder::crcError);
             b.addPhantom(victim, copy1);
             b.addPhantom(victim, copy2, ProBuilder::crcError);
         },
         "CRC error, 3 copies", false, EIO, 0},
    };
}

// The format's own test applies the case to its builder and parses the result; the shared check
// below then sees only a TProtectedImage and the disk that it was made from.
class Protection : public testing::TestWithParam<ProtectionCase> {
protected:
    void expectRead(TProtectedImage& img, const DiskImage& disk) {
        const ProtectionCase& c = GetParam();
        EXPECT_EQ(sectorStatusText(img.SectorStatus(victim)), c.status);
        Read r = readSector(img, victim);
        EXPECT_EQ(r.ok, c.reads ? 1 : 0);
        EXPECT_EQ(r.error, c.error);
        // The order must match bytesOfCopy: 0 is the disk's own sector, 1 is copy1 and 2 is copy2.
        // The value -1 is sorted out before the array is indexed.
        const Bytes copies[] = {sectorOf(disk, victim), copy1, copy2};
        EXPECT_EQ(r.bytes, c.bytesOfCopy < 0 ? Bytes(128, 0) : copies[c.bytesOfCopy]);
        // The sectors around it are untouched.
        EXPECT_TRUE(img.SectorStatus(victim - 1).Plain());
        EXPECT_EQ(readSector(img, victim + 1).bytes, sectorOf(disk, victim + 1));
    }
};
// The two empty classes give each format a suite of its own, so each can be instantiated with just
// the cases that apply to it.
class AtxProtection : public Protection {};
class ProProtection : public Protection {};

// GoogleTest finds this by the argument's type. Without it, a failure would print the struct as
// raw bytes.
void PrintTo(const ProtectionCase& c, std::ostream* os) {
    *os << c.name;
}

std::vector<ProtectionCase> casesWith(bool atx) {
    std::vector<ProtectionCase> out;
    for (const ProtectionCase& c : protectionCases()) {
        // An empty std::function converts to false. Leaving such rows out is necessary, because
        // calling one would throw std::bad_function_call.
        if (atx ? bool(c.atx) : bool(c.pro)) out.push_back(c);
    }
    return out;
}

TEST_P(AtxProtection, SectorReadsAsADriveGivesIt) {
    DiskImage disk = patternDisk();
    AtxBuilder b(disk);
    // The change has to be made before build(), which turns the builder's state into the file's
    // bytes.
    GetParam().atx(b);
    std::unique_ptr<TProtectedImage> img = parsed(parseAtx(b.build()));
    ASSERT_NE(img, nullptr);
    expectRead(*img, disk);
}

TEST_P(ProProtection, SectorReadsAsADriveGivesIt) {
    DiskImage disk = patternDisk();
    ProBuilder b(disk);
    GetParam().pro(b);
    std::unique_ptr<TProtectedImage> img = parsed(parsePro(b.build()));
    ASSERT_NE(img, nullptr);
    expectRead(*img, disk);
}

// GoogleTest wants names without spaces or punctuation, so the sentence in the table goes through
// testName first.
INSTANTIATE_TEST_SUITE_P(Sector, AtxProtection, testing::ValuesIn(casesWith(true)),
                         [](const auto& row) { return testName(row.param.name); });
INSTANTIATE_TEST_SUITE_P(Sector, ProProtection, testing::ValuesIn(casesWith(false)),
                         [](const auto& row) { return testName(row.param.name); });

// ---- ATX geometry and copies ----

TEST(AtxImage, EveryCopyIsKeptInTrackOrder) {
    DiskImage disk = patternDisk();
    AtxBuilder b(disk);
    // The disk's own copy is made bad, the second is good and the third is deleted. Indexes from 0
    // then give crcError, no flags and deleted, in the order in which the copies were added.
    b.setStatus(victim, AtxBuilder::stCrc);
    b.addCopy(victim, copy1);
    b.addCopy(victim, copy2, AtxBuilder::stDeleted);
    std::unique_ptr<TProtectedImage> img = parsed(parseAtx(b.build()));
    ASSERT_NE(img, nullptr);
    TSectorStatus st = img->SectorStatus(victim);
    EXPECT_EQ(st.copies, 3u);
    // Copy 0 has a CRC error, so the choice falls on copy 1, the first good one. Choosing does not
    // reorder the copies, as the reads below show.
    EXPECT_EQ(img->ChosenCopy(victim), 1u);
    unsigned flags = 0;
    EXPECT_EQ(readCopy(*img, victim, 0, &flags), sectorOf(disk, victim));
    EXPECT_EQ(flags, SectorFlags::crcError);
    EXPECT_EQ(readCopy(*img, victim, 1, &flags), copy1);
    EXPECT_EQ(flags, 0u);
    EXPECT_EQ(readCopy(*img, victim, 2, &flags), copy2);
    EXPECT_EQ(flags, SectorFlags::deleted);
    Bytes none(128, 0xAA);
    // Three copies have the indexes 0 to 2, so index 3 fails. The buffer is cleared even then, so
    // a caller never sees its old contents.
    EXPECT_EQ(img->ReadCopy(victim, 3, none.data(), &flags), 0);
    EXPECT_EQ(none, Bytes(128, 0));
}

TEST(AtxImage, GeometryFollowsTheDensity) {
    struct Row {
        const char* what;
        unsigned bps;
        unsigned sectors;
    } rows[] = {{"single density", 128, 720}, {"enhanced density", 128, 1040}, {"double density", 256, 720}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // The disk is made with the row's geometry, and the builder gets nothing but this disk.
        // Sector size and count must then come back out of the parsed file.
        DiskImage disk = patternDisk(row.bps, row.sectors);
        std::unique_ptr<TProtectedImage> img = parsed(parseAtx(AtxBuilder(disk).build()));
        ASSERT_NE(img, nullptr);
        EXPECT_EQ(img->BytesPerSector(), row.bps);
        ASSERT_EQ(img->SectorCount(), row.sectors);
        EXPECT_TRUE(img->IsReadOnly());
        for (ushort n = 1; n <= row.sectors; ++n) {
            Bytes want = sectorOf(disk, n);
            // The first three sectors of a double-density disk reach the computer as 128 bytes.
            if (n <= 3 && row.bps == 256) std::fill(want.begin() + 128, want.end(), 0);
            Read r = readSector(*img, n);
            ASSERT_EQ(r.ok, 1) << "sector " << n;
            ASSERT_EQ(r.bytes, want) << "sector " << n;
        }
        // Numbers outside the disk give EINVAL, unlike a sector that belongs to the disk but is
        // missing, which gives ENODATA.
        EXPECT_EQ(readSector(*img, 0).error, EINVAL);
        EXPECT_EQ(readSector(*img, static_cast<ushort>(row.sectors + 1)).error, EINVAL);
    }
}

TEST(AtxImage, ATrackWithoutARecordHasEverySectorMissing) {
    DiskImage disk = patternDisk();
    AtxBuilder b(disk);
    b.dropTrack(5);
    std::unique_ptr<TProtectedImage> img = parsed(parseAtx(b.build()));
    ASSERT_NE(img, nullptr);
    // Tracks count from 0 and sectors from 1, so track 5 holds sectors 91 to 108. The checks after
    // the loop look at 90 and 109, its neighbours on both sides.
    for (ushort n = 5 * 18 + 1; n <= 6 * 18; ++n) {
        // Missing means no copies at all: the count is 0 here, where a plain sector has 1.
        EXPECT_EQ(img->SectorStatus(n), (TSectorStatus{SectorFlags::missing, 0, 0})) << "sector " << n;
    }
    EXPECT_TRUE(img->SectorStatus(5 * 18).Plain());
    EXPECT_TRUE(img->SectorStatus(6 * 18 + 1).Plain());
    TSectorStatusCounts counts = countSectorStatus(*img);
    EXPECT_EQ(counts.missing, 18u);
    // A missing sector counts both as missing and as unreadable, but the summary names it once.
    EXPECT_EQ(counts.unreadable, 18u);
    EXPECT_EQ(sectorStatusSummary(counts), "18 missing");
}

TEST(AtxImage, WritesAreRefused) {
    DiskImage disk = patternDisk();
    std::unique_ptr<TProtectedImage> img = parsed(parseAtx(AtxBuilder(disk).build()));
    ASSERT_NE(img, nullptr);
    Bytes b(128, 0x55);
    EXPECT_EQ(img->WriteSector(1, b.data()), 0);
    EXPECT_EQ(img->LastError(), EROFS);
    // The read shows that the refused write did not change the image in memory either.
    EXPECT_EQ(readSector(*img, 1).bytes, sectorOf(disk, 1));
}

// ---- Damaged ATX files ----

void putLe32(Bytes& b, std::size_t at, std::uint32_t v) {
    // The lowest byte goes first. The four bytes from at must lie inside b, since nothing here
    // checks or extends it.
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Offset of track t's record in a file built with every track present.
std::size_t recordOf(const Bytes& atx, unsigned t) {
    // Track 0's record follows the 48-byte header, and each record begins with its own length,
    // which leads to the next. The walk needs the lengths before track t to be intact, so a case
    // must look up its offset before it spoils one of them.
    std::size_t at = 48;
    for (unsigned i = 0; i < t; ++i) at += readLe32(&atx[at]);
    return at;
}

struct DamageCase {
    const char* name;
    std::function<void(Bytes&)> damage;
    // A non-empty text means that no image may come back; the fields below are then not looked at.
    std::string error;                  // the refusal, or "" when it is read past
    std::vector<std::string> warnings;  // when read past
    // Left at 0, both ends lie before sector 1, so no sector is expected to be missing.
    ushort missingFrom = 0;             // the sectors then missing, from..to
    ushort missingTo = 0;
};

void PrintTo(const DamageCase& c, std::ostream* os) {
    *os << c.name;
}

// A single-density track record as the builder makes it: the headers, the sector
// list, the data and the terminator.
constexpr std::size_t sdRecordLen = 32 + (8 + 18 * 8) + (8 + 18 * 128) + 8;
// One record is 32 + 152 + 2312 + 8 = 2504 bytes, so the file has 48 + 40 * 2504 = 100208. The
// expected messages are worked out from these sizes, not read back from the file being tested.
constexpr std::size_t sdImageLen = 48 + 40 * sdRecordLen;

std::string hexOf(std::size_t v) {
    // A 64-bit value needs 2 + 16 characters and the final zero, so 24 are enough.
    char s[24];
    std::snprintf(s, sizeof s, "0x%zX", v);
    return s;
}

std::string recordAt(unsigned t) {
    // This needs no file, unlike recordOf, and so can be used for the expected texts. Track 30
    // gives 48 + 30 * 2504 = 75168, or 0x125A0.
    return hexOf(48 + t * sdRecordLen);
}

ushort firstOf(unsigned t) {
    // Track 30 begins with sector 541, and lastOf(30) is 558.
    return static_cast<ushort>(t * 18 + 1);
}

ushort lastOf(unsigned t) {
    return static_cast<ushort>(t * 18 + 18);
}

// Each row spoils one thing in a sound file. Damage to the header's identity, version or density,
// or to the place of the first record, is refused. Damage further in costs at most the sectors it
// touches, and the row says which ones.
std::vector<DamageCase> atxDamage() {
    return {
        {"another signature is no ATX image", [](Bytes& b) { b[3] = 'Y'; },
         "not an ATX image: it does not begin with AT8X"},
        {"a file shorter than its header is truncated", [](Bytes& b) { b.resize(40); },
         "truncated: 40 bytes, shorter than the ATX header"},
        {"a newer version is refused", [](Bytes& b) { b[6] = 2; },
         "made for readers of ATX version 2; this one reads version 1"},
        {"an unknown density is refused", [](Bytes& b) { b[18] = 3; }, "the ATX header gives the unknown density 3"},
        {"a first record inside the header is refused", [](Bytes& b) { putLe32(b, 28, 20); },
         "the ATX header puts the first record at offset 0x14, outside the records"},
        {"an end of records past the file is read to the file's end",
         [](Bytes& b) { putLe32(b, 32, 0x7FFFFFFF); },
         "",
         {"the header puts the end of the records at offset 0x7FFFFFFF, past the end of the file (" +
          std::to_string(sdImageLen) + " bytes)"}},
        {"a record of length 0 ends the records",
         [](Bytes& b) { putLe32(b, recordOf(b, 30), 0); },
         "",
         {"the record at offset " + recordAt(30) +
          " has the length 0, which the file does not hold; the records end there"},
         firstOf(30),
         720},
        {"a file cut inside a track record loses that track",
         [](Bytes& b) {
             // The offset is worked out while the file is still whole. What remains is the
             // beginning of track 39's record, too short for its stated length, so sectors 703 to
             // 720 are lost.
             b.resize(recordOf(b, 39) + 100);
             // The header's end of records is moved to the new file end. Otherwise the parser
             // would also warn about that, and the row could not show the cut record's warning
             // alone.
             putLe32(b, 32, static_cast<std::uint32_t>(b.size()));
         },
         "",
         {"the record at offset " + recordAt(39) + " has the length " + std::to_string(sdRecordLen) +
          ", which the file does not hold; the records end there"},
         firstOf(39),
         720},
        {"a record for track 40 is ignored",
         [](Bytes& b) { b[recordOf(b, 2) + 8] = 40; },
         "",
         {"the record at offset " + recordAt(2) + " is for track 40, beyond track 39; it is ignored"},
         firstOf(2),
         lastOf(2)},
        {"a second record for a track is ignored",
         [](Bytes& b) { b[recordOf(b, 3) + 8] = 2; },
         "",
         {"track 2: a second record for it at offset " + recordAt(3) + " is ignored"},
         firstOf(3),
         lastOf(3)},
        {"a broken chunk chain keeps the chunks before it",
         [](Bytes& b) { putLe32(b, recordOf(b, 4) + 32 + 8 + 18 * 8, 3); },
         "",
         {"track 4: its chunk chain breaks at record offset " + hexOf(32 + 8 + 18 * 8),
          "track 4: 18 sector headers point outside the track's data; read as missing"},
         firstOf(4),
         lastOf(4)},
        {"a data offset outside the track's data reads as missing",
         [](Bytes& b) { putLe32(b, recordOf(b, 1) + 32 + 8 + 4 * 8 + 4, 4000); },
         "",
         {"track 1: 1 sector header points outside the track's data; read as missing"},
         18 + 5,
         18 + 5},
        {"a sector list shorter than its count is read as far as it goes",
         [](Bytes& b) { b[recordOf(b, 6) + 10] = 30; },
         "",
         {"track 6: its sector list holds 18 of its 30 sector headers"}},
        {"sector numbers a drive cannot ask for are skipped",
         [](Bytes& b) {
             // Behind the 32-byte record header and the 8-byte chunk header lies the first sector
             // header; each one is 8 bytes long and starts with the sector's number.
             std::size_t list = recordOf(b, 7) + 32 + 8;
             b[list] = 0;
             // Sectors 1 and 2 of track 7 now carry the numbers 0 and 19, outside 1 to 18. Disk
             // sectors 127 and 128 are therefore missing, and no warning is expected.
             b[list + 8] = 19;
         },
         "",
         {},
         firstOf(7),
         static_cast<ushort>(firstOf(7) + 1)},
    };
}

class AtxDamage : public testing::TestWithParam<DamageCase> {};

TEST_P(AtxDamage, IsRefusedOrReadPast) {
    const DamageCase& c = GetParam();
    // The file is built anew for each case, so one case's damage cannot reach the next.
    Bytes atx = AtxBuilder(patternDisk()).build();
    c.damage(atx);
    TProtectedParse p = parseAtx(atx);
    EXPECT_EQ(p.error, c.error);
    // A refused file ends the test here, as there is no image whose sectors could be looked at.
    if (!c.error.empty()) {
        EXPECT_EQ(p.image, nullptr);
        return;
    }
    ASSERT_NE(p.image, nullptr);
    EXPECT_EQ(p.warnings, c.warnings);
    // All 720 sectors are looked at, not just the damaged range, which shows that the loss stays
    // within it.
    for (ushort n = 1; n <= 720; ++n) {
        bool missing = n >= c.missingFrom && n <= c.missingTo;
        EXPECT_EQ((p.image->SectorStatus(n).flags & SectorFlags::missing) != 0, missing) << "sector " << n;
    }
}

INSTANTIATE_TEST_SUITE_P(File, AtxDamage, testing::ValuesIn(atxDamage()),
                         [](const auto& row) { return testName(row.param.name); });

// Every cut of an image parses without reading outside it (the sanitizers watch).
TEST(AtxDamage, EveryCutOfAnImageIsReadOrRefused) {
    AtxBuilder b(patternDisk());
    // An extra copy and a weak sector are added so that cuts also fall inside the parts of the
    // file that describe them.
    b.addCopy(victim, copy1, AtxBuilder::stCrc);
    b.setWeak(victim + 1, 3);
    Bytes atx = b.build();
    // Steps of 37 bytes keep the number of cuts bearable. Since 37 shares no factor with the
    // 8-byte headers or 128-byte sectors, the cuts fall at changing places within them. The first
    // cut is an empty file.
    for (std::size_t len = 0; len < atx.size(); len += 37) {
        // The shortened copy has a buffer of its own, so that a read past the cut leaves that
        // buffer instead of landing in the rest of the full image.
        TProtectedParse p = parseAtx(Bytes(atx.begin(), atx.begin() + static_cast<std::ptrdiff_t>(len)));
        // Exactly one of the two must come back: an image without an error, or an error without an
        // image.
        EXPECT_NE(p.image == nullptr, p.error.empty()) << len;
        // Nine is the limit: eight warnings and one line that counts the rest.
        EXPECT_LE(p.warnings.size(), 9u) << len;
    }
}

TEST(AtxDamage, WarningsAreFewAndCounted) {
    Bytes atx = AtxBuilder(patternDisk()).build();
    // Every track's first data offset out of place: 40 warnings.
    for (unsigned t = 0; t < 40; ++t) putLe32(atx, recordOf(atx, t) + 32 + 8 + 4, 1);
    TProtectedParse p = parseAtx(atx);
    // Of 40 warnings the first 8 are kept and the last entry stands for the other 32.
    ASSERT_EQ(p.warnings.size(), 9u);
    EXPECT_EQ(p.warnings.back(), "and 32 more warnings");
}

// ---- PRO files ----

TEST(ProImage, VersionTwoTakesItsSectorCountFromTheRecords) {
    // Own records and phantoms are counted together here: 720 and 400 make 1120 records, which are
    // read as 1040 sectors although the disk behind them has 720.
    struct Row {
        const char* what;
        unsigned sectors;
        unsigned phantoms;
        ushort want;
    } rows[] = {
        {"720 records", 720, 0, 720}, {"1040 records", 1040, 0, 1040}, {"720 and 400 phantoms", 720, 400, 1040}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ProBuilder b(patternDisk(128, row.sectors), '2');
        for (unsigned k = 0; k < row.phantoms; ++k) b.addPhantom(1, copy1);
        // The result is not passed through parsed(), which would fail on a warning; this test
        // looks at the sector count alone.
        TProtectedParse p = parsePro(b.build());
        ASSERT_NE(p.image, nullptr) << p.error;
        EXPECT_EQ(p.image->SectorCount(), row.want);
    }
}

TEST(ProImage, PhantomsAreFoundByTheirIndexAcrossTheFile) {
    DiskImage disk = patternDisk();
    ProBuilder b(disk);
    // The phantoms are added for sectors 10, 20 and 10 again, so those of sector 10 do not follow
    // one another. Reading them as a run from the first one would take in sector 20's.
    b.addPhantom(10, copy1);
    b.addPhantom(20, copy2, ProBuilder::crcError);
    b.addPhantom(10, copy2);
    std::unique_ptr<TProtectedImage> img = parsed(parsePro(b.build()));
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(sectorStatusText(img->SectorStatus(10)), "3 copies");
    EXPECT_EQ(sectorStatusText(img->SectorStatus(20)), "2 copies");
    unsigned flags = 0;
    EXPECT_EQ(readCopy(*img, 10, 1, &flags), copy1);
    EXPECT_EQ(readCopy(*img, 10, 2, &flags), copy2);
    EXPECT_EQ(readCopy(*img, 20, 1, &flags), copy2);
    // The flags come from the last call, the one for sector 20. Its phantom has a CRC error of its
    // own although the sector itself reads well.
    EXPECT_EQ(flags, SectorFlags::crcError);
    // The phantom's CRC error is not in the summary, which goes by how each sector reads as a
    // whole.
    EXPECT_EQ(sectorStatusSummary(countSectorStatus(*img)), "2 with more than one copy");
}

TEST(ProImage, DamagedFilesAreRefusedOrReadPast) {
    const Bytes good = ProBuilder(patternDisk()).build();
    struct Row {
        const char* what;
        std::function<void(Bytes&)> damage;
        // The probe and the parser need not agree. A file that is cut or has extra bytes fails the
        // probe but can still be parsed, while one with no sectors passes the probe and is then
        // refused.
        bool probed;  // what the content probe says
        std::string error;
        std::vector<std::string> warnings;
    } rows[] = {
        {"a sound file", [](Bytes&) {}, true, ""},
        {"another version", [](Bytes& b) { b[3] = '4'; }, false,
         "not a PRO image: its header lacks P2 or P3 at offset 2"},
        {"shorter than its header", [](Bytes& b) { b.resize(10); }, false,
         "not a PRO image: its header lacks P2 or P3 at offset 2"},
        {"no sectors", [](Bytes& b) { b[6] = b[7] = 0; }, true, "the PRO header gives no sectors"},
        {"a cut file",
         [](Bytes& b) { b.resize(16 + 140 * 700 + 50); },
         false,
         "",
         {"truncated: the file holds 700 of its 720 records", "sectors 701 to 720 have no record; they are missing"}},
        {"bytes after the records",
         [](Bytes& b) { b.resize(b.size() + 7); },
         false,
         "",
         {"7 bytes after the last record are ignored"}},
        {"phantoms that name no record",
         [](Bytes& b) {
             // The first record starts at offset 16. It now claims two phantoms, with the indexes
             // 0 and 9 in the bytes at 7 and 8. The file was built without phantoms, so neither
             // index leads to one, and both are ignored.
             b[16 + 5] = 2;
             b[16 + 7] = 0;
             b[16 + 8] = 9;
         },
         true,
         "",
         {"2 phantom copies name no record of the file; ignored"}},
        {"more phantoms than a record names",
         [](Bytes& b) { b[16 + 140 + 5] = 9; },
         true,
         "",
         {"sector 2 claims 9 phantom copies; a record names five at most",
          "5 phantom copies name no record of the file; ignored"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Each row damages a copy, so good stays whole for the next one.
        Bytes pro = good;
        row.damage(pro);
        EXPECT_EQ(isProImage(pro.data(), pro.size()), row.probed);
        TProtectedParse p = parsePro(pro);
        EXPECT_EQ(p.error, row.error);
        // A file that is read past its damage must give an image, and a refused one must not.
        EXPECT_EQ(p.image == nullptr, !row.error.empty());
        EXPECT_EQ(p.warnings, row.warnings);
    }
}

// ---- A disk's files through the disk layer ----

TEST(ProtectedDisk, FilesReadAndTheCheckerSeesWhatADriveGives) {
    AdosBuilder dos(AdosBuilder::Density::Single);
    dos.addFile("GAME", "COM", patternBytes(2000));
    int data = dos.addFile("DATA", "DAT", patternBytes(1000, 7));
    // Index 2 is the file's third sector. 1000 bytes at 125 to a sector take 8 sectors, so the bad
    // one lies in the middle of the chain, with a good one before it.
    const unsigned bad = dos.fileSectors(data)[2];
    AtxBuilder atx(dos.image());
    atx.setStatus(bad, AtxBuilder::stCrc);
    atx.addCopy(700, copy1);  // a protection check outside every file
    ProBuilder pro(dos.image());
    pro.setStatus(bad, ProBuilder::crcError);
    pro.addPhantom(700, copy1);
    struct Row {
        const char* what;
        TProtectedParse parse;
    } rows[] = {{"ATX", parseAtx(atx.build())}, {"PRO", parsePro(pro.build())}};
    // The reference is not const because each row's image is moved into the disk below.
    for (Row& row : rows) {
        SCOPED_TRACE(row.what);
        ASSERT_NE(row.parse.image, nullptr) << row.parse.error;
        ScriptedMessages msgs;
        TAtariDisk disk(std::move(row.parse.image), "protected");
        ASSERT_TRUE(disk);
        ASSERT_TRUE(disk.IsReadOnly());
        ASSERT_EQ(disk.ReadDir(0, 0), 1);
        ASSERT_EQ(disk.GetDir()->getCount(), 2);
        EXPECT_STREQ(disk.GetDir()->at(0)->Name, "GAME    ");
        // The sector before the bad one reads, so the failure on the next line is that of the one
        // sector and not of the whole file.
        EXPECT_EQ(disk.ReadSect(static_cast<ushort>(dos.fileSectors(data)[1])), 1);
        EXPECT_EQ(disk.ReadSect(static_cast<ushort>(bad)), 0);
        std::vector<std::string> findings = CheckFileSystem(disk);
        // front() below needs at least one finding. Only that first one is compared, so the
        // checker may report more that follows from the unreadable sector.
        ASSERT_FALSE(findings.empty());
        EXPECT_EQ(findings.front(), "Sector " + std::to_string(bad) + " of DATA.DAT cannot be read");
    }
}

// ---- The real ATX image ----

TEST(AtxReal, TheRealImageReadsWithItsDuplicateSector) {
    // The image comes from the shared fixtures; where they are not installed the test is skipped,
    // not failed.
    KORVAN_SKIP_WITHOUT_FIXTURES();
    TProtectedParse p = parseAtx(kvtest::readBytes(kvtest::sharedFixture("atxtest.atx")));
    ASSERT_NE(p.image, nullptr) << p.error;
    EXPECT_TRUE(p.warnings.empty());
    TProtectedImage& img = *p.image;
    EXPECT_EQ(img.SectorCount(), 720);
    EXPECT_EQ(img.BytesPerSector(), 128);
    // Track 2 holds sector 5 twice: disk sector 41.
    for (ushort n = 1; n <= 720; ++n) {
        TSectorStatus st = img.SectorStatus(n);
        // The one sector with two copies is expected to read as well as the others, since a
        // duplicate alone is not an error.
        EXPECT_EQ(sectorStatusText(st), n == 41 ? "2 copies" : "") << "sector " << n;
        EXPECT_EQ(readSector(img, n).ok, 1) << "sector " << n;
    }
    unsigned flags = 0;
    // An ordinary read gives the first copy, filled with 0xFF. The second, filled with 0xBF, can
    // be reached only by its index.
    EXPECT_EQ(readSector(img, 41).bytes, Bytes(128, 0xFF));
    EXPECT_EQ(readCopy(img, 41, 1, &flags), Bytes(128, 0xBF));
    EXPECT_EQ(sectorStatusSummary(countSectorStatus(img)), "1 with more than one copy");

    ScriptedMessages msgs;
    // The disk takes over the image, leaving p.image null, so the checks on the bare image have to
    // come before this.
    TAtariDisk disk(std::move(p.image), "atxtest.atx");
    ASSERT_TRUE(disk);
    ASSERT_EQ(disk.ReadDir(0, 0), 1);
    std::vector<std::string> names;
    for (ccIndex i = 0; i < disk.GetDir()->getCount(); ++i) {
        const TFile* f = disk.GetDir()->at(i);
        // Names and extensions keep the blanks that pad them to 8 and 3 characters, as the
        // expected list shows.
        names.push_back(std::string(f->Name) + "." + f->Extn);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"DEMO1   .PB ", "DEMO2   .PB ", "DEMO3   .PB ", "DEMO4   .PB ",
                                               "DEMO5   .PB "}));
}

// ---- Status words ----

TEST(SectorStatus, TextNamesEveryFlagAndTheCopies) {
    struct Row {
        TSectorStatus status;
        const char* text;
    } rows[] = {
        {{0, 1, 0}, ""},
        {{SectorFlags::missing, 0, 0}, "missing"},
        {{SectorFlags::weak | SectorFlags::crcError, 1, 40}, "weak bits, CRC error"},
        {{SectorFlags::deleted | SectorFlags::longSector, 2, 0}, "deleted, long sector, 2 copies"},
        {{SectorFlags::driveError, 5, 0}, "drive error, 5 copies"},
    };
    // The flags are joined by commas in a fixed order, with the copies last. One copy is not
    // mentioned, and neither is the third number of a status: the 40 in the weak row leaves no
    // trace in its text.
    for (const Row& row : rows) EXPECT_EQ(sectorStatusText(row.status), row.text);
}

}  // namespace
