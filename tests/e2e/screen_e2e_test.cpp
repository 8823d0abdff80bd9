// Korvan in tmux as a user meets it on a screen of another size or locale: at
// 80x24 typed digits change nothing that is not shown, under LANG=C no byte of
// UTF-8 reaches the terminal, F8 on a SpartaDOS subdirectory makes a PC
// directory of it, and a directory of 150 entries shows every length whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>
#include <string>
#include <vector>

#include "tests/support/imagebuilder.h"
#include "tests/support/korvantree.h"

namespace fs = std::filesystem;
using imgbuild::Bytes;

namespace {

class ScreenInTmux : public kvtest::KorvanInTmuxTest {
protected:
    ScreenInTmux() : KorvanInTmuxTest("korvan-screen") {}
};

}  // namespace

// The windows of DEMO.ATR at 80x24: the directory window has the keys, so digits
// typed and F2 write nothing; in the sector window, which lies wholly on the
// screen, the byte changes where it is shown and only F2 writes it.
TEST_F(ScreenInTmux, AtEightyByTwentyFourNothingIsWrittenWithoutAVisibleSectorAndF2) {
    sessionSize(80, 24);
    const fs::path image = treeDir_ / "DEMO.ATR";
    const Bytes before = imgbuild::readFileBytes(image.string());
    ASSERT_TRUE(start(image));
    ASSERT_TRUE(shows("Alt-F4 Quit"));
    // The sector window (66 columns, 10 rows) lies at (7, 10) on the desktop:
    // screen rows 11 to 20, all above the info line.
    // Its title's start lies behind the directory window, which is in front.
    ASSERT_TRUE(eventually([](const ScreenText& s) { return s.text(11, 35, 73).find("168 : 00") != std::string::npos; },
                           "the sector window's title on the screen"));
    EXPECT_TRUE(eventually([](const ScreenText& s) { return s.text(20, 7, 8) == "\u2514"; },
                           "the sector window's bottom frame on row 20"));
    press({"4", "1", "F2"});
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(imgbuild::readFileBytes(image.string()), before) << "the directory window had the keys";
    EXPECT_EQ(session().capture().find("(changed)"), std::string::npos) << session().capture();
    // The sector window's top frame, clicked right of the directory window,
    // gives it the keys and brings it forward.
    click(60, 11);
    press({"4", "1"});
    ASSERT_TRUE(shows("Sector 168 : 00 (changed)"));
    EXPECT_TRUE(eventually([](const ScreenText& s) { return s.text(12, 8, 10) == "41"; }, "the byte where it is shown"));
    EXPECT_EQ(imgbuild::readFileBytes(image.string()), before) << "not written before F2";
    press({"F2"});
    ASSERT_TRUE(goes("(changed)"));
    const Bytes after = imgbuild::readFileBytes(image.string());
    // Sector 360 (0x168) of a single-density image: 16 + 359 * 128 bytes in.
    const std::size_t at = 16 + 359 * 128;
    ASSERT_GT(after.size(), at);
    EXPECT_EQ(after[at], 0x41);
    Bytes expected = before;
    expected[at] = 0x41;
    EXPECT_TRUE(after == expected) << "that byte and no other";
    quit();
}

// Under a locale that is not UTF-8 the screen is drawn from what that character
// set has: the line drawing through the terminal's alternate character set, the
// rest in ASCII. Not one byte of the output is 0x80 or above.
TEST_F(ScreenInTmux, UnderLangCNoByteOfUtf8ReachesTheTerminal) {
    const fs::path log = scratch() / "output.bin";
    logOutputTo(log.string());
    ASSERT_TRUE(start(treeDir_ / "DEMO.ATR", {"LANG=C", "LC_ALL=C"}));
    ASSERT_TRUE(shows("Alt-F4 Quit"));
    EXPECT_TRUE(shows("README  .TXT"));
    press({"M-f"});
    ASSERT_TRUE(shows("Extract file(s)"));
    press({"Escape"});
    quit();
    const Bytes out = imgbuild::readFileBytes(log.string());
    ASSERT_GT(out.size(), 1000u) << "the screen was drawn";
    const auto high = std::find_if(out.begin(), out.end(), [](std::uint8_t b) { return b >= 0x80; });
    EXPECT_EQ(high, out.end()) << "a byte " << (high != out.end() ? static_cast<int>(*high) : 0) << " at "
                               << (high - out.begin());
    const std::string text(out.begin(), out.end());
    // tmux's terminal description enters the alternate set with Shift Out.
    EXPECT_NE(text.find("\016"), std::string::npos) << "frames drawn in the alternate character set";
}

