// Opening images, their geometry and sector access.
#include "disk/disk.h"
#include "disk/imagelayout.h"
#include "disk/memdev.h"
#include "tests/support/files.h"
#include "tests/support/imagebuilder.h"
#include "tests/support/tempdir.h"
#include "messages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <memory>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace imgbuild;

namespace {

// An Atari DOS disk with an empty directory whose other sectors start with their
// own number.
DiskImage numberedDisk(unsigned bps, unsigned sectors) {
    DiskImage img(bps, sectors);
    // Sector 360 is where Atari DOS 2 keeps its VTOC, and the 2 in its first byte is the DOS code.
    img.sector(360)[0] = 2;
    for (unsigned n = 1; n <= sectors; ++n) {
        // Sectors 361 to 368 hold the directory. A number written into this range would overwrite
        // the DOS code set above or become the first bytes of a directory entry, so the empty
        // directory depends on the gap.
        if (n >= 360 && n <= 368) {
            continue;
        }
        // The number goes in low byte first, so sector 720 (0x02D0) starts with D0 02 and two
        // bytes tell a test which sector it was given. The 0xEE in the last byte shows that a
        // sector was read to its end.
        img.setLe16(n, 0, n);
        img.sector(n)[bps - 1] = 0xEE;
    }
    img.sector(1)[0] = 1;  // not SpartaDOS
    return img;
}

// Sectors 1 to 3 take 128 bytes each whatever the sector size. With a 16-byte header and 256-byte
// sectors, sector 4 therefore starts at 16 + 3 * 128 = 400 and sector 5 at 400 + 256 = 656.
TEST(SectorPlace, DoubleDensityAtrKeepsTheFirstThreeSectorsShort) {
    struct Case {
        unsigned n, headLen, bps;
        std::uint64_t offset;
        unsigned length;
    } cases[] = {
        {1, 16, 256, 16, 128},  {2, 16, 256, 144, 128}, {3, 16, 256, 272, 128},
        {4, 16, 256, 400, 256}, {5, 16, 256, 656, 256}, {4, 16, 128, 400, 128},
        {1, 0, 128, 0, 128},    {720, 0, 128, 719 * 128, 128},
    };
    for (const Case& c : cases) {
        SectorPlace p = sectorPlace(c.n, c.headLen, c.bps);
        EXPECT_EQ(p.offset, c.offset) << "sector " << c.n << " head " << c.headLen << " bps " << c.bps;
        EXPECT_EQ(p.length, c.length) << "sector " << c.n << " head " << c.headLen << " bps " << c.bps;
    }
}

// The three short sectors are counted apart: 183952 - 16 - 384 leaves 183552 bytes, which are 717
// sectors of 256, and 717 + 3 = 720. The huge image would have 70003 sectors and is capped at
// 65535, the largest value of a 16-bit number. A size of 1 << 32 would become 0 in 32 bits, so the
// last row needs wider arithmetic.
TEST(SectorCount, FollowsFileSizeAndStopsAt65535) {
    struct Case {
        const char* what;
        std::uint64_t size;
        unsigned headLen, bps, expected;
    } cases[] = {
        {"an XFD of 92160 bytes has 720 sectors", 92160, 0, 128, 720},
        {"a DD ATR of 183952 bytes has 720 sectors", 183952, 16, 256, 720},
        {"an SD ATR of 92176 bytes has 720 sectors", 92176, 16, 128, 720},
        {"a partial last sector does not count", 92176 + 100, 16, 128, 720},
        {"a file shorter than the header has none", 10, 16, 128, 0},
        {"a huge image is limited to 65535", 16ull + 384 + 70000ull * 256, 16, 256, 65535},
        {"four gigabytes do not wrap around", 1ull << 32, 0, 128, 65535},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sectorCountOf(c.size, c.headLen, c.bps), c.expected) << c.what;
    }
}

TEST(AtrPath, ContainsDotAtrInAnyCase) {
    EXPECT_TRUE(isAtrPath("/x/GAME.ATR"));
    EXPECT_TRUE(isAtrPath("game.atr"));
    // The match is made anywhere in the path, so a directory name counts as well as an extension.
    // The dot is required, which is why a bare "atr" is refused below.
    EXPECT_TRUE(isAtrPath("dir.Atr/file"));
    EXPECT_FALSE(isAtrPath("GAME.XFD"));
    EXPECT_FALSE(isAtrPath("atr"));
}

