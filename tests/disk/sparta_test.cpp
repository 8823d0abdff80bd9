// SpartaDOS reading: listing, chunk reads across sectors and maps, copy-out.
#include "disk/disk.h"
#include "tests/support/imagebuilder.h"
#include "messages.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

using namespace imgbuild;

namespace {

// The disk is opened by the path of the temporary image, so both must live together. Members are
// destroyed in reverse order, which closes the disk before its file goes.
struct Opened {
    std::unique_ptr<TempFile> file;
    std::unique_ptr<TAtariDisk> disk;
};

Opened open(const DiskImage& img) {
    Opened o;
    o.file = std::make_unique<TempFile>(img.atr(), ".atr");
    o.disk = std::make_unique<TAtariDisk>(o.file->c_str());
    return o;
}

// Gives the bytes that reached the PC file even when the copy failed; success is told apart
// through result. The start passed on is the sector of the file's first map, not of its first data
// sector.
Bytes copyOut(TAtariDisk& d, const TFile* f, int* result) {
    TempFile out(".out");
    *result = d.Sparta_CopyOutFile(f->Start, f->Length, 0, 1, out.c_str());
    return out.contents();
}

// A directory is a run of 23-byte entries behind a 23-byte header, so the slot numbered n lies at
// (n + 1) * 23. The main directory here holds two free slots (0 and 1), BIG (2), the deleted OLD
// (3) and GAMES (4).
TEST(SpartaListing, ListsFilesSubdirectoriesAndSkipsFreeAndDeletedSlots) {
    for (unsigned bps : {128u, 256u}) {
        ScriptedMessages msgs;
        // BIG takes 782 sectors of 128 bytes and 13 maps, more than 720 sectors can hold; with
        // 256-byte sectors it takes only 391 and 4 maps.
        unsigned sectors = bps == 128 ? 1040 : 720;
        SpartaBuilder b(bps, sectors, "VOL1");
        b.addFreeSlot(SpartaBuilder::mainDir);
        b.addFreeSlot(SpartaBuilder::mainDir);
        int big = b.addFile(SpartaBuilder::mainDir, "BIG", "DAT", patternBytes(100000));
        const std::uint8_t date[3] = {24, 12, 99};
        const std::uint8_t time[3] = {23, 59, 58};
        b.setEntryDate(big, date, time);
        b.addDeletedSlot(SpartaBuilder::mainDir, "OLD", "TXT");
        int sub = b.addDir(SpartaBuilder::mainDir, "GAMES");
        b.addFile(sub, "PACMAN", "COM", patternBytes(700), 0x09);
        Opened o = open(b.build());
        TAtariDisk& d = *o.disk;
        ASSERT_TRUE(d);
        EXPECT_EQ(d.GetDosType(), 'S');
        EXPECT_TRUE(msgs.shown.empty());
        ASSERT_EQ(d.ReadDir(1, 0), 1);
        EXPECT_STREQ(d.GetDirName(), "MAIN");
        EXPECT_EQ(d.GetMaxSector(), sectors);
        EXPECT_EQ(d.GetDirSect(), b.dirMap(SpartaBuilder::mainDir));
        ASSERT_EQ(d.GetDir()->getCount(), 2) << "bps " << bps;
        const TFile* f = d.GetDir()->at(0);
        EXPECT_EQ(std::string(f->Name), "BIG     ");
        EXPECT_EQ(std::string(f->Extn), "DAT");
        // Numbers count the slots passed over too: the two free ones before BIG are 0 and 1.
        EXPECT_EQ(f->Num, 2);
        EXPECT_EQ(f->Length, 100000u);
        EXPECT_EQ(f->State, 0x40);
        EXPECT_EQ(f->Date[0], 24);
        EXPECT_EQ(f->Time[2], 58);
        const TFile* s = d.GetDir()->at(1);
        EXPECT_EQ(s->Num, 4);
        EXPECT_EQ(s->State, 0x50);
        EXPECT_EQ(s->Length, 0u);
        // All five slots are counted, though only two entries are listed.
        EXPECT_EQ(d.GetFileCount(), 5);
        EXPECT_EQ(d.GetSparta().firstfree, 4 * 23) << "the last free slot met (the deleted one)";
        // dl is the directory's length in bytes: the header and five entries, 6 * 23 = 138.
        EXPECT_EQ(d.GetSparta().dl, 6 * 23);
        // Bytes 13 and 14 of the boot sector hold the free count that GetFree must show.
        EXPECT_EQ(d.GetFree(), b.build().le16(1, 13));

        // The name is given before the read, and reading the subdirectory from its own map must
        // keep it.
        d.SetDirName("GAMES");
        ASSERT_EQ(d.ReadDir(1, s->Start), 1);
        EXPECT_STREQ(d.GetDirName(), "GAMES");
        ASSERT_EQ(d.GetDir()->getCount(), 1);
        const TFile* p = d.GetDir()->at(0);
        // The status 0x09 given to PACMAN is 0x08 for in use and 0x01 for locked; these become
        // 0x40 and 0x20 in State.
        EXPECT_EQ(p->State, 0x60) << "locked and in use";
        int result = 0;
        EXPECT_EQ(copyOut(d, p, &result), patternBytes(700));
        EXPECT_EQ(result, 1);
    }
}

// Each boot-sector field is taken from its own bytes: the sector is filled with
// distinct values and every field must show the ones at its offset. The volume
// holds the 0x2CD0 sectors that bytes 11 and 12 then claim, and byte 7 the
// signature, so that the fields, all inside the volume, tell a SpartaDOS volume.
TEST(SpartaBoot, EachFieldComesFromItsOffset) {
    ScriptedMessages msgs;
    SpartaBuilder b(128, 0x2CD0);
    DiskImage img = b.build();
    std::uint8_t* boot = img.sector(1);
    // Each byte from 12 on holds its own offset, so a two-byte field at offset n reads as n + 256
    // * (n + 1): the free count at 13 gives 0x0E0D.
    for (unsigned i = 12; i < 128; ++i) {
        boot[i] = static_cast<std::uint8_t>(i);
    }
    // These three writes must follow the loop, which put 12 into the high byte of the sector
    // count. The main map's 0x1234 is below 0x2CD0 and so lies inside the volume.
    img.setLe16(1, 9, 0x1234);
    img.setLe16(1, 11, 0x2CD0);
    boot[7] = 0x80;
    Opened o = open(img);
    ASSERT_EQ(o.disk->GetDosType(), 'S');
    ASSERT_EQ(o.disk->Sparta_ReadBootSectors(), 1);
    const TSpartaInfo& s = o.disk->GetSparta();
    struct Case {
        const char* field;
        unsigned value, expected;
    } cases[] = {
        {"main_sect_map", s.main_sect_map, 0x1234},
        {"MaxSect", o.disk->GetMaxSector(), 0x2CD0},
        {"FreeSect", o.disk->GetFree(), 0x0E0D},
        {"num_bit_maps", s.num_bit_maps, 15},
        {"first_bit_map", s.first_bit_map, 0x1110},
        {"data_sect_1st", s.data_sect_1st, 0x1312},
        {"dir_sect_1st", s.dir_sect_1st, 0x1514},
        {"tracks", s.tracks, 30},
        {"sect_size_flag", s.sect_size_flag, 31},
        {"sd_rev", s.sd_rev, 32},
        {"default_drive", s.default_drive, 34},
        {"vol_seq_num", s.vol_seq_num, 38},
        {"vol_ran_num", s.vol_ran_num, 39},
        {"boot_sect_map", s.boot_sect_map, 0x2928},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.value, c.expected) << c.field;
    }
    // The name is bytes 22 to 29 with no terminator of its own, hence the explicit length of 8;
    // the tracks field follows at byte 30.
    EXPECT_EQ(std::string(s.vol_name, 8), std::string("\x16\x17\x18\x19\x1a\x1b\x1c\x1d"));
}

