// Atari DOS 2.x writing: files stored as sector chains, deleted, and the VTOC
// kept right, on every density; after each write the checker finds the disk
// consistent and the readers read the file back.
#include "disk/adosvtoc.h"
#include "writetest.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

using namespace imgbuild;
using namespace writetest;

namespace {

// The last three bytes of a data sector. On disks of 10-bit links the upper six bits of control
// are the file's directory slot and its lower two the high bits of the next sector number; on
// larger disks control is the whole high byte of that number. used is the count of file bytes in
// the sector.
struct Link {
    unsigned control, next, used;
};

// Counts back from the end of the sector, so it works for 128 bytes (offsets 125-127) as for 256
// (offsets 253-255).
Link linkOf(const TMemoryDevice& dev, unsigned s) {
    const uchar* p = dev.Sector(static_cast<ushort>(s));
    unsigned bps = dev.BytesPerSector();
    return {p[bps - 3], p[bps - 2], p[bps - 1]};
}

// The data sectors of a file along the links, as stored.
std::vector<unsigned> chainOf(const TMemoryDevice& dev, unsigned first, bool small) {
    std::vector<unsigned> out;
    // A link of 0 ends the chain. The bound on the size ends the walk on a chain that loops, where
    // s would never become 0.
    for (unsigned s = first; s != 0 && out.size() < dev.SectorCount();) {
        out.push_back(s);
        Link l = linkOf(dev, s);
        // With 10-bit links the slot must be masked off: control 0x15 and next 0x0A are slot 5 and
        // sector 0x10A. With 16-bit links the same bytes name sector 0x150A, so a wrong value of
        // small leads to another sector.
        s = small ? (l.control & 3) << 8 | l.next : l.control << 8 | l.next;
    }
    return out;
}

// Reads the count in bytes 3-4 of sector 360 from the medium, not the table the disk object holds
// in memory. On DOS 2.5 it leaves out the sectors above 719, which the second VTOC counts.
unsigned freeCount(const TMemoryDevice& dev) {
    return readLe16(dev.Sector(360) + 3);
}

// Eight entries of 16 bytes lie in a directory sector, also where sectors have 256 bytes. Slot 9
// is sector 362, offset 16. Within an entry, byte 0 is the state, bytes 1-2 the sector count, 3-4
// the first sector and 5-15 the padded name.
const uchar* entryOf(const TMemoryDevice& dev, int slot) {
    return dev.Sector(static_cast<ushort>(361 + slot / 8)) + (slot % 8) * 16;
}

// Copies one file onto a fresh disk per row and checks the result twice: byte by byte on the
// medium (entry, links, free count), then through the checker and the reader. The expected bytes
// per sector follow from the sector size less the three link bytes: 1000 bytes at 253 a sector are
// 3 * 253 = 759, then 241.
TEST(AdosCopyIn, StoresAChainOfSectors) {
    struct Case {
        const char* what;
        unsigned bps, sectors;
        int filesBefore;  // files of 100 bytes in the slots before
        std::size_t size;
        std::vector<unsigned> usedBytes;  // of each sector of the new file
    } cases[] = {
        {"250 bytes take two sectors of 125", 128, 720, 0, 250, {125, 125}},
        {"125 bytes fill one sector", 128, 720, 0, 125, {125}},
        {"126 bytes leave one byte for a second sector", 128, 720, 0, 126, {125, 1}},
        {"an empty file still takes a sector", 128, 720, 0, 0, {0}},
        {"double density keeps 253 bytes a sector", 256, 720, 0, 600, {253, 253, 94}},
        {"the sixth file's links carry slot 5", 128, 720, 5, 300, {125, 125, 50}},
        {"a 1040-sector disk uses 10-bit links", 128, 1040, 3, 2000, std::vector<unsigned>(16, 125)},
        {"a 1440-sector disk uses 16-bit links", 256, 1440, 2, 1000, {253, 253, 253, 241}},
    };
    for (const Case& c : cases) {
        Answers answers;
        AdosBuilder b(c.bps, c.sectors);
        for (int i = 0; i < c.filesBefore; ++i) b.addFile("OLD" + std::to_string(i), "", patternBytes(100, i));
        MemDisk m(b.image());
        PcDir pc;
        Bytes data = patternBytes(c.size, 7);
        pc.put("new.dat", data);
        // Must be taken before the copy, as the difference to it is the number of sectors the file
        // took.
        unsigned before = freeCount(*m.dev);
        ASSERT_EQ(m.disk->CopyInFile(pc.path("new.dat").c_str()), 1) << c.what << "\n" << joined(answers.shown);
        EXPECT_TRUE(answers.shown.empty()) << c.what << "\n" << joined(answers.shown);

        // The earlier files fill slots 0 to filesBefore - 1 with no gap, so the new one gets the
        // next slot.
        const int slot = c.filesBefore;
        const uchar* e = entryOf(*m.dev, slot);
        // 0x42 marks an entry in use (0x40) written in the DOS 2 format (0x02).
        EXPECT_EQ(e[0], 0x42) << c.what;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(e + 5), 11), "NEW     DAT") << c.what;
        EXPECT_EQ(readLe16(e + 1), c.usedBytes.size()) << c.what;
        // Up to 1040 sectors the links here have 10 bits. The 1440-sector row has no slot in its
        // control byte, which is why the slot check below is left out for it.
        bool small = c.sectors <= 1040;
        std::vector<unsigned> chain = chainOf(*m.dev, readLe16(e + 3), small);
        // Has to stop the test on a mismatch: the loop below indexes usedBytes by the position in
        // the chain.
        ASSERT_EQ(chain.size(), c.usedBytes.size()) << c.what;
        for (std::size_t i = 0; i < chain.size(); ++i) {
            Link l = linkOf(*m.dev, chain[i]);
            EXPECT_EQ(l.used, c.usedBytes[i]) << c.what << ", sector " << i;
            if (small) {
                EXPECT_EQ(l.control >> 2, static_cast<unsigned>(slot)) << c.what << ", sector " << i;
            }
        }
        EXPECT_EQ(freeCount(*m.dev), before - chain.size()) << c.what;
        // GetFree answers from the disk object, the line above from the medium; both must have
        // gone down by the same number.
        EXPECT_EQ(m.disk->GetFree(), before - chain.size()) << c.what;
        EXPECT_EQ(findings(*m.disk), "") << c.what;
        EXPECT_EQ(readBack(*m.disk, "NEW", "DAT"), data) << c.what;
    }
}

