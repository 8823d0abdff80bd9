// Disks on a medium held in memory: the same sectors as the image file, and
// failures injected at a chosen read or write, met by the readers as the
// failures they already report.
#include "disk/disk.h"
#include "disk/memdev.h"
#include "messages.h"
#include "tests/support/imagebuilder.h"
#include "writetest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using namespace imgbuild;

namespace {

using writetest::deviceOf;

// A disk on a memory device, with the device kept at hand.
struct MemDisk {
    // Not an owner: the device belongs to disk, so this pointer is good only while disk lives. The
    // tests use it to arm failures and to look at the medium under an open disk.
    TMemoryDevice* dev;
    std::unique_ptr<TAtariDisk> disk;
};

// The raw pointer is taken before the move, because dev is empty once the disk has it.
MemDisk memDisk(std::unique_ptr<TMemoryDevice> dev) {
    TMemoryDevice* raw = dev.get();
    return MemDisk{raw, std::make_unique<TAtariDisk>(std::move(dev), "memory")};
}

// Copies GetBPS() bytes out of the disk's sector buffer, so that the result stays as it was when a
// later read refills that buffer.
Bytes sectorBytes(const TAtariDisk& d) {
    return Bytes(d.GetSectCont(), d.GetSectCont() + d.GetBPS());
}

// One string for each directory entry, in directory order: the name with whatever padding it
// carries, a dot, the extension, and the length after a blank. Comparing two listings thus
// compares order and lengths as well as names.
std::vector<std::string> listing(const TAtariDisk& d) {
    std::vector<std::string> out;
    for (ccIndex i = 0; i < d.GetDir()->getCount(); ++i) {
        const TFile* f = d.GetDir()->at(i);
        out.push_back(std::string(f->Name) + "." + f->Extn + " " + std::to_string(f->Length));
    }
    return out;
}

// Each image is opened twice, once through a temporary file and once from memory, and the file's
// disk serves as the reference for sector size, sector count, directory and every sector.
TEST(MemoryDevice, ImageBytesGiveTheSectorsThatTheFileGives) {
    AdosBuilder sd(AdosBuilder::Density::Single);
    sd.addFile("ONE", "DAT", patternBytes(3000));
    AdosBuilder dd(AdosBuilder::Density::Double);
    dd.addFile("TWO", "DAT", patternBytes(3000, 5));
    dd.image().sector(2)[200] = 0x77;  // not stored: sectors 1-3 keep 128 bytes in an ATR
    struct Case {
        const char* what;
        Bytes bytes;
        bool atr;
    } cases[] = {
        {"a single-density ATR image", sd.atr(), true},
        {"a double-density ATR image with short first sectors", dd.atr(), true},
        {"a raw XFD image", sd.xfd(), false},
    };
    for (const Case& c : cases) {
        ScriptedMessages msgs;
        TempFile f(c.bytes, c.atr ? ".atr" : ".xfd");
        TAtariDisk fromFile(f.c_str());
        auto dev = TMemoryDevice::FromImage(c.bytes.data(), c.bytes.size(), c.atr);
        // Without this stop a null device would go on into the disk, and the failure would show up
        // later as a disk that does not open.
        ASSERT_NE(dev, nullptr) << c.what;
        TAtariDisk inMemory(std::move(dev));
        ASSERT_TRUE(inMemory) << c.what;
        EXPECT_EQ(inMemory.GetBPS(), fromFile.GetBPS()) << c.what;
        ASSERT_EQ(inMemory.GetMaxSector(), fromFile.GetMaxSector()) << c.what;
        EXPECT_EQ(listing(inMemory), listing(fromFile)) << c.what;
        // Two empty listings are equal too, so the comparison before it proves something only when
        // files are listed.
        EXPECT_FALSE(listing(inMemory).empty()) << c.what;
        for (ushort n = 1; n <= fromFile.GetMaxSector(); ++n) {
            // The results are compared with each other and not with 1: a sector that one disk
            // refuses must be refused by the other as well.
            ASSERT_EQ(inMemory.ReadSect(n), fromFile.ReadSect(n)) << c.what << ", sector " << n;
            ASSERT_EQ(sectorBytes(inMemory), sectorBytes(fromFile)) << c.what << ", sector " << n;
        }
    }
}

TEST(MemoryDevice, BytesAndDevicesThatGiveNoDisk) {
    Bytes badMagic = AdosBuilder(AdosBuilder::Density::Single).atr();
    // An ATR file begins with the bytes 0x96 0x02; changing the second alone is enough for the
    // image to be turned down.
    badMagic[1] = 0x03;
    EXPECT_EQ(TMemoryDevice::FromImage(badMagic.data(), badMagic.size(), true), nullptr);
    Bytes head(10, 0x96);
    EXPECT_EQ(TMemoryDevice::FromImage(head.data(), head.size(), true), nullptr) << "shorter than a header";
    // The last sector has 256 bytes, so cutting 100 leaves 156 of them. The header is not touched
    // and still states the full size, so the 719 comes from the bytes that are there.
    Bytes cut = AdosBuilder(AdosBuilder::Density::Double).atr();
    cut.resize(cut.size() - 100);
    auto dev = TMemoryDevice::FromImage(cut.data(), cut.size(), true);
    ASSERT_NE(dev, nullptr);
    EXPECT_EQ(dev->SectorCount(), 719) << "a last sector held only in part is left out";
    ScriptedMessages msgs;
    EXPECT_FALSE(TAtariDisk(std::unique_ptr<TSectorDevice>())) << "no device";
    EXPECT_FALSE(TAtariDisk(std::make_unique<TMemoryDevice>(1024, 720))) << "sectors larger than the buffer";
    EXPECT_TRUE(msgs.shown.empty());
}

// Reads and writes alternate on one device with the same k armed for both. Since both lists must
// equal the same results, each kind of operation has its own count: with k = 3 the third read and
// the third write fail, not the third operation overall.
TEST(MemoryDevice, FailsTheChosenOperation) {
    struct Case {
        const char* what;
        unsigned k;
        bool andAfter;
        std::vector<int> results;  // of five operations in a row
    } cases[] = {
        {"the third fails alone", 3, false, {1, 1, 0, 1, 1}},
        {"the first is the next one", 1, false, {0, 1, 1, 1, 1}},
        {"from the fourth on every one fails", 4, true, {1, 1, 1, 0, 0}},
        {"k = 0 asks for no failure", 0, true, {1, 1, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        TMemoryDevice dev(128, 10);
        uchar buf[128];
        dev.ReadSector(1, buf);  // counting starts at the request, not at the medium's birth
        dev.FailRead(c.k, EIO, c.andAfter);
        dev.FailWrite(c.k, ENOSPC, c.andAfter);
        std::vector<int> reads, writes;
        for (ushort n = 1; n <= 5; ++n) {
            // Sector() reaches the medium directly and does not count as a read or a write, so it
            // can prepare and inspect bytes without moving the failure.
            dev.Sector(n)[0] = static_cast<uchar>(n);
            // The filler tells a buffer that was cleared from one that was left alone: after a
            // failed read the first byte must be 0, not 0xEE.
            std::fill(buf, buf + 128, 0xEE);
            reads.push_back(dev.ReadSector(n, buf));
            EXPECT_EQ(buf[0], reads.back() ? n : 0) << c.what << ": read " << n;
            buf[0] = 0x40;
            writes.push_back(dev.WriteSector(n, buf));
            // A write that fails must leave the medium's byte at n, the value put there at the top
            // of the pass.
            EXPECT_EQ(dev.Sector(n)[0], writes.back() ? 0x40 : n) << c.what << ": write " << n;
        }
        EXPECT_EQ(reads, c.results) << c.what;
        EXPECT_EQ(writes, c.results) << c.what;
        // In a pass the write comes after the read, so the last failure is the write's ENOSPC and
        // not EIO. It outlives later successes: with k = 3 alone, operations 4 and 5 work and the
        // error is still there.
        EXPECT_EQ(dev.LastError(), c.k != 0 ? ENOSPC : 0) << c.what;
    }
}

// The medium is made read-only before the disk is built on it, and the refusal is then checked
// from both sides: the disk's result and error, and the device's bytes and write count.
TEST(MemoryDevice, AReadOnlyMediumRefusesWritesThroughTheDisk) {
    ScriptedMessages msgs;
    AdosBuilder b(AdosBuilder::Density::Single);
    auto dev = deviceOf(b.image());
    dev->SetReadOnly(true);
    MemDisk m = memDisk(std::move(dev));
    EXPECT_EQ(m.disk->IsReadOnly(), 1);
    ASSERT_EQ(m.disk->ReadSect(10), 1);
    // The sector's first byte is 0 on the medium, so a write that got through would show as 0x99.
    m.disk->setSectByte(0, 0x99);
    EXPECT_EQ(m.disk->WriteSect(10), 0);
    EXPECT_EQ(m.disk->GetWriteError(), EACCES);
    EXPECT_EQ(m.dev->Sector(10)[0], 0);
    EXPECT_EQ(m.dev->Writes(), 0u) << "the write-back layer refuses it before the medium";
}

// A DOS 2.x file chain, its directory and its VTOC, each with one read failing.
TEST(FailingDevice, DosReadersMeetAFailedReadAsTheirOwnFailure) {
    ScriptedMessages msgs;
    AdosBuilder b(AdosBuilder::Density::Single);
    for (int i = 0; i < 20; ++i) {
        b.addFile("F" + std::to_string(i), "DAT", patternBytes(600, i));  // five sectors each
    }
    // With this code the VTOC takes more than one sector, which the failing second read at the end
    // of the test depends on.
    b.setVtocCode(4);
    MemDisk m = memDisk(deviceOf(b.image()));
    TAtariDisk& d = *m.disk;
    ASSERT_EQ(d.GetDir()->getCount(), 20);

    const std::vector<unsigned>& chain = b.fileSectors(3);
    // Reading the first sector and following one link puts the disk on chain[1], so the next read
    // that TraceFile makes is for chain[2].
    ASSERT_EQ(d.ReadSect(static_cast<ushort>(chain[0])), 1);
    ASSERT_EQ(d.TraceFile(), 1);
    m.dev->FailRead(1);
    EXPECT_EQ(d.TraceFile(), 0) << "the third sector of the chain";
    // The failed step does not move the current sector, although the buffer no longer holds that
    // sector's bytes.
    EXPECT_EQ(d.GetCurSector(), chain[1]);
    EXPECT_EQ(sectorBytes(d), Bytes(128, 0)) << "a failed read leaves zeros";
    ASSERT_EQ(d.TraceFile(), 1) << "the link of the sector before is kept: the read can be repeated";
    EXPECT_EQ(d.GetCurSector(), chain[2]);

    // A directory sector of 128 bytes holds 8 entries of 16 bytes, so 20 files fill two sectors
    // and half of the third. Losing the third leaves 2 * 8 = 16 entries.
    m.dev->FailRead(3);
    EXPECT_EQ(d.ReadDir(1, 0), 0) << "the third of the eight directory sectors";
    EXPECT_EQ(d.GetDir()->getCount(), 16) << "the entries of the first two stay listed";

    // Clears what was shown before, so that the comparison below sees only the message of
    // ReadVTOC.
    msgs.shown.clear();
    m.dev->FailRead(2);
    EXPECT_EQ(d.ReadVTOC(), 0) << "sector 359, the second VTOC sector";
    EXPECT_EQ(msgs.texts(), std::vector<std::string>{"Error : Cannot read VTOC sector"});
}

// Whichever read of a copy-out fails, the copy fails, and what reached the PC
// file is a whole-sector prefix of the file; a listing that meets a failure
// ends with the entries before it.
TEST(FailingDevice, SpartaReadersFailAtAnyReadOfAMapChain) {
    ScriptedMessages msgs;
    SpartaBuilder b(128, 720);
    // A map sector of 128 bytes has room for 62 data sectors after its two links, so 150 data
    // sectors need maps of 62, 62 and 26. The 40 bytes taken off leave the last sector partly
    // used.
    Bytes data = patternBytes(150 * 128 - 40);  // three maps
    // With BIG and the header entry these make 14 entries of 23 bytes, 322 bytes in all, which
    // spreads the directory over three sectors.
    for (int i = 0; i < 12; ++i) {
        b.addFile(SpartaBuilder::mainDir, "F" + std::to_string(i), "DAT", patternBytes(10, i));
    }
    int big = b.addFile(SpartaBuilder::mainDir, "BIG", "DAT", data);
    ASSERT_EQ(b.fileChain(big).maps.size(), 3u);
    MemDisk m = memDisk(deviceOf(b.build()));
    TAtariDisk& d = *m.disk;
    ASSERT_EQ(d.ReadDir(0, 0), 1);
    const std::vector<std::string> whole = listing(d);
    ASSERT_EQ(whole.size(), 13u);

    const ushort map = static_cast<ushort>(b.fileChain(big).maps[0]);
    TempFile out(".out");
    // A copy without failures is measured first, and its number of reads becomes the bound of the
    // loop. Every read of the copy is thus failed once, whatever their number is.
    std::uint64_t before = m.dev->Reads();
    ASSERT_EQ(d.Sparta_CopyOutFile(map, data.size(), 0, 1, out.c_str()), 1);
    const unsigned readsOfACopy = static_cast<unsigned>(m.dev->Reads() - before);
    for (unsigned k = 1; k <= readsOfACopy; ++k) {
        m.dev->FailRead(k);
        EXPECT_EQ(d.Sparta_CopyOutFile(map, data.size(), 0, 1, out.c_str()), 0) << "read " << k;
        Bytes got = out.contents();
        // The whole file has 19160 bytes, which leaves 88 over a multiple of 128. A remainder of 0
        // therefore means that the partly used last sector was not written.
        EXPECT_EQ(got.size() % 128, 0u) << "read " << k;
        EXPECT_LT(got.size(), data.size()) << "read " << k;
        EXPECT_EQ(got, Bytes(data.begin(), data.begin() + got.size())) << "read " << k;
        // Withdraws the request, so that a failure not yet used up cannot strike in the next pass.
        m.dev->FailRead(0);
    }

    // Read 1 is the boot sector, whose fallback names the same main map; the
    // listing reads every other sector of the directory once.
    before = m.dev->Reads();
    ASSERT_EQ(d.ReadDir(0, 0), 1);
    const unsigned readsOfAListing = static_cast<unsigned>(m.dev->Reads() - before);
    ASSERT_LE(readsOfAListing, 6u) << "the boot sector, the map, the header, each of the directory's 3 sectors";
    for (unsigned k = 2; k <= readsOfAListing; ++k) {
        m.dev->FailRead(k);
        // Unlike the DOS 2.x directory above, a failed read here does not fail ReadDir: it returns
        // 1, and the shorter listing is what shows the failure.
        EXPECT_EQ(d.ReadDir(0, 0), 1) << "read " << k;
        std::vector<std::string> got = listing(d);
        EXPECT_LT(got.size(), whole.size()) << "read " << k;
        EXPECT_EQ(got, std::vector<std::string>(whole.begin(), whole.begin() + got.size())) << "read " << k;
    }
}

}  // namespace