TEST(SpartaListing, AHeaderOnlyDirectoryListsNothing) {
    ScriptedMessages msgs;
    SpartaBuilder b(256, 720);
    Opened o = open(b.build());
    ASSERT_EQ(o.disk->ReadDir(0, 0), 1);
    EXPECT_EQ(o.disk->GetDir()->getCount(), 0);
    // Offset 0 is the header's place and can never be a slot's, so 0 means that no free slot was
    // met.
    EXPECT_EQ(o.disk->GetSparta().firstfree, 0);
    EXPECT_EQ(o.disk->GetFileCount(), 0);
}

TEST(SpartaListing, SubdirectoryStatusTranslatesToStateBits) {
    ScriptedMessages msgs;
    SpartaBuilder b(128, 720);
    int sub = b.addDir(SpartaBuilder::mainDir, "LOCKED");
    (void)sub;
    DiskImage img = b.build();
    // The subdirectory entry is the first after the header: status 0x29.
    unsigned dataSector = img.le16(b.dirMap(SpartaBuilder::mainDir), 4);
    // 0x29 is 0x08 (in use), 0x20 (a subdirectory) and 0x01 (locked), which State holds as 0x40,
    // 0x10 and 0x20: together 0x70.
    img.sector(dataSector)[23] = 0x29;
    Opened o = open(img);
    ASSERT_EQ(o.disk->ReadDir(0, 0), 1);
    ASSERT_EQ(o.disk->GetDir()->getCount(), 1);
    EXPECT_EQ(o.disk->GetDir()->at(0)->State, 0x70);
    EXPECT_EQ(o.disk->GetDir()->at(0)->Length, 0u);
}