// Calls the allocator directly. ADos_Alloc returns the lowest free sector, clears its bit and
// lowers the count in the table that GetVTOC gives, so ReadVTOC has to fill that table first.
TEST(AdosCopyIn, TakesTheLowestFreeSectorsAndCountsThemDown) {
    Answers answers;
    AdosBuilder b(AdosBuilder::Density::Single);
    b.addFile("A", "", patternBytes(300));  // sectors 4-6
    // A count of 0x0101 makes two allocations cross a byte border: 0x0101 to 0x0100 changes the
    // low byte, 0x0100 to 0x00FF needs a borrow from the high byte.
    b.image().setLe16(360, 3, 0x0101);
    MemDisk m(b.image());
    TAtariDisk& d = *m.disk;
    ASSERT_EQ(d.ReadVTOC(), 1);
    EXPECT_EQ(d.ADos_Alloc(), 7);
    EXPECT_EQ(readLe16(d.GetVTOC() + 3), 0x0100u);
    EXPECT_EQ(d.ADos_Alloc(), 8);
    EXPECT_EQ(readLe16(d.GetVTOC() + 3), 0x00FFu);
    // UsedSect returns the bitmap's bit, where 1 means free and 0 in use, the reverse of what the
    // name suggests. Sector 7 was just given out; 9 is still free.
    EXPECT_EQ(d.UsedSect(7), 0);
    EXPECT_EQ(d.UsedSect(9), 1);
}