TEST(OpenImage, XfdOpensAsRawImageWith720Sectors) {
    ScriptedMessages msgs;
    TempFile f(numberedDisk(128, 720).xfd(), ".XFD");
    TAtariDisk d(f.c_str());
    ASSERT_TRUE(d);
    EXPECT_EQ(d.GetDiskType(), dtDiskImage);
    EXPECT_EQ(d.GetMaxSector(), 720);
    EXPECT_EQ(d.GetBPS(), 128);
    // The last sector is the strictest probe: a wrong offset or count would show here as another
    // number or a failed read.
    ASSERT_EQ(d.ReadSect(720), 1);
    EXPECT_EQ(readLe16(d.GetSectCont()), 720u);
}

TEST(OpenImage, DoubleDensityAtrReadsShortAndFullSectorsFromTheirOffsets) {
    ScriptedMessages msgs;
    TempFile f(numberedDisk(256, 720).atr(), ".atr");
    TAtariDisk d(f.c_str());
    ASSERT_TRUE(d);
    EXPECT_EQ(d.GetBPS(), 256);
    EXPECT_EQ(d.GetMaxSector(), 720);
    ASSERT_EQ(d.ReadSect(2), 1);
    EXPECT_EQ(readLe16(d.GetSectCont()), 2u);
    // numberedDisk put 0xEE in byte 255 of sector 2 as well, but the image stores 128 bytes of it.
    // The upper half of the buffer has to read as zeros, not as leftovers or as the start of
    // sector 3.
    for (int i = 128; i < 256; ++i) {
        ASSERT_EQ(d.GetSectByte(i), 0) << "byte " << i << " of a short sector";
    }
    ASSERT_EQ(d.ReadSect(4), 1);
    EXPECT_EQ(readLe16(d.GetSectCont()), 4u);
    EXPECT_EQ(d.GetSectByte(255), 0xEE);
}

TEST(OpenImage, FailuresAreReportedAndLeaveNoDisk) {
    struct Case {
        const char* what;
        Bytes bytes;
        const char* expected;
    };
    // Without the magic the file can only pass as a raw image, whose size must be whole sectors.
    // This one has 16 + 720 * 128 = 92176 bytes, 16 more than a multiple of 128, so it is refused.
    Bytes badMagic = numberedDisk(128, 720).atr();
    badMagic[0] = 0x97;
    Bytes badSize = numberedDisk(128, 720).atr();
    // Bytes 4 and 5 of the ATR header are the sector size, low byte first. The magic is intact
    // here, so the file is judged as an ATR image and gets the other message.
    writeLe16(&badSize[4], 1024);
    Bytes zeroSize = numberedDisk(128, 720).atr();
    writeLe16(&zeroSize[4], 0);
    Bytes tiny{0x96};
    Bytes shortHeader{0x96, 0x02, 0x80};
    const Case cases[] = {
        {"a wrong magic word, and no size of whole sectors", badMagic, "Error: {path} is not a disk image"},
        {"a sector size of 1024", badSize, "Error: Not a valid ATR Image !"},
        {"a sector size of 0", zeroSize, "Error: Not a valid ATR Image !"},
        {"the magic and a file shorter than the header", shortHeader, "Error: Not a valid ATR Image !"},
        {"a file shorter than the magic", tiny, "Error: {path} is not a disk image"},
    };
    for (const Case& c : cases) {
        ScriptedMessages msgs;
        TempFile f(c.bytes, ".atr");
        TAtariDisk d(f.c_str());
        EXPECT_FALSE(d) << c.what;
        ASSERT_EQ(msgs.shown.size(), 1u) << c.what;
        // The temporary file's name is not known until the loop has created it, so the table marks
        // its place with {path}, six characters that are replaced here.
        std::string expected = c.expected;
        if (expected.find("{path}") != std::string::npos) {
            expected.replace(expected.find("{path}"), 6, f.path());
        }
        EXPECT_EQ(msgs.shown[0].text, expected) << c.what;
        EXPECT_EQ(msgs.shown[0].options, mfError | mfOKButton) << c.what;
        EXPECT_EQ(f.contents(), c.bytes) << c.what << " changed the file";
    }
}