// A map starts with two links of 2 bytes, next and previous, and the rest are 2-byte data entries:
// (128 - 4) / 2 = 62 entries in a 128-byte sector, 126 in a 256-byte one. The offsets below sit on
// those limits. The read over three maps, for example, takes the last byte of the first map's
// sectors, all 62 sectors of the second and one byte of the third's.
TEST(SpartaChunks, ReadsAcrossSectorAndMapBoundaries) {
    struct Case {
        const char* what;
        unsigned bps;
        std::uint32_t size, offset, count;
    } cases[] = {
        {"23 bytes at 253 span two 256-byte sectors", 256, 1000, 253, 23},
        {"the 127th sector comes from the second map", 256, 130 * 256, 126 * 256, 256},
        {"a read across the first map's end", 256, 130 * 256, 126 * 256 - 10, 20},
        {"the 63rd 128-byte sector comes from the second map", 128, 70 * 128, 62 * 128, 128},
        {"a read across three 128-byte maps", 128, 130 * 128, 62 * 128 - 1, 62 * 128 + 2},
        {"a read ending at the last entry of the last map", 128, 124 * 128, 0, 124 * 128},
        {"a zero-byte read", 128, 100, 5, 0},
    };
    for (const Case& c : cases) {
        ScriptedMessages msgs;
        SpartaBuilder b(c.bps, 720);
        Bytes data = patternBytes(c.size);
        int id = b.addFile(SpartaBuilder::mainDir, "F", "", data);
        Opened o = open(b.build());
        // One byte more than asked for, holding 0xCC, shows a write past the end. It also keeps
        // the buffer from being empty when the count is 0.
        Bytes buf(c.count + 1, 0xCC);
        ASSERT_EQ(o.disk->Sparta_ReadFileChunk(b.fileChain(id).maps[0], data.size(), c.offset,
                                               c.count, buf.data()),
                  1)
            << c.what;
        EXPECT_EQ(Bytes(buf.begin(), buf.begin() + c.count),
                  Bytes(data.begin() + c.offset, data.begin() + c.offset + c.count))
            << c.what;
        EXPECT_EQ(buf[c.count], 0xCC) << c.what << ": wrote past count";
    }
}