// Bits that a damaged VTOC sets for sectors no file may have, and free sectors
// that a link cannot name: none of them is handed out.
TEST(AdosCopyIn, NeverHandsOutASectorThatNoFileMayHold) {
    struct Case {
        const char* what;
        unsigned bps, sectors;
        std::uint8_t code;
        // The sole sectors whose bits are set in the table. The 943 in a row below is the last
        // sector that one VTOC sector of 128 bytes has a bit for: (128 - 10) * 8 = 944 bits,
        // counted from 0.
        std::vector<unsigned> freeBits;
    } cases[] = {
        {"the bit of sector 0 and of the boot sectors", 128, 720, 2, {0, 1, 2, 3}},
        {"the VTOC and the directory", 128, 720, 2, {360, 361, 364, 368}},
        {"sectors beyond the disk", 128, 720, 2, {721, 800, 943}},
        {"sectors above 1023 on a disk of 10-bit links", 128, 1040, 4, {1024, 1030, 1039}},
    };
    for (const Case& c : cases) {
        Answers answers;
        AdosBuilder b(c.bps, c.sectors);
        b.setVtocCode(c.code);
        DiskImage img = b.image();
        std::vector<uchar> table(1280, 0);
        table[0] = c.code;
        // The bitmap starts at byte 10, with the highest bit for the lowest sector. Sector 361 is
        // byte 10 + 45 = 55, bit 0x40.
        for (unsigned s : c.freeBits) table[10 + s / 8] |= static_cast<uchar>(0x80 >> (s % 8));
        // The count agrees with the false bits, so the table claims room. An allocator or a room
        // check that went by the count alone would be caught here.
        writeLe16(table.data() + 3, static_cast<unsigned>(c.freeBits.size()));
        for (unsigned i = 0; i < ados::vtocSpan(c.code); ++i) {
            // A VTOC of several sectors grows downwards: bytes 0-127 of the table go to sector
            // 360, the next 128 to 359. The bit of sector 1039 is in byte 139, hence in sector
            // 359.
            std::memcpy(img.sector(360 - i), table.data() + i * c.bps, c.bps);
        }
        MemDisk m(img);
        ASSERT_EQ(m.disk->ReadVTOC(), 1) << c.what;
        EXPECT_EQ(m.disk->ADos_Alloc(), 0) << c.what;
        // Even a file of 0 bytes needs one sector, so with nothing to hand out it does not fit
        // either.
        EXPECT_EQ(m.disk->ADos_Fits(0, nullptr), 0) << c.what;
    }
}

TEST(AdosCopyIn, OnALargeDiskSectorsAbove1023AreLinked) {
    Answers answers;
    AdosBuilder b(256, 1440);
    // 1030 full sectors, laid around the VTOC and directory at 360-368, push the next free sector
    // past 1023, the highest number a 10-bit link can hold.
    b.addFile("FILL", "", patternBytes(253 * 1030));  // sectors 4-1042
    MemDisk m(b.image());
    PcDir pc;
    Bytes data = patternBytes(253 * 3, 3);
    pc.put("high.bin", data);
    ASSERT_EQ(m.disk->CopyInFile(pc.path("high.bin").c_str()), 1) << joined(answers.shown);
    std::vector<unsigned> chain = chainOf(*m.dev, readLe16(entryOf(*m.dev, 1) + 3), false);
    ASSERT_EQ(chain.size(), 3u);
    EXPECT_GT(chain[0], 1023u);
    // With sectors 1043 and 1044 (0x414) as the first two of the file, control is 4 and next is
    // 0x14.
    EXPECT_EQ(linkOf(*m.dev, chain[0]).control, chain[1] >> 8) << "the high byte of the next sector, no file number";
    EXPECT_EQ(findings(*m.disk), "");
    EXPECT_EQ(readBack(*m.disk, "HIGH", "BIN"), data);
}

// ADos_DirFind returns the slot or -1. It cannot stop at the first deleted entry: a later slot
// with the wanted name wins, even if that one is deleted too. Without such a slot the first
// deleted one is taken, then the first never used.
TEST(AdosDirFind, ChoosesTheSlotOfANewFile) {
    struct Case {
        const char* what;
        std::function<void(AdosBuilder&)> setUp;
        const char* name;
        int slot;
        // nullptr where nothing may be shown.
        const char* message;
    } cases[] = {
        {"the first deleted slot before the end",
         [](AdosBuilder& b) {
             for (int i = 0; i < 10; ++i) b.addFile("F" + std::to_string(i), "", patternBytes(5, i));
             b.setEntry(3, 0x80, 1, 7, "GONE", "");
         },
         "NEW.DAT", 3, nullptr},
        {"a slot that carries the name, after a deleted one",
         [](AdosBuilder& b) {
             for (int i = 0; i < 10; ++i) b.addFile("F" + std::to_string(i), "", patternBytes(5, i));
             b.setEntry(3, 0x80, 1, 7, "GONE", "");
             b.setEntry(7, 0x80, 1, 11, "NEW", "DAT");
         },
         "NEW.DAT", 7, nullptr},
        {"the first never-used slot", [](AdosBuilder& b) { b.addFile("A", "", patternBytes(5)); }, "NEW.DAT", 1,
         nullptr},
        {"a full directory has none",
         [](AdosBuilder& b) {
             // 64 entries are all that the eight directory sectors 361-368 hold.
             for (int i = 0; i < 64; ++i) b.addFile("F" + std::to_string(i), "", patternBytes(1, i));
         },
         "NEW.DAT", -1, "No directory entries free\n"},
    };
    for (const Case& c : cases) {
        Answers answers;
        AdosBuilder b(AdosBuilder::Density::Single);
        c.setUp(b);
        MemDisk m(b.image());
        // Choosing a slot must leave the medium alone; the copy taken here is compared after the
        // call.
        Bytes medium = m.medium();
        EXPECT_EQ(m.disk->ADos_DirFind(c.name), c.slot) << c.what;
        EXPECT_EQ(answers.shown, c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{})
            << c.what;
        EXPECT_EQ(m.medium(), medium) << c.what << ": nothing is written";
    }
}