TEST(OpenImage, AMissingFileReportsErrno2) {
    ScriptedMessages msgs;
    TAtariDisk d("/nonexistent/korvan/NONE.ATR");
    EXPECT_FALSE(d);
    EXPECT_EQ(msgs.texts(),
              std::vector<std::string>{
                  "Error 2: Cannot open image file /nonexistent/korvan/NONE.ATR: No such file or directory"});
}

// The system's reason follows the number.
TEST(OpenImage, ADirectoryOrAFileThatMayNotBeReadSaysWhy) {
    kvtest::TempDir dir("korvan-open");
    ScriptedMessages msgs;
    TAtariDisk d(dir.path().c_str());
    EXPECT_FALSE(d);
    EXPECT_EQ(msgs.texts(),
              std::vector<std::string>{"Error 21: Cannot open image file " + dir.path() + ": Is a directory"});
    // Permission bits do not stop root, so the second half would find the file readable instead of
    // refused.
    if (geteuid() == 0) {
        GTEST_SKIP() << "the superuser reads any file";
    }
    const std::string locked = dir.file("LOCKED.ATR");
    kvtest::writeFile(locked, "x");
    ::chmod(locked.c_str(), 0);
    // A second recorder, so that the expected list holds just the message about the locked file
    // and not the directory's as well.
    ScriptedMessages again;
    TAtariDisk l(locked.c_str());
    EXPECT_FALSE(l);
    EXPECT_EQ(again.texts(),
              std::vector<std::string>{"Error 13: Cannot open image file " + locked + ": Permission denied"});
}

TEST(SectorAccess, OutOfRangeAndFailedReadsLeaveTheCurrentSector) {
    ScriptedMessages msgs;
    Bytes bytes = numberedDisk(128, 720).xfd();
    // 400 * 128 = 51200 bytes. Cutting on a sector boundary keeps the file valid as a raw image,
    // and 401 becomes the first number out of range.
    bytes.resize(400 * 128);  // an XFD image of 400 sectors
    TempFile f(bytes, ".xfd");
    TAtariDisk d(f.c_str());
    ASSERT_TRUE(d);
    ASSERT_EQ(d.GetMaxSector(), 400);
    ASSERT_EQ(d.ReadSect(10), 1);
    EXPECT_EQ(d.ReadSect(0), 0);
    EXPECT_EQ(d.ReadSect(401), 0);
    EXPECT_EQ(d.GetCurSector(), 10);
    EXPECT_EQ(readLe16(d.GetSectCont()), 10u) << "buffer kept after out-of-range read";
    ASSERT_EQ(d.ReadSect(400), 1);
    EXPECT_EQ(d.ReadNext(), 0);
    EXPECT_EQ(d.GetCurSector(), 400);
    ASSERT_EQ(d.ReadSect(1), 1);
    // There is no sector before 1. The ReadNext after it must give 2, which shows that the refused
    // step left the position at 1.
    EXPECT_EQ(d.ReadPrev(), 0);
    ASSERT_EQ(d.ReadNext(), 1);
    EXPECT_EQ(d.GetCurSector(), 2);
    ASSERT_EQ(d.ReadPrev(), 1);
    EXPECT_EQ(d.GetCurSector(), 1);
}

TEST(SectorAccess, ASectorBeyondTheEndOfATruncatedImageReadsAsZeros) {
    ScriptedMessages msgs;
    Bytes bytes = numberedDisk(256, 720).atr();
    // The cut leaves 183852 bytes, in which 3 short and 716 full sectors are whole. Sector 720 is
    // thus in range by its number but lacks its last 100 bytes.
    bytes.resize(bytes.size() - 100);  // sector 720 is short; MaxSect still says 720
    TempFile f(bytes, ".atr");
    TAtariDisk d(f.c_str());
    ASSERT_TRUE(d);
    ASSERT_EQ(d.GetMaxSector(), 720);
    ASSERT_EQ(d.ReadSect(5), 1);
    EXPECT_EQ(d.ReadSect(720), 0);
    Bytes small = numberedDisk(256, 720).atr();
    // The file ends at byte 1112. Sector 6 starts at 400 + 2 * 256 = 912, so 200 of its 256 bytes
    // are there, while sector 5 is whole.
    small.resize(16 + 384 + 2 * 256 + 200);  // sector 6 in range but short
    TempFile g(small, ".atr");
    TAtariDisk e(g.c_str());
    ASSERT_EQ(e.ReadSect(5), 1);
    EXPECT_EQ(e.ReadSect(6), 0);
    // A read that fails in the file differs from one refused for its number: the position stays at
    // 5, but the buffer is cleared, so neither sector 5's contents nor the 200 bytes that were
    // there remain in it.
    EXPECT_EQ(e.GetCurSector(), 5);
    for (int i = 0; i < 256; ++i) {
        ASSERT_EQ(e.GetSectByte(i), 0) << "byte " << i;
    }
}