// F8 on a SpartaDOS subdirectory: a PC directory of its name, its files and its
// own subdirectory in it.
TEST_F(ScreenInTmux, F8OnASpartaDosSubdirectoryGivesAPcDirectoryWithItsFiles) {
    imgbuild::SpartaBuilder b(256, 720);
    b.addFile(imgbuild::SpartaBuilder::mainDir, "FIRST", "COM", imgbuild::patternBytes(300, 1));
    const int games = b.addDir(imgbuild::SpartaBuilder::mainDir, "GAMES");
    b.addFile(games, "PACMAN", "XEX", imgbuild::patternBytes(3000, 2));
    b.addFile(games, "ZORK", "", imgbuild::patternBytes(10, 3));
    const int deep = b.addDir(games, "DEEP");
    b.addFile(deep, "LEVEL", "DAT", imgbuild::patternBytes(700, 4));
    const fs::path image = scratch() / "SPARTA.ATR";
    kvtest::writeBytes(image, b.build().atr());
    const fs::path out = scratch() / "out";
    fs::create_directory(out);
    ASSERT_TRUE(start(image));
    ASSERT_TRUE(shows(">GAMES   .   "));
    press({"Down", "F8"});
    ASSERT_TRUE(shows("Extract from disk"));
    type(out.string() + "/");  // in place of the proposed path, which is selected
    press({"Enter"});
    ASSERT_TRUE(shows("Convert method"));
    press({"Enter"});  // No convertion
    ASSERT_TRUE(shows("File has been imported."));
    press({"Enter"});
    EXPECT_EQ(kvtest::namesIn(out.string()), std::vector<std::string>{"GAMES"});
    EXPECT_EQ(kvtest::namesIn((out / "GAMES").string()), (std::vector<std::string>{"DEEP", "PACMAN.XEX", "ZORK"}));
    EXPECT_EQ(imgbuild::readFileBytes((out / "GAMES" / "PACMAN.XEX").string()), imgbuild::patternBytes(3000, 2));
    EXPECT_EQ(imgbuild::readFileBytes((out / "GAMES" / "ZORK").string()), imgbuild::patternBytes(10, 3));
    EXPECT_EQ(imgbuild::readFileBytes((out / "GAMES" / "DEEP" / "LEVEL.DAT").string()),
              imgbuild::patternBytes(700, 4));
    quit();
}

// 150 entries, the last one stating 16,000,000 bytes: the slot of three digits
// and the length of eight stand in their columns, under the header's dividers.
TEST_F(ScreenInTmux, ADirectoryOfOneHundredFiftyEntriesShowsFullLengths) {
    imgbuild::SpartaBuilder b(256, 720);
    int last = 0;
    for (int i = 0; i < 150; ++i) {
        last = b.addFile(imgbuild::SpartaBuilder::mainDir, "F" + std::to_string(i), "DAT", imgbuild::patternBytes(10));
    }
    b.setEntryLength(last, 16000000);
    const fs::path image = scratch() / "MANY.ATR";
    kvtest::writeBytes(image, b.build().atr());
    setting("Okna", "1");
    ASSERT_TRUE(start(image));
    ASSERT_TRUE(shows("F0      .DAT"));
    press({"C-NPage"});  // the last entry
    // Under a full parallel test run the step has been seen to take longer than
    // the usual wait.
    ASSERT_TRUE(shows("  149\u2502 F149    .DAT\u2502", 20000));
    EXPECT_TRUE(shows("\u250216000000\u2502"));
    const ScreenText s(session().capture());
    // The header on row 3, the rows below: the dividers in the header's columns.
    const std::string header = s.text(3, 0, 58);
    int row = -1;
    for (int y = 4; y < 22 && row < 0; ++y) {
        if (s.text(y, 0, 58).find("F149") != std::string::npos) row = y;
    }
    ASSERT_GE(row, 0) << session().capture();
    const std::string entry = s.text(row, 0, 58);
    for (int x = 2; x < 56; ++x) {
        EXPECT_EQ(s.text(3, x, x + 1) == "\u2502", s.text(row, x, x + 1) == "\u2502")
            << "column " << x << "\n" << header << "\n" << entry;
    }
    quit();
}