// Even a read of no bytes reaches the map that holds its offset, which then is
// the current sector; a chain that does not reach that far fails.
TEST(SpartaChunks, AZeroByteReadWalksToTheMapOfItsOffset) {
    // The file's 70 sectors take two maps, of 62 and 8 entries, and each map covers 62 * 128 =
    // 7936 bytes. Offset 7941 therefore needs the second map, while 15872 needs a third that does
    // not exist: the walk fails with the second map still current.
    struct Case {
        const char* what;
        std::uint32_t offset;
        int result;
        unsigned currentMap;  // index into the file's maps of the sector current after it
    } cases[] = {
        {"an offset in the first map", 5, 1, 0},
        {"an offset in the second map", 62 * 128 + 5, 1, 1},
        {"an offset beyond the last map", 2 * 62 * 128, 0, 1},
    };
    for (const Case& c : cases) {
        ScriptedMessages msgs;
        SpartaBuilder b(128, 720);
        int id = b.addFile(SpartaBuilder::mainDir, "F", "", patternBytes(70 * 128));
        Opened o = open(b.build());
        const SpartaBuilder::Chain& chain = b.fileChain(id);
        // Moves the current sector beforehand, so that the value checked at the end comes from the
        // chunk read and not from opening the disk.
        ASSERT_EQ(o.disk->ReadSect(10), 1);
        std::uint8_t unused = 0;
        EXPECT_EQ(o.disk->Sparta_ReadFileChunk(chain.maps[0], 70 * 128, c.offset, 0, &unused),
                  c.result)
            << c.what;
        EXPECT_EQ(o.disk->GetCurSector(), chain.maps[c.currentMap]) << c.what;
    }
}

// The sizes lie on both sides of a sector's and a map's end. 126 * 256 + 1 bytes need a second map
// for a single byte, and 200 * 128 + 77 bytes need 201 sectors in four maps; the last sector must
// be cut to the bytes in use.
TEST(SpartaCopyOut, WritesExactlyTheFileLength) {
    struct Case {
        const char* what;
        unsigned bps;
        std::size_t size;
    } cases[] = {
        {"an empty file", 256, 0},
        {"300 bytes: a full and a partial sector", 256, 300},
        {"exactly one full map of 126 sectors", 256, 126 * 256},
        {"one sector into the second map", 256, 126 * 256 + 1},
        {"62 sectors of 128 bytes", 128, 62 * 128},
        {"a file of several 128-byte maps", 128, 200 * 128 + 77},
    };
    for (const Case& c : cases) {
        ScriptedMessages msgs;
        SpartaBuilder b(c.bps, 720);
        Bytes data = patternBytes(c.size, 3);
        b.addFile(SpartaBuilder::mainDir, "F", "", data);
        Opened o = open(b.build());
        ASSERT_EQ(o.disk->ReadDir(0, 0), 1);
        ASSERT_EQ(o.disk->GetDir()->getCount(), 1);
        int result = 0;
        EXPECT_EQ(copyOut(*o.disk, o.disk->GetDir()->at(0), &result), data) << c.what;
        EXPECT_EQ(result, 1) << c.what;
    }
}

// 500 data sectors need nine maps, eight full ones and one of 4 entries, so the copy may read 509
// sectors. Reading a map again for each data sector would nearly double that.
TEST(SpartaCopyOut, ReadsEachSectorOnce) {
    ScriptedMessages msgs;
    SpartaBuilder b(128, 1040);
    Bytes data = patternBytes(500 * 128);
    int id = b.addFile(SpartaBuilder::mainDir, "F", "", data);
    Opened o = open(b.build());
    // Opening the disk reads sectors as well, so only the difference from here on belongs to the
    // copy.
    std::uint64_t before = o.disk->GetSectorReads();
    TempFile out(".out");
    ASSERT_EQ(o.disk->Sparta_CopyOutFile(b.fileChain(id).maps[0], data.size(), 0, 1, out.c_str()),
              1);
    std::size_t expected = b.fileChain(id).maps.size() + b.fileChain(id).data.size();
    EXPECT_EQ(o.disk->GetSectorReads() - before, expected);
}

TEST(SpartaCopyOut, AnUncreatablePcFileFails) {
    ScriptedMessages msgs;
    SpartaBuilder b(256, 720);
    int id = b.addFile(SpartaBuilder::mainDir, "F", "", patternBytes(10));
    Opened o = open(b.build());
    // The directory does not exist, so the PC file cannot be created although the volume itself is
    // sound.
    EXPECT_EQ(o.disk->Sparta_CopyOutFile(b.fileChain(id).maps[0], 10, 0, 1,
                                         "/nonexistent/dir/out.bin"),
              0);
}

