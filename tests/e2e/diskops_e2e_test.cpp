// Putting files on a disk and the PC's devices as a user meets them in a
// terminal (tmux, 80x50): Ins with a wildcard and with the overwrite question,
// Del of marked files one of which is protected, on an Atari DOS 2.x and a
// SpartaDOS image, which afterwards are consistent and read back; the diskette
// in the simulated drive opened from the Disk menu, browsed and written; and
// Shift-F5 printing the directory into the file that the settings name;
// Undelete file(s) on deleted entries, whole and partly taken; Repair disk.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "disk/disk.h"
#include "disk/floppy.h"
#include "disk/imagefile.h"
#include "disk/journal.h"
#include "disk/writeback.h"
#include "tests/disk/writetest.h"
#include "tests/support/files.h"
#include "tests/support/imagebuilder.h"
#include "tests/support/korvantree.h"

namespace fs = std::filesystem;
using imgbuild::Bytes;
using imgbuild::patternBytes;

namespace {

// Each test prepares a disk image or raw medium on the PC side, starts Korvan on it in tmux and
// drives it with keys. After a key that opens or closes a box, the tests mostly wait for text to
// appear or go before sending the next one, since keys sent too early would reach the wrong
// window. Settings are made before the start. The outcome is then checked outside the screen, in
// the image, medium or printout file, against bytes the test computed or chose itself.
class DiskOpsInTmux : public kvtest::KorvanInTmuxTest {
protected:
    DiskOpsInTmux() : KorvanInTmuxTest("korvan-diskops") {}
};

TEST_F(DiskOpsInTmux, InsWithAWildcardAndAnOverwriteThenDelOfMarkedFilesOneProtected) {
    // The directory window alone, so that it has the keys.
    setting("Okna", "1");
    for (bool sparta : {false, true}) {
        SCOPED_TRACE(sparta ? "SpartaDOS" : "Atari DOS 2.x");
        const fs::path work = scratch() / (sparta ? "sparta" : "dos2");
        fs::create_directories(work / "pc");
        const fs::path image = work / "disk.atr";
        kvtest::writeBytes(image.string(), writetest::threeFiles(sparta).atr());
        kvtest::writeBytes((work / "pc" / "new.com").string(), patternBytes(2000, 7));
        kvtest::writeBytes((work / "pc" / "two.com").string(), patternBytes(90, 8));
        kvtest::writeBytes((work / "pc" / "readme.txt").string(), patternBytes(700, 9));
        kvtest::writeBytes((work / "pc" / "other.txt").string(), patternBytes(10, 4));
        ASSERT_TRUE(start(image));
        ASSERT_TRUE(shows("README  .TXT"));

        // Korvan works in the image's directory: a relative spec names pc/ there.
        press({"IC"});
        ASSERT_TRUE(shows("Copy PC file(s) to disk"));
        EXPECT_TRUE(shows("*.*")) << "the spec proposed";
        type("pc/*.com");
        press({"Enter"});
        ASSERT_TRUE(shows("File(s) successfully copied."));
        press({"Enter"});
        EXPECT_TRUE(shows("NEW     .COM"));
        EXPECT_TRUE(shows("TWO     .COM"));

        press({"IC"});
        ASSERT_TRUE(shows("Copy PC file(s) to disk"));
        type("pc/readme.txt");
        press({"Enter"});
        ASSERT_TRUE(shows("File readme.txt already exists on"));
        press({"Enter"});  // Yes
        ASSERT_TRUE(shows("File(s) successfully copied."));
        press({"Enter"});
        ASSERT_TRUE(goes("File(s) successfully copied."));

        // The protected LOCKED.TXT and GAME.COM marked, each by a mask.
        for (const char* mask : {"LOCKED.TXT", "GAME.COM"}) {
            press({"KP+"});
            ASSERT_TRUE(shows("Select files"));
            type(mask);
            press({"Enter"});
            ASSERT_TRUE(goes("Select files"));
        }
        // The protected file is named before the question, which names the other.
        press({"DC"});
        ASSERT_TRUE(shows("File LOCKED.TXT is protected."));
        press({"Enter"});
        ASSERT_TRUE(shows("Are you sure to delete"));
        EXPECT_TRUE(shows("GAME.COM"));
        press({"Enter"});  // Yes
        ASSERT_TRUE(shows("Some files have NOT been"));
        EXPECT_TRUE(shows("succesfully deleted."));
        press({"Enter"});
        EXPECT_TRUE(goes("GAME    .COM")) << "the main directory is listed again";
        EXPECT_TRUE(shows("LOCKED  .TXT"));
        quit();

        TAtariDisk d(image.c_str());
        ASSERT_TRUE(d);
        EXPECT_EQ(writetest::findings(d), "");
        EXPECT_EQ(writetest::readBack(d, "NEW", "COM"), patternBytes(2000, 7));
        EXPECT_EQ(writetest::readBack(d, "TWO", "COM"), patternBytes(90, 8));
        EXPECT_EQ(writetest::readBack(d, "README", "TXT"), patternBytes(700, 9)) << "overwritten";
        EXPECT_EQ(writetest::readBack(d, "LOCKED", "TXT"), patternBytes(200, 2));
        d.ReadDir(0, 0);
        EXPECT_EQ(writetest::entryNamed(d, "GAME", "COM"), nullptr);
        EXPECT_EQ(writetest::entryNamed(d, "OTHER", "TXT"), nullptr) << "the spec named one file";
    }
}

// Undelete file(s) on the focused deleted entry of a whole file, then on one
// that a later file partly took (asked first), at 80x50 and at 80x24: the
// files come back, the disk is consistent and the files read back.
TEST_F(DiskOpsInTmux, UndeleteGivesTheFocusedDeletedFilesBackAskingForOnePartlyTaken) {
    setting("Okna", "1");
    setting("Usuniete", "1");
    for (int rows : {50, 24}) {
        SCOPED_TRACE(rows);
        sessionSize(80, rows);
        const fs::path image = scratch() / ("undelete" + std::to_string(rows) + ".atr");
        imgbuild::AdosBuilder b(imgbuild::AdosBuilder::Density::Single);
        b.addDeleted("WHOLE", "DAT", patternBytes(1000, 5));
        b.addFile("KEEP", "DAT", patternBytes(300, 6));
        const int part = b.addDeleted("PART", "DAT", patternBytes(900, 7));
        // Its third sector carries another file's number: a later file's now.
        b.image().sector(b.fileSectors(part)[2])[125] = 9 << 2;
        kvtest::writeBytes(image.string(), b.atr());
        ASSERT_TRUE(start(image));
        ASSERT_TRUE(shows("2 left"));
        EXPECT_TRUE(shows("whole"));

        // The focus is on the first entry, WHOLE.DAT.
        press({"M-f"});
        ASSERT_TRUE(shows("Undelete file(s)"));
        press({"u"});
        ASSERT_TRUE(shows("The file has been given back."));
        press({"Enter"});
        ASSERT_TRUE(goes("whole"));

        press({"Down", "Down", "M-f"});
        ASSERT_TRUE(shows("Undelete file(s)"));
        press({"u"});
        ASSERT_TRUE(shows("Give back what is left of it?"));
        EXPECT_TRUE(shows("PART.DAT: 2 of its sectors are left"));
        press({"Enter"});  // Yes
        ASSERT_TRUE(shows("PART.DAT: given back partly, its first 2 sectors."));
        press({"Enter"});
        ASSERT_TRUE(goes("2 left"));
        quit();

        TAtariDisk d(image.c_str());
        ASSERT_TRUE(d);
        EXPECT_EQ(writetest::findings(d), "");
        EXPECT_EQ(writetest::readBack(d, "WHOLE", "DAT"), patternBytes(1000, 5));
        Bytes left = patternBytes(900, 7);
        left.resize(250);
        EXPECT_EQ(writetest::readBack(d, "PART", "DAT"), left);
        EXPECT_EQ(writetest::readBack(d, "KEEP", "DAT"), patternBytes(300, 6));
    }
}

// Repair disk shows the findings and asks; Yes mends them and tells what it
// did; the disk is clean and its files the same; Keep keeps a lost chain as a
// file (80x24).
TEST_F(DiskOpsInTmux, RepairDiskShowsTheFindingsAsksAndMends) {
    setting("Okna", "1");
    sessionSize(80, 24);
    const fs::path image = scratch() / "repair.atr";
    imgbuild::AdosBuilder b(imgbuild::AdosBuilder::Density::Single);
    b.addFile("KEEP", "DAT", patternBytes(300, 6));
    std::uint8_t* vtoc = b.image().sector(360);
    for (unsigned s = 600; s < 610; ++s) vtoc[10 + s / 8] = static_cast<std::uint8_t>(vtoc[10 + s / 8] & ~(0x80u >> (s % 8)));
    // Korvan on the image given, Repair disk asking.
    auto askRepair = [&](const Bytes& atr) {
        kvtest::writeBytes(image.string(), atr);
        return start(image) && shows("KEEP    .DAT") && (press({"M-d"}), shows("Repair disk")) &&
               (press({"r"}), shows("Mend what can be mended?"));
    };
    ASSERT_TRUE(askRepair(b.atr()));
    EXPECT_TRUE(shows("Warning: Sectors 600-609 are marked in use"));
    press({"Enter"});  // Yes
    ASSERT_TRUE(shows("The disk is repaired; the checker finds no fault now:"));
    EXPECT_TRUE(shows("Sectors 600 to 609, in use and nobody's, marked free."));
    press({"Enter"});
    ASSERT_TRUE(goes("The disk is repaired"));
    quit();
    {
        TAtariDisk d(image.c_str());
        ASSERT_TRUE(d);
        EXPECT_EQ(writetest::findings(d), "");
        EXPECT_EQ(writetest::readBack(d, "KEEP", "DAT"), patternBytes(300, 6));
    }

    // Keep: a file whose entry is gone comes back as FOUND001.DAT.
    imgbuild::AdosBuilder lost(imgbuild::AdosBuilder::Density::Single);
    lost.addFile("KEEP", "DAT", patternBytes(300, 6));
    lost.addFile("GONE", "DAT", patternBytes(900, 7));
    std::fill(lost.image().sector(361) + 16, lost.image().sector(361) + 32, 0);
    ASSERT_TRUE(askRepair(lost.atr()));
    press({"k"});  // Keep
    ASSERT_TRUE(shows("from sector 7, kept as"));
    EXPECT_TRUE(shows("FOUND001.DAT."));
    press({"Enter"});
    EXPECT_TRUE(shows("FOUND001.DAT"));
    quit();
    TAtariDisk d(image.c_str());
    ASSERT_TRUE(d);
    EXPECT_EQ(writetest::findings(d), "");
    EXPECT_EQ(writetest::readBack(d, "FOUND001", "DAT"), patternBytes(900, 7));
}

TEST_F(DiskOpsInTmux, OpenDisketteWithTheSimulatedDriveShowsItsDirectoryAndSectorsAndWrites) {
    imgbuild::AdosBuilder b(imgbuild::AdosBuilder::Density::Double);
    b.addFile("ONDISK", "DAT", patternBytes(600, 5));
    imgbuild::DiskImage disk = b.image();
    disk.sector(720)[0] = 0x5A;
    Bytes medium;
    for (unsigned n = 1; n <= 720; ++n) {
        for (unsigned i = 0; i < 256; ++i) medium.push_back(static_cast<std::uint8_t>(~disk.sector(n)[i]));
    }
    const fs::path mediumPath = scratch() / "medium.img";
    kvtest::writeBytes(mediumPath.string(), medium);
    ASSERT_TRUE(start(treeDir_ / "DEMO.ATR", {std::string(floppySimVariable) + "=" + mediumPath.string()}));
    ASSERT_TRUE(shows("README  .TXT"));
    press({"M-d"});
    ASSERT_TRUE(shows("Open diskette"));
    press({"o"});
    ASSERT_TRUE(shows("ONDISK  .DAT"));
    EXPECT_TRUE(goes("README  .TXT")) << "the image's windows are closed";
    press({"F9"});
    ASSERT_TRUE(shows("Enter sector # (hex)"));
    type("2D0");
    press({"Enter"});
    ASSERT_TRUE(shows("Sector 2D0 : 00"));
    // The directory window has the keys; a click on the sector window's top
    // frame gives them to it. Its first byte is at (7, 23) on the desktop.
    click(7 + 10, 24);
    bool shown = false;
    for (int i = 0; i < 100 && !shown; ++i) {
        shown = ScreenText(session().capture()).text(25, 8, 10) == "5A";
        if (!shown) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_TRUE(shown) << "complemented on the medium, the data on the screen:\n" << session().capture();
    press({"4", "1", "F2"});
    std::uint8_t stored = medium[719 * 256];
    for (int i = 0; i < 100 && stored != static_cast<std::uint8_t>(~0x41); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        stored = kvtest::readBytes(mediumPath.string())[719 * 256];
    }
    EXPECT_EQ(stored, static_cast<std::uint8_t>(~0x41)) << "written complemented";
    quit();
}

TEST_F(DiskOpsInTmux, ShiftF5PrintsTheDirectoryIntoTheFileThatTheSettingsName) {
    const fs::path printout = scratch() / "printout.prn";
    setting("Okna", "1");
    setting("Urzadzenie", printout.string());
    const fs::path image = treeDir_ / "DEMO.ATR";
    // The listing expected, from the image's own directory sectors.
    const Bytes atr = imgbuild::readFileBytes(image.string());
    // The ATR header holds the sector size low byte first.
    const unsigned bps = atr[4] | atr[5] << 8;
    std::string lines;
    bool ended = false;
    for (unsigned s = 361; s <= 368 && !ended; ++s) {
        // The 16-byte header and three boot sectors of 128 bytes come first, whatever the sector
        // size. With 128-byte sectors, sector 361 lies at 400 + 357 * 128 = 46096.
        const std::uint8_t* sector = atr.data() + 16 + 384 + (s - 4) * bps;
        for (unsigned e = 0; e < 8; ++e) {
            const std::uint8_t* entry = sector + e * 16;
            // A zero status byte marks the end of the directory, so the outer loop must stop as
            // well.
            if (entry[0] == 0) {
                ended = true;
                break;
            }
            // Deleted entries (0x80) and those not in use (no 0x40) are left out of the listing.
            if ((entry[0] & 0x80) || !(entry[0] & 0x40)) continue;
            char line[32];
            // Names in the entry have no terminating zero, so the precisions bound the reads. A
            // count of 5 prints as 005, and even a five-digit count fits the buffer.
            std::snprintf(line, sizeof line, "%c%.8s.%.3s %3.3u\n\r", (entry[0] & 0x20) ? '*' : ' ', entry + 5,
                          entry + 13, static_cast<unsigned>(entry[1] | entry[2] << 8));
            lines += line;
        }
    }
    // The free sector count is fixed for DEMO.ATR; only the file lines are derived from the image.
    const std::string expected =
        "\n\r\n\rDirectory MAIN of " + image.string() + "\n\r\n\r" + lines + "\n\r696 FREE SECTORS\n\r";
    ASSERT_TRUE(start(image));
    ASSERT_TRUE(shows("696 FREE SECTORS"));
    press({"S-F5"});
    ASSERT_TRUE(shows("Prepare printer"));
    press({"Enter"});
    ASSERT_TRUE(goes("Prepare printer"));
    std::string printed;
    // The file may be missing or half written at first, so only the complete text ends the wait
    // early.
    for (int i = 0; i < 100 && printed != expected; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        printed = kvtest::fileExists(printout.string()) ? kvtest::readFile(printout.string()) : "";
    }
    EXPECT_EQ(printed, expected);
    EXPECT_TRUE(shows("*LOCKED  .TXT")) << "the directory window shows the listing again";
    quit();
}

// A container that takes the first write asked of it and fails every one after:
// a command stopped there leaves its image half written and its journal beside
// it, as a machine that lost its power would.
class StopsAfterOneWrite final : public TSectorDevice {
public:
    explicit StopsAfterOneWrite(TSectorDevice& d) : inner(d) {}
    ushort SectorCount() const override { return inner.SectorCount(); }
    ushort BytesPerSector() const override { return inner.BytesPerSector(); }
    bool IsReadOnly() const override { return inner.IsReadOnly(); }
    int ReadSector(ushort n, uchar* buf) override { return inner.ReadSector(n, buf); }
    int WriteSector(ushort n, const uchar* buf) override { return writes++ == 0 && inner.WriteSector(n, buf); }
    int LastError() const override { return EIO; }

private:
    TSectorDevice& inner;
    int writes = 0;
};

TEST_F(DiskOpsInTmux, AnImageThatACommandLeftHalfWrittenIsPutBackWhenOpenedAndSaysSo) {
    setting("Okna", "1");
    const fs::path image = scratch() / "half.atr";
    const Bytes before = writetest::threeFiles(false).atr();
    kvtest::writeBytes(image.string(), before);
    {
        TImageFile file(image.c_str());
        StopsAfterOneWrite stops(file);
        TRollbackJournal journal(imageJournalPlace(image.string()));
        journal.Recover(stops);
        TWriteBack layer(stops, journal);
        TTransaction tx(layer);
        const Bytes junk(128, 0xEE);
        layer.WriteSector(361, junk.data());  // the directory
        layer.WriteSector(500, junk.data());
        ASSERT_FALSE(tx.Commit());
        ASSERT_FALSE(layer.LastCommit().restored);
    }
    ASSERT_NE(kvtest::readBytes(image.string()), before);
    ASSERT_TRUE(fs::exists(image.string() + "-journal"));
    ASSERT_TRUE(start(image));
    ASSERT_TRUE(shows("Restored"));
    EXPECT_TRUE(shows("half.atr"));
    press({"Enter"});
    EXPECT_TRUE(shows("README  .TXT")) << "the directory as it was";
    EXPECT_EQ(kvtest::readBytes(image.string()), before);
    EXPECT_FALSE(fs::exists(image.string() + "-journal"));
    quit();
}

}  // namespace
