// Atari DOS 2.x reading: directory, VTOC and sector links.
#include "disk/disk.h"
#include "disk/memdev.h"
#include "tests/support/imagebuilder.h"
#include "messages.h"

#include <gtest/gtest.h>

#include <cerrno>

#include <memory>

using namespace imgbuild;

namespace {

std::unique_ptr<TempFile> writeAtr(const AdosBuilder& b) {
    return std::make_unique<TempFile>(b.atr(), ".atr");
}

std::string nameOf(const TFile* f) {
    return std::string(f->Name) + "." + f->Extn;
}

// Follows a file's chain from its first sector and collects its data bytes.
Bytes readChain(TAtariDisk& d, const TFile* f) {
    Bytes out;
    if (!d.ReadSect(f->Start)) {
        return out;
    }
    // The bound ends a chain that runs in a ring, as no chain without repeats is longer than the
    // disk. TraceFile returns 0 at the last sector and also at a link it cannot follow, so a
    // broken chain gives short data, which the comparison with the written bytes shows.
    for (unsigned guard = 0; guard <= d.GetMaxSector(); ++guard) {
        out.insert(out.end(), d.GetSectCont(), d.GetSectCont() + d.GetUsedBytes());
        if (!d.TraceFile()) {
            break;
        }
    }
    return out;
}

TEST(AdosReadDir, ListsFilesWithTheirFieldsAndLoadsTheVtoc) {
    for (auto density : {AdosBuilder::Density::Single, AdosBuilder::Density::Double,
                         AdosBuilder::Density::Enhanced}) {
        ScriptedMessages msgs;
        AdosBuilder b(density);
        Bytes data = patternBytes(1000);
        b.addFile("AUTORUN", "SYS", data, 0x62);
        b.addFile("DOS", "SYS", patternBytes(10, 7));
        auto f = writeAtr(b);
        TAtariDisk d(f->c_str());
        ASSERT_TRUE(d);
        EXPECT_TRUE(msgs.shown.empty());
        EXPECT_EQ(d.GetDosType(), 'A');
        EXPECT_STREQ(d.GetDirName(), "MAIN");
        EXPECT_EQ(d.GetDirSect(), 361);
        EXPECT_EQ(d.GetFree(), b.freeSectors());
        ASSERT_EQ(d.GetDir()->getCount(), 2);
        const TFile* a = d.GetDir()->at(0);
        EXPECT_EQ(std::string(a->Name), "AUTORUN ");
        EXPECT_EQ(std::string(a->Extn), "SYS");
        EXPECT_EQ(a->State, 0x62);
        // Length counts sectors, not bytes: 1000 bytes take 8 sectors of 125 data bytes, but 4 of
        // 253.
        EXPECT_EQ(a->Length, b.fileSectors(0).size());
        EXPECT_EQ(a->Start, b.fileSectors(0)[0]);
        EXPECT_EQ(a->mark, 0);
        EXPECT_EQ(a->Date[0] | a->Date[1] | a->Date[2] | a->Time[0] | a->Time[1] | a->Time[2], 0);
        EXPECT_EQ(readChain(d, a), data);
        EXPECT_EQ(readChain(d, d.GetDir()->at(1)), patternBytes(10, 7));
    }
}

TEST(AdosReadDir, DeletedEntriesKeepTheirSlotNumbers) {
    ScriptedMessages msgs;
    AdosBuilder b(AdosBuilder::Density::Single);
    b.addFile("ONE", "", patternBytes(5));
    b.addDeleted("GONE", "", patternBytes(5));
    b.addFile("THREE", "", patternBytes(5));
    auto f = writeAtr(b);
    TAtariDisk d(f->c_str());
    ASSERT_EQ(d.GetDir()->getCount(), 3) << "construction lists deleted entries";
    for (int showDeleted : {1, 0}) {
        ASSERT_EQ(d.ReadDir(showDeleted, 0), 1);
        EXPECT_EQ(d.GetFileCount(), 3) << "showDeleted " << showDeleted;
        ASSERT_EQ(d.GetDir()->getCount(), showDeleted ? 3 : 2);
        const TFile* last = d.GetDir()->at(d.GetDir()->getCount() - 1);
        EXPECT_EQ(nameOf(last), "THREE   .   ");
        // Num is the slot on the disk, not the place in the list: with the deleted entry left out,
        // THREE is item 1 but still number 2. Sector links carry file numbers, so renumbering
        // would break the match between them and the entries.
        EXPECT_EQ(last->Num, 2) << "showDeleted " << showDeleted;
    }
}

TEST(AdosReadDir, StopsAtTheFirstNeverUsedSlot) {
    ScriptedMessages msgs;
    AdosBuilder b(AdosBuilder::Density::Single);
    b.addFile("A", "", patternBytes(5));
    b.setEntry(2, 0x42, 1, 4, "HIDDEN", "");  // after a never-used slot 1
    b.image().sector(362)[0] = 0x42;           // a later directory sector is never read
    auto f = writeAtr(b);
    TAtariDisk d(f->c_str());
    ASSERT_EQ(d.GetDir()->getCount(), 1);
    EXPECT_EQ(d.GetFileCount(), 1);
}

TEST(AdosReadDir, AnEmptyDirectoryReadsOnlyItsFirstSector) {
    ScriptedMessages msgs;
    AdosBuilder b(AdosBuilder::Density::Single);
    auto f = writeAtr(b);
    TAtariDisk d(f->c_str());
    // Opening the disk has already read sectors, so the reads of this one call are taken as a
    // difference.
    std::uint64_t before = d.GetSectorReads();
    ASSERT_EQ(d.ReadDir(1, 0), 1);
    EXPECT_EQ(d.GetDir()->getCount(), 0);
    EXPECT_EQ(d.GetFileCount(), 0);
    EXPECT_EQ(d.GetSectorReads() - before, 2u) << "sector 361 and the VTOC";
}

TEST(AdosReadDir, AFullDirectoryLists64Entries) {
    ScriptedMessages msgs;
    AdosBuilder b(AdosBuilder::Density::Single);
    // With all slots taken there is no never-used one to stop at; the listing ends after 8 sectors
    // of 8 entries, at slot 63.
    for (int i = 0; i < 64; ++i) {
        b.addFile("F" + std::to_string(i), "DAT", patternBytes(3, i));
    }
    auto f = writeAtr(b);
    TAtariDisk d(f->c_str());
    ASSERT_EQ(d.GetDir()->getCount(), 64);
    EXPECT_EQ(d.GetFileCount(), 64);
    EXPECT_EQ(d.GetDir()->at(63)->Num, 63);
    EXPECT_EQ(nameOf(d.GetDir()->at(63)), "F63     .DAT");
}

TEST(AdosReadDir, UnreadableDirectorySectors) {
    ScriptedMessages msgs;
    AdosBuilder b(AdosBuilder::Density::Single);
    for (int i = 0; i < 64; ++i) {
        b.addFile("F" + std::to_string(i), "", patternBytes(1));
    }
    Bytes bytes = b.atr();
    // Cutting the file inside sector 368: seven directory sectors remain readable.
    Bytes cut8(bytes.begin(), bytes.begin() + 16 + 367 * 128 + 5);
    TempFile f8(cut8, ".atr");
    TAtariDisk d8(f8.c_str());
    EXPECT_EQ(d8.GetDir()->getCount(), 56) << "an unreadable eighth sector ends the listing";
    // A subdirectory whose sectors run past the disk fails.
    EXPECT_EQ(d8.ReadDir(1, 364), 0);
    // Sectors 364 to 367 are readable and give 4 * 8 = 32 entries; the next, 368, is the one cut.
    // ReadDir returns 0 but leaves the list filled, so its result has to be checked before the
    // list is used.
    EXPECT_EQ(d8.GetDir()->getCount(), 32) << "entries listed before the failure stay";
    EXPECT_EQ(d8.ReadDir(1, 65530), 0);
}

// The limits fit a table of 1280 bytes that takes code - 2 sectors: code 12 gives 10 of 128 bytes,
// code 7 gives 5 of 256. Less the 10 bytes before the bitmap, 1270 * 8 = 10160 sectors remain, the
// number in the message.
TEST(AdosVtoc, LengthCodeDecidesHowManySectorsAreLoaded) {
    struct Case {
        const char* what;
        unsigned bps;
        std::uint8_t code;
        int result;
        const char* message;
    } cases[] = {
        {"code 2 loads sector 360 alone", 128, 2, 1, nullptr},
        {"code 4 loads 360 and 359", 128, 4, 1, nullptr},
        {"code 12 is the largest for 128-byte sectors", 128, 12, 1, nullptr},
        {"code 13 is refused on 128-byte sectors", 128, 13, 0,
         "Error : Invalid drive, more than 10160 sectors"},
        {"code 7 is the largest for 256-byte sectors", 256, 7, 1, nullptr},
        {"code 8 is refused on 256-byte sectors", 256, 8, 0,
         "Error : Invalid drive, more than 10160 sectors"},
    };
    for (const Case& c : cases) {
        ScriptedMessages msgs;
        AdosBuilder b(c.bps, 720);
        b.setVtocCode(c.code);
        b.image().sector(359)[0] = 0xA5;  // bitmap byte 118 (128) / 246 (256)
        auto f = writeAtr(b);
        TAtariDisk d(f->c_str());
        // Opening reads the VTOC too and has already shown the message for a refused code; without
        // the clear it would be listed twice.
        msgs.shown.clear();
        EXPECT_EQ(d.ReadVTOC(), c.result) << c.what;
        if (c.message != nullptr) {
            EXPECT_EQ(msgs.texts(), std::vector<std::string>{c.message}) << c.what;
        } else {
            EXPECT_TRUE(msgs.shown.empty()) << c.what;
            bool twoSectors = c.code >= 4;
            // The table holds sector 360 first and 359 behind it, so index bps is the first byte
            // of 359. With code 2 it stays 0, which shows that 359 was not loaded.
            EXPECT_EQ(d.GetVTOC()[c.bps], twoSectors ? 0xA5 : 0) << c.what;
        }
    }
}

// Sector 360 has room for 128 - 10 = 118 bitmap bytes, so 359 begins with sector 118 * 8 = 944.
// The highest bit comes first, so 0x81 sets 944 and 951. UsedSect returns the bit as stored: 1
// means free, 0 in use.
TEST(AdosVtoc, Sector359HoldsTheBitmapOfSectors944To951) {
    ScriptedMessages msgs;
    AdosBuilder b(128, 1040);
    b.setVtocCode(4);
    b.image().sector(359)[0] = 0x81;  // sectors 944 and 951 free
    auto f = writeAtr(b);
    TAtariDisk d(f->c_str());
    EXPECT_EQ(d.UsedSect(944), 1);
    EXPECT_EQ(d.UsedSect(945), 0);
    EXPECT_EQ(d.UsedSect(951), 1);
}

TEST(AdosVtoc, UsedSect720ReportsTheBitOfSectorZero) {
    ScriptedMessages msgs;
    AdosBuilder b(AdosBuilder::Density::Single);
    // The bitmap starts at byte 10, and its top bit is sector 0. Sector 720 would have its own bit
    // in byte 10 + 720 / 8 = 100, which is cleared below, so the 1 expected for it comes from
    // sector 0.
    b.image().sector(360)[10] = 0x80;
    b.image().sector(360)[100] = 0x00;
    auto f = writeAtr(b);
    TAtariDisk d(f->c_str());
    EXPECT_EQ(d.UsedSect(720), 1);
    EXPECT_EQ(d.UsedSect(1), 0);
    EXPECT_EQ(d.UsedSect(8), 1);
    EXPECT_EQ(d.UsedSect(361), 0);
    EXPECT_EQ(d.UsedSect(65535), 0) << "a sector beyond the table is reported in use";
}

// A medium that fails every read once the disk is open.
TEST(AdosVtoc, AnUnreadableVtocIsReported) {
    ScriptedMessages msgs;
    AdosBuilder b(AdosBuilder::Density::Single);
    Bytes bytes = b.atr();
    auto dev = TMemoryDevice::FromImage(bytes.data(), bytes.size(), true);
    // The pointer is fetched before the move, which gives the device to the disk; it is good just
    // as long as d lives.
    TMemoryDevice* medium = dev.get();
    TAtariDisk d(std::move(dev));
    ASSERT_TRUE(d);
    medium->FailRead(1, EIO, true);
    EXPECT_TRUE(msgs.shown.empty()) << "an unreadable directory is not reported by ReadDir";
    EXPECT_EQ(d.ReadDir(1, 0), 0);
    EXPECT_EQ(d.ReadVTOC(), 0);
    // Two calls failed but one text was shown: ReadDir fails silently, while ReadVTOC reports by
    // itself.
    EXPECT_EQ(msgs.texts(), std::vector<std::string>{"Error : Cannot read VTOC sector"});
}

// The table keeps what a failed read copied; VTOCLoaded tells the views not to
// trust it, and only a whole VTOC read again makes it trusted.
TEST(AdosVtoc, VtocLoadedFollowsTheLastRead) {
    ScriptedMessages msgs;
    AdosBuilder good(AdosBuilder::Density::Single);
    auto f = writeAtr(good);
    TAtariDisk d(f->c_str());
    EXPECT_EQ(d.VTOCLoaded(), 1) << "read with the directory at opening";

    AdosBuilder refused(AdosBuilder::Density::Single);
    refused.setVtocCode(13);
    auto g = writeAtr(refused);
    TAtariDisk r(g->c_str());
    EXPECT_EQ(r.VTOCLoaded(), 0) << "a length code that is refused";
    // 100 / 8 = 12, so this byte covers sectors 96 to 103, which are free on a new disk. It is
    // filled although the code was refused, so the contents alone do not tell whether the table
    // can be used.
    EXPECT_NE(r.GetVTOC()[10 + 100 / 8], 0) << "the first VTOC sector was copied all the same";

    AdosBuilder cut(AdosBuilder::Density::Single);
    Bytes bytes = cut.atr();
    bytes.resize(16 + 200 * 128);
    TempFile shortFile(bytes, ".atr");
    TAtariDisk s(shortFile.c_str());
    EXPECT_EQ(s.ReadVTOC(), 0);
    EXPECT_EQ(s.VTOCLoaded(), 0) << "a VTOC sector that cannot be read";
}

TEST(AdosVtoc, MaxSectKeepsTheImageGeometry) {
    ScriptedMessages msgs;
    AdosBuilder b(AdosBuilder::Density::Single);
    b.image().setLe16(720, 0, 0x1234);
    auto f = writeAtr(b);
    TAtariDisk d(f->c_str());
    // The count in the VTOC's bytes 1 and 2 is 707. GetMaxSector goes by the image instead; with
    // 707 as the limit, sector 720 would be out of reach.
    EXPECT_EQ(d.GetVTOC()[1] | d.GetVTOC()[2] << 8, 707);
    EXPECT_EQ(d.GetMaxSector(), 720);
    ASSERT_EQ(d.ReadSect(720), 1);
    EXPECT_EQ(readLe16(d.GetSectCont()), 0x1234u);
}

struct LinkCase {
    const char* what;
    unsigned sectors;
    unsigned bps;
    ushort fileNo, next, used;
};

TEST(AdosLinks, DecodeByDiskSize) {
    const LinkCase cases[] = {
        {"720 sectors: file number and 10-bit next", 720, 128, 5, 0x16A, 125},
        {"1040 sectors still use the 10-bit form", 1040, 128, 5, 0x16A, 125},
        {"1440 sectors use a 16-bit next", 1440, 256, 0, 0x156A, 125},
    };
    for (const LinkCase& c : cases) {
        ScriptedMessages msgs;
        AdosBuilder b(c.bps, c.sectors);
        std::uint8_t* s = b.image().sector(10);
        // 0x15 is 000101 and 01 in bits: the upper six give file number 5, the lower two go before
        // 0x6A for 0x16A. In the 16-bit form both bytes make 0x156A and no file number is left.
        // That is 5482, past the 1440 sectors: decoding does not check the range.
        s[c.bps - 3] = 0x15;
        s[c.bps - 2] = 0x6A;
        s[c.bps - 1] = 0x7D;
        auto f = writeAtr(b);
        TAtariDisk d(f->c_str());
        ASSERT_EQ(d.ReadSect(10), 1) << c.what;
        // The record holds the number as decoded, although this disk has no files; GetFileNo is
        // what compares it with the file count.
        EXPECT_EQ(d.GetSectInfoRec().FileNo, c.fileNo) << c.what;
        EXPECT_EQ(d.GetNextFileSect(), c.next) << c.what;
        EXPECT_EQ(d.GetSectInfoRec().UsedBytes, c.used) << c.what;
    }
}

TEST(AdosLinks, FileNumberAgainstFileCount) {
    ScriptedMessages msgs;
    AdosBuilder b(AdosBuilder::Density::Single);
    for (int i = 0; i < 3; ++i) {
        b.addFile("F" + std::to_string(i), "", patternBytes(5));
    }
    // Three files have numbers 0 to 2. From 3 on GetFileNo gives 64, one more than the highest
    // slot. The used bytes are still given for 3 and become 0 at 4, so the two checks have
    // different limits.
    struct Case {
        std::uint8_t fileNo;
        ushort expectedNo;
        ushort expectedUsed;
    } cases[] = {{2, 2, 77}, {3, 64, 77}, {4, 64, 0}};
    for (const Case& c : cases) {
        b.image().sector(100)[125] = static_cast<std::uint8_t>(c.fileNo << 2);
        b.image().sector(100)[127] = 77;
        auto f = writeAtr(b);
        TAtariDisk d(f->c_str());
        ASSERT_EQ(d.GetFileCount(), 3);
        ASSERT_EQ(d.ReadSect(100), 1);
        EXPECT_EQ(d.GetFileNo(), c.expectedNo) << "file number " << int(c.fileNo);
        EXPECT_EQ(d.GetUsedBytes(), c.expectedUsed) << "file number " << int(c.fileNo);
    }
}

TEST(AdosLinks, TraceFileStopsAtTheLastSectorAndAtLinksPastTheDisk) {
    ScriptedMessages msgs;
    AdosBuilder b(AdosBuilder::Density::Single);
    b.addFile("ONE", "", patternBytes(5));
    b.image().sector(200)[125] = 0x03;  // next = 0x3FF, beyond 720
    b.image().sector(200)[126] = 0xFF;
    auto f = writeAtr(b);
    TAtariDisk d(f->c_str());
    ASSERT_EQ(d.ReadSect(b.fileSectors(0)[0]), 1);
    EXPECT_EQ(d.TraceFile(), 0);
    EXPECT_EQ(d.GetCurSector(), b.fileSectors(0)[0]);
    ASSERT_EQ(d.ReadSect(200), 1);
    EXPECT_EQ(d.TraceFile(), 0);
    // A link that is not followed leaves the current sector in place. Here 0x3FF is 1023, more
    // than 720.
    EXPECT_EQ(d.GetCurSector(), 200);
}

TEST(AdosMisc, InDirectoryAndSetDirName) {
    ScriptedMessages msgs;
    AdosBuilder b(AdosBuilder::Density::Single);
    auto f = writeAtr(b);
    TAtariDisk d(f->c_str());
    // Both borders of the directory, each with the sector just outside it. InDirectory judges the
    // current sector, so ReadSect has to come first.
    for (ushort s : {360, 361, 368, 369}) {
        ASSERT_EQ(d.ReadSect(s), 1);
        EXPECT_EQ(d.InDirectory(), s >= 361 && s <= 368 ? 1 : 0) << "sector " << s;
    }
    d.SetDirName("ABCDEFGHIJKLMNOP");
    EXPECT_STREQ(d.GetDirName(), "ABCDEFGHIJKL");
}

TEST(AdosXfd, AnXfdImageListsLikeItsAtr) {
    ScriptedMessages msgs;
    AdosBuilder b(AdosBuilder::Density::Single);
    b.addFile("X", "BIN", patternBytes(300));
    TempFile f(b.xfd(), ".xfd");
    TAtariDisk d(f.c_str());
    ASSERT_EQ(d.GetDir()->getCount(), 1);
    EXPECT_EQ(readChain(d, d.GetDir()->at(0)), patternBytes(300));
}

TEST(DirColl, OwnsAndFindsEntries) {
    TDirColl coll(64, 1);
    TFile* a = new TFile(0x42, "A       ", "SYS", 0, 1, 4);
    coll.insert(a);
    coll.insert(new TFile(0x42, "B       ", "SYS", 1, 1, 5));
    // This one lives on the stack and must not be inserted, as the collection owns its entries.
    // Null names stay null, so code that reads Name has to allow for that.
    TFile stranger(0x42, nullptr, nullptr, 0, 0, 0);
    EXPECT_EQ(coll.indexOf(&stranger), -1);
    EXPECT_EQ(stranger.Name, nullptr);
    EXPECT_EQ(coll.firstThat([](TFile*, void*) { return false; }, nullptr), nullptr);
    EXPECT_EQ(coll.lastThat([](TFile* f, void*) { return f->Name[0] == 'A'; }, nullptr), a);
    // free takes the entry out and disposes of it, so the pointer must not be used after this.
    coll.free(a);
    EXPECT_EQ(coll.getCount(), 1);
}

} // namespace