TEST(SpartaCopyOut, APcWriteThatFailsIsAFailure) {
    ScriptedMessages msgs;
    SpartaBuilder b(256, 720);
    int id = b.addFile(SpartaBuilder::mainDir, "F", "", patternBytes(3000));
    Opened o = open(b.build());
    // On Linux /dev/full can be opened, but writes to it fail with ENOSPC. With buffered output
    // the error may appear only at the flush or the close, and it has to make the copy fail there
    // too.
    EXPECT_EQ(o.disk->Sparta_CopyOutFile(b.fileChain(id).maps[0], 3000, 0, 1, "/dev/full"), 0);
}

// Damaged volumes end as failed reads, never as a hang or a crash.
TEST(SpartaDamaged, BrokenChainsEndAsFailedReads) {
    struct Case {
        const char* what;
        // A plain function pointer takes only lambdas without captures, so each damage works from
        // the image and the chain it is given.
        void (*damage)(DiskImage& img, const SpartaBuilder::Chain& c);
        // 0 keeps the file's true length. 0xFFFFFF makes the copy want more than the 124 sectors
        // present; with the true length it would have all its bytes without needing the link after
        // the last map.
        std::uint32_t statedLength;
    } cases[] = {
        {"a map chain that loops back to its first map",
         [](DiskImage& img, const SpartaBuilder::Chain& c) {
             // Bytes 0 and 1 of a map are the number of the next one, so the last map now leads
             // back to the first.
             img.setLe16(c.maps.back(), 0, c.maps.front());
         },
         0xFFFFFF},
        {"a map that points to itself",
         [](DiskImage& img, const SpartaBuilder::Chain& c) { img.setLe16(c.maps[0], 0, c.maps[0]); },
         0xFFFFFF},
        {"a data entry past the last sector",
         [](DiskImage& img, const SpartaBuilder::Chain& c) { img.setLe16(c.maps[0], 6, 60000); },
         0},
        {"a next map past the last sector",
         [](DiskImage& img, const SpartaBuilder::Chain& c) { img.setLe16(c.maps[0], 0, 60000); },
         0xFFFFFF},
        {"a length beyond the chain", [](DiskImage&, const SpartaBuilder::Chain&) {}, 0xFFFFFF},
        {"a hole in the map", [](DiskImage& img, const SpartaBuilder::Chain& c) {
             // The entries start at offset 4, so offset 8 is the third. A 0 there names no sector,
             // and the copy must fail instead of filling the gap.
             img.setLe16(c.maps[0], 8, 0);
         }, 0},
    };
    for (const Case& c : cases) {
        ScriptedMessages msgs;
        SpartaBuilder b(128, 720);
        Bytes data = patternBytes(124 * 128);  // two full maps
        int id = b.addFile(SpartaBuilder::mainDir, "F", "", data);
        if (c.statedLength != 0) {
            b.setEntryLength(id, c.statedLength);
        }
        DiskImage img = b.build();
        // The damage goes into the finished image, after the builder has laid out the maps; the
        // stated length is set before, as the builder writes it into the entry.
        c.damage(img, b.fileChain(id));
        Opened o = open(img);
        ASSERT_EQ(o.disk->ReadDir(0, 0), 1) << c.what;
        ASSERT_EQ(o.disk->GetDir()->getCount(), 1) << c.what;
        // Starts as success, so that the 0 expected below must come from the copy.
        int result = 1;
        copyOut(*o.disk, o.disk->GetDir()->at(0), &result);
        EXPECT_EQ(result, 0) << c.what;
        Bytes buf(128);
        // The offset lies near the top of 32 bits, and adding 100 does not wrap it. At 7936 bytes
        // a map it is some 541,000 maps away, so the read must fail when the chain ends or loops
        // and not follow it that far.
        EXPECT_EQ(o.disk->Sparta_ReadFileChunk(b.fileChain(id).maps[0], 0, 0xFFFFFF00u, 100,
                                               buf.data()),
                  0)
            << c.what;
    }
}