TEST(AdosDirFind, AnUnreadableDirectoryIsReported) {
    Answers answers;
    AdosBuilder b(AdosBuilder::Density::Single);
    b.addFile("A", "", patternBytes(5));
    MemDisk m(b.image());
    m.dev->FailRead(1);
    // The result is -1 as for a full directory, so the message is what tells the two cases apart.
    EXPECT_EQ(m.disk->ADos_DirFind("NEW.DAT"), -1);
    EXPECT_EQ(answers.shown,
              std::vector<std::string>{"Unable to read ROOT directory for updating! Program aborted!\n"});
}

// Deletes the middle one of three files, so that damage to a neighbour on either side would show.
// The delete sets the chain's bits free, raises the count and changes the entry's state byte;
// count and name in the entry stay.
TEST(AdosDelete, FreesTheChainAndMarksTheEntry) {
    Answers answers;
    AdosBuilder b(AdosBuilder::Density::Single);
    b.addFile("ONE", "", patternBytes(100));
    b.addFile("THREE", "DAT", patternBytes(300));  // three sectors
    b.addFile("LAST", "", patternBytes(100));
    MemDisk m(b.image());
    TAtariDisk& d = *m.disk;
    TFile* f = entryNamed(d, "THREE", "DAT");
    ASSERT_NE(f, nullptr);
    ushort before = d.GetFree();
    ASSERT_EQ(d.DeleteFile(f), 1);
    // State is a signed char, so 0x80 is negative in it; without the cast the comparison with the
    // int 0x80 would fail.
    EXPECT_EQ(f->State, static_cast<signed char>(0x80));
    EXPECT_EQ(d.GetFree(), before + 3);
    EXPECT_EQ(d.GetCurSector(), 361) << "the entry's directory sector";
    const uchar* e = entryOf(*m.dev, 1);
    EXPECT_EQ(e[0], 0x80);
    EXPECT_EQ(readLe16(e + 1), 3u) << "the entry keeps its count";
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(e + 5), 11), "THREE   DAT");
    // 1 is the bit of a free sector.
    for (unsigned s : b.fileSectors(1)) EXPECT_EQ(d.UsedSect(static_cast<ushort>(s)), 1) << "sector " << s;
    EXPECT_EQ(findings(d), "");
    EXPECT_EQ(readBack(d, "LAST", ""), patternBytes(100));
    // The last argument lets entryNamed find the entry although it is now marked deleted. A second
    // delete reports success without a message.
    EXPECT_EQ(d.DeleteFile(entryNamed(d, "THREE", "DAT", true)), 1) << "an entry marked deleted is done";
    EXPECT_TRUE(answers.shown.empty()) << joined(answers.shown);
}

// Rewrites the link of a 128-byte sector and leaves its count of used bytes in byte 127. File 1
// and sector 361 (0x169) give the bytes 0x05 and 0x69. next must be below 1024, or its high bits
// run into the file number.
void setLink(DiskImage& img, unsigned sector, unsigned fileNo, unsigned next) {
    img.sector(sector)[125] = static_cast<uchar>(fileNo << 2 | next >> 8);
    img.sector(sector)[126] = static_cast<uchar>(next & 0xFF);
}