TEST(SectorAccess, WriteSectStoresTheBufferAndKeepsTheCurrentSector) {
    ScriptedMessages msgs;
    TempFile f(numberedDisk(256, 720).atr(), ".atr");
    {
        TAtariDisk d(f.c_str());
        ASSERT_EQ(d.ReadSect(3), 1);
        // The byte goes into the buffer, and WriteSect then stores the buffer under the given
        // number. Sector 3 is a short one, of which just 128 bytes may reach the file.
        d.setSectByte(0, 0xAB);
        EXPECT_EQ(d.WriteSect(3), 1);
        ASSERT_EQ(d.ReadSect(9), 1);
        d.setSectByte(255, 0xCD);
        EXPECT_EQ(d.WriteSect(9), 1);
        EXPECT_EQ(d.GetCurSector(), 9);
        // Numbers out of range are refused without being recorded as a write error, so
        // GetWriteError still gives 0 below.
        EXPECT_EQ(d.WriteSect(0), 0);
        EXPECT_EQ(d.WriteSect(721), 0);
        EXPECT_EQ(d.GetWriteError(), 0);
    }
    Bytes after = f.contents();
    // Sector 3 starts at 272 and sector 4 at 400, where numberedDisk wrote a 4. Sector 9 is the
    // sixth full sector, so it starts at 400 + 5 * 256 = 1680 and its last byte is at 1935.
    EXPECT_EQ(after[16 + 2 * 128], 0xAB);
    EXPECT_EQ(after[16 + 2 * 128 + 128], 4) << "a short sector write spilled into sector 4";
    EXPECT_EQ(after[16 + 384 + 5 * 256 + 255], 0xCD);
}

TEST(SectorAccess, AReadOnlyImageOpensSilentlyAndRefusesWrites) {
    ScriptedMessages msgs;
    Bytes bytes = numberedDisk(128, 720).atr();
    TempFile f(bytes, ".atr");
    chmod(f.c_str(), 0444);
    TAtariDisk d(f.c_str());
    ASSERT_TRUE(d);
    EXPECT_TRUE(msgs.shown.empty());
    // An image without write permission still opens for reading, and tells its caller through
    // IsReadOnly instead of a message.
    EXPECT_EQ(d.IsReadOnly(), 1);
    ASSERT_EQ(d.ReadSect(5), 1);
    d.setSectByte(0, 0x55);
    // The refused write leaves its errno in the disk (13, EACCES, in the text below).
    // ReportWriteError turns it into a message, and ClearWriteError drops it.
    EXPECT_EQ(d.WriteSect(5), 0);
    EXPECT_NE(d.GetWriteError(), 0);
    EXPECT_TRUE(msgs.shown.empty()) << "a failed write is reported by the command, once";
    d.ReportWriteError();
    ASSERT_EQ(msgs.shown.size(), 1u);
    EXPECT_EQ(msgs.shown[0].text, "Error 13: Cannot write image file " + f.path());
    EXPECT_EQ(f.contents(), bytes);
    d.ClearWriteError();
    EXPECT_EQ(d.GetWriteError(), 0);
}

// A file-size limit makes a write that would extend the image stop short.
TEST(SectorAccess, AWriteThatStopsShortFailsAndKeepsItsErrorForTheCommand) {
    ScriptedMessages msgs;
    Bytes bytes = numberedDisk(256, 720).atr();
    TempFile f(bytes, ".atr");
    TAtariDisk d(f.c_str());
    ASSERT_TRUE(d);
    ASSERT_EQ(d.ReadSect(5), 1);
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit limit = saved;
    // Sector 720 occupies bytes 183696 to 183951 and the limit is 183852, so 156 of its bytes fit
    // and 100 do not.
    limit.rlim_cur = bytes.size() - 100;  // sector 720 runs past the limit
    // SIGXFSZ ends the process by default. Ignored, it lets the write fail with EFBIG instead, so
    // this has to be in place before the limit is.
    auto previous = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    int result = d.WriteSect(720);
    // The limit holds for the whole process, so it is lifted before anything else writes a file.
    // The hard limit was left alone, which is what allows the soft one to be raised again.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(d.GetWriteError(), EFBIG);
    EXPECT_EQ(d.IsReadOnly(), 0);
    EXPECT_TRUE(msgs.shown.empty()) << "the command reports, once";
    d.ReportWriteError();
    EXPECT_EQ(msgs.texts(), std::vector<std::string>{"Error " + std::to_string(EFBIG) +
                                                     ": Cannot write image file " + f.path()});
    EXPECT_EQ(d.GetCurSector(), 5);
}

