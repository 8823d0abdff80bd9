// Making images as a user does in a terminal (tmux, 80x50): Create new image from
// the SpartaDOS template with PC files copied in ("From directory"), and Convert
// DCM of an archive, each ending with the new image open; Write image to
// diskette onto a blank simulated diskette. The images are then read back with
// the disk layer. And an ATX image's sectors with their status in the sector
// window's title and on the info line.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "dcmtoatr_encoder.h"
#include "disk/disk.h"
#include "disk/fscheck.h"
#include "tests/support/files.h"
#include "tests/support/imagebuilder.h"
#include "tests/support/korvantree.h"
#include "tests/support/protbuilder.h"

namespace fs = std::filesystem;

namespace {

// Drives Korvan through its menus to make an image, then checks the result from the test process.
// Each test first writes its input files into work_, starts Korvan on DEMO.ATR, waits for the text
// of a dialog before sending the keys that answer it, and quits. What was left on disk is then
// compared with the input: by directory entries and file system findings in the first test, byte
// by byte in the second.
class ImagesInTmux : public kvtest::KorvanInTmuxTest {
protected:
    ImagesInTmux() { showTimeoutMs_ = 10000; }
    void SetUp() override {
        KorvanInTmuxTest::SetUp();
        // A skip or a fatal failure in the base SetUp returns from that function alone, so it has
        // to be checked here before the scratch directory is used.
        if (IsSkipped() || HasFatalFailure()) return;
        work_ = scratch() / "work";
        fs::create_directory(work_);
    }

    bool start() { return KorvanInTmuxTest::start(treeDir_ / "DEMO.ATR"); }