// A damaged chain is freed as far as it is the file's, and not a sector more.
// OTHER (slot 0) and BAD (slot 1) have three sectors each. A chain that runs
// into a sector of another file or of the DOS makes the checker find sectors
// held twice: the delete command refuses that disk before it writes, and the
// walk is the design's operation alone (ADos_DeleteFile).
TEST(AdosDelete, StopsWhereTheChainIsNoLongerTheFiles) {
    using Bad = std::vector<unsigned>;
    struct Case {
        const char* what;
        std::function<void(DiskImage&, const Bad& bad, const Bad& other)> damage;
        // Sectors that go back to the free count before the walk stops. With file number 4 in
        // BAD's second sector just the first is freed; with a link to 1023 on a disk of 720
        // sectors the second still belongs to BAD and is freed, which makes two.
        unsigned freed;
        // True where DeleteFile must refuse the disk because a sector has two owners.
        bool refused;
    } cases[] = {
        {"a chain that loops back to its first sector",
         [](DiskImage& img, const Bad& bad, const Bad&) { setLink(img, bad[2], 1, bad[0]); }, 3, false},
        {"a chain that runs into another file",
         [](DiskImage& img, const Bad& bad, const Bad& other) { setLink(img, bad[1], 1, other[1]); }, 2, true},
        {"a chain that runs into the directory",
         [](DiskImage& img, const Bad& bad, const Bad&) { setLink(img, bad[1], 1, 361); }, 2, true},
        {"a sector that carries another file number",
         [](DiskImage& img, const Bad& bad, const Bad&) { setLink(img, bad[1], 4, bad[2]); }, 1, false},
        {"a chain that leads past the disk",
         [](DiskImage& img, const Bad& bad, const Bad&) { setLink(img, bad[1], 1, 0x3FF); }, 2, false},
    };
    for (const Case& c : cases) {
        Answers answers;
        AdosBuilder b(AdosBuilder::Density::Single);
        b.addFile("OTHER", "", patternBytes(300));
        b.addFile("BAD", "", patternBytes(375));
        DiskImage img = b.image();
        // BAD is slot 1 and OTHER slot 0, so the arguments stand in the order bad, other.
        c.damage(img, b.fileSectors(1), b.fileSectors(0));
        MemDisk m(img);
        TAtariDisk& d = *m.disk;
        ushort before = d.GetFree();
        if (c.refused) {
            const Bytes medium = m.medium();
            EXPECT_EQ(d.DeleteFile(entryNamed(d, "BAD", "")), 0) << c.what;
            ASSERT_EQ(answers.shown.size(), 1u) << c.what;
            // rfind from position 0 can match at the start alone, so this tests the prefix.
            EXPECT_EQ(answers.shown[0].rfind("The disk has errors: Sector ", 0), 0u) << answers.shown[0];
            EXPECT_EQ(m.medium(), medium) << c.what;
            // Goes past the check that DeleteFile makes, to show that the walk by itself also
            // stops in time. The entry is looked up anew.
            ASSERT_EQ(d.ADos_DeleteFile(entryNamed(d, "BAD", "")), 1) << c.what;
        } else {
            ASSERT_EQ(d.DeleteFile(entryNamed(d, "BAD", "")), 1) << c.what;
        }
        EXPECT_EQ(d.GetFree(), before + c.freed) << c.what;
        for (unsigned s : b.fileSectors(0)) EXPECT_EQ(d.UsedSect(static_cast<ushort>(s)), 0) << c.what << " " << s;
        // The VTOC and the eight directory sectors must still be marked in use (0), also after the
        // chain that leads to 361.
        for (unsigned s = 360; s <= 368; ++s) EXPECT_EQ(d.UsedSect(static_cast<ushort>(s)), 0) << c.what << " " << s;
        EXPECT_EQ(readBack(d, "OTHER", ""), patternBytes(300)) << c.what;
    }
}

// Both refusals return 0, write nothing and show no message. The disk's entry is compared with the
// listing before its chain is followed, since a stale start would free sectors of something else.
TEST(AdosDelete, RefusesEntriesThatAreNotTheListedFile) {
    Answers answers;
    AdosBuilder b(AdosBuilder::Density::Single);
    b.addFile("A", "", patternBytes(300));
    b.setEntry(1, 0x50, 8, 400, "SUB", "");  // a subdirectory: its sectors are no chain
    MemDisk m(b.image());
    TAtariDisk& d = *m.disk;
    Bytes medium = m.medium();
    EXPECT_EQ(d.DeleteFile(entryNamed(d, "SUB", "")), 0) << "a subdirectory";
    TFile stale(0x42, "A       ", "   ", 0, 3, 200);  // the listing says another start
    EXPECT_EQ(d.DeleteFile(&stale), 0) << "a listing that the disk no longer has";
    EXPECT_EQ(m.medium(), medium);
    EXPECT_TRUE(answers.shown.empty()) << joined(answers.shown);
}

