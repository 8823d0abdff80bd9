// SpartaDOS writing: the bitmap, sector maps of any length, copying PC files
// in, directories that grow, deleting, and the room test before an overwrite.
// Every write is followed by the checker and by reading the files back.
#include "disk/spartalayout.h"
#include "messages.h"
#include "spartadisk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

using namespace imgbuild;
using namespace spartatest;

namespace {

using Findings = std::vector<std::string>;

// A file's chain as the medium holds it, read without the disk layer.
struct MediumChain {
    // The map sectors in link order, starting with the first one. A chain that loops lists its
    // maps more than once.
    std::vector<unsigned> maps;
    std::vector<unsigned> prevWords;  // word 1 of each map
    // The data sectors of all the maps in file order. Entries of 0 are left out, so the size is
    // the number of sectors the maps name and not the number of entries they have.
    std::vector<unsigned> data;
};

// Word 0 of a map links to the next map, word 1 to the one before, and the words from 2 on name
// data sectors. A first map of 0 gives an empty chain.
MediumChain mediumChain(const TMemoryDevice& dev, unsigned firstMap) {
    MediumChain c;
    const unsigned bps = dev.BytesPerSector();
    // A link of 0 ends the chain. The bound on the size ends a chain that loops: no sound chain
    // has more maps than the volume has sectors, so the walk gives up after one map more than
    // that.
    for (unsigned map = firstMap; map != 0 && c.maps.size() <= dev.SectorCount(); map = le16(dev, map, 0)) {
        c.maps.push_back(map);
        c.prevWords.push_back(le16(dev, map, 2));
        // The first two words are links, which leaves 126 entries in a map of 256 bytes and 62 in
        // one of 128.
        for (unsigned w = 2; w < bps / 2; ++w) {
            if (unsigned s = le16(dev, map, 2 * w)) {
                c.data.push_back(s);
            }
        }
    }
    return c;
}

// PC files for one test.
class PcFiles {
public:
    // Returns the full path, which is what the copy-in functions take. The same name added twice
    // in one test means the same path.
    std::string add(const std::string& name, const Bytes& bytes) {
        std::string path = dir.file(name);
        kvtest::writeBytes(path, bytes);
        return path;
    }
    // The path alone: no file is created, which lets a test name a PC file that does not exist.
    std::string path(const std::string& name) const { return dir.file(name); }

private:
    kvtest::TempDir dir{"korvan-spartawrite"};
};

// Taken from the boot sector on the medium and not from the disk layer, so a test can hold
// GetFree() against it.
unsigned bootFree(const TMemoryDevice& dev) {
    return le16(dev, 1, sparta::bootFreeOfs);
}

// The file reads back whole with both readers.
void expectReadsBack(TAtariDisk& d, const std::string& compact, const Bytes& bytes, const std::string& what) {
    // The search covers the directory that is listed at the moment. After a change the caller
    // lists it anew first, or the lookup works on the old listing.
    const TFile* f = entryNamed(d, compact);
    // A failed ASSERT leaves this helper and not the test that called it; here it keeps the lines
    // below from using a null entry.
    ASSERT_NE(f, nullptr) << what << ": " << compact << " is not listed";
    EXPECT_EQ(f->Length, bytes.size()) << what;
    int result = 0;
    EXPECT_EQ(copyOut(d, *f, &result), bytes) << what;
    EXPECT_EQ(result, 1) << what;
    // An empty file has no byte in its middle to ask for, so the ranged read is left out for it.
    if (!bytes.empty()) {
        // The second reader starts in the middle, so it has to find its place in the maps first.
        // For 5000 bytes it reads 300 from offset 2500; for 100 bytes it reads the 50 from offset
        // 50.
        std::uint32_t mid = static_cast<std::uint32_t>(bytes.size() / 2);
        std::uint32_t n = static_cast<std::uint32_t>(std::min<std::size_t>(bytes.size() - mid, 300));
        Bytes part(n);
        ASSERT_EQ(d.Sparta_ReadFileChunk(f->Start, f->Length, mid, n, part.data()), 1) << what;
        EXPECT_EQ(part, Bytes(bytes.begin() + mid, bytes.begin() + mid + n)) << what;
    }
}

// ---- Allocation and freeing ---------------------------------------------------

// A 128-byte volume of 2000 sectors keeps its bitmap in sectors 4 and 5; the
// main directory takes 6 and 7, so both searches start at 8.
struct AllocCase {
    const char* what;
    // Changes the built image before it is opened, so the disk layer sees the altered bitmap and
    // starts from the beginning.
    std::function<void(DiskImage&, const SpartaBuilder&)> setup;
    // 1 asks for a data sector, searched from the start kept at bootDataSectOfs; 0 asks for a map
    // sector, searched from the one at bootDirSectOfs.
    int dataFlag;
    unsigned expected;  // 0: none can be had
};

// Both ends are included. The sectors must be free beforehand, since the count is lowered by the
// length of the range whatever the bitmap said.
void markUsed(DiskImage& img, const SpartaBuilder& b, unsigned from, unsigned to) {
    for (unsigned s = from; s <= to; ++s) {
        b.setFree(img, s, false);
    }
    // The boot sector's free count has to agree with the bitmap: for 8 to 9 it goes down by 2, for
    // 1990 to 1999 by 10.
    img.setLe16(1, sparta::bootFreeOfs, img.le16(1, sparta::bootFreeOfs) - (to - from + 1));
}

TEST(SpartaAllocation, SectorsComeFromTheBitmapInMsbOrderAcrossEveryBitmapSector) {
    const AllocCase cases[] = {
        {"a data sector is the first free one from data_sect_1st", [](DiskImage&, const SpartaBuilder&) {}, 1, 8},
        {"a used sector at the start is passed over",
         [](DiskImage& img, const SpartaBuilder& b) { markUsed(img, b, 8, 9); }, 1, 10},
        {"a map sector is searched from dir_sect_1st",
         [](DiskImage& img, const SpartaBuilder&) { img.setLe16(1, sparta::bootDirSectOfs, 100); }, 0, 100},
        {"sectors of the second bitmap sector are handed out",
         [](DiskImage& img, const SpartaBuilder&) { img.setLe16(1, sparta::bootDataSectOfs, 1500); }, 1, 1500},
        {"the search wraps to the start of the volume",
         [](DiskImage& img, const SpartaBuilder& b) {
             // The start is 1990 and the sectors from there to 1999 are taken. Sector 2000 is
             // still free but is the volume's last, so the search has to go round and comes to 8.
             img.setLe16(1, sparta::bootDataSectOfs, 1990);
             markUsed(img, b, 1990, 1999);
         },
         1, 8},
        {"a start outside the volume searches from its start",
         [](DiskImage& img, const SpartaBuilder&) { img.setLe16(1, sparta::bootDataSectOfs, 60000); }, 1, 8},
        {"the last sector of the volume is never handed out",
         [](DiskImage& img, const SpartaBuilder& b) { markUsed(img, b, 8, 1999); }, 1, 0},
    };
    for (const AllocCase& c : cases) {
        ScriptedMessages msgs;
        SpartaBuilder b(128, 2000);
        // A bitmap sector of 128 bytes has 1024 bits, so 2000 sectors need two. The row that
        // expects sector 1500 depends on this.
        ASSERT_EQ(b.bitmapSectors(), 2u);
        DiskImage img = b.build();
        c.setup(img, b);
        SpartaDisk d = openSparta(img);
        // Taken after opening, because openSparta itself sets a byte of the boot sector; a copy of
        // the image could differ from the medium there.
        const Bytes before = mediumBytes(*d.dev);
        const unsigned freeBefore = bootFree(*d.dev);
        // The start of the other kind of search. An allocation moves its own start alone, so this
        // one must read the same afterwards.
        const unsigned otherStart = le16(*d.dev, 1, c.dataFlag ? sparta::bootDirSectOfs : sparta::bootDataSectOfs);
        ushort s = d->Sparta_AllocSector(c.dataFlag);
        EXPECT_EQ(s, c.expected) << c.what;
        // Sector 0 stands for no sector. The checks below would take it for a sector number, so
        // the row ends here.
        if (c.expected == 0) {
            EXPECT_EQ(mediumBytes(*d.dev), before) << c.what << ": nothing may change";
            continue;
        }
        DiskImage after = imageOf(*d.dev);
        EXPECT_FALSE(b.isFree(after, s)) << c.what;
        EXPECT_EQ(bootFree(*d.dev), freeBefore - 1) << c.what;
        // The count is kept twice, on the medium and in the disk layer, and both have to go down
        // together.
        EXPECT_EQ(d->GetFree(), freeBefore - 1) << c.what;
        // The start moves to the sector handed out and not to the one after it. The next search
        // begins at a used sector and passes over it.
        EXPECT_EQ(le16(*d.dev, 1, c.dataFlag ? sparta::bootDataSectOfs : sparta::bootDirSectOfs), s) << c.what;
        EXPECT_EQ(le16(*d.dev, 1, c.dataFlag ? sparta::bootDirSectOfs : sparta::bootDataSectOfs), otherStart)
            << c.what;
        // Freeing it again gives back the medium as it was, but for the start
        // that moved to it.
        ASSERT_EQ(d->Sparta_FreeSect(s), 1) << c.what;
        // Freeing puts back the bitmap bit and the free count but not the search start. The
        // expected medium is therefore the old one with the sector's number in the start word, low
        // byte first: 1500 is stored as DC 05.
        Bytes expected = before;
        unsigned startOfs = c.dataFlag ? sparta::bootDataSectOfs : sparta::bootDirSectOfs;
        expected[startOfs] = static_cast<uchar>(s & 0xFF);
        expected[startOfs + 1] = static_cast<uchar>(s >> 8);
        EXPECT_EQ(mediumBytes(*d.dev), expected) << c.what;
        EXPECT_EQ(d->GetFree(), freeBefore) << c.what;
    }
}

// The result tells the two kinds of no-change apart: a number outside the volume is refused with
// 0, while freeing what is free already succeeds with 1.
TEST(SpartaAllocation, FreeingOutsideTheVolumeOrAFreeSectorChangesNothing) {
    struct Case {
        const char* what;
        unsigned sector;
        int result;
    } cases[] = {
        {"sector 0 does not exist", 0, 0},
        {"a sector past the volume's end", 2001, 0},
        {"a sector that is free already", 1500, 1},
    };
    for (const Case& c : cases) {
        ScriptedMessages msgs;
        SpartaDisk d = openSparta(SpartaBuilder(128, 2000).build());
        const Bytes before = mediumBytes(*d.dev);
        EXPECT_EQ(d->Sparta_FreeSect(static_cast<ushort>(c.sector)), c.result) << c.what;
        // The whole medium is compared, so a free count raised a second time for sector 1500 would
        // show here as well as a changed bitmap.
        EXPECT_EQ(mediumBytes(*d.dev), before) << c.what;
    }
}

// ---- Copying PC files in --------------------------------------------------------

TEST(SpartaCopyIn, FilesOfAnySizeAreStoredWholeWithAsManyMapsAsTheyNeed) {
    // A 256-byte map holds 126 entries and so covers 32,256 bytes; a 128-byte map holds 62 and
    // covers 7,936. One byte more takes a data sector and a second map. 100,000 bytes are 782
    // sectors of 128 bytes, and 782 over 62 rounds up to 13 maps.
    struct Case {
        const char* what;
        unsigned bps, sectors;
        std::size_t size;
        std::size_t maps, data;
    } cases[] = {
        {"600 bytes take a map and three data sectors", 256, 720, 600, 1, 3},
        {"an empty file takes a map and no data sector", 256, 720, 0, 1, 0},
        {"32,001 bytes fill all 126 entries of one map", 256, 720, 32001, 1, 126},
        {"32,257 bytes go on into a second map", 256, 720, 32257, 2, 127},
        {"7,937 bytes of 128-byte sectors take a second map", 128, 720, 7937, 2, 63},
        {"100,000 bytes of 128-byte sectors take 13 maps", 128, 1040, 100000, 13, 782},
    };
    for (const Case& c : cases) {
        ScriptedMessages msgs;
        PcFiles pc;
        Bytes bytes = patternBytes(c.size, 7);
        SpartaBuilder b(c.bps, c.sectors);
        // A file that was there before. It is read back at the end to show that the copy-in took
        // no sector of it.
        b.addFile(SpartaBuilder::mainDir, "OLD", "DAT", patternBytes(500, 1));
        SpartaDisk d = openSparta(b.build());
        const unsigned freeBefore = bootFree(*d.dev);
        ASSERT_EQ(d->Sparta_AddFile(pc.add("new.dat", bytes).c_str(), comparisonName("NEW", "DAT").c_str()), 1)
            << c.what;
        EXPECT_TRUE(msgs.shown.empty()) << c.what;
        EXPECT_EQ(d->GetWriteError(), 0) << c.what;
        // The directory holds its header and OLD, 46 bytes; the new entry ends at byte 69, still
        // in the first sector. The 600-byte row therefore lowers the count by 4: one map and three
        // data sectors.
        EXPECT_EQ(bootFree(*d.dev), freeBefore - c.maps - c.data) << c.what << ": the directory needs no sector";
        EXPECT_EQ(d->GetFree(), bootFree(*d.dev)) << c.what;

        // The entry is looked up in a listing read from the disk again, so it must have been
        // written to the directory and not just be held in memory.
        ASSERT_EQ(d->ReadDir(0, 0), 1);
        const TFile* f = entryNamed(*d, "NEW.DAT");
        ASSERT_NE(f, nullptr) << c.what;
        MediumChain chain = mediumChain(*d.dev, f->Start);
        EXPECT_EQ(chain.maps.size(), c.maps) << c.what;
        EXPECT_EQ(chain.data.size(), c.data) << c.what;
        for (std::size_t i = 0; i < chain.maps.size(); ++i) {
            // The first map has no map before it and holds 0; a later one names the map that links
            // to it.
            EXPECT_EQ(chain.prevWords[i], i == 0 ? 0 : chain.maps[i - 1]) << c.what << ": word 1 of map " << i;
        }
        // The start for map sectors is left at the last map allocated. As the directory did not
        // grow, that is the last map of the new file.
        EXPECT_EQ(le16(*d.dev, 1, sparta::bootDirSectOfs), chain.maps.back()) << c.what;
        // An empty file allocates no data sector, so there is no last one to compare the start
        // with, and back() on the empty list would be undefined.
        if (c.data > 0) {
            EXPECT_EQ(le16(*d.dev, 1, sparta::bootDataSectOfs), chain.data.back()) << c.what;
        }
        EXPECT_EQ(CheckSpartaFileSystem(*d), Findings{}) << c.what;
        expectReadsBack(*d, "NEW.DAT", bytes, c.what);
        expectReadsBack(*d, "OLD.DAT", patternBytes(500, 1), c.what);
    }
}

TEST(SpartaCopyIn, TheEntryHoldsTheNameTheLengthTheMapAndTodaysDate) {
    ScriptedMessages msgs;
    PcFiles pc;
    SpartaDisk d = openSparta(SpartaBuilder(256, 720).build());
    std::time_t now = std::time(nullptr);
    std::tm local{};
    // The entry holds local time, so the expected date is worked out in local time too.
    localtime_r(&now, &local);
    ASSERT_EQ(d->Sparta_AddFile(pc.add("readme", patternBytes(300)).c_str(), comparisonName("README", "").c_str()), 1);
    ASSERT_EQ(d->ReadDir(0, 0), 1);
    // The directory's first 23 bytes are its header, which is not listed: the new file is the one
    // entry there is.
    ASSERT_EQ(d->GetDir()->getCount(), 1);
    const TFile* f = d->GetDir()->at(0);
    // Name and extension stay padded with blanks in the listing, to 8 and 3 characters; a missing
    // extension is three blanks.
    EXPECT_EQ(std::string(f->Name), "README  ");
    EXPECT_EQ(std::string(f->Extn), "   ");
    EXPECT_EQ(f->State, fsInUse);
    // Num counts entries from 0 after the header, so entry n begins at byte 23 * (n + 1) of the
    // directory: 23 for this one.
    EXPECT_EQ(f->Num, 0);
    // tm_mon counts months from 0 and tm_year counts years from 1900, while the entry has months
    // from 1 and two digits: tm_year 125 is stored as 25.
    EXPECT_EQ(f->Date[1], local.tm_mon + 1);
    EXPECT_EQ(f->Date[2], local.tm_year % 100) << "the year's last two digits";
    EXPECT_LT(f->Time[0], 24);
}

TEST(SpartaCopyIn, TheYearIsStoredAsItsLastTwoDigits) {
    // The stamp is written straight into a raw entry, with no disk involved. The entry starts
    // zeroed, so a day or month left unset would show as 0.
    uchar entry[sparta::entryLen] = {};
    std::time_t now = std::time(nullptr);
    TAtariDisk::Sparta_UpdateTime(entry);
    std::tm local{};
    localtime_r(&now, &local);
    EXPECT_EQ(entry[sparta::entDateOfs + 2], local.tm_year % 100);
    EXPECT_EQ(entry[sparta::entDateOfs + 1], local.tm_mon + 1);
    // The day and the minute are held to their ranges alone; the clock is read once here and once
    // in the call, and the minute can change between the two.
    EXPECT_GE(entry[sparta::entDateOfs], 1);
    EXPECT_LE(entry[sparta::entDateOfs], 31);
    EXPECT_LT(entry[sparta::entTimeOfs + 1], 60);
}

// Each row adds its files one after the other without listing in between, as
// one copy-in command does.
TEST(SpartaCopyIn, TheDirectoryGivesAFreeSlotOrGrowsByOneEntry) {
    // Entry n ends at byte 23 * (n + 2). With 10 entries the directory has 253 bytes and the next
    // entry ends at 276, in a second 256-byte sector. With 344 it has 7,935 bytes, one short of
    // the 62 sectors of 128 bytes that a map holds; the next entry takes a 63rd sector and a
    // second map, and the one after it fits in that sector.
    struct Case {
        const char* what;
        unsigned bps;
        std::function<void(SpartaBuilder&)> setup;
        int files;                  // added by the command
        std::vector<int> slots;     // where they go
        std::size_t dirSectors;     // data sectors of the directory afterwards
        std::size_t dirMaps;
    } cases[] = {
        {"a free slot at offset 46 takes the first file, the old end the second", 256,
         [](SpartaBuilder& b) {
             // A takes slot 0, the free slot is 1 at offset 46, and B takes slot 2. The directory
             // ends at byte 92, which is where slot 3 begins.
             b.addFile(SpartaBuilder::mainDir, "A", "", patternBytes(10));
             b.addFreeSlot(SpartaBuilder::mainDir);
             b.addFile(SpartaBuilder::mainDir, "B", "", patternBytes(10));
         },
         2, {1, 3}, 1, 1},
        {"a directory of 230 bytes grows inside its sector", 256,
         [](SpartaBuilder& b) {
             for (int i = 0; i < 9; ++i) b.addFile(SpartaBuilder::mainDir, "E" + std::to_string(i), "", Bytes());
         },
         1, {9}, 1, 1},
        {"a directory of 253 bytes grows into its second sector", 256,
         [](SpartaBuilder& b) {
             for (int i = 0; i < 10; ++i) b.addFile(SpartaBuilder::mainDir, "E" + std::to_string(i), "", Bytes());
         },
         1, {10}, 2, 1},
        {"a directory whose map is full gets a second map", 128,
         [](SpartaBuilder& b) {
             for (int i = 0; i < 344; ++i) b.addFile(SpartaBuilder::mainDir, "E" + std::to_string(i), "", Bytes());
         },
         2, {344, 345}, 63, 2},
        {"a slot of a deleted file is used again", 128,
         [](SpartaBuilder& b) {
             b.addDeletedSlot(SpartaBuilder::mainDir, "GONE", "TXT");
             b.addFile(SpartaBuilder::mainDir, "KEPT", "", patternBytes(100));
         },
         1, {0}, 1, 1},
    };
    for (const Case& c : cases) {
        ScriptedMessages msgs;
        PcFiles pc;
        SpartaBuilder b(c.bps, 720);
        // The setup only describes files and slots to the builder, so it has to run before build()
        // makes the image from them.
        c.setup(b);
        SpartaDisk d = openSparta(b.build());
        std::vector<Bytes> contents;
        for (int i = 0; i < c.files; ++i) {
            // The files differ in length, 150 bytes and then 190, so two entries with their maps
            // exchanged would not pass the reading back.
            contents.push_back(patternBytes(150 + 40 * i, static_cast<unsigned>(i)));
            std::string name = "NEW" + std::to_string(i);
            // A second file relies on what the first one did to the directory: its slot must count
            // as used and a grown length must be known, though no listing was read in between.
            ASSERT_EQ(d->Sparta_AddFile(pc.add(name, contents.back()).c_str(), comparisonName(name, "").c_str()), 1)
                << c.what;
        }
        ASSERT_EQ(d->ReadDir(0, 0), 1);
        for (int i = 0; i < c.files; ++i) {
            const TFile* f = entryNamed(*d, "NEW" + std::to_string(i));
            ASSERT_NE(f, nullptr) << c.what;
            EXPECT_EQ(f->Num, c.slots[static_cast<std::size_t>(i)]) << c.what << ", file " << i;
            expectReadsBack(*d, "NEW" + std::to_string(i), contents[static_cast<std::size_t>(i)], c.what);
        }
        // The directory is still found at the map the builder gave it: growth adds maps behind the
        // first one and does not move it.
        MediumChain dir = mediumChain(*d.dev, b.dirMap(SpartaBuilder::mainDir));
        EXPECT_EQ(dir.data.size(), c.dirSectors) << c.what;
        EXPECT_EQ(dir.maps.size(), c.dirMaps) << c.what;
        EXPECT_EQ(CheckSpartaFileSystem(*d), Findings{}) << c.what;
    }
}

TEST(SpartaCopyIn, AFileGoesIntoTheListedSubdirectory) {
    ScriptedMessages msgs;
    PcFiles pc;
    SpartaBuilder b(256, 720);
    int games = b.addDir(SpartaBuilder::mainDir, "GAMES");
    b.addFile(games, "PACMAN", "COM", patternBytes(700));
    SpartaDisk d = openSparta(b.build());
    // Listing a directory also makes it the one that Sparta_AddFile stores into. Without this call
    // the file would go into the main directory.
    ASSERT_EQ(d->ReadDir(0, b.dirMap(games)), 1);
    Bytes bytes = patternBytes(5000, 9);
    ASSERT_EQ(d->Sparta_AddFile(pc.add("ms.com", bytes).c_str(), comparisonName("MS", "COM").c_str()), 1);
    ASSERT_EQ(d->ReadDir(0, 0), 1);
    // entryNamed looks through the listed directory and does not descend, so a null here speaks
    // for the main directory alone.
    EXPECT_EQ(entryNamed(*d, "MS.COM"), nullptr) << "not in the main directory";
    ASSERT_EQ(d->ReadDir(0, b.dirMap(games)), 1);
    expectReadsBack(*d, "MS.COM", bytes, "subdirectory");
    expectReadsBack(*d, "PACMAN.COM", patternBytes(700), "subdirectory");
    EXPECT_EQ(CheckSpartaFileSystem(*d), Findings{});
}

// Maps and data sectors of a file of that many 128-byte data sectors.
unsigned sectorsWithMaps(unsigned data) {
    // Rounds up to full maps of 62 entries, with at least one map for an empty file: 0 data
    // sectors take 1 in all, 62 take 63, and 63 take 65.
    return data + std::max(1u, (data + 61) / 62);
}

// The longest file of whole 128-byte sectors that so many sectors hold.
std::uint64_t bytesFilling(unsigned sectors) {
    // Counts down from the upper limit to the first number that fits with its maps. For 65 sectors
    // that is 63 data sectors, or 8,064 bytes. For 64 it is 62, and one sector is left over, since
    // a 63rd would need a second map too.
    unsigned data = sectors;
    while (data > 0 && sectorsWithMaps(data) > sectors) {
        --data;
    }
    // With 0 sectors the result is 0 bytes, although an empty file would still need one for its
    // map.
    return std::uint64_t{data} * 128;
}

// A volume of 200 sectors of 128 bytes whose one file, FILLER, leaves about
// leave sectors that allocation can hand out: exactly allocatable of them.
struct NearlyFull {
    SpartaBuilder builder{128, 200};
    // The exact count for the tests to work with, since the number asked for may be missed by a
    // sector.
    unsigned allocatable = 0;
    explicit NearlyFull(unsigned leave) {
        // Building takes one more sector for the directory's contents, and the
        // volume's last sector is never handed out.
        unsigned target = builder.freeSectors() - 2 - leave;
        // The filler is sized to take the whole target with its maps. The target is unsigned, so
        // leave must stay below the builder's free sectors less the two set aside.
        builder.addFile(SpartaBuilder::mainDir, "FILLER", "", patternBytes(bytesFilling(target), 3));
        // Counted again after the filler is added, with the same two sectors taken off. Where the
        // filler could not use its last sector, the count comes out one above leave.
        allocatable = builder.freeSectors() - 2;
    }
};

// A file that does not fit leaves nothing behind: no part of it, no slot, no
// sector taken; the volume is as it was and can still give its sectors.
TEST(SpartaCopyIn, AVolumeThatCannotHoldTheFileTakesNothingOfIt) {
    ScriptedMessages msgs;
    PcFiles pc;
    NearlyFull vol(20);
    SpartaDisk d = openSparta(vol.builder.build());
    const Bytes before = mediumBytes(*d.dev);
    // An empty file needs just its map, so the volume does have room; what is refused below is
    // refused for its size.
    ASSERT_EQ(d->Sparta_Fits(0, nullptr), 1);
    // 40 data sectors and their map make 41, about twice what is left, so the copy cannot be
    // completed.
    Bytes bytes = patternBytes(40 * 128, 5);
    EXPECT_EQ(d->Sparta_Fits(bytes.size(), nullptr), 0);
    EXPECT_EQ(d->Sparta_AddFile(pc.add("big", bytes).c_str(), comparisonName("BIG", "").c_str()), 0);
    EXPECT_EQ(d->GetWriteError(), 0) << "a full volume is no failed write";
    EXPECT_EQ(mediumBytes(*d.dev), before);
    ASSERT_EQ(d->ReadDir(0, 0), 1);
    EXPECT_EQ(entryNamed(*d, "BIG"), nullptr);
    EXPECT_EQ(CheckSpartaFileSystem(*d), Findings{});
    EXPECT_EQ(d->Volume().Allocatable(), vol.allocatable);
    // This takes a sector and so changes the medium; it has to come after the comparison and the
    // checker.
    EXPECT_NE(d->Sparta_AllocSector(1), 0) << "the sectors are still there to be had";
}

TEST(SpartaCopyIn, APcFileThatCannotBeOpenedIsToldAndChangesNothing) {
    ScriptedMessages msgs;
    PcFiles pc;
    SpartaDisk d = openSparta(SpartaBuilder(256, 720).build());
    const Bytes before = mediumBytes(*d.dev);
    std::string missing = pc.path("missing.dat");
    EXPECT_EQ(d->Sparta_AddFile(missing.c_str(), comparisonName("MISSING", "DAT").c_str()), 0);
    ASSERT_EQ(msgs.shown.size(), 1u);
    // The text is the path followed by the system's words for the error, and it is shown once.
    EXPECT_EQ(msgs.shown[0].text, missing + ": No such file or directory");
    EXPECT_EQ(msgs.shown[0].options & mfError, mfError);
    EXPECT_EQ(mediumBytes(*d.dev), before);

    ushort map = 0;
    // Set to a value that is not 0, so that the check below shows the call clearing the length
    // itself when it fails.
    std::uint32_t length = 99;
    EXPECT_EQ(d->Sparta_CopyInFile(&map, &length, 0, 1, missing.c_str()), 0);
    EXPECT_EQ(map, 0);
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(mediumBytes(*d.dev), before);
}

TEST(SpartaCopyIn, AReadOnlyMediumRefusesAtTheFirstWriteAndKeepsItsBytes) {
    ScriptedMessages msgs;
    PcFiles pc;
    SpartaBuilder b(256, 720);
    b.addFile(SpartaBuilder::mainDir, "OLD", "", patternBytes(900));
    SpartaDisk d = openSparta(b.build());
    d.dev->SetReadOnly(true);
    const Bytes before = mediumBytes(*d.dev);
    // The PC file can be read and there is room for it; the refusal comes from the medium.
    EXPECT_EQ(d->Sparta_AddFile(pc.add("new", patternBytes(100)).c_str(), comparisonName("NEW", "").c_str()), 0);
    EXPECT_EQ(d->GetWriteError(), EACCES);
    // The error stays set until it is cleared. Without this the check after the delete could pass
    // on the error that the copy-in left.
    d->ClearWriteError();
    EXPECT_EQ(d->Sparta_DeleteFile(d->GetDir()->at(0)), 0);
    EXPECT_EQ(d->GetWriteError(), EACCES);
    EXPECT_EQ(mediumBytes(*d.dev), before);
    EXPECT_TRUE(msgs.shown.empty()) << "the command tells of the failed write";
}

// ---- Byte ranges and maps directly ------------------------------------------------

TEST(SpartaChunks, WritingASlotChangesOnlyItsBytesAndAllocatesNothing) {
    ScriptedMessages msgs;
    SpartaBuilder b(256, 720);
    for (int i = 0; i < 10; ++i) {
        b.addFile(SpartaBuilder::mainDir, "E" + std::to_string(i), "", Bytes());
    }
    SpartaDisk d = openSparta(b.build());
    // The header and ten entries of 23 bytes. The directory fills one sector but for 3 bytes, so
    // its data is found in a single place on the medium.
    ASSERT_EQ(d->GetSparta().dl, 253);
    const Bytes before = mediumBytes(*d.dev);
    // Byte 4 of a map is word 2, its first data entry: the sector that holds the whole directory
    // here.
    unsigned dirData = le16(*d.dev, b.dirMap(SpartaBuilder::mainDir), 4);
    uchar entry[sparta::entryLen];
    // Offset 92 is 23 * 4, the entry of slot 3, which is E3. The entry is read first so that its
    // other fields go back as they were.
    ASSERT_EQ(d->Sparta_ReadFileChunk(d->GetDirSect(), 253, 92, 23, entry), 1);
    // The name field has 8 characters padded with blanks and no terminator, so exactly 8 bytes are
    // copied.
    std::memcpy(entry + sparta::entNameOfs, "CHANGED ", 8);
    ASSERT_EQ(d->Sparta_WriteFileChunk(d->GetDirSect(), 253, 92, 23, entry), 1);
    Bytes after = mediumBytes(*d.dev);
    // Sectors are numbered from 1, so sector n begins at byte (n - 1) * 256 of the medium.
    std::size_t base = (dirData - 1) * 256u;
    for (std::size_t i = 0; i < after.size(); ++i) {
        bool inSlot = i >= base + 92 && i < base + 115;
        if (!inSlot) {
            ASSERT_EQ(after[i], before[i]) << "byte " << i - base << " of the directory's sector";
        }
    }
    ASSERT_EQ(d->ReadDir(0, 0), 1);
    EXPECT_NE(entryNamed(*d, "CHANGED"), nullptr);
}

TEST(SpartaChunks, WritesReachingPastTheEndGrowTheFileAcrossMaps) {
    // The first row ends at byte 700 and goes from two sectors to three. The second starts with 62
    // sectors, a full map, and ends at byte 8,065, which takes 64 and a second map. The third ends
    // at byte 25,600: 200 sectors in four maps, from a file of one.
    struct Case {
        const char* what;
        unsigned bps;
        std::size_t size;
        std::uint32_t offset, count;
    } cases[] = {
        {"across a sector boundary and past the end", 256, 300, 200, 500},
        {"from inside the last entry of a map into a new map", 128, 61 * 128 + 5, 60 * 128, 3 * 128 + 1},
        {"a write far past the end", 128, 10, 0, 200 * 128},
    };
    for (const Case& c : cases) {
        ScriptedMessages msgs;
        SpartaBuilder b(c.bps, 720);
        Bytes data = patternBytes(c.size, 1);
        int id = b.addFile(SpartaBuilder::mainDir, "F", "", data);
        SpartaDisk d = openSparta(b.build());
        ushort map = static_cast<ushort>(b.fileChain(id).maps[0]);
        Bytes patch = patternBytes(c.count, 11);
        ASSERT_EQ(d->Sparta_WriteFileChunk(map, static_cast<std::uint32_t>(c.size), c.offset, c.count, patch.data()), 1)
            << c.what;
        Bytes expected = data;
        // The file must not get shorter, and old bytes in front of the offset stay: in the first
        // row 0 to 199 are the old ones and 200 to 699 the patch.
        expected.resize(std::max<std::size_t>(c.size, c.offset + c.count));
        std::copy(patch.begin(), patch.end(), expected.begin() + c.offset);
        // The length is the entry's business: set it as the copy-in does.
        uchar entry[sparta::entryLen];
        // Slot 0, directly behind the header, is the entry of F, the one file on the volume.
        ASSERT_EQ(d->Sparta_ReadFileChunk(d->GetDirSect(), d->GetSparta().dl, 23, 23, entry), 1);
        // The chunk write extends the chain and leaves the entry alone. With the old length the
        // readers would stop at the old end of the file.
        writeLe24(entry + sparta::entLengthOfs, static_cast<std::uint32_t>(expected.size()));
        ASSERT_EQ(d->Sparta_WriteFileChunk(d->GetDirSect(), d->GetSparta().dl, 23, 23, entry), 1);
        ASSERT_EQ(d->ReadDir(0, 0), 1);
        expectReadsBack(*d, "F", expected, c.what);
        EXPECT_EQ(CheckSpartaFileSystem(*d), Findings{}) << c.what;
    }
}

TEST(SpartaChunks, ExpandingByManySectorsLinksNewMapsBothWays) {
    ScriptedMessages msgs;
    SpartaBuilder b(128, 720);
    int id = b.addFile(SpartaBuilder::mainDir, "F", "", patternBytes(61 * 128));
    SpartaDisk d = openSparta(b.build());
    ushort map = static_cast<ushort>(b.fileChain(id).maps[0]);
    const unsigned freeBefore = bootFree(*d.dev);
    // The arguments are the first map, the present length and the bytes to add. The 61 sectors
    // leave one entry free in the first map; the 70 new ones take that, the 62 of a second map and
    // 7 of a third.
    ASSERT_EQ(d->Sparta_ExpandMap(map, 61 * 128, 70 * 128), 1);
    MediumChain chain = mediumChain(*d.dev, map);
    // This has to hold before the links are looked at, since prevWords is indexed up to 2 below.
    ASSERT_EQ(chain.maps.size(), 3u);
    EXPECT_EQ(chain.data.size(), 131u);
    EXPECT_EQ(chain.prevWords[1], chain.maps[0]);
    EXPECT_EQ(chain.prevWords[2], chain.maps[1]);
    EXPECT_EQ(bootFree(*d.dev), freeBefore - 70 - 2);
    // The length passed in leaves 100 bytes unused in sector 131, and 50 more fit there. It is
    // still a success, and the free count must not move.
    EXPECT_EQ(d->Sparta_ExpandMap(map, 131 * 128 - 100, 50), 1) << "room in the last sector: nothing to do";
    EXPECT_EQ(bootFree(*d.dev), freeBefore - 70 - 2);
}

// ---- Deleting -----------------------------------------------------------------------

TEST(SpartaDelete, AFileGivesBackEveryMapAndDataSector) {
    struct Case {
        const char* what;
        unsigned bps;
        std::size_t size;
    } cases[] = {
        {"a file of three data sectors", 256, 600},
        {"an empty file", 256, 0},
        {"a file of 13 maps", 128, 100000},
    };
    for (const Case& c : cases) {
        ScriptedMessages msgs;
        SpartaBuilder b(c.bps, 1040);
        b.addFile(SpartaBuilder::mainDir, "KEEP", "", patternBytes(1000, 2));
        int id = b.addFile(SpartaBuilder::mainDir, "GONE", "DAT", patternBytes(c.size));
        SpartaDisk d = openSparta(b.build());
        // The builder's record of the sectors it gave the file. It is a reference into b, so b has
        // to outlive its use.
        const SpartaBuilder::Chain& chain = b.fileChain(id);
        const unsigned freeBefore = bootFree(*d.dev);
        // Listing order follows the directory: KEEP is entry 0 and GONE entry 1.
        TFile* f = d->GetDir()->at(1);
        ASSERT_EQ(d->Sparta_DeleteFile(f), 1) << c.what;
        EXPECT_EQ(f->State, static_cast<signed char>(fsDeleted)) << c.what;
        // The sectors given back are 4 for 600 bytes, 1 for the empty file, which has just its
        // map, and 795 for 100,000 bytes.
        EXPECT_EQ(bootFree(*d.dev), freeBefore + chain.maps.size() + chain.data.size()) << c.what;
        DiskImage after = imageOf(*d.dev);
        for (unsigned s : chain.maps) EXPECT_TRUE(b.isFree(after, s)) << c.what << ", map " << s;
        for (unsigned s : chain.data) EXPECT_TRUE(b.isFree(after, s)) << c.what << ", data " << s;

        uchar entry[sparta::entryLen];
        // Slot 1 is at offset 46. It is read raw, because the listing does not show deleted
        // entries.
        ASSERT_EQ(d->Sparta_ReadFileChunk(d->GetDirSect(), d->GetSparta().dl, 46, 23, entry), 1);
        EXPECT_EQ(entry[0], sparta::stDeleted) << c.what;
        // Of the 23 bytes, byte 0 is the status, 1 and 2 the first map, 3 to 5 the length and 6 to
        // 16 the name with its extension. Map and length become 0, so the slot no longer points at
        // sectors that may be handed out again.
        EXPECT_EQ(readLe16(entry + 1), 0u) << c.what;
        EXPECT_EQ(readLe24(entry + 3), 0u) << c.what;
        EXPECT_EQ(std::string(reinterpret_cast<char*>(entry + 6), 11), std::string(11, ' ')) << c.what;
        std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        EXPECT_EQ(entry[sparta::entDateOfs + 2], local.tm_year % 100) << c.what;

        // The same listing entry is passed once more. The call succeeds and the free count stays,
        // so the sectors are not counted twice.
        EXPECT_EQ(d->Sparta_DeleteFile(f), 1) << c.what << ": deleted already";
        EXPECT_EQ(bootFree(*d.dev), freeBefore + chain.maps.size() + chain.data.size()) << c.what;
        ASSERT_EQ(d->ReadDir(0, 0), 1);
        // listedNames keeps the padding and puts the dot in between, hence the blanks on both
        // sides of it.
        EXPECT_EQ(listedNames(*d), std::vector<std::string>{"KEEP    .   "}) << c.what;
        EXPECT_EQ(CheckSpartaFileSystem(*d), Findings{}) << c.what;
        expectReadsBack(*d, "KEEP", patternBytes(1000, 2), c.what);
    }
}

TEST(SpartaDelete, ASubdirectoryGoesOnlyWhenItIsEmpty) {
    struct Case {
        const char* what;
        bool withFile;
        int result;
    } cases[] = {
        {"an empty subdirectory is deleted", false, 1},
        {"a subdirectory that holds a file stays", true, 0},
    };
    for (const Case& c : cases) {
        ScriptedMessages msgs;
        SpartaBuilder b(128, 720);
        int sub = b.addDir(SpartaBuilder::mainDir, "SUB");
        if (c.withFile) {
            // The one difference between the rows: with this entry the directory holds more than
            // its header, and the delete must be refused.
            b.addFile(sub, "INSIDE", "", patternBytes(300));
        }
        SpartaDisk d = openSparta(b.build());
        const Bytes before = mediumBytes(*d.dev);
        const unsigned freeBefore = bootFree(*d.dev);
        EXPECT_EQ(d->Sparta_DeleteFile(d->GetDir()->at(0)), c.result) << c.what;
        if (c.result == 0) {
            EXPECT_EQ(mediumBytes(*d.dev), before) << c.what;
        } else {
            // An empty directory still has a header, so it owns one data sector besides its map.
            EXPECT_EQ(bootFree(*d.dev), freeBefore + 2) << c.what << ": its map and its one sector";
        }
        ASSERT_EQ(d->ReadDir(0, 0), 1);
        EXPECT_EQ(d->GetDir()->getCount(), c.result ? 0 : 1) << c.what;
        EXPECT_EQ(CheckSpartaFileSystem(*d), Findings{}) << c.what;
    }
}

TEST(SpartaDelete, AListingThatNoLongerMatchesTheDiskIsRefused) {
    struct Case {
        const char* what;
        // Alters the listing entry in memory, not the disk, so that the two no longer agree.
        void (*change)(TFile* f);
    } cases[] = {
        {"the slot holds another file's map", [](TFile* f) { f->Start = static_cast<ushort>(f->Start + 1); }},
        {"the slot lies past the directory's end", [](TFile* f) { f->Num = 40; }},
    };
    for (const Case& c : cases) {
        ScriptedMessages msgs;
        SpartaBuilder b(256, 720);
        b.addFile(SpartaBuilder::mainDir, "A", "", patternBytes(600));
        b.addFile(SpartaBuilder::mainDir, "B", "", patternBytes(600));
        SpartaDisk d = openSparta(b.build());
        const Bytes before = mediumBytes(*d.dev);
        TFile* f = d->GetDir()->at(0);
        // In the first row Start is no longer the map that slot 0 holds on the disk. In the
        // second, slot 40 would begin at byte 943 of a directory that has 69 bytes. Going on in
        // either case could free or overwrite what belongs to something else.
        c.change(f);
        EXPECT_EQ(d->Sparta_DeleteFile(f), 0) << c.what;
        EXPECT_EQ(mediumBytes(*d.dev), before) << c.what;
    }
}

TEST(SpartaDelete, ReleasingAChainThatLoopsFreesNothing) {
    ScriptedMessages msgs;
    SpartaBuilder b(128, 720);
    // 200 data sectors take four maps, enough for a loop that does not include the first one.
    int id = b.addFile(SpartaBuilder::mainDir, "LOOP", "", patternBytes(200 * 128));
    DiskImage img = b.build();
    // Word 0 of the last map, the link that ended the chain, now leads back to the second map. The
    // walk goes through all four maps before it meets one again.
    img.setLe16(b.fileChain(id).maps.back(), 0, b.fileChain(id).maps[1]);
    SpartaDisk d = openSparta(img);
    const Bytes before = mediumBytes(*d.dev);
    // Sectors met before the loop is noticed must not stay freed: the file still refers to them,
    // and a later allocation would give them to another one.
    EXPECT_EQ(d->Sparta_ReleaseSectors(static_cast<ushort>(b.fileChain(id).maps[0])), 0);
    EXPECT_EQ(d->Sparta_DeleteFile(d->GetDir()->at(0)), 0);
    EXPECT_EQ(mediumBytes(*d.dev), before);
}

// ---- Room for an overwrite ----------------------------------------------------------

// Fits answers what a copy-in then does: where it says yes the file is stored
// whole, where it says no the copy stops short.
TEST(SpartaFits, TheAnswerMatchesWhatACopyInThenDoes) {
    struct Case {
        const char* what;
        unsigned leave;       // sectors that allocation can hand out besides the filler
        std::uint64_t extra;  // bytes beyond those that exactly fill them
        bool replaceFiller;
        int fits;
    } cases[] = {
        {"a file that takes exactly the free sectors fits", 30, 0, false, 1},
        {"one byte more does not", 30, 1, false, 0},
        {"the replaced file's sectors count as free", 5, 40 * 128, true, 1},
        {"an empty file needs its map", 0, 0, false, 0},
    };
    // With 30 sectors to be had, 29 hold data and one the map; a further byte needs a 30th data
    // sector, 31 in all. The replacing file needs 40 data sectors more than the free ones could
    // hold, which the filler's own sectors cover. With 0 left, even the map of an empty file has
    // no place.
    for (const Case& c : cases) {
        ScriptedMessages msgs;
        PcFiles pc;
        NearlyFull vol(c.leave);
        SpartaDisk d = openSparta(vol.builder.build());
        // The directory grows inside its sector: the file's sectors are all it needs.
        std::uint64_t bytes = bytesFilling(vol.allocatable) + c.extra;
        // The filler is the one file on the volume, so it is entry 0. The pointer belongs to the
        // listing, which is not read again before its last use.
        TFile* filler = d->GetDir()->at(0);
        const Bytes before = mediumBytes(*d.dev);
        EXPECT_EQ(d->Sparta_Fits(bytes, c.replaceFiller ? filler : nullptr), c.fits) << c.what;
        EXPECT_EQ(mediumBytes(*d.dev), before) << c.what << ": Fits changes nothing";
        // Fits only reckons with the filler's sectors as free; for the copy-in to find them, the
        // filler must really be deleted first.
        if (c.replaceFiller) {
            ASSERT_EQ(d->Sparta_DeleteFile(filler), 1) << c.what;
        }
        int stored = d->Sparta_AddFile(pc.add("f", patternBytes(bytes)).c_str(), comparisonName("F", "").c_str());
        EXPECT_EQ(stored, c.fits) << c.what;
        EXPECT_EQ(CheckSpartaFileSystem(*d), Findings{}) << c.what;
    }
}

// The volume's last sector is free in the bitmap but never handed out: the
// count shown is the disk's own, and room is only what allocation can give.
TEST(SpartaFits, TheFreeCountShownIsTheDisksOwnAndRoomWhatCanBeAllocated) {
    ScriptedMessages msgs;
    NearlyFull vol(30);
    const DiskImage img = vol.builder.build();
    SpartaDisk d = openSparta(img);
    ASSERT_EQ(d->ReadDir(0, 0), 1);
    // The value comes from the image as it was built, before the disk layer opened it.
    EXPECT_EQ(d->GetFree(), img.le16(1, 13));
    EXPECT_EQ(d->Volume().Allocatable(), vol.allocatable);
    EXPECT_EQ(d->Volume().Allocatable() + 1, d->GetFree()) << "the last sector is counted by the disk only";
    // A file sized by the count shown would need the last sector too, and is refused; one sized by
    // what can be allocated fits.
    EXPECT_EQ(d->Sparta_Fits(bytesFilling(d->GetFree()), nullptr), 0);
    EXPECT_EQ(d->Sparta_Fits(bytesFilling(vol.allocatable), nullptr), 1);
}

TEST(SpartaFits, NothingLongerThanTheLengthFieldCanHoldFits) {
    ScriptedMessages msgs;
    SpartaDisk d = openSparta(SpartaBuilder(256, 65535).build());
    // 16,000,000 bytes are 62,500 data sectors and 497 maps, 62,997 of the volume's 65,535.
    EXPECT_EQ(d->Sparta_Fits(16 * 1000 * 1000, nullptr), 1);
    // The length field has three bytes, so the longest length is 0xFFFFFF; this is one more.
    EXPECT_EQ(d->Sparta_Fits(0x1000000, nullptr), 0);
}

// ---- A large volume -------------------------------------------------------------------

TEST(SpartaLarge, A16MegabyteFileGoesInAndOutOfA65535SectorVolume) {
    ScriptedMessages msgs;
    PcFiles pc;
    SpartaBuilder b(256, 65535);
    b.addFile(SpartaBuilder::mainDir, "SMALL", "", patternBytes(3000, 4));
    SpartaDisk d = openSparta(b.build());
    // The largest sector number that a 16-bit word can hold, so a sector counter of that width has
    // no value left beyond it.
    ASSERT_EQ(d->GetMaxSector(), 65535);
    const unsigned freeBefore = bootFree(*d.dev);
    Bytes bytes = patternBytes(16 * 1000 * 1000, 6);
    ASSERT_EQ(d->Sparta_Fits(bytes.size(), nullptr), 1);
    ASSERT_EQ(d->Sparta_AddFile(pc.add("big.dat", bytes).c_str(), comparisonName("BIG", "DAT").c_str()), 1);
    ASSERT_EQ(d->ReadDir(0, 0), 1);
    EXPECT_EQ(CheckSpartaFileSystem(*d), Findings{});
    expectReadsBack(*d, "BIG.DAT", bytes, "16 MB");
    const TFile* f = entryNamed(*d, "BIG.DAT");
    ASSERT_NE(f, nullptr);
    MediumChain chain = mediumChain(*d.dev, f->Start);
    // 16,000,000 over 256 is 62,500 exactly. At 126 entries a map, 496 maps cover 62,496 of them,
    // and the last four need map 497.
    EXPECT_EQ(chain.data.size(), 62500u);
    EXPECT_EQ(chain.maps.size(), 497u);
    // Sectors that the bitmap's later sectors describe were handed out.
    EXPECT_GT(*std::max_element(chain.data.begin(), chain.data.end()), 16u * 8 * 256);

    // SMALL is entry 0 and the big file entry 1.
    ASSERT_EQ(d->Sparta_DeleteFile(d->GetDir()->at(1)), 1);
    // All 62,997 sectors come back. The directory never grew for the entry, so the count is
    // exactly the one from before the copy-in.
    EXPECT_EQ(bootFree(*d.dev), freeBefore);
    ASSERT_EQ(d->ReadDir(0, 0), 1);
    EXPECT_EQ(CheckSpartaFileSystem(*d), Findings{});
    expectReadsBack(*d, "SMALL", patternBytes(3000, 4), "after the delete");
}

} // namespace
