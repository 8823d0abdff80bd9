// The DOS 2.x checker: consistent disks give no finding, and each kind of damage
// gives its own.
#include "disk/fscheck.h"
#include "disk/repair.h"
#include "tests/support/fixtures.h"
#include "writetest.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace imgbuild;
using namespace writetest;

namespace {

// Three files: A.DAT (slot 0, three sectors), B.DAT (slot 1, two sectors),
// C.DAT (slot 2, one sector), from sector 4 on.
AdosBuilder threeFiles(AdosBuilder::Density density = AdosBuilder::Density::Single) {
    // The builder hands out sectors in order, so A.DAT gets 4-6, B.DAT 7-8 and C.DAT 9. A
    // single-density sector holds 125 data bytes: 300 bytes fill 125 + 125 + 50, 200 fill 125 +
    // 75. The expected texts below name these sectors as literals, so a change of size or order
    // here breaks them.
    AdosBuilder b(density);
    b.addFile("A", "DAT", patternBytes(300));
    b.addFile("B", "DAT", patternBytes(200, 1));
    b.addFile("C", "DAT", patternBytes(10, 2));
    return b;
}

// The bitmap starts at byte 10 of the VTOC, highest bit first, and a set bit means free. Sector
// 100 is bit 0x08 of byte 22: 100 / 8 = 12, and 0x80 >> 4. The free count is not touched, so a
// caller who wants just one finding must pair this with addToFreeCount.
void setFreeBit(DiskImage& img, unsigned s, bool free) {
    std::uint8_t* byte = img.sector(360) + 10 + s / 8;
    auto mask = static_cast<std::uint8_t>(0x80 >> (s % 8));
    *byte = static_cast<std::uint8_t>(free ? *byte | mask : *byte & ~mask);
}

// The count is two bytes, low byte first, at offset 3 of the VTOC. The sum is done in signed
// arithmetic so that a negative delta lowers it.
void addToFreeCount(DiskImage& img, int delta) {
    img.setLe16(360, 3, static_cast<unsigned>(static_cast<int>(img.le16(360, 3)) + delta));
}

// The link of a 128-byte sector shares byte 125 between the file number (upper six bits) and the
// top two bits of the next sector; byte 126 has the low eight. File 0 with next 0x3FF gives 0x03
// and 0xFF. Byte 127, the count of bytes used, keeps its value. A next above 1023 would spill into
// the file number.
void setLink(DiskImage& img, unsigned sector, unsigned fileNo, unsigned next) {
    std::uint8_t* p = img.sector(sector);
    p[125] = static_cast<std::uint8_t>(fileNo << 2 | next >> 8);
    p[126] = static_cast<std::uint8_t>(next & 0xFF);
}

// Guards against false findings: each layout the builder can make here must pass with an empty
// result, and without a message being shown to the user.
TEST(AdosCheck, ConsistentDisksGiveNoFinding) {
    struct Case {
        const char* what;
        std::function<DiskImage()> make;
    } cases[] = {
        {"an empty single-density disk", [] { return AdosBuilder(AdosBuilder::Density::Single).image(); }},
        {"three files and a deleted one on single density",
         [] {
             AdosBuilder b = threeFiles();
             b.addDeleted("GONE", "", patternBytes(400));
             return b.image();
         }},
        {"a double-density disk",
         [] {
             // 5000 bytes need a chain of 20 sectors at 253 data bytes each, so links are followed
             // well beyond the first sector.
             AdosBuilder b(AdosBuilder::Density::Double);
             b.addFile("BIG", "DAT", patternBytes(5000));
             return b.image();
         }},
        {"a 1040-sector disk with one VTOC sector",
         [] {
             AdosBuilder b(AdosBuilder::Density::Enhanced);
             b.addFile("BIG", "DAT", patternBytes(5000));
             return b.image();
         }},
        {"a DOS 2.5 enhanced-density disk", [] { return dos25Image(threeFiles(AdosBuilder::Density::Enhanced)); }},
        {"a 1440-sector disk of 16-bit links",
         [] {
             // Sector numbers up to 1440 do not fit the 10 bits of the usual link, which ends at
             // 1023; hence the separate case for the wider one.
             AdosBuilder b(256, 1440);
             b.addFile("BIG", "DAT", patternBytes(20000));
             return b.image();
         }},
    };
    // The disk is built inside the loop, so no case sees the state of another.
    for (const Case& c : cases) {
        Answers answers;
        MemDisk m(c.make());
        EXPECT_EQ(findings(*m.disk), "") << c.what;
        EXPECT_TRUE(answers.shown.empty()) << c.what;
    }
}

// The damages of the checker's table, each on threeFiles(), with its findings.
struct AdosDamage {
    const char* what;
    // Gets the builder for its sector numbers and the image to damage. The image is a copy taken
    // before the call, so a change made through the builder shows only if the function assigns
    // b.image() to it again.
    std::function<void(AdosBuilder&, DiskImage&)> damage;
    // The whole result of findings(), one line for each finding in the order reported; an extra
    // finding fails the test as much as a lost one.
    const char* expected;
};

// Cases that flip bitmap bits adjust the free count as well, so that the count does not add a
// finding of its own. Where a chain breaks off early, the sectors behind it are reported too: with
// 5 linked to 1023, sector 6 is in use but reached by no file. The entry count is changed at 16 +
// 1 in sector 361, since entries take 16 bytes and slot 1 has its count after the flag byte.
std::vector<AdosDamage> adosDamages() {
    return {
        {"two entries share a sector",
         [](AdosBuilder& b, DiskImage& img) {
             // C.DAT's entry names the last sector of A.DAT, whose link carries slot 0.
             b.setEntry(2, 0x42, 1, b.fileSectors(0)[2], "C", "DAT");
             // The entry was changed in the builder, so the image must be taken again before the
             // bitmap is edited; the other way round the edits would be lost.
             img = b.image();
             // C.DAT has left its old sector 9. Freeing it keeps the result to the shared sector
             // alone, without a second finding for a sector that no file holds.
             setFreeBit(img, b.fileSectors(2)[0], true);
             addToFreeCount(img, 1);
         },
         "Sector 6 belongs to A.DAT and to C.DAT\n"},
        {"a chain runs in a loop",
         [](AdosBuilder& b, DiskImage& img) { setLink(img, b.fileSectors(0)[2], 0, b.fileSectors(0)[0]); },
         "The chain of A.DAT runs in a loop at sector 4\n"},
        {"the free count disagrees with the bitmap", [](AdosBuilder&, DiskImage& img) { addToFreeCount(img, 2); },
         "The VTOC gives 703 free sectors, but its bitmap marks 701 free\n"},
        {"a sector of a file is marked free",
         [](AdosBuilder& b, DiskImage& img) {
             // Sector 8, the second of B.DAT, is in the chain and free at once. The count goes up
             // with the bit, so count and bitmap still agree.
             setFreeBit(img, b.fileSectors(1)[1], true);
             addToFreeCount(img, 1);
         },
         "Sector 8 of B.DAT is marked free in the VTOC\n"},
        {"free sectors are marked in use",
         [](AdosBuilder&, DiskImage& img) {
             // Three neighbours and one sector apart show both forms of the text: a run is joined
             // to 100-102, a lone sector gets the singular.
             for (unsigned s : {100, 101, 102, 200}) setFreeBit(img, s, false);
             addToFreeCount(img, -4);
         },
         "Sectors 100-102 are marked in use in the VTOC but belong to no file\n"
         "Sector 200 is marked in use in the VTOC but belongs to no file\n"},
        {"a link leads outside the disk",
         [](AdosBuilder& b, DiskImage& img) { setLink(img, b.fileSectors(0)[1], 0, 0x3FF); },
         "The chain of A.DAT leads to sector 1023, outside the disk\n"
         "Sector 6 is marked in use in the VTOC but belongs to no file\n"},
        {"a file number does not match the slot",
         [](AdosBuilder& b, DiskImage& img) { setLink(img, b.fileSectors(1)[0], 5, b.fileSectors(1)[1]); },
         "Sector 7 of B.DAT carries file number 5, not its slot 1\n"
         "Sector 8 is marked in use in the VTOC but belongs to no file\n"},
        {"an entry's count differs from its chain", [](AdosBuilder&, DiskImage& img) { img.setLe16(361, 16 + 1, 7); },
         "B.DAT has 2 sectors in its chain, but its entry gives 7\n"},
        {"a file holds a directory sector",
         [](AdosBuilder& b, DiskImage& img) { setLink(img, b.fileSectors(2)[0], 2, 361); },
         "Sector 361 belongs to C.DAT and to the DOS's own sectors\n"},
        {"a used count runs into the link bytes",
         [](AdosBuilder& b, DiskImage& img) { img.sector(b.fileSectors(2)[0])[127] = 126; },
         "Sector 9 of C.DAT says it holds 126 bytes, more than a sector has\n"},
    };
}

// threeFiles() with the damage, on a memory device.
std::unique_ptr<MemDisk> damagedDisk(const AdosDamage& c) {
    // The builder must outlive the damage call, which asks it for sector numbers; only the image
    // goes on to the device.
    AdosBuilder b = threeFiles();
    DiskImage img = b.image();
    c.damage(b, img);
    return std::make_unique<MemDisk>(img);
}

TEST(AdosCheck, EachDamageIsFound) {
    for (const AdosDamage& c : adosDamages()) {
        Answers answers;
        const std::unique_ptr<MemDisk> m = damagedDisk(c);
        EXPECT_EQ(findings(*m->disk), c.expected) << c.what;
    }
}

// The repair of each damage of the table: what it mends is gone, nothing is
// found that was not before, and every file reads as it did.
TEST(AdosCheck, EachDamageIsMendedOrLeftAndNoFileChanges) {
    // Puts the finding's code before its text, so that the code can be cut off again at the first
    // colon. A set is enough, as the order of findings may differ after a repair.
    auto texts = [](const std::vector<TFinding>& fs) {
        std::set<std::string> out;
        for (const TFinding& f : fs) out.insert(f.code + ": " + f.text);
        return out;
    };
    for (const AdosDamage& c : adosDamages()) {
        Answers answers;
        const std::unique_ptr<MemDisk> m = damagedDisk(c);
        TAtariDisk& d = *m->disk;
        // Findings and file contents are both taken before the repair, as they are the measure for
        // what it leaves. The files are read from the damaged disk, so even a broken chain must
        // read the same afterwards.
        const std::set<std::string> before = texts(d.CheckVolume());
        std::vector<Bytes> files;
        for (const char* n : {"A", "B", "C"}) files.push_back(readBack(d, n, "DAT"));
        TRepair r;
        ASSERT_EQ(d.RepairDisk(false, r), 1) << c.what << ": " << r.why;
        // What remains must have been there before, and must not be of a kind that the repair
        // claims to mend. Together the two checks catch new damage as well as a mend that did
        // nothing.
        for (const std::string& left : texts(d.CheckVolume())) {
            EXPECT_EQ(before.count(left), 1u) << c.what << ": " << left;
            EXPECT_FALSE(mendedByRepair(left.substr(0, left.find(':')))) << c.what << ": " << left;
        }
        std::size_t i = 0;
        for (const char* n : {"A", "B", "C"}) EXPECT_EQ(readBack(d, n, "DAT"), files[i++]) << c.what << ": " << n;
    }
}

// Byte 0 of sector 1024 stands for sector 48, hence the - 48 in each index: sector 720 is the top
// bit of byte 84, sector 1000 that of byte 119.
TEST(AdosCheck, OnDos25TheSecondVtocDescribesSectors720To1023) {
    Answers answers;
    AdosBuilder b = threeFiles(AdosBuilder::Density::Enhanced);
    DiskImage img = dos25Image(b);
    img.sector(1024)[(720 - 48) / 8] &= 0x7F;  // sector 720 in use
    img.sector(1024)[(296 - 48) / 8] = 0x00;   // its copy of 296-303 left behind: no fault
    // A.DAT's last sector moved to 1000, which the second VTOC marks in use.
    setLink(img, b.fileSectors(0)[1], 0, 1000);
    // The whole sector is copied, link bytes included, so the moved sector still carries file
    // number 0, the end of the chain and its byte count.
    std::memcpy(img.sector(1000), img.sector(b.fileSectors(0)[2]), 128);
    img.sector(1024)[(1000 - 48) / 8] &= static_cast<std::uint8_t>(~(0x80 >> (1000 % 8)));
    // The second VTOC has a free count of its own at byte 122. Sectors 720 to 1023 are 304;
    // without 720 and 1000, 302 are left.
    img.setLe16(1024, 122, 302);
    // The old last sector, 6, is below 720 and so belongs to the first VTOC, with its bitmap and
    // count.
    setFreeBit(img, b.fileSectors(0)[2], true);
    addToFreeCount(img, 1);
    MemDisk m(img);
    EXPECT_EQ(findings(*m.disk), "") << "DOS 2.5 never gives sector 720 to a file";
    // Marks 1000 free again, directly on the device. Its neighbours 1001-1007 were free already,
    // so 0xFF changes one bit and the count rises by one. Only the low byte is written: 302 and
    // 303 share the high byte 1.
    m.dev->Sector(1024)[(1000 - 48) / 8] = 0xFF;
    m.dev->Sector(1024)[122] = 303 & 0xFF;  // and counted
    EXPECT_EQ(findings(*m.disk), "Sector 1000 of A.DAT is marked free in the VTOC\n");
}

TEST(AdosCheck, UnreadableStructuresAreFindings) {
    Answers answers;
    AdosBuilder b = threeFiles();
    MemDisk m(b.image());
    // Without the VTOC there is nothing to compare the chains with, so this is the only finding.
    m.dev->FailRead(1);
    EXPECT_EQ(findings(*m.disk), "The VTOC (sector 360) cannot be read\n");
    // Just the one read fails. The link in sector 4 is lost with it, so 5 and 6 are reached by no
    // file, while B.DAT and C.DAT are still checked in full.
    m.dev->FailRead(3);  // 360, 361, then the first sector of A.DAT
    EXPECT_EQ(findings(*m.disk),
              "Sector 4 of A.DAT cannot be read\n"
              "Sectors 5-6 are marked in use in the VTOC but belong to no file\n");
    EXPECT_TRUE(answers.shown.empty()) << "the checker tells its findings, not the user";
}

TEST(AdosCheck, LeavesTheDiskAsItWas) {
    Answers answers;
    AdosBuilder b = threeFiles();
    MemDisk m(b.image());
    TAtariDisk& d = *m.disk;
    ASSERT_EQ(d.ReadSect(b.fileSectors(1)[0]), 1);
    // The edit exists only in the sector buffer. A check that read its sectors through that buffer
    // without putting it back would lose it.
    d.setSectByte(0, 0xEE);  // an edit not written yet
    Bytes buffer(d.GetSectCont(), d.GetSectCont() + 128);
    Bytes vtoc(d.GetVTOC(), d.GetVTOC() + 128);
    ushort next = d.GetNextFileSect();
    // Counted before the check, so that any write to the device shows, even one that puts back the
    // same bytes.
    std::uint64_t writes = m.dev->Writes();
    EXPECT_EQ(findings(d), "");
    EXPECT_EQ(d.GetCurSector(), b.fileSectors(1)[0]);
    EXPECT_EQ(Bytes(d.GetSectCont(), d.GetSectCont() + 128), buffer);
    EXPECT_EQ(d.GetNextFileSect(), next);
    EXPECT_EQ(Bytes(d.GetVTOC(), d.GetVTOC() + 128), vtoc);
    EXPECT_EQ(d.GetDir()->getCount(), 3);
    EXPECT_EQ(m.dev->Writes(), writes);
}

// Every read of the check fails, as when the medium goes away under it: the
// edit of the current sector is still the buffer's, and Write sector takes it,
// on both file systems.
TEST(CheckFileSystem, ACheckWhoseReadsFailLeavesTheEditWritable) {
    for (bool sparta : {false, true}) {
        Answers answers;
        // The qualified name picks the fixture that builds either file system, not the
        // threeFiles() of this file.
        MemDisk m(writetest::threeFiles(sparta));
        TAtariDisk& d = *m.disk;
        ASSERT_EQ(d.GetDosType(), sparta ? 'S' : 'A');
        ASSERT_EQ(d.ReadSect(10), 1);
        d.setSectByte(3, 0xA5);
        Bytes buffer(d.GetSectCont(), d.GetSectCont() + d.GetBPS());
        // The last argument makes the failure last: every read fails from the first on, until
        // FailRead(0) ends it. A check that saves the edit and reads the sector back from the
        // medium could not restore it here.
        m.dev->FailRead(1, EIO, true);
        EXPECT_NE(findings(d), "") << "SpartaDOS " << sparta;
        m.dev->FailRead(0);
        EXPECT_EQ(d.GetCurSector(), 10) << "SpartaDOS " << sparta;
        EXPECT_EQ(Bytes(d.GetSectCont(), d.GetSectCont() + d.GetBPS()), buffer) << "SpartaDOS " << sparta;
        EXPECT_EQ(d.SectorBufferCurrent(), 1) << "SpartaDOS " << sparta;
        // Written only after the buffer is shown to be current and unchanged; the byte is then
        // looked up on the device itself.
        ASSERT_EQ(d.WriteSect(10), 1) << "SpartaDOS " << sparta;
        EXPECT_EQ(m.dev->Sector(10)[3], 0xA5) << "SpartaDOS " << sparta;
    }
}

TEST(AdosCheck, RealImagesAreConsistent) {
    KORVAN_SKIP_WITHOUT_FIXTURES();
    for (const char* file : {"dos_sd_test1.atr", "dos_dd_test1.atr", "dos_ed_test1.atr"}) {
        Answers answers;
        // The check runs on a temporary copy, so the shared fixture is never opened by the disk
        // layer.
        TempFile copy(readFileBytes(kvtest::sharedFixture(file)), ".atr");
        TAtariDisk d(copy.c_str());
        ASSERT_TRUE(d) << file;
        EXPECT_EQ(findings(d), "") << file;
    }
}

}  // namespace