// VTOC code 4 gives a table of two sectors, 360 and below it 359. The allocations change the table
// in memory first, so that there is something new to write.
TEST(AdosVtocWrite, WritesEverySectorOfTheTable) {
    Answers answers;
    AdosBuilder b(AdosBuilder::Density::Enhanced);
    b.setVtocCode(4);
    MemDisk m(b.image());
    TAtariDisk& d = *m.disk;
    ASSERT_EQ(d.ReadVTOC(), 1);
    // Fills the sector buffer with a known sector, to show that ADos_WriteVTOC leaves it as it
    // was. Code that is working on a buffered sector may write the VTOC in between.
    ASSERT_EQ(d.ReadSect(20), 1);
    Bytes buffer(d.GetSectCont(), d.GetSectCont() + 128);
    for (int i = 0; i < 3; ++i) d.ADos_Alloc();
    ASSERT_EQ(d.ADos_WriteVTOC(), 1);
    EXPECT_EQ(Bytes(m.dev->Sector(360), m.dev->Sector(360) + 128), Bytes(d.GetVTOC(), d.GetVTOC() + 128));
    EXPECT_EQ(Bytes(m.dev->Sector(359), m.dev->Sector(359) + 128), Bytes(d.GetVTOC() + 128, d.GetVTOC() + 256));
    EXPECT_EQ(Bytes(d.GetSectCont(), d.GetSectCont() + 128), buffer) << "the buffer still holds sector 20";
}

// Which write of a copy-in or a delete fails, the command reports it once and
// ends; what was written is put back, so that the checker finds the disk
// consistent and every other file whole.
TEST(AdosWriteFailures, AnyFailedWriteLeavesTheDiskConsistent) {
    // Each row runs once without a failure to count the device's writes, then once per write with
    // that write failing, on a fresh disk every time.
    struct Case {
        const char* what;
        bool dos25;
        bool overwrite;
        bool unlisted;  // the listing was made before NEW.DAT reached the disk
    } cases[] = {
        {"a new file", false, false, false},
        {"an overwrite", false, true, false},
        {"a new file on DOS 2.5", true, false, false},
        {"an overwrite of a file that the listing does not show", false, true, true},
    };
    for (const Case& c : cases) {
        AdosBuilder b(c.dos25 ? AdosBuilder::Density::Enhanced : AdosBuilder::Density::Single);
        b.addFile("KEEP", "", patternBytes(400));
        // A copy from before NEW.DAT is added; its image gives the listing that does not know the
        // file.
        AdosBuilder before = b;
        b.addFile("NEW", "DAT", patternBytes(260, 9));
        DiskImage img = c.dos25 ? dos25Image(b) : b.image();
        auto open = [&] {
            auto m = std::make_unique<MemDisk>(c.unlisted ? before.image() : img);
            // The sectors are replaced beneath the open disk, after MemDisk was made. In the
            // unlisted row the medium then has NEW.DAT while the listing lacks it; in the other
            // rows the bytes are the same as before.
            for (ushort n = 1; n <= img.sectors(); ++n) std::memcpy(m->dev->Sector(n), img.sector(n), img.bps());
            return m;
        };
        PcDir pc;
        pc.put(c.overwrite ? "new.dat" : "other.dat", patternBytes(700, 4));
        std::string pattern = pc.pattern("*.dat");
        // The question whether to overwrite comes up only for a file that the listing shows.
        const bool asked = c.overwrite && !c.unlisted;
        unsigned writes = 0;
        {
            Answers answers(yesToAll());
            auto m = open();
            ASSERT_EQ(m->disk->CopyInFile(pattern.c_str()), 1) << c.what << "\n" << joined(answers.shown);
            EXPECT_EQ(answers.shown.size(), asked ? 1u : 0u) << c.what;
            EXPECT_EQ(findings(*m->disk), "") << c.what;
            EXPECT_EQ(readBack(*m->disk, c.overwrite ? "NEW" : "OTHER", "DAT"), patternBytes(700, 4)) << c.what;
            writes = static_cast<unsigned>(m->dev->Writes());
        }
        // Keeps the loop below from passing with too few rounds. 700 bytes take six sectors (5 *
        // 125 + 75), and an overwrite adds at least the two writes of a delete.
        ASSERT_GE(writes, c.overwrite ? 8u : 6u) << c.what;
        for (unsigned k = 1; k <= writes; ++k) {
            Answers answers(yesToAll());
            auto m = open();
            m->dev->FailWrite(k);
            EXPECT_EQ(m->disk->CopyInFile(pattern.c_str()), 0) << c.what << ", write " << k;
            std::vector<std::string> told = answers.shown;
            if (asked) told.erase(told.begin());  // the question
            // A delete that fails ends the overwrite with its own summary.
            if (told.size() == 2 && asked && told[1] == "Aborted: Cannot delete file") told.pop_back();
            EXPECT_EQ(told, std::vector<std::string>{"Error 5: Cannot write image file memory"})
                << c.what << ", write " << k;
            EXPECT_EQ(findings(*m->disk), "") << c.what << ", write " << k;
            EXPECT_EQ(readBack(*m->disk, "KEEP", ""), patternBytes(400)) << c.what << ", write " << k;
            Bytes now = readBack(*m->disk, c.overwrite ? "NEW" : "OTHER", "DAT");
            // A new file must be gone after the failure. For an overwrite the old contents may
            // also still be there in full, depending on which write failed; a mixture or a part of
            // the new data is not accepted.
            EXPECT_TRUE(now.empty() || (c.overwrite && now == patternBytes(260, 9))) << c.what << ", write " << k;
        }
    }
}