    fs::path work_;
};

TEST_F(ImagesInTmux, CreateNewImageFromTheSpartaTemplateWithTwoFilesInserted) {
    fs::create_directory(work_ / "pc");
    kvtest::writeBytes((work_ / "pc" / "alpha.txt").string(), imgbuild::patternBytes(700));
    kvtest::writeBytes((work_ / "pc" / "beta.dat").string(), imgbuild::patternBytes(20000, 9));
    const fs::path image = work_ / "NEWSPART.ATR";
    ASSERT_TRUE(start());
    ASSERT_TRUE(shows("README  .TXT"));
    press({"M-d", "Enter"});
    ASSERT_TRUE(shows("From template only"));
    EXPECT_TRUE(shows("From Arc file"));
    press({"Down", "Enter"});  // From directory
    ASSERT_TRUE(shows("Select template:"));
    EXPECT_TRUE(shows("SpartaDOS single density (720x128)"));
    press({"Down", "Down", "Down", "Down", "Down", "Down", "Down", "Down", "Enter"});
    ASSERT_TRUE(shows("Enter file name"));
    EXPECT_TRUE(shows("IMAGE.ATR")) << "the name proposed";
    type(image.string());
    press({"Enter"});
    ASSERT_TRUE(shows("Disk image was successfully created"));
    press({"Enter"});
    ASSERT_TRUE(shows("File spec:"));
    type((work_ / "pc" / "*").string());
    press({"Enter"});
    ASSERT_TRUE(shows("File(s) successfully copied."));
    press({"Enter"});
    EXPECT_TRUE(shows("ALPHA   .TXT"));
    EXPECT_TRUE(shows("BETA    .DAT"));
    quit();

    TAtariDisk disk(image.string().c_str());
    ASSERT_TRUE(disk);
    ASSERT_EQ(disk.GetDosType(), 'S');
    ASSERT_EQ(disk.ReadDir(0, 0), 1);
    ASSERT_EQ(disk.GetDir()->getCount(), 2);
    EXPECT_EQ(disk.GetDir()->at(0)->Length, 700u);
    EXPECT_EQ(disk.GetDir()->at(1)->Length, 20000u);
    std::string findings;
    for (const std::string& f : CheckFileSystem(disk)) findings += f + "\n";
    EXPECT_EQ(findings, "") << "the checker finds the image consistent";
}

TEST_F(ImagesInTmux, ConvertDcmOfAnArchiveOpensTheImage) {
    imgbuild::AdosBuilder b(imgbuild::AdosBuilder::Density::Double);
    b.addFile("GAME", "COM", imgbuild::patternBytes(3000));
    b.addFile("MANUAL", "TXT", imgbuild::patternBytes(900, 4));
    const imgbuild::Bytes atr = b.atr();
    const dcmtest::Disk disk = dcmtest::DiskFromAtr(std::string(atr.begin(), atr.end()));
    dcmtest::EncodeOptions options;
    options.sectorsPerPass = 200;
    kvtest::writeFile((work_ / "GAME.DCM").string(), dcmtest::Encode(disk, options).Joined());

    ASSERT_TRUE(start());
    ASSERT_TRUE(shows("README  .TXT"));
    press({"M-d", "d"});
    ASSERT_TRUE(shows("DCM image file name"));
    type((work_ / "GAME.DCM").string());
    press({"Enter"});
    ASSERT_TRUE(shows("Convertion successful !"));
    press({"Enter"});
    ASSERT_TRUE(shows("Press OK to delete DCM."));
    press({"Escape"});
    EXPECT_TRUE(shows("GAME    .COM"));
    EXPECT_TRUE(shows("MANUAL  .TXT"));
    quit();

    // Korvan was given just the name of the archive, so GAME.ATR is the name it derives itself.
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing two binary images.
    EXPECT_TRUE(kvtest::readFile((work_ / "GAME.ATR").string()) == dcmtest::ExpectedAtr(disk))
        << "the image is the archive's disk";
    EXPECT_TRUE(kvtest::fileExists((work_ / "GAME.DCM").string())) << "Cancel keeps the archive";
}

// An image of a copy-protected disk: its weak and its missing sector are shown
// all the same, each with its status in the sector window's title and on the
// second row of the info line.
TEST_F(ImagesInTmux, AnAtxImageShowsASectorsStatusInTheTitleAndOnTheInfoLine) {
    imgbuild::AdosBuilder b(imgbuild::AdosBuilder::Density::Single);
    b.addFile("GAME", "COM", imgbuild::patternBytes(3000));
    imgbuild::AtxBuilder atx(b.image());
    atx.setStatus(0x50, imgbuild::AtxBuilder::stCrc);
    atx.setWeak(0x50, 12);
    atx.remove(0x51);
    kvtest::writeBytes((work_ / "PROTECT.ATX").string(), atx.build());
    ASSERT_TRUE(KorvanInTmuxTest::start(work_ / "PROTECT.ATX"));
    ASSERT_TRUE(shows("GAME    .COM"));
    press({"F9"});
    ASSERT_TRUE(shows("Enter sector # (hex)"));
    type("50");
    press({"Enter"});
    EXPECT_TRUE(shows("Sector 50 : 00 (weak bits, CRC error)"));
    EXPECT_TRUE(shows(" Sector status : weak bits, CRC error"));
    press({"C-Right"});
    EXPECT_TRUE(shows("Sector 51 : 00 (missing)"));
    EXPECT_TRUE(shows(" Sector status : missing"));
    press({"C-Right"});
    EXPECT_TRUE(shows("Sector 52 : 00"));
    EXPECT_TRUE(goes("Sector status"));
    quit();
}

// Write image to diskette on a blank simulated diskette: the question, the
// format, the sectors written and read back; the medium then holds the image's
// sectors as an Atari drive stores them.
TEST_F(ImagesInTmux, WriteImageToDisketteFillsABlankDiskette) {
    imgbuild::AdosBuilder b(imgbuild::AdosBuilder::Density::Double);
    b.addFile("GAME", "COM", imgbuild::patternBytes(9000, 3));
    const imgbuild::DiskImage img = b.image();
    kvtest::writeBytes((work_ / "GAME.ATR").string(), b.atr());
    const fs::path medium = work_ / "medium.img";
    kvtest::writeFile(medium.string(), "");
    ASSERT_TRUE(KorvanInTmuxTest::start(work_ / "GAME.ATR", {"KORVAN_FLOPPY_SIM=" + medium.string()}));
    ASSERT_TRUE(shows("GAME    .COM"));
    press({"M-d", "w"});
    ASSERT_TRUE(shows("formatted for an Atari. Press OK to"));
    press({"Enter"});
    ASSERT_TRUE(shows("The diskette has been formatted,"));
    EXPECT_TRUE(shows("written and read back."));
    press({"Enter"});
    quit();
    imgbuild::Bytes want;
    for (unsigned n = 1; n <= 720; ++n) {
        for (unsigned i = 0; i < 256; ++i) want.push_back(static_cast<std::uint8_t>(~img.sector(n)[i]));
    }
    EXPECT_TRUE(kvtest::readBytes(medium.string()) == want);
}

}  // namespace