// The boot bytes of the old SpartaDOS rule (byte 0 zero, byte 11 a multiple of
// 16) happen on DOS 2.x disks too: the VTOC and the directory decide.
TEST(DosDetection, ADos2DiskWhoseBootBytesLookLikeSpartaDosStaysAtariDos) {
    // 0xD0 and 0x10 are multiples of 16, so with byte 0 zero the old rule would have taken these
    // disks for SpartaDOS. AdosBuilder supplies the VTOC and directory that must outweigh them.
    struct Case {
        const char* what;
        std::uint8_t b0, b11;
        char expected;
    } cases[] = {
        {"0xD0 with byte 0 zero on a DOS 2.x disk is still Atari DOS", 0, 0xD0, 'A'},
        {"0x10 with byte 0 zero on a DOS 2.x disk is still Atari DOS", 0, 0x10, 'A'},
        {"0x00 is Atari DOS", 0, 0x00, 'A'},
        {"0x03 is Atari DOS", 0, 0x03, 'A'},
        {"a nonzero byte 0 is Atari DOS", 1, 0xD0, 'A'},
    };
    for (const Case& c : cases) {
        ScriptedMessages msgs;
        AdosBuilder b(AdosBuilder::Density::Single);
        b.image().sector(1)[0] = c.b0;
        b.image().sector(1)[11] = c.b11;
        TempFile f(b.atr(), ".atr");
        TAtariDisk d(f.c_str());
        ASSERT_TRUE(d) << c.what;
        EXPECT_EQ(d.GetDosType(), c.expected) << c.what;
    }
}

// The second way in: a SpartaDOS boot sector of any volume size. Each row
// changes the boot sector of a genuine 1000-sector volume (or names its own).
TEST(DosDetection, SpartaDosOfAnySizeIsToldByItsBootSectorFields) {
    // The bounds include the volume's last sector: a bitmap of 2 sectors from 998 ends at 999 and
    // a main map may be sector 1000, while 3 bitmap sectors from 999 would end at 1001. 'A' is
    // what is left when the boot sector does not pass.
    struct Case {
        const char* what;
        ushort bps, imageSectors;
        std::uint8_t b0, b7, revision;
        unsigned count, firstBitmap, bitmaps, mainMap;
        char expected;
    } cases[] = {
        {"a 1000-sector volume is SpartaDOS", 128, 1000, 0, 0x80, 0x20, 1000, 4, 1, 5, 'S'},
        {"a 65535-sector volume is SpartaDOS", 256, 65535, 0, 0x80, 0x21, 65535, 4, 8, 12, 'S'},
        {"byte 0 may be 0x28, as another tool writes it", 128, 720, 0x28, 0x80, 0x20, 720, 4, 1, 5, 'S'},
        {"revision 0x11 is SpartaDOS", 128, 1000, 0, 0x80, 0x11, 1000, 4, 1, 5, 'S'},
        {"a volume smaller than its image is SpartaDOS", 128, 1440, 0, 0x80, 0x20, 1000, 4, 1, 5, 'S'},
        {"a bitmap and main map at the volume's last sectors", 128, 1000, 0, 0x80, 0x20, 1000, 998, 2, 1000, 'S'},
        {"a DOS 2.x boot sector with byte 7 = 0x80 and no revision", 128, 1000, 0, 0x80, 0x00, 1000, 4, 1, 5, 'A'},
        {"revision 0x10 is no SpartaDOS revision", 128, 1000, 0, 0x80, 0x10, 1000, 4, 1, 5, 'A'},
        {"byte 7 must be 0x80", 128, 1000, 0, 0x00, 0x20, 1000, 4, 1, 5, 'A'},
        {"a count above the image's sectors", 128, 999, 0, 0x80, 0x20, 1000, 4, 1, 5, 'A'},
        {"a bitmap at sector 0", 128, 1000, 0, 0x80, 0x20, 1000, 0, 1, 5, 'A'},
        {"bitmap sectors running past the volume", 128, 1000, 0, 0x80, 0x20, 1000, 999, 3, 5, 'A'},
        {"a main map of 0", 128, 1000, 0, 0x80, 0x20, 1000, 4, 1, 0, 'A'},
        {"a main map past the volume", 128, 1000, 0, 0x80, 0x20, 1000, 4, 1, 1001, 'A'},
        {"a volume of no sectors", 128, 1000, 0, 0x80, 0x20, 0, 4, 1, 5, 'A'},
    };
    for (const Case& c : cases) {
        ScriptedMessages msgs;
        auto dev = std::make_unique<TMemoryDevice>(c.bps, c.imageSectors);
        // This points into the device, so every field has to be set before dev is moved into the
        // disk below.
        std::uint8_t* boot = dev->Sector(1);
        boot[0] = c.b0;
        boot[7] = c.b7;
        boot[32] = c.revision;
        // Byte 11 is the low byte of the count. 1000 is 0x03E8, so it holds 0xE8, which is no
        // multiple of 16: the old rule would have missed this volume.
        writeLe16(boot + 11, c.count);
        writeLe16(boot + 16, c.firstBitmap);
        boot[15] = static_cast<std::uint8_t>(c.bitmaps);
        writeLe16(boot + 9, c.mainMap);
        TAtariDisk d(std::move(dev));
        ASSERT_TRUE(d) << c.what;
        EXPECT_EQ(d.GetDosType(), c.expected) << c.what;
    }
}