TEST(AdosWriteFailures, AnyFailedWriteOfADeleteIsPutBack) {
    for (bool dos25 : {false, true}) {
        AdosBuilder b(dos25 ? AdosBuilder::Density::Enhanced : AdosBuilder::Density::Single);
        b.addFile("KEEP", "", patternBytes(400));
        b.addFile("GONE", "", patternBytes(300, 2));
        DiskImage img = dos25 ? dos25Image(b) : b.image();
        // A delete changes the VTOC and the entry's directory sector, which is two writes; DOS 2.5
        // adds the second VTOC as a third.
        for (unsigned k = 1; k <= (dos25 ? 3u : 2u); ++k) {
            Answers answers;
            MemDisk m(img);
            Bytes medium = m.medium();
            m.dev->FailWrite(k);
            EXPECT_EQ(m.disk->DeleteFile(entryNamed(*m.disk, "GONE", "")), 0) << "DOS 2.5 " << dos25 << ", write " << k;
            EXPECT_EQ(answers.shown, std::vector<std::string>{"Error 5: Cannot write image file memory"})
                << "DOS 2.5 " << dos25 << ", write " << k;
            // Stricter than for a copy-in: the medium must be the same byte for byte, so a write
            // that came before the failed one has to be undone.
            EXPECT_EQ(m.medium(), medium) << "DOS 2.5 " << dos25 << ", write " << k;
            EXPECT_EQ(readBack(*m.disk, "GONE", ""), patternBytes(300, 2)) << "DOS 2.5 " << dos25 << ", write " << k;
        }
    }
}