// Reading a damaged directory still returns 1: the entries found before the damage are listed, and
// the listing stops there. With the main map itself out of reach nothing is listed.
TEST(SpartaDamaged, DirectoriesThatRunPastTheDiskEndTheListing) {
    struct Case {
        const char* what;
        void (*damage)(DiskImage& img, unsigned dirMap);
        int listed;
    } cases[] = {
        {"a directory length beyond its sectors",
         [](DiskImage& img, unsigned map) {
             // Bytes 3 and 4 of the header are the low and middle bytes of the directory's length,
             // which now claims at least 65535 bytes where the header and two entries take 69.
             img.sector(img.le16(map, 4))[3] = 0xFF;
             img.sector(img.le16(map, 4))[4] = 0xFF;
         },
         2},
        {"a main map past the last sector", [](DiskImage& img, unsigned) { img.setLe16(1, 9, 9999); },
         0},
        {"a directory map that loops",
         [](DiskImage& img, unsigned map) { img.setLe16(map, 0, map); }, 2},
        {"a main map of zero", [](DiskImage& img, unsigned) { img.setLe16(1, 9, 0); }, 0},
    };
    for (const Case& c : cases) {
        ScriptedMessages msgs;
        SpartaBuilder b(128, 720);
        b.addFile(SpartaBuilder::mainDir, "A", "", patternBytes(10));
        b.addFile(SpartaBuilder::mainDir, "B", "", patternBytes(10));
        DiskImage img = b.build();
        c.damage(img, b.dirMap(SpartaBuilder::mainDir));
        Opened o = open(img);
        ASSERT_TRUE(*o.disk) << c.what;
        EXPECT_EQ(o.disk->ReadDir(0, 0), 1) << c.what;
        EXPECT_EQ(o.disk->GetDir()->getCount(), c.listed) << c.what;
    }
}

TEST(SpartaDamaged, AnUnreadableBootSectorFallsBackToMap5) {
    ScriptedMessages msgs;
    SpartaBuilder b(128, 720);
    DiskImage img = b.build();
    Opened o = open(img);
    // The type has to be settled while sector 1 can still be read, because the file is cut short
    // next.
    ASSERT_EQ(o.disk->GetDosType(), 'S');
    // Shrink the image file under the open disk so that sector 1 can no longer be read.
    ASSERT_EQ(truncate(o.file->c_str(), 16 + 64), 0);
    // The file now ends after the 16-byte header and half of the 128-byte boot sector. The read
    // fails, and the fields take fixed defaults: the main map at 5 and the bitmap at 4.
    EXPECT_EQ(o.disk->Sparta_ReadBootSectors(), 0);
    EXPECT_EQ(o.disk->GetSparta().main_sect_map, 5);
    EXPECT_EQ(o.disk->GetSparta().first_bit_map, 4);
    // Sector 5 lies beyond the shortened file too, so the default map gives an empty listing and
    // not an error.
    EXPECT_EQ(o.disk->ReadDir(0, 0), 1);
    EXPECT_EQ(o.disk->GetDir()->getCount(), 0);
}

