// Image files opened by their content, whatever their names: every container
// kind of the probe table, its geometry, its files read through the volume and
// its sectors' status; damaged files refused with their reason; the kinds that
// are never written refusing writes with theirs; split DCM archives found part
// by part; and compressed images written back at the end of each writing command.
#include "disk/container.h"
#include "disk/dcmimage.h"
#include "disk/disk.h"
#include "disk/fscheck.h"
#include "disk/gzimage.h"
#include "disk/imagelayout.h"
#include "disk/memdev.h"
#include "disk/sectorstatus.h"
#include "dcmarchives.h"
#include "gzipped.h"
#include "messages.h"
#include "tests/support/files.h"
#include "tests/support/imagebuilder.h"
#include "tests/support/protbuilder.h"
#include "tests/support/tempdir.h"
#include "tools/dcmtoatr/dcmdecode.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace imgbuild;

namespace {

// The bytes as a file of dir; its path.
std::string placed(const kvtest::TempDir& dir, const Bytes& bytes, const char* name = "disk.img") {
    const std::string path = dir.file(name);
    kvtest::writeBytes(path, bytes);
    return path;
}

Bytes fromString(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

// A DOS 2.x disk of two files.
AdosBuilder twoFiles(AdosBuilder::Density density = AdosBuilder::Density::Single) {
    AdosBuilder b(density);
    b.addFile("README", "TXT", patternBytes(300));
    b.addFile("GAME", "COM", patternBytes(4000, 9));
    return b;
}

Bytes dcmOf(const Bytes& atr) {
    std::unique_ptr<TMemoryDevice> dev = TMemoryDevice::FromImage(atr.data(), atr.size(), true);
    TDcmArchive a = encodeDcmImage(*dev);
    EXPECT_TRUE(a.ok) << a.error;
    return a.bytes;
}

std::vector<std::string> namesOf(TAtariDisk& disk) {
    std::vector<std::string> names;
    if (disk.ReadDir(0, 0) != 1) return names;
    for (ccIndex i = 0; i < disk.GetDir()->getCount(); ++i) {
        const TFile* f = disk.GetDir()->at(i);
        names.push_back(std::string(f->Name) + "." + f->Extn);
    }
    return names;
}

const std::vector<std::string> twoNames{"README  .TXT", "GAME    .COM"};

struct KindCase {
    const char* what;
    Bytes bytes;
    const char* kind;
    unsigned bps;
    unsigned sectors;
    bool readOnly;
};

// Each file is called "disk.img": the bytes alone tell the kind.
TEST(ContainerOpen, EveryKindOpensByItsContentWhateverItsName) {
    const AdosBuilder sd = twoFiles();
    const AdosBuilder dd = twoFiles(AdosBuilder::Density::Double);
    const AdosBuilder ed = twoFiles(AdosBuilder::Density::Enhanced);
    KindCase rows[] = {
        {"ATR", sd.atr(), "ATR", 128, 720, false},
        {"XFD", sd.xfd(), "XFD", 128, 720, false},
        {"ATX", AtxBuilder(sd.image()).build(), "ATX", 128, 720, true},
        {"ATX of double density", AtxBuilder(dd.image()).build(), "ATX", 256, 720, true},
        {"ATX of enhanced density", AtxBuilder(ed.image()).build(), "ATX", 128, 1040, true},
        {"PRO", ProBuilder(sd.image()).build(), "PRO", 128, 720, true},
        {"DCM", dcmOf(sd.atr()), "DCM", 128, 720, true},
        {"DCM of double density", dcmOf(dd.atr()), "DCM", 256, 720, true},
        {"gzip of an ATR", gzipped(sd.atr()), "ATR.gz", 128, 720, false},
        {"gzip of an XFD", gzipped(sd.xfd()), "XFD.gz", 128, 720, false},
        {"gzip of a double-density ATR", gzipped(dd.atr()), "ATR.gz", 256, 720, false},
    };
    for (const KindCase& row : rows) {
        SCOPED_TRACE(row.what);
        kvtest::TempDir dir;
        const std::string path = placed(dir, row.bytes);
        ScriptedMessages msgs;
        TAtariDisk disk(path.c_str());
        ASSERT_TRUE(disk);
        EXPECT_STREQ(disk.GetImageKind(), row.kind);
        EXPECT_EQ(disk.GetBPS(), row.bps);
        EXPECT_EQ(disk.GetMaxSector(), row.sectors);
        EXPECT_EQ(disk.IsReadOnly() != 0, row.readOnly);
        EXPECT_STREQ(disk.Volume().Name(), "Atari DOS 2.x");
        EXPECT_EQ(namesOf(disk), twoNames);
        EXPECT_EQ(CheckFileSystem(disk), std::vector<std::string>{});
        EXPECT_EQ(msgs.texts(), std::vector<std::string>{});
    }
}

// A file of a kind whose content cannot be read says what kind it is and why.
TEST(ContainerOpen, DamagedImagesAreRefusedWithTheirReason) {
    const AdosBuilder sd = twoFiles();
    Bytes brokenGzip = gzipped(sd.atr());
    for (std::size_t i = 20; i < 60; ++i) brokenGzip[i] ^= 0x5A;
    Bytes badAtr = sd.atr();
    badAtr[4] = 0x77;  // a sector size of 0x77
    const Bytes atx = AtxBuilder(sd.image()).build();
    struct Row {
        const char* what;
        Bytes bytes;
        std::string reason;  // after "Error: PATH is "; a prefix when it ends in "..."
    } rows[] = {
        {"an ATX image cut inside its header", Bytes(atx.begin(), atx.begin() + 30),
         "an ATX image that cannot be read: truncated: 30 bytes, shorter than the ATX header"},
        {"a damaged gzip stream", brokenGzip,
         "a compressed image that cannot be read: the compressed data are damaged: ..."},
        {"gzip of a text", gzipped(fromString("just some text, no disk at all\n")),
         "a compressed image that cannot be read: the file inside is no ATR or XFD image"},
        {"gzip of an ATR with a bad header", gzipped(badAtr),
         "a compressed image that cannot be read: the ATR image inside has a header that is not valid"},
        {"a DCM archive cut short", fromString(dcmtest::H("FA 81 01 00 C3 04 00 03")),
         "a DCM archive that cannot be read: ..."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        kvtest::TempDir dir;
        const std::string path = placed(dir, row.bytes);
        ScriptedMessages msgs;
        TAtariDisk disk(path.c_str());
        EXPECT_FALSE(disk);
        ASSERT_EQ(msgs.shown.size(), 1u);
        const std::string want = "Error: " + path + " is " + row.reason;
        const std::string& got = msgs.shown[0].text;
        if (want.size() > 3 && want.compare(want.size() - 3, 3, "...") == 0) {
            EXPECT_EQ(got.substr(0, want.size() - 3), want.substr(0, want.size() - 3));
        } else {
            EXPECT_EQ(got, want);
        }
    }
}

// Bytes that begin as an archive does but do not decode, of a size of whole
// sectors, are the raw image they may well be.
TEST(ContainerOpen, AnXfdImageThatBeginsAsAnArchiveIsAnXfdImage) {
    Bytes xfd = twoFiles().xfd();
    xfd[0] = 0xFA;
    xfd[1] = 0x81;
    kvtest::TempDir dir;
    kvtest::writeBytes(dir.file("boot.xfd"), xfd);
    ScriptedMessages msgs;
    TAtariDisk disk(dir.file("boot.xfd").c_str());
    ASSERT_TRUE(disk);
    EXPECT_STREQ(disk.GetImageKind(), "XFD");
    EXPECT_EQ(msgs.texts(), std::vector<std::string>{});
}

// ATX, PRO and DCM images are read, never written: a file copied in, a file
// deleted and a sector written are refused, each saying so, and the file stays.
TEST(ContainerOpen, TheKindsThatAreNeverWrittenRefuseWritesWithTheirReason) {
    const AdosBuilder sd = twoFiles();
    struct Row {
        const char* kind;
        Bytes bytes;
    } rows[] = {
        {"ATX", AtxBuilder(sd.image()).build()},
        {"PRO", ProBuilder(sd.image()).build()},
        {"DCM", dcmOf(sd.atr())},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.kind);
        kvtest::TempDir dir;
        const std::string path = placed(dir, row.bytes);
        kvtest::writeFile(dir.file("NEW.TXT"), "new");
        ScriptedMessages msgs;
        TAtariDisk disk(path.c_str());
        ASSERT_TRUE(disk);
        ASSERT_EQ(disk.ReadDir(0, 0), 1);
        const std::string refusal =
            std::string(row.kind) +
            " images are read, never written; an ATR image made of this one (Copy disk, kvdisk convert) can be.";
        EXPECT_EQ(disk.CopyInFileAs(dir.file("NEW.TXT").c_str(), "NEW.TXT"), 0);
        EXPECT_EQ(disk.DeleteFile(disk.GetDir()->at(0)), 0);
        ASSERT_EQ(disk.ReadSect(4), 1);
        EXPECT_EQ(disk.WriteSect(4), 0);
        disk.ReportWriteError();
        EXPECT_EQ(msgs.texts(), (std::vector<std::string>{refusal, refusal, refusal}));
        EXPECT_TRUE(kvtest::readBytes(path) == row.bytes);
    }
}

// The sectors of an ATX and a PRO image with every kind of protection, opened
// from their files: each sector's status, the files read where the sectors
// read, and the checker's finding where one does not.
TEST(ContainerOpen, ProtectedImagesShowEachSectorsStatus) {
    AdosBuilder dos(AdosBuilder::Density::Single);
    dos.addFile("GAME", "COM", patternBytes(2000));
    const int data = dos.addFile("DATA", "DAT", patternBytes(1000, 7));
    const unsigned bad = dos.fileSectors(data)[2];
    AtxBuilder atx(dos.image());
    atx.setStatus(bad, AtxBuilder::stCrc);
    atx.setStatus(600, AtxBuilder::stCrc);
    atx.setWeak(600, 64);
    atx.remove(601);
    atx.addCopy(700, Bytes(128, 0x11));
    ProBuilder pro(dos.image());
    pro.setStatus(bad, ProBuilder::crcError);
    pro.setStatus(601, ProBuilder::noRecord);
    pro.addPhantom(700, Bytes(128, 0x11));
    struct Row {
        const char* kind;
        Bytes bytes;
        std::vector<std::pair<unsigned, std::string>> statuses;
        std::string summary;
    } rows[] = {
        {"ATX",
         atx.build(),
         {{bad, "CRC error"}, {600, "weak bits, CRC error"}, {601, "missing"}, {700, "2 copies"}, {5, ""}},
         "1 missing, 1 with weak bits, 2 with a CRC error, 1 with more than one copy"},
        {"PRO",
         pro.build(),
         {{bad, "CRC error"}, {601, "missing"}, {700, "2 copies"}, {5, ""}},
         "1 missing, 1 with a CRC error, 1 with more than one copy"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.kind);
        kvtest::TempDir dir;
        const std::string path = placed(dir, row.bytes, "protected.bin");
        ScriptedMessages msgs;
        TAtariDisk disk(path.c_str());
        ASSERT_TRUE(disk);
        EXPECT_STREQ(disk.GetImageKind(), row.kind);
        for (const auto& [n, text] : row.statuses) {
            EXPECT_EQ(sectorStatusText(disk.GetSectorStatus(static_cast<ushort>(n))), text) << "sector " << n;
        }
        EXPECT_EQ(disk.ReadSect(static_cast<ushort>(bad)), 0);
        EXPECT_EQ(namesOf(disk), (std::vector<std::string>{"GAME    .COM", "DATA    .DAT"}));
        // The windows go to the sector all the same; the info line tells its
        // number and its status, nothing that its unreadable bytes would say,
        // and a plain sector's rows have no status.
        ASSERT_EQ(disk.GoToSector(static_cast<ushort>(bad)), 1);
        TSectorDescription info;
        ASSERT_TRUE(disk.DescribeCurrentSector(info));
        char number[8];
        std::snprintf(number, sizeof number, "%3.3X", bad);
        EXPECT_EQ(info.first, std::string(" Sector no. : ") + number);
        EXPECT_EQ(info.second, " Sector status : CRC error");
        ASSERT_EQ(disk.GoToSector(601), 1);
        ASSERT_TRUE(disk.DescribeCurrentSector(info));
        EXPECT_EQ(info.second, " Sector status : missing");
        ASSERT_EQ(disk.GoToSector(700), 1);
        ASSERT_TRUE(disk.DescribeCurrentSector(info));
        EXPECT_EQ(info.first, "#2BC Free sector") << "a sector that reads is described by its volume";
        EXPECT_EQ(info.second, " Sector status : 2 copies");
        ASSERT_EQ(disk.GoToSector(5), 1);
        ASSERT_TRUE(disk.DescribeCurrentSector(info));
        EXPECT_EQ(info.second.find("status"), std::string::npos) << info.second;
        std::vector<std::string> findings = CheckFileSystem(disk);
        ASSERT_FALSE(findings.empty());
        EXPECT_EQ(findings.front(), "Sector " + std::to_string(bad) + " of DATA.DAT cannot be read");
        EXPECT_EQ(msgs.texts(), std::vector<std::string>{});
    }
}

// ---- Split DCM archives ----

TEST(DcmParts, TheNextPartsNameCountsUpItsLastDigitsOrLetter) {
    const std::pair<const char*, const char*> rows[] = {
        {"DISK1.DCM", "DISK2.DCM"},   {"dir/disk09.dcm", "dir/disk10.dcm"}, {"DISK99.DCM", "DISK100.DCM"},
        {"GAMEA.DCM", "GAMEB.DCM"},   {"/a.b/game.dcm", "/a.b/gamf.dcm"},   {"PART1", "PART2"},
        {"GAMEZ.DCM", ""},            {"game_.dcm", ""},                    {"/x/.dcm", "/x/.dcn"},
        {"/x.y/z9", "/x.y/z10"},
    };
    for (const auto& [path, next] : rows) EXPECT_EQ(nextDcmPartName(path), next) << path;
}

struct SplitDisk {
    dcmtest::Archive archive;
    std::string atr;  // what the parts decode to
};

SplitDisk splitDisk() {
    dcmtest::EncodeOptions o;
    o.sectorsPerPass = 3;
    o.split = true;
    SplitDisk s;
    s.archive = dcmtest::Encode(dcmtest::Mixed(dcmtest::kSingle), o);
    EXPECT_GE(s.archive.parts.size(), 3u);
    dcm::Result r = dcm::decodeDcm(reinterpret_cast<const uint8_t*>(s.archive.Joined().data()),
                                   s.archive.Joined().size());
    EXPECT_TRUE(r.ok);
    s.atr.assign(r.atr.begin(), r.atr.end());
    return s;
}

// The first part opens the whole archive when the others lie beside it under
// the names that the first one's gives, whatever those names are.
TEST(DcmParts, AnArchiveOpensFromItsFirstPart) {
    const SplitDisk s = splitDisk();
    for (const char* first : {"DISK1.DCM", "gamea.dcm"}) {
        SCOPED_TRACE(first);
        kvtest::TempDir dir;
        std::string name = dir.file(first);
        const std::string firstPath = name;
        for (const std::string& part : s.archive.parts) {
            kvtest::writeFile(name, part);
            name = nextDcmPartName(name);
        }
        ScriptedMessages msgs;
        TAtariDisk disk(firstPath.c_str());
        ASSERT_TRUE(disk);
        EXPECT_STREQ(disk.GetImageKind(), "DCM");
        std::unique_ptr<TMemoryDevice> want =
            TMemoryDevice::FromImage(reinterpret_cast<const uchar*>(s.atr.data()), s.atr.size(), true);
        ASSERT_EQ(disk.GetMaxSector(), want->SectorCount());
        for (ushort n = 1; n <= want->SectorCount(); ++n) {
            ASSERT_EQ(disk.ReadSect(n), 1);
            ASSERT_TRUE(std::equal(disk.GetSectCont(), disk.GetSectCont() + 128, want->Sector(n))) << n;
        }
        EXPECT_EQ(msgs.texts(), std::vector<std::string>{});
    }
}

// A part that is not there, or one of the wrong place at its name, fails the
// archive with the decoder's reason and the name looked for.
TEST(DcmParts, AMissingOrWrongPartIsNamed) {
    const SplitDisk s = splitDisk();
    kvtest::TempDir dir;
    kvtest::writeFile(dir.file("DISK1.DCM"), s.archive.parts[0]);
    {
        ScriptedMessages msgs;
        TAtariDisk disk(dir.file("DISK1.DCM").c_str());
        EXPECT_FALSE(disk);
        ASSERT_EQ(msgs.shown.size(), 1u);
        const std::string& text = msgs.shown[0].text;
        EXPECT_NE(text.find("is a DCM archive that cannot be read: the next part of the archive is missing"),
                  std::string::npos)
            << text;
        EXPECT_NE(text.find("(looked for " + dir.file("DISK2.DCM") + ": No such file or directory)"),
                  std::string::npos)
            << text;
    }
    kvtest::writeFile(dir.file("DISK2.DCM"), s.archive.parts[2]);
    ScriptedMessages msgs;
    TAtariDisk disk(dir.file("DISK1.DCM").c_str());
    EXPECT_FALSE(disk);
    ASSERT_EQ(msgs.shown.size(), 1u);
    EXPECT_NE(msgs.shown[0].text.find("is a DCM archive that cannot be read: "), std::string::npos);
}

// ---- Compressed images written ----

std::vector<uchar> gunzipFile(const std::string& path) {
    TGzipFile f = loadGzipFile(path.c_str());
    EXPECT_TRUE(f.ok) << f.error;
    return f.bytes;
}

// A file copied in and one deleted reach the compressed file as each command
// ends, with nothing left beside it; opened again, the disk checks clean.
TEST(GzipWritten, EachWritingCommandReachesTheFileWhenItEnds) {
    kvtest::TempDir dir;
    const std::string path = dir.file("disk.atr.gz");
    kvtest::writeBytes(path, gzipped(twoFiles().atr()));
    kvtest::writeBytes(dir.file("NOTES.TXT"), patternBytes(2000, 4));
    const Bytes before = kvtest::readBytes(path);
    {
        ScriptedMessages msgs(cmYes);
        TAtariDisk disk(path.c_str());
        ASSERT_TRUE(disk);
        ASSERT_EQ(disk.ReadDir(0, 0), 1);
        ASSERT_EQ(disk.CopyInFileAs(dir.file("NOTES.TXT").c_str(), "NOTES.TXT"), 1);
        const Bytes afterCopy = kvtest::readBytes(path);
        EXPECT_FALSE(afterCopy == before) << "the copy reached the file";
        ASSERT_EQ(disk.ReadDir(0, 0), 1);
        ASSERT_EQ(disk.DeleteFile(disk.GetDir()->at(0)), 1);
        EXPECT_FALSE(kvtest::readBytes(path) == afterCopy) << "the deletion reached the file";
        // A sector written outside a command reaches the file at once.
        ASSERT_EQ(disk.ReadSect(700), 1);
        disk.setSectByte(0, 0x5A);
        ASSERT_EQ(disk.WriteSect(700), 1);
        EXPECT_EQ(gunzipFile(path)[16 + 699 * 128], 0x5A);
        EXPECT_EQ(msgs.texts(), std::vector<std::string>{});
    }
    EXPECT_EQ(kvtest::namesIn(dir.path()), (std::vector<std::string>{"NOTES.TXT", "disk.atr.gz"}));
    ScriptedMessages msgs;
    TAtariDisk disk(path.c_str());
    ASSERT_TRUE(disk);
    EXPECT_EQ(namesOf(disk), (std::vector<std::string>{"GAME    .COM", "NOTES   .TXT"}));
    EXPECT_EQ(CheckFileSystem(disk), std::vector<std::string>{});
}

// Sectors written into a compressed image of either packed double-density
// layout go back where the layout keeps them, the first three in 128 bytes.
TEST(GzipWritten, ADoubleDensityImageKeepsItsLayout) {
    const AdosBuilder dd = twoFiles(AdosBuilder::Density::Double);
    Bytes shortLayout = dd.atr();
    shortLayout[16 + 256] = 0x33;  // sector 3 holds data: full slots are told from a gap by it
    // The same sectors with each of the first three in a 256-byte slot.
    Bytes fullSlots(shortLayout.begin(), shortLayout.begin() + 16);
    for (unsigned n = 0; n < 3; ++n) {
        fullSlots.insert(fullSlots.end(), shortLayout.begin() + 16 + n * 128, shortLayout.begin() + 16 + (n + 1) * 128);
        fullSlots.resize(fullSlots.size() + 128, 0);
    }
    fullSlots.insert(fullSlots.end(), shortLayout.begin() + 16 + 384, shortLayout.end());
    writeLe16(&fullSlots[2], static_cast<unsigned>(((fullSlots.size() - 16) / 16) & 0xFFFF));
    fullSlots[6] = static_cast<uchar>((fullSlots.size() - 16) / 16 >> 16);
    // The same with 384 zero bytes after the first three.
    Bytes packedGap(shortLayout.begin(), shortLayout.begin() + 16 + 384);
    packedGap.resize(packedGap.size() + 384, 0);
    packedGap.insert(packedGap.end(), shortLayout.begin() + 16 + 384, shortLayout.end());
    writeLe16(&packedGap[2], static_cast<unsigned>(((packedGap.size() - 16) / 16) & 0xFFFF));
    packedGap[6] = static_cast<uchar>((packedGap.size() - 16) / 16 >> 16);
    struct Row {
        const char* what;
        Bytes atr;
        std::size_t sector2, sector700;  // offsets in the image
    } rows[] = {
        {"short", shortLayout, 16 + 128, 16 + 384 + 696 * 256},
        {"full slots", fullSlots, 16 + 256, 16 + 699 * 256},
        {"packed with a gap", packedGap, 16 + 128, 16 + 768 + 696 * 256},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        kvtest::TempDir dir;
        const std::string path = dir.file("dd.atz");
        kvtest::writeBytes(path, gzipped(row.atr));
        ScriptedMessages msgs;
        TAtariDisk disk(path.c_str());
        ASSERT_TRUE(disk);
        ASSERT_EQ(disk.GetBPS(), 256);
        ASSERT_EQ(disk.ReadSect(2), 1);
        for (int i = 0; i < 256; ++i) disk.setSectByte(i, 0x44);
        ASSERT_EQ(disk.WriteSect(2), 1);
        ASSERT_EQ(disk.ReadSect(700), 1);
        for (int i = 0; i < 256; ++i) disk.setSectByte(i, 0x55);
        ASSERT_EQ(disk.WriteSect(700), 1);
        Bytes want = row.atr;
        std::fill(want.begin() + row.sector2, want.begin() + row.sector2 + 128, 0x44);
        std::fill(want.begin() + row.sector700, want.begin() + row.sector700 + 256, 0x55);
        std::vector<uchar> got = gunzipFile(path);
        EXPECT_TRUE(got == want);
        EXPECT_EQ(namesOf(disk), twoNames);
    }
}

// An image cut short inside the compressed file is read-only, as its
// uncompressed file would be.
TEST(GzipWritten, AnImageCutShortInsideIsReadOnly) {
    Bytes atr = twoFiles().atr();
    atr.resize(16 + 400 * 128);
    kvtest::TempDir dir;
    const std::string path = dir.file("cut.atr.gz");
    kvtest::writeBytes(path, gzipped(atr));
    ScriptedMessages msgs;
    TAtariDisk disk(path.c_str());
    ASSERT_TRUE(disk);
    EXPECT_EQ(disk.MediumSectors(), 720);
    EXPECT_EQ(disk.HeldSectors(), 400);
    EXPECT_NE(disk.IsReadOnly(), 0);
    EXPECT_EQ(disk.ReadSect(500), 0);
    EXPECT_EQ(msgs.texts(),
              std::vector<std::string>{"The image " + path + " holds 400 of its 720 sectors: it is opened read-only"});
}

}  // namespace