// Korvan's writes leave the second VTOC's copy of the bitmap of sectors 48-719
// equal to sector 360's, even where another program had left it behind.
TEST(AdosDos25, BothVtocsChangeAlike) {
    Answers answers;
    AdosBuilder b(AdosBuilder::Density::Enhanced);
    b.addFile("A", "", patternBytes(300));
    b.addFile("B", "", patternBytes(300, 1));
    DiskImage img = dos25Image(b);
    // Byte 69 covers sectors 600-607, as the second VTOC's bitmap begins with sector 48. Neither
    // command touches those sectors, so a write that changed just the bits of its own sectors
    // would leave the difference.
    img.sector(1024)[(600 - 48) / 8] = 0x0F;  // a copy that disagrees already
    MemDisk m(img);
    TAtariDisk& d = *m.disk;
    PcDir pc;
    pc.put("c.dat", patternBytes(500, 2));
    Bytes v2Before(m.dev->Sector(1024), m.dev->Sector(1024) + 128);
    ASSERT_EQ(d.CopyInFile(pc.path("c.dat").c_str()), 1) << joined(answers.shown);
    ASSERT_EQ(d.DeleteFile(entryNamed(d, "A", "")), 1);
    const uchar* v = m.dev->Sector(360);
    const uchar* v2 = m.dev->Sector(1024);
    // Sector 48's bit is in byte 10 + 48 / 8 = 16 of sector 360, and 48-719 are 672 bits or 84
    // bytes, hence 16 up to 100.
    EXPECT_EQ(Bytes(v2, v2 + 84), Bytes(v + 16, v + 100)) << "the copy is sector 360's bitmap of 48-719";
    EXPECT_EQ(Bytes(v2 + 84, v2 + 128), Bytes(v2Before.begin() + 84, v2Before.end())) << "its own part is untouched";
    // Their bits would be in bytes 100-127 of sector 360, which are not DOS 2.5's record of them,
    // so none may turn up as free there.
    for (unsigned s = 720; s < 944; ++s) EXPECT_EQ(d.UsedSect(static_cast<ushort>(s)), 0) << "sector " << s;
    EXPECT_EQ(findings(d), "");
    EXPECT_EQ(readBack(d, "C", "DAT"), patternBytes(500, 2));
}

TEST(AdosDos25, DeletingAFileAbove719FreesItInTheSecondVtoc) {
    // Builds by hand a file that crosses from the first VTOC's sectors into the second's, then
    // checks that a delete credits each sector to the right table and count.
    Answers answers;
    AdosBuilder b(AdosBuilder::Density::Enhanced);
    b.addFile("A", "", patternBytes(300));
    DiskImage img = dos25Image(b);
    // A.DAT's last sector moved to 900, in use in the second VTOC.
    std::vector<unsigned> chain = b.fileSectors(0);
    std::memcpy(img.sector(900), img.sector(chain[2]), 128);
    // 900 is 0x384, so the bytes are 3 and 0x84. A is file 0 and adds nothing to the upper six
    // bits.
    img.sector(chain[1])[125] = static_cast<uchar>(900 >> 8);
    img.sector(chain[1])[126] = static_cast<uchar>(900 & 0xFF);
    // Gives the old last sector back in sector 360, with its count raised next. It is below 48, so
    // the second VTOC has no copy of this bit to keep equal.
    img.sector(360)[10 + chain[2] / 8] |= static_cast<uchar>(0x80 >> (chain[2] % 8));
    img.setLe16(360, 3, img.le16(360, 3) + 1);
    // 48 is a multiple of 8, so a sector has the same bit position in both tables: 900 is byte
    // 106, bit 0x08.
    img.sector(1024)[(900 - 48) / 8] &= static_cast<uchar>(~(0x80 >> (900 % 8)));
    // The second VTOC's own count, at byte 122: one less than the 303 expected again after the
    // delete.
    img.setLe16(1024, 122, 302);
    MemDisk m(img);
    TAtariDisk& d = *m.disk;
    // The disk made by hand must be consistent at the start, or the final check would say nothing
    // about the delete.
    ASSERT_EQ(findings(d), "");
    Bytes tail360(m.dev->Sector(360) + 100, m.dev->Sector(360) + 128);
    ushort before = d.GetFree();
    ASSERT_EQ(d.DeleteFile(entryNamed(d, "A", "")), 1);
    EXPECT_EQ(d.GetFree(), before + 3) << "both VTOCs' counts, of the sectors below 720 and above";
    // Two of the three sectors lie below 720 and count here; the third, 900, is in the second
    // VTOC's count.
    EXPECT_EQ(readLe16(m.dev->Sector(360) + 3), readLe16(img.sector(360) + 3) + 2);
    EXPECT_EQ(readLe16(m.dev->Sector(1024) + 122), 303u);
    EXPECT_EQ((m.dev->Sector(1024)[(900 - 48) / 8] >> (7 - 900 % 8)) & 1, 1);
    // Taken for a plain DOS 2 bit, sector 900 would fall in byte 10 + 112 = 122 of sector 360.
    // These bytes staying equal shows that the bit went to sector 1024 alone.
    EXPECT_EQ(Bytes(m.dev->Sector(360) + 100, m.dev->Sector(360) + 128), tail360);
    EXPECT_EQ(findings(d), "");
}

}  // namespace
