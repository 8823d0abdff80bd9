// The directory window as a user meets it in a terminal (tmux, 80x50): marking by
// Space, right click and the keypad's + - *, a SpartaDOS subdirectory entered and
// left by keys and by mouse, a MyDOS subdirectory entered, written into and read
// from, and images made by another program.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "tests/support/files.h"
#include "tests/support/fixtures.h"
#include "tests/support/imagebuilder.h"
#include "tests/support/korvantree.h"
#include "run_program.h"

namespace fs = std::filesystem;

namespace {

// The window lies at (1, 1) on the desktop, which begins on screen row 1: its title
// on row 2, the header on row 3, the first entry on row 4. A row's mark is in
// column 3, its state in column 7.
constexpr int titleRow = 2;
constexpr int firstRow = 4;
constexpr int markCol = 3;

class DirWinInTmux : public kvtest::KorvanInTmuxTest {
protected:
    void SetUp() override {
        KorvanInTmuxTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // Only the directory window opens with a disk, so that it has the keys.
        setting("Okna", "1");
    }

    // The mark column of the first rows, one character per row ('>' marked).
    ::testing::AssertionResult marksAre(const std::string& expected) {
        return eventually(
            [&](const ScreenText& s) {
                std::string got;
                for (std::size_t i = 0; i < expected.size(); ++i) {
                    got += s.text(firstRow + static_cast<int>(i), markCol, markCol + 1) == "▶" ? '>' : '.';
                }
                return got == expected;
            },
            "the marks " + expected);
    }
};

// DEMO.ATR lists README.TXT, HISTORY.TXT, PICTURE.TXT and LOCKED.TXT.
TEST_F(DirWinInTmux, MarkingBySpaceRightClickAndTheKeypad) {
    ASSERT_TRUE(start(treeDir_ / "DEMO.ATR"));
    ASSERT_TRUE(shows("README  .TXT"));
    EXPECT_TRUE(shows("*LOCKED  .TXT"));
    EXPECT_TRUE(shows("696 FREE SECTORS"));
    press({"Space"});
    EXPECT_TRUE(marksAre(">..."));
    // A right click on PICTURE.TXT moves the focus there and marks it.
    ASSERT_TRUE(session().sendLiteral(kvtest::sgrMouse(2, 10, firstRow + 2, true) +
                                      kvtest::sgrMouse(2, 10, firstRow + 2, false)));
    EXPECT_TRUE(marksAre(">.>."));
    press({"KP*"});
    EXPECT_TRUE(marksAre(".>.>"));
    // The main keyboard's + - * mark as the keypad's do (a laptop has none).
    ASSERT_TRUE(session().sendLiteral("+"));
    ASSERT_TRUE(shows("Select files"));
    press({"Escape"});
    ASSERT_TRUE(goes("Select files"));
    ASSERT_TRUE(session().sendLiteral("*"));
    EXPECT_TRUE(marksAre(">.>."));
    ASSERT_TRUE(session().sendLiteral("*"));
    EXPECT_TRUE(marksAre(".>.>"));
    press({"KP+"});
    ASSERT_TRUE(shows("Select files"));
    ASSERT_TRUE(session().sendLiteral("P*.TXT"));
    press({"Enter"});
    EXPECT_TRUE(marksAre(".>>>"));
    press({"KP-"});
    ASSERT_TRUE(shows("Deselect files"));
    press({"Enter"});
    EXPECT_TRUE(marksAre("...."));
    quit();
}

TEST_F(DirWinInTmux, ASpartaDosSubdirectoryEnteredAndLeftByKeysAndByMouse) {
    imgbuild::SpartaBuilder b(256, 720);
    int first = b.addFile(imgbuild::SpartaBuilder::mainDir, "FIRST", "COM", imgbuild::patternBytes(300));
    const std::uint8_t date[3] = {21, 2, 17};
    const std::uint8_t time[3] = {13, 45, 0};
    b.setEntryDate(first, date, time);
    int games = b.addDir(imgbuild::SpartaBuilder::mainDir, "GAMES");
    b.addFile(games, "PACMAN", "XEX", imgbuild::patternBytes(1000));
    const fs::path image = treeDir_ / "SPARTA.ATR";
    kvtest::writeBytes(image, b.build().atr());
    ASSERT_TRUE(start(image));
    ASSERT_TRUE(shows(" FIRST   .COM│    6│     300│21-02-17│13:45:00│"));
    EXPECT_TRUE(shows(">GAMES   .   "));
    EXPECT_TRUE(
        eventually([](const ScreenText& s) { return s.text(titleRow, 0, 58).find(" MAIN ") != std::string::npos; },
                   "the title MAIN"));
    press({"Down", "Enter"});
    ASSERT_TRUE(shows("PACMAN  .XEX"));
    EXPECT_TRUE(
        eventually(
            [](const ScreenText& s) { return s.text(titleRow, 0, 58).find(" MAIN/GAMES ") != std::string::npos; },
            "the title with the whole path, MAIN/GAMES"));
    press({"BSpace"});
    ASSERT_TRUE(shows("FIRST   .COM"));
    EXPECT_EQ(session().capture().find("PACMAN"), std::string::npos);
    // A double click on GAMES enters it too.
    const std::string click =
        kvtest::sgrMouse(0, 10, firstRow + 1, true) + kvtest::sgrMouse(0, 10, firstRow + 1, false);
    ASSERT_TRUE(session().sendLiteral(click + click));
    EXPECT_TRUE(shows("PACMAN  .XEX"));
    quit();
}

// A MyDOS disk of 1040 sectors (16-bit links) with a subdirectory: GAMES is
// listed with its mark, entered (its title MAIN/GAMES) and left; Ins copies a PC
// file into it, the main directory is listed again, and in GAMES once more F8
// gives the file's bytes back; the disk checks clean.
TEST_F(DirWinInTmux, AMyDosSubdirectoryEnteredAFilePutIntoItAndExtractedBack) {
    imgbuild::MydosBuilder b(128, 1040);
    const int games = b.addDir(imgbuild::MydosBuilder::root, "GAMES");
    b.addFile(games, "PACMAN", "COM", imgbuild::patternBytes(1000, 1));
    b.addFile(imgbuild::MydosBuilder::root, "README", "TXT", imgbuild::patternBytes(300, 2));
    const fs::path image = scratch() / "MYDOS.ATR";
    kvtest::writeBytes(image, b.atr());
    const fs::path pcFile = scratch() / "new.com";
    const imgbuild::Bytes bytes = imgbuild::patternBytes(5000, 3);
    kvtest::writeBytes(pcFile, bytes);
    const fs::path out = scratch() / "out";
    fs::create_directory(out);
    setting("Katalog", out.string());

    ASSERT_TRUE(start(image));
    ASSERT_TRUE(shows(">GAMES   .   "));
    EXPECT_TRUE(shows(" README  .TXT"));
    press({"Enter"});
    ASSERT_TRUE(shows("PACMAN  .COM"));
    EXPECT_TRUE(
        eventually([](const ScreenText& s) { return s.text(titleRow, 0, 36).find(" MAIN/GAMES ") != std::string::npos; },
                   "the title MAIN/GAMES"));
    press({"BSpace"});
    ASSERT_TRUE(shows("README  .TXT"));
    press({"Enter"});
    ASSERT_TRUE(shows("PACMAN  .COM"));

    press({"IC"});
    ASSERT_TRUE(shows("Copy PC file(s) to disk"));
    type(pcFile.string());
    press({"Enter"});
    ASSERT_TRUE(shows("File(s) successfully copied."));
    press({"Enter"});
    ASSERT_TRUE(shows("README  .TXT")) << "the main directory is listed again";
    EXPECT_EQ(session().capture().find("NEW     .COM"), std::string::npos);

    press({"Enter"});
    ASSERT_TRUE(shows("NEW     .COM"));
    press({"Down"});
    press({"F8"});
    ASSERT_TRUE(shows("Extract from disk"));
    press({"Enter"});
    ASSERT_TRUE(shows("Convert method"));
    press({"Enter"});
    ASSERT_TRUE(shows("File has been imported."));
    press({"Enter"});
    quit();
    EXPECT_TRUE(kvtest::readBytes((out / "NEW.COM").string()) == bytes);
    const tooltest::RunResult check = tooltest::RunProgram((treeDir_ / "kvdisk").string(),
                                                           {"kvdisk", "check", image.string()});
    EXPECT_EQ(check.out, image.string() + ": clean\n");
}

TEST_F(DirWinInTmux, ImagesMadeByAnotherProgramAreListed) {
    KORVAN_SKIP_WITHOUT_FIXTURES();
    struct Case {
        const char* file;
        std::vector<std::string> texts;
    };
    const Case cases[] = {
        {"dos_sd_test1.atr", {"A128    .DAT│    4│     2│", "A4096   .DAT", "655 FREE SECTORS"}},
        {"sd_sd_test1.atr", {"A128    .DAT", "21-02-17", "A4096   .DAT"}},
    };
    for (const Case& c : cases) {
        TmuxSession tmux;
        const fs::path image = fs::path(tmux.directory()) / c.file;
        fs::copy_file(kvtest::sharedFixture(c.file), image);
        ASSERT_TRUE(tmux.start({(treeDir_ / "korvan").string(), image.string()})) << c.file;
        for (const std::string& t : c.texts) {
            EXPECT_TRUE(tmux.waitForText(t)) << c.file << ": " << t << "\n" << tmux.capture();
        }
        ASSERT_TRUE(tmux.sendKeys({"M-F4"}));
        ASSERT_TRUE(tmux.waitForText("Press OK button"));
        ASSERT_TRUE(tmux.sendKeys({"Enter"}));
        EXPECT_EQ(tmux.waitForExit(), 0) << c.file;
    }
}

}  // namespace