namespace {

// Keeps the order of CheckDisk, so the comparison below covers order, severity and text at once.
std::vector<std::pair<TSeverity, std::string>> graded(TAtariDisk& d) {
    std::vector<std::pair<TSeverity, std::string>> out;
    for (const TFinding& f : CheckDisk(d)) out.emplace_back(f.severity, f.text);
    return out;
}

// Errors put data at risk; what leaves every file as it is only warns. A
// title line that a disk menu wrote is no file; an entry in use after the
// directory's end is an error of its own, since a file written into the end's
// slot brings it back.
TEST(AdosCheck, EachFindingHasItsSeverity) {
    using G = std::vector<std::pair<TSeverity, std::string>>;
    const auto error = TSeverity::error;
    const auto warning = TSeverity::warning;
    struct Case {
        const char* what;
        std::function<DiskImage()> make;
        G expected;
    } cases[] = {
        {"a title line",
         [] {
             AdosBuilder b = threeFiles();
             // Slot 3 is the first one after C.DAT. With a count and a start sector of 0 the entry
             // has no chain to follow.
             b.setEntry(3, 0x42, 0, 0, "--------", "---");
             return b.image();
         },
         G{{warning, "--------.--- is a title line: it holds no file"}}},
        {"an entry in use after the end of the directory",
         [] {
             AdosBuilder b = threeFiles();
             // Slot 3 stays empty and ends the directory, so slot 4 lies behind the end. The entry
             // names C.DAT's sector, yet no shared sector is expected: its chain is not followed.
             b.setEntry(4, 0x42, 1, b.fileSectors(2)[0], "HIDDEN", "DAT");
             return b.image();
         },
         G{{error, "Directory MAIN holds an entry in use in slot 4, after its end"}}},
        {"a deleted entry after the end is none of its business",
         [] {
             AdosBuilder b = threeFiles();
             // The flag 0x80 marks a deleted entry, and the one difference in kind from the case
             // before is that it is not in use.
             b.setEntry(4, 0x80, 1, 100, "OLD", "DAT");
             return b.image();
         },
         G{}},
        {"sectors in use that no file holds",
         [] {
             AdosBuilder b = threeFiles();
             // image() gives the builder's own image here, not a copy, so both edits are still
             // there when it is returned.
             setFreeBit(b.image(), 100, false);
             addToFreeCount(b.image(), -1);
             return b.image();
         },
         G{{warning, "Sector 100 is marked in use in the VTOC but belongs to no file"}}},
        {"a sector of two files",
         [] {
             AdosBuilder b = threeFiles();
             // C.DAT now starts at sector 8, the last of B.DAT. Its old sector 9 stays marked in
             // use, which gives the warning after the error.
             b.setEntry(2, 0x42, 1, b.fileSectors(1)[1], "C", "DAT");
             return b.image();
         },
         G{{error, "Sector " + std::to_string(threeFiles().fileSectors(1)[1]) + " belongs to B.DAT and to C.DAT"},
           {warning, "Sector " + std::to_string(threeFiles().fileSectors(2)[0]) +
                         " is marked in use in the VTOC but belongs to no file"}}},
    };
    for (const Case& c : cases) {
        Answers answers;
        MemDisk m(c.make());
        EXPECT_EQ(graded(*m.disk), c.expected) << c.what;
    }
}

// The free count counts bits of sectors that exist: bits beyond a 720-sector
// disk's bitmap, as the DOS 2.0S master keeps in VTOC byte 124, are no sectors.
TEST(AdosCheck, BitsBeyondTheDiskAreNoFreeSectors) {
    Answers answers;
    AdosBuilder b = threeFiles();
    // The bitmap of 720 sectors takes 90 bytes, 10 to 99. Counting the two bits set in byte 124
    // would give 703 free sectors against the 701 of the free count.
    b.image().sector(360)[124] = 0x05;
    MemDisk m(b.image());
    EXPECT_EQ(findings(*m.disk), "");
}

// A 1040-sector image whose one VTOC sector has the DOS 2.0 layout manages
// sectors up to 719; those above belong to no file system.
TEST(AdosCheck, SectorsOutsideADos20LayoutBelongToNoOne) {
    Answers answers;
    AdosBuilder b(128, 1040);
    b.addFile("A", "DAT", patternBytes(300));
    // The sector total at byte 1 is what tells the layouts apart: 707 is the figure of a
    // 720-sector DOS 2.0 disk.
    b.image().setLe16(360, 1, 707);
    // 943 is the last sector with a bit in this VTOC: 10 + 943 / 8 is byte 127, the end of the
    // sector. A higher number would write past it.
    for (unsigned s = 720; s <= 943; ++s) setFreeBit(b.image(), s, false);
    b.image().setLe16(360, 3, b.freeSectors());
    MemDisk m(b.image());
    EXPECT_EQ(findings(*m.disk), "");
}

}  // namespace