// Whatever index they get, the byte accessors stay inside the sector: the
// bytes of a 128-byte sector's buffer beyond it, and the VTOC table that lies
// after the buffer, keep their contents.
TEST(SectorBuffer, IndexesOutsideTheSectorReadZeroAndStoreNothing) {
    struct Case {
        const char* what;
        ushort bps;
        int index;
        bool inside;
    } cases[] = {
        {"the first byte", 128, 0, true},
        {"the last byte of a 128-byte sector", 128, 127, true},
        {"one past a 128-byte sector", 128, 128, false},
        {"the last byte of a 256-byte sector", 256, 255, true},
        {"one past a 256-byte sector", 256, 256, false},
        {"a byte of the VTOC table after the buffer", 256, 300, false},
        {"minus one", 128, -1, false},
        {"the most negative index", 256, INT_MIN, false},
        {"the largest index", 256, INT_MAX, false},
    };
    for (const Case& c : cases) {
        ScriptedMessages msgs;
        AdosBuilder b(c.bps, 720);
        // The VTOC sector gets a pattern other than 0xA5, so a store that ran past the buffer into
        // the table would change it visibly.
        std::fill(b.image().sector(360) + 10, b.image().sector(360) + c.bps, 0x5A);
        auto dev = std::make_unique<TMemoryDevice>(c.bps, 720);
        // One copy moves the whole disk, which relies on both objects keeping their 720 sectors
        // one after another in memory, bps bytes apart.
        std::copy(b.image().sector(1), b.image().sector(1) + 720 * c.bps, dev->Sector(1));
        std::fill(dev->Sector(9), dev->Sector(9) + c.bps, 0x11);
        TAtariDisk d(std::move(dev));
        ASSERT_EQ(d.ReadSect(9), 1) << c.what;
        // Taken after the read and before the store, so that the comparison at the end concerns
        // the store alone.
        const Bytes vtoc(d.GetVTOC(), d.GetVTOC() + vtocTableLen);
        d.setSectByte(c.index, 0xA5);
        EXPECT_EQ(d.GetSectByte(c.index), c.inside ? 0xA5 : 0) << c.what;
        // The buffer is 256 bytes whatever the sector size. For a 128-byte sector its upper half
        // must be zeros, and index 128 must store nothing although it lies within the buffer.
        Bytes expected(256, 0);
        std::fill(expected.begin(), expected.begin() + c.bps, 0x11);
        if (c.inside) {
            expected[static_cast<std::size_t>(c.index)] = 0xA5;
        }
        EXPECT_EQ(Bytes(d.GetSectCont(), d.GetSectCont() + 256), expected) << c.what;
        EXPECT_EQ(Bytes(d.GetVTOC(), d.GetVTOC() + vtocTableLen), vtoc) << c.what;
    }
}

} // namespace
