// What an image file is and what file system it holds: the containers told
// by their content and geometry, the volumes told by their probes, and what a
// disk with no file system that Korvan reads says of itself.
#include "disk/disk.h"
#include "disk/fscheck.h"
#include "disk/imagelayout.h"
#include "disk/memdev.h"
#include "tests/support/imagebuilder.h"
#include "tests/support/files.h"
#include "tests/support/tempdir.h"
#include "messages.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace imgbuild;

namespace {

// Every sector starts with its own number and ends with a mark; sectors 1-3
// hold their number in their 128 bytes of data only.
DiskImage numbered(unsigned bps, unsigned sectors) {
    DiskImage img(bps, sectors);
    for (unsigned n = 1; n <= sectors; ++n) {
        // The number goes in as a little-endian word at bytes 0 and 1, so sector 720 starts with
        // 0xD0, 0x02. A read that takes bytes from another sector's place then shows the wrong
        // number.
        img.setLe16(n, 0, n);
        // For 256-byte sectors 1-3 the mark is at byte 127, the last one that short sectors keep;
        // elsewhere it is the sector's last byte. With the number at the front, it catches a
        // sector read at the right start but with the wrong length.
        img.sector(n)[n <= 3 && bps == 256 ? 127 : bps - 1] = 0xEE;
    }
    return img;
}

// ATR bytes of a 256-byte disk with its first three sectors as layout says.
Bytes doubleDensity(const DiskImage& img, TBootLayout layout) {
    // The 16 header bytes stay zero until the sectors are in, because the header gives a size that
    // is known only then.
    Bytes out(16, 0);
    const unsigned slot = layout == TBootLayout::fullSlots ? 256 : 128;
    for (unsigned n = 1; n <= 3; ++n) {
        Bytes s(img.sector(n), img.sector(n) + 128);
        // With full slots this adds 128 zeros behind the data; in the other layouts the slot is
        // 128 bytes and nothing changes.
        s.resize(slot, 0);
        out.insert(out.end(), s.begin(), s.end());
    }
    // Three short sectors take 384 bytes, and the 384 zeros behind them make 768, which is 3 *
    // 256. Sector 4 therefore starts at offset 16 + 768 = 784, just as with full slots, and the
    // two layouts differ only in where sectors 2 and 3 lie.
    if (layout == TBootLayout::packedGap) out.resize(out.size() + 384, 0);
    for (unsigned n = 4; n <= img.sectors(); ++n) out.insert(out.end(), img.sector(n), img.sector(n) + 256);
    // The header counts the size in units of 16 bytes, without the header itself. For 720 sectors
    // in full slots that is 184320 / 16 = 11520, or 0x2D00: byte 2 is 0x00, byte 3 is 0x2D and
    // byte 6 stays 0.
    std::size_t units = (out.size() - 16) / 16;
    out[0] = 0x96;
    out[1] = 0x02;
    writeLe16(&out[2], static_cast<unsigned>(units & 0xFFFF));
    writeLe16(&out[4], 256);
    out[6] = static_cast<std::uint8_t>(units >> 16);
    return out;
}

// A 512-byte image: every sector whole, sector 1 included.
Bytes wholeSectors(const DiskImage& img) {
    // No sector is shortened here, so sector n starts at 16 + (n - 1) * bps. For 720 sectors of
    // 512 bytes the header's size is 368640 / 16 = 23040 units, which fits the low 16 bits.
    Bytes out(16, 0);
    for (unsigned n = 1; n <= img.sectors(); ++n) out.insert(out.end(), img.sector(n), img.sector(n) + img.bps());
    std::size_t units = (out.size() - 16) / 16;
    out[0] = 0x96;
    out[1] = 0x02;
    writeLe16(&out[2], static_cast<unsigned>(units & 0xFFFF));
    writeLe16(&out[4], img.bps());
    out[6] = static_cast<std::uint8_t>(units >> 16);
    return out;
}

// The count of sectors the disk has and the count its file really holds are kept apart, since they
// differ for an image that was cut short.
struct Geometry {
    std::string kind;
    unsigned bps, sectors, held;
};

Geometry geometryOf(const TAtariDisk& d) {
    return {d.GetImageKind(), d.GetBPS(), d.GetMaxSector(), d.HeldSectors()};
}

// Every sector as the disk reads it matches the image it was made from.
void expectSectorsOf(TAtariDisk& d, const DiskImage& img, const char* what) {
    // The ASSERTs end this helper at the first bad sector, so one wrong offset does not give
    // hundreds of failures. They do not end the calling test, which goes on to its next case.
    for (unsigned n = 1; n <= img.sectors(); ++n) {
        ASSERT_EQ(d.ReadSect(static_cast<ushort>(n)), 1) << what << ", sector " << n;
        // Sectors 1-3 of a 256-byte disk are compared over 128 bytes only; what the buffer holds
        // behind those is not checked here.
        const unsigned len = n <= 3 && img.bps() == 256 ? 128 : img.bps();
        ASSERT_EQ(std::memcmp(d.GetSectCont(), img.sector(n), len), 0) << what << ", sector " << n;
    }
}

TEST(Containers, TheKindAndGeometryComeFromTheContent) {
    const DiskImage sd = numbered(128, 720);
    const DiskImage dd = numbered(256, 720);
    const DiskImage big = numbered(512, 720);
    // 5000 sectors of 256 bytes are about 80,000 units of 16 bytes, more than the 65,535 that the
    // low 16 bits can hold, so byte 6 has to be 1.
    const DiskImage large = numbered(256, 5000);  // over 1 MB: the size needs byte 6
    Bytes strayHigh = sd.atr();
    // 720 * 128 / 16 is 5760 units, or 0x1680. With 0x16 in byte 6 the header claims 0x161680
    // units, some 23 MB, for a file of about 92 KB. Such an image must still open with all 720
    // sectors held and without a message.
    strayHigh[6] = 0x16;  // claims megabytes; the low 16 bits give the file's size
    Bytes longer = sd.atr();
    // 112 bytes are less than one sector of 128, so they must not count as sector 721.
    longer.resize(longer.size() + 112, 0x1A);  // padding after the last sector
    struct Case {
        const char* what;
        Bytes bytes;
        const char* suffix;
        Geometry expected;
        // This points at the images above, which must stay alive until the loop has compared the
        // last case.
        const DiskImage* sectors;
    } cases[] = {
        {"an ATR header", sd.atr(), ".atr", {"ATR", 128, 720, 720}, &sd},
        {"an ATR named .img is an ATR", sd.atr(), ".img", {"ATR", 128, 720, 720}, &sd},
        {"no header, named .atr, is an XFD", sd.xfd(), ".atr", {"XFD", 128, 720, 720}, &sd},
        {"double density, the first three sectors short", dd.atr(), ".atr", {"ATR", 256, 720, 720}, &dd},
        {"double density, packed with a gap of zeros", doubleDensity(dd, TBootLayout::packedGap), ".atr",
         {"ATR", 256, 720, 720}, &dd},
        {"double density, each first sector in a slot of its own", doubleDensity(dd, TBootLayout::fullSlots),
         ".atr", {"ATR", 256, 720, 720}, &dd},
        {"sectors of 512 bytes", wholeSectors(big), ".atr", {"ATR", 512, 720, 720}, &big},
        {"a size that needs its high byte", large.atr(), ".atr", {"ATR", 256, 5000, 5000}, &large},
        {"a stray high byte of the size", strayHigh, ".atr", {"ATR", 128, 720, 720}, &sd},
        {"bytes after the last sector", longer, ".atr", {"ATR", 128, 720, 720}, &sd},
    };
    for (const Case& c : cases) {
        // The messages are caught from before the disk is opened, so anything that opening says
        // lands in msgs.
        ScriptedMessages msgs;
        TempFile f(c.bytes, c.suffix);
        TAtariDisk d(f.c_str());
        ASSERT_TRUE(d) << c.what;
        // An odd but readable image opens silently: neither the stray size byte nor the padding is
        // worth a message.
        EXPECT_TRUE(msgs.shown.empty()) << c.what;
        Geometry g = geometryOf(d);
        EXPECT_EQ(g.kind, c.expected.kind) << c.what;
        EXPECT_EQ(g.bps, c.expected.bps) << c.what;
        EXPECT_EQ(g.sectors, c.expected.sectors) << c.what;
        EXPECT_EQ(g.held, c.expected.held) << c.what;
        expectSectorsOf(d, *c.sectors, c.what);
    }
}

// A write reaches the place that a read takes the sector from, in every layout.
TEST(Containers, WritesGoWhereReadsComeFrom) {
    const DiskImage dd = numbered(256, 720);
    const DiskImage big = numbered(512, 720);
    struct Case {
        const char* what;
        Bytes bytes;
    } cases[] = {
        {"packed with a gap", doubleDensity(dd, TBootLayout::packedGap)},
        {"full slots", doubleDensity(dd, TBootLayout::fullSlots)},
        {"512-byte sectors", wholeSectors(big)},
    };
    for (const Case& c : cases) {
        ScriptedMessages msgs;
        TempFile f(c.bytes, ".atr");
        // These take one sector from each side of the layout's seam and the end: 2 lies among the
        // first three, which may be stored differently, 4 is the first one behind them, and 720 is
        // the last. The disk is opened anew for each, so each write has to find its place from the
        // header again.
        for (ushort n : {2, 4, 720}) {
            TAtariDisk d(f.c_str());
            ASSERT_EQ(d.ReadSect(n), 1) << c.what;
            // Byte 10 lies behind the sector's number and before its mark, and within the 128
            // bytes that even a short sector has.
            d.setSectByte(10, 0x5A);
            ASSERT_EQ(d.WriteSect(n), 1) << c.what;
        }
        // A fresh disk takes the sectors from the file, so the check does not rest on what a
        // writing disk still had in its buffer.
        TAtariDisk again(f.c_str());
        for (ushort n : {2, 4, 720}) {
            ASSERT_EQ(again.ReadSect(n), 1) << c.what;
            EXPECT_EQ(again.GetSectByte(10), 0x5A) << c.what << ", sector " << n;
            // The number must survive beside the changed byte. If reads and writes agreed on the
            // same wrong place, byte 10 would look right, but the number would be another
            // sector's.
            EXPECT_EQ(readLe16(again.GetSectCont()), n) << c.what << ", sector " << n;
        }
        // A write beyond the last sector's place would have made the file longer.
        EXPECT_EQ(f.contents().size(), c.bytes.size()) << c.what;
    }
}

TEST(Containers, WhatIsNoDiskImageIsRefusedAsOne) {
    kvtest::TempDir dir("korvan-probe");
    const std::string text = dir.path() + "/passwd";
    kvtest::writeBytes(text, Bytes{'r', 'o', 'o', 't', ':', 'x', ':', '0', '\n'});
    const std::string empty = dir.path() + "/empty.xfd";
    kvtest::writeBytes(empty, Bytes{});
    Bytes cutXfd = numbered(128, 720).xfd();
    // 92160 - 50 is 92110 bytes, which is 719 sectors of 128 and 78 bytes more. With no header to
    // explain the odd length, the file does not pass as an XFD.
    cutXfd.resize(cutXfd.size() - 50);
    const std::string ragged = dir.path() + "/ragged.xfd";
    kvtest::writeBytes(ragged, cutXfd);
    const std::string fifo = dir.path() + "/fifo.atr";
    // The name ends in .atr, so the refusal has to come from what the path is. Opening a FIFO for
    // reading would wait for a writer.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string subdir = dir.path() + "/dir.atr";
    ASSERT_EQ(mkdir(subdir.c_str(), 0700), 0);
    for (const std::string& path : {text, empty, ragged, fifo}) {
        ScriptedMessages msgs;
        TAtariDisk d(path.c_str());  // a FIFO is never opened, so this cannot block
        EXPECT_FALSE(d) << path;
        // The whole list is compared, so a second message for the same file fails as well.
        EXPECT_EQ(msgs.texts(), std::vector<std::string>{"Error: " + path + " is not a disk image"}) << path;
    }
    // A directory is refused with the system's reason.
    ScriptedMessages msgs;
    TAtariDisk d(subdir.c_str());
    EXPECT_FALSE(d);
    EXPECT_EQ(msgs.texts(), std::vector<std::string>{"Error 21: Cannot open image file " + subdir + ": Is a directory"});
}

// An image shorter than its header says: read, never written, and told once.
TEST(Containers, AnImageCutShortIsReadOnlyAndSaysSo) {
    AdosBuilder b(AdosBuilder::Density::Single);
    b.addFile("GAME", "COM", patternBytes(2000));
    Bytes bytes = b.atr();
    // The file keeps its header, 390 whole sectors and 60 bytes of sector 391. The partial sector
    // must not count as held. Since 390 lies behind the directory sectors 361-368, the directory
    // can still be read.
    bytes.resize(16 + 390 * 128 + 60);
    TempFile f(bytes, ".atr");
    TempFile pc(patternBytes(40000), ".bin");
    ScriptedMessages msgs;
    TAtariDisk d(f.c_str());
    ASSERT_TRUE(d);
    EXPECT_EQ(msgs.texts(), std::vector<std::string>{"The image " + f.path() +
                                                     " holds 390 of its 720 sectors: it is opened read-only"});
    EXPECT_EQ(d.GetMaxSector(), 720);
    EXPECT_EQ(d.HeldSectors(), 390);
    EXPECT_EQ(d.IsReadOnly(), 1);
    EXPECT_EQ(d.GetDir()->getCount(), 1) << "the directory is read";
    EXPECT_EQ(d.ReadSect(390), 1);
    EXPECT_EQ(d.ReadSect(391), 0) << "a sector past the end is a failed read, not zeros";
    EXPECT_TRUE(d.GetSectorStatus(390).Plain());
    EXPECT_EQ(d.GetSectorStatus(391), missingSector);
    // The failed read of 391 leaves the current sector at 390, the last one that was read.
    EXPECT_EQ(d.GetCurSector(), 390);
    // Without this, the message from opening would still be in the list compared after the copy.
    msgs.shown.clear();
    EXPECT_EQ(d.CopyInFileAs(pc.c_str(), "BIG.DAT"), 0);
    EXPECT_EQ(msgs.texts(), std::vector<std::string>{"The image " + f.path() +
                                                     " holds 390 of its 720 sectors: it is not written"});
    // Sector 5 is one that the file holds, yet the write fails: the whole image is read-only, not
    // just its missing part.
    EXPECT_EQ(d.WriteSect(5), 0);
    EXPECT_EQ(f.contents(), bytes);
}

// The same seed gives the same bytes on each run, so a failing probe can be repeated. The sums
// rely on unsigned arithmetic wrapping around.
Bytes pseudoRandom(std::size_t n, unsigned seed) {
    Bytes out(n);
    unsigned x = seed * 2654435761u + 1;
    for (auto& b : out) {
        x = x * 1103515245u + 12345u;
        // The byte comes from bits 16-23, because the low bits of such a generator repeat after a
        // short period.
        b = static_cast<std::uint8_t>(x >> 16);
    }
    return out;
}

DiskImage bootDisk(unsigned sectors) {
    DiskImage img(128, sectors);
    const Bytes code = pseudoRandom(3 * 128, 7);
    // The second condition keeps the copy inside a disk of fewer than three sectors.
    for (unsigned n = 1; n <= 3 && n <= sectors; ++n) std::copy(code.begin() + (n - 1) * 128, code.begin() + n * 128, img.sector(n));
    img.sector(1)[0] = 0;
    // Byte 1 is the count of boot sectors, here the three that were just filled with code. The
    // cases for other systems start from this disk and change the bytes that tell them apart.
    img.sector(1)[1] = 3;
    return img;
}

struct VolumeCase {
    const char* what;
    DiskImage image;
    const char* volume;  // the volume's name
    // It also picks the branch of the test: any text here means that the disk must list no files
    // and refuse writes to them.
    const char* found;   // what a raw volume says; "" for a file system
};

std::vector<VolumeCase> volumeCases() {
    std::vector<VolumeCase> cases;
    AdosBuilder sd(AdosBuilder::Density::Single);
    sd.addFile("DOS", "SYS", patternBytes(4000));
    cases.push_back({"Atari DOS 2.0S", sd.image(), "Atari DOS 2.x", ""});
    AdosBuilder ed(AdosBuilder::Density::Enhanced);
    ed.addFile("DOS", "SYS", patternBytes(4000));
    cases.push_back({"Atari DOS 2.5 enhanced density", ed.image(), "Atari DOS 2.x", ""});
    AdosBuilder dd(AdosBuilder::Density::Double);
    // No file is added, so the disk has to be recognised without a directory entry to go by.
    cases.push_back({"Atari DOS 2.0D with an empty directory", dd.image(), "Atari DOS 2.x", ""});
    // A Pascal system disk's boot sector: byte 0 zero and byte 11 0x20, the old
    // SpartaDOS rule's signs, on a DOS 2.0S disk.
    AdosBuilder pascal(AdosBuilder::Density::Single);
    pascal.addFile("PASCAL", "SYS", patternBytes(3000));
    const std::uint8_t pascalBoot[] = {0x00, 0x03, 0x00, 0x07, 0x40, 0x15, 0x4c, 0x16, 0x07, 0x03, 0x07, 0x20};
    // Only the first 12 bytes of sector 1 change; the file system behind it stays whole. The signs
    // in the boot sector must not win over it.
    std::copy(std::begin(pascalBoot), std::end(pascalBoot), pascal.image().sector(1));
    cases.push_back({"a DOS 2.0S disk whose boot bytes look like SpartaDOS", pascal.image(), "Atari DOS 2.x", ""});
    SpartaBuilder sp(128, 720);
    sp.addFile(SpartaBuilder::mainDir, "TOOL", "COM", patternBytes(300));
    cases.push_back({"SpartaDOS", sp.build(), "SpartaDOS", ""});

    cases.push_back({"a boot disk", bootDisk(720), "No DOS file system", "No DOS file system (a boot disk)"});
    DiskImage garbage = bootDisk(720);
    // The range covers the VTOC in sector 360 and the directory in 361-368. Each sector has its
    // own seed, so no two hold the same junk.
    for (unsigned n = 358; n <= 368; ++n) {
        Bytes junk = pseudoRandom(128, n);
        std::copy(junk.begin(), junk.end(), garbage.sector(n));
    }
    cases.push_back({"a boot disk whose VTOC and directory sectors hold code", garbage, "No DOS file system",
                     "No DOS file system (a boot disk)"});
    // This disk ends long before sector 360, so a probe that looks for a VTOC there finds no such
    // sector.
    cases.push_back({"a boot disk of 27 sectors", bootDisk(27), "No DOS file system",
                     "No DOS file system (a boot disk)"});
    cases.push_back({"an empty disk", DiskImage(128, 720), "No DOS file system", "No file system (sector 1 is empty)"});

    DiskImage dos3 = bootDisk(720);
    dos3.sector(1)[1] = 9;
    dos3.sector(16)[14] = 0x57;
    dos3.sector(16)[15] = 0xA5;
    // With a real DOS 2.x VTOC in place, this case fails if the DOS 2.x probe gets its way before
    // the DOS 3 signs are looked at.
    std::copy(sd.image().sector(360), sd.image().sector(360) + 128, dos3.sector(360));  // DOS 2.x-looking data
    cases.push_back({"Atari DOS 3", dos3, "No DOS file system", "Atari DOS 3 disk: its files cannot be read"});
    DiskImage xe = bootDisk(720);
    xe.sector(1)[0] = 'X';
    xe.sector(1)[6] = 0x4C;
    xe.sector(1)[7] = 0x30;
    xe.sector(1)[8] = 0x07;
    cases.push_back({"DOS XE", xe, "No DOS file system", "DOS XE disk: its files cannot be read"});
    DiskImage dos4 = bootDisk(720);
    const std::uint8_t qdos[] = {0x52, 0x7C, 0x00, 0x04, 0, 0, 0, 0, 0x09, 0x0A, 0xFD};
    std::copy(std::begin(qdos), std::end(qdos), dos4.sector(360));
    cases.push_back({"DOS 4", dos4, "No DOS file system", "DOS 4 disk: its files cannot be read"});
    DiskImage lite = bootDisk(720);
    lite.sector(1)[1] = 1;
    lite.sector(360)[0] = 0x41;
    // The word at bytes 1 and 2 is 720, the number of sectors on this disk, stored as 0xD0, 0x02.
    lite.setLe16(360, 1, 720);
    cases.push_back({"LiteDOS", lite, "No DOS file system", "LiteDOS disk: its files cannot be read"});
    return cases;
}

TEST(VolumeProbes, EachDiskGetsTheVolumeOfItsFileSystem) {
    for (const VolumeCase& c : volumeCases()) {
        ScriptedMessages msgs;
        const Bytes bytes = c.image.atr();
        // The image is opened from memory, so no temporary file is needed; bytes stays in scope
        // for as long as the disk is used.
        TAtariDisk d(TMemoryDevice::FromImage(bytes.data(), bytes.size(), true), "memory");
        ASSERT_TRUE(d) << c.what;
        EXPECT_STREQ(d.Volume().Name(), c.volume) << c.what;
        EXPECT_EQ(d.Volume().Found(), c.found) << c.what;
        // Reading the directory succeeds on a raw volume too: it gives an empty list, not an
        // error.
        ASSERT_EQ(d.ReadDir(1, 0), 1) << c.what;
        EXPECT_TRUE(msgs.shown.empty()) << c.what;
        if (*c.found != '\0') {
            EXPECT_EQ(d.GetDir()->getCount(), 0) << c.what << ": a raw volume lists nothing";
            EXPECT_EQ(d.GetFree(), 0) << c.what;
            EXPECT_FALSE(d.Volume().Has(vfWrite)) << c.what;
            EXPECT_FALSE(d.Volume().Has(vfSectorMap)) << c.what;
            // An empty result here does not mean a sound disk, since the checker has no file
            // system to look at.
            EXPECT_TRUE(CheckDisk(d).empty()) << c.what << ": nothing to check";
        } else {
            EXPECT_TRUE(d.Volume().Has(vfWrite)) << c.what;
            EXPECT_TRUE(CheckDisk(d).empty()) << c.what;
        }
    }
}

// A raw volume gives sectors only: the file commands are refused, with nothing
// written; sectors can still be edited.
TEST(VolumeProbes, ARawVolumeRefusesEveryFileCommand) {
    ScriptedMessages msgs;
    const Bytes bytes = bootDisk(720).atr();
    TempFile f(bytes, ".atr");
    TempFile pc(patternBytes(100), ".bin");
    TAtariDisk d(f.c_str());
    ASSERT_TRUE(d);
    EXPECT_EQ(d.CopyInFileAs(pc.c_str(), "A.DAT"), 0);
    EXPECT_EQ(msgs.texts(), std::vector<std::string>{"Unknown DOS - cannot copy in."});
    // A raw volume lists no files, so the entry to delete is made up by hand.
    TFile some(0x42, "A       ", "DAT", 0, 1, 4);
    EXPECT_EQ(d.DeleteFile(&some), 0);
    // This comparison has to come before the sector write below, which is meant to change the
    // file.
    EXPECT_EQ(f.contents(), bytes);
    ASSERT_EQ(d.ReadSect(9), 1);
    d.setSectByte(0, 0x33);
    EXPECT_EQ(d.WriteSect(9), 1);
}

}  // namespace