// Volumes whose sector count the usual rule misses (its low byte is no multiple
// of 16) are told by the rest of their boot sector, listed and read.
TEST(SpartaListing, VolumesOfAnySizeAreListedAndRead) {
    // 1000 is 0x3E8, whose low byte 0xE8 is 14 * 16 + 8, and 65535 ends in 0xFF. The second is
    // also the highest number that a 16-bit sector field can hold.
    struct Case {
        const char* what;
        unsigned bps, sectors;
    } cases[] = {
        {"a volume of 1000 sectors of 128 bytes", 128, 1000},
        {"a volume of 65535 sectors of 256 bytes", 256, 65535},
    };
    for (const Case& c : cases) {
        ScriptedMessages msgs;
        SpartaBuilder b(c.bps, c.sectors);
        // 301 sectors, the last with 7 bytes: five maps with 128-byte sectors and three with
        // 256-byte ones, so the copy also has to follow the chain on these sizes.
        Bytes data = patternBytes(300 * c.bps + 7);
        b.addFile(SpartaBuilder::mainDir, "BIG", "DAT", data);
        b.addFile(SpartaBuilder::mainDir, "SMALL", "TXT", patternBytes(40, 1));
        DiskImage img = b.build();
        // The signature byte, set by hand, that lets such a volume be told as SpartaDOS.
        img.sector(1)[7] = 0x80;
        Opened o = open(img);
        TAtariDisk& d = *o.disk;
        ASSERT_TRUE(d) << c.what;
        ASSERT_EQ(d.GetDosType(), 'S') << c.what;
        ASSERT_EQ(d.ReadDir(0, 0), 1) << c.what;
        EXPECT_EQ(d.GetMaxSector(), c.sectors) << c.what;
        EXPECT_TRUE(msgs.shown.empty()) << c.what;
        ASSERT_EQ(d.GetDir()->getCount(), 2) << c.what;
        EXPECT_EQ(std::string(d.GetDir()->at(1)->Name), "SMALL   ") << c.what;
        int result = 0;
        EXPECT_EQ(copyOut(d, d.GetDir()->at(0), &result), data) << c.what;
        EXPECT_EQ(result, 1) << c.what;
    }
}

// A 10 KB volume whose boot sector claims 65520 sectors, whose files claim 16 MB
// each and whose every file map lists sectors that exist and names itself as
// the next map: each copy fails at the second map, having read and written no
// more than one map's worth.
TEST(SpartaDamaged, AMapThatNamesItselfEndsTheCopyAtOnce) {
    ScriptedMessages msgs;
    SpartaBuilder b(128, 80);
    std::vector<int> files;
    for (int i = 0; i < 8; ++i) {
        // Even a file without bytes gets a map of its own, which is filled in by hand below.
        files.push_back(b.addFile(SpartaBuilder::mainDir, "HUGE" + std::to_string(i), "DAT", Bytes()));
        b.setEntryLength(files.back(), 0xFFFFFF);
    }
    DiskImage img = b.build();
    // 65520 is 0xFFF0, a multiple of 16, so the claim itself passes the usual rule for a sector
    // count.
    img.setLe16(1, 11, 65520);
    for (int id : files) {
        unsigned map = b.fileChain(id).maps[0];
        img.setLe16(map, 0, map);
        // The 2-byte words 0 and 1 are the links, so the entries are words 2 to 63, 62 of them,
        // which fills the map.
        for (unsigned e = 2; e < 64; ++e) {
            img.setLe16(map, 2 * e, 4 + e);  // sectors 6 to 67
        }
    }
    Opened o = open(img);
    TAtariDisk& d = *o.disk;
    ASSERT_EQ(d.GetDosType(), 'S');
    ASSERT_EQ(d.ReadDir(0, 0), 1);
    EXPECT_EQ(d.GetMaxSector(), 80) << "the sectors that the image holds, not the boot sector's claim";
    ASSERT_EQ(d.GetDir()->getCount(), 8);
    for (ccIndex i = 0; i < d.GetDir()->getCount(); ++i) {
        const TFile* f = d.GetDir()->at(i);
        ASSERT_EQ(f->Length, 0xFFFFFFu);
        std::uint64_t before = d.GetSectorReads();
        int result = 1;
        Bytes written = copyOut(d, f, &result);
        EXPECT_EQ(result, 0) << f->Name;
        // One map lists 62 sectors of 128 bytes, so a copy that stops at the link to itself has
        // written at most 7936 bytes.
        EXPECT_LE(written.size(), 62u * 128) << f->Name;
        // The map and its 62 data sectors make 63 reads; the limit leaves room for one more, such
        // as the map read a second time.
        EXPECT_LE(d.GetSectorReads() - before, 64u) << f->Name;
        Bytes buf(16);
        // The range ends below the stated length of 0xFFFFFF, so a check against the length would
        // let it through. It lies more than 2,000 maps on, and the map that names itself has to
        // end the walk.
        EXPECT_EQ(d.Sparta_ReadFileChunk(f->Start, f->Length, 0xFFFF00, 16, buf.data()), 0) << f->Name;
    }
}

} // namespace
