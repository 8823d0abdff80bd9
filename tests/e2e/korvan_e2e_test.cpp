// Korvan as a user meets it in a terminal (tmux, 80x50): the about box, opening
// images, hints, the options dialog and quitting.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>
#include <vector>

#include <signal.h>

#include "tests/support/files.h"
#include "tests/support/korvantree.h"

namespace fs = std::filesystem;

namespace {

class KorvanInTmux : public kvtest::KorvanInTmuxTest {};

TEST_F(KorvanInTmux, WithoutArgumentsTheAboutBoxShowsAndOkClosesIt) {
    ASSERT_TRUE(startKorvan());
    EXPECT_TRUE(shows("Korvan 2.5"));
    // The second line wraps inside the 48-column box.
    EXPECT_TRUE(shows("Utility for 8-bit Atari ATR (XFD) disk"));
    EXPECT_TRUE(shows("images & 5.25 DD disks."));
    EXPECT_TRUE(shows("Use with Atari emulators, SIO2PC, APE, etc."));
    press({"Enter"});
    for (int i = 0; i < 40 && session().capture().find("Korvan 2.5") != std::string::npos; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_EQ(session().capture().find("Korvan 2.5"), std::string::npos) << session().capture();
    press({"M-F4", "Enter"});
    EXPECT_EQ(session().waitForExit(), 0);
}

TEST_F(KorvanInTmux, WithAnImageNoAboutBoxAndTheHintOfOpenImage) {
    ASSERT_TRUE(start(treeDir_ / "DEMO.ATR"));
    EXPECT_TRUE(shows("Alt-F4 Quit"));
    EXPECT_EQ(session().capture().find("Korvan 2.5"), std::string::npos);
    press({"M-d", "Down", "Down"});
    EXPECT_TRUE(shows("Open atari disk image file (XLFormer format)"));
    press({"Escape", "Escape", "M-F4", "Enter"});
    EXPECT_EQ(session().waitForExit(), 0);
}

TEST_F(KorvanInTmux, F4OpensAnImageChosenByKeys) {
    fs::create_directory(treeDir_ / "images");
    fs::copy_file(treeDir_ / "DEMO.ATR", treeDir_ / "images" / "second.atr");
    ASSERT_TRUE(start(treeDir_ / "DEMO.ATR"));
    EXPECT_TRUE(shows("Alt-F4 Quit"));
    press({"F4"});
    EXPECT_TRUE(shows("Open disk image"));
    EXPECT_TRUE(shows("Image file name"));
    ASSERT_TRUE(session().sendLiteral("images/second.atr"));
    press({"Enter"});
    // The working directory follows the image that was opened.
    const std::string ini =
        kvtest::waitForFileText(treeDir_ / "KORVAN.INI", "Katalog_roboczy=" + (treeDir_ / "images").string());
    EXPECT_NE(ini.find("Katalog_roboczy=" + (treeDir_ / "images").string() + "\n"), std::string::npos) << ini;
    press({"M-F4", "Enter"});
    EXPECT_EQ(session().waitForExit(), 0);
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (std::size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1) {
        out.push_back(text.substr(start, nl - start));
    }
    return out;
}

// The terminal column of byte `at` of a captured row: characters from U+1100 to
// U+9FFF (the double-width ones these tests use) take two columns.
int columnOf(const std::string& row, std::size_t at) {
    int column = 0;
    for (std::size_t i = 0; i < at && i < row.size();) {
        const auto c = static_cast<unsigned char>(row[i]);
        const std::size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        char32_t cp = n == 1 ? c : c & (n == 2 ? 0x1F : n == 3 ? 0x0F : 0x07);
        for (std::size_t k = 1; k < n && i + k < row.size(); ++k) cp = (cp << 6) | (row[i + k] & 0x3F);
        column += cp >= 0x1100 && cp <= 0x9FFF ? 2 : 1;
        i += n;
    }
    return column;
}

TEST_F(KorvanInTmux, F4OpensAnImageWithAUtf8NameChosenOrTyped) {
    // A directory and an image named in Polish, and a neighbour named in double-width
    // characters that must not shift the rows of the file list.
    const std::string dirName = "obrazy \u017C\u00F3\u0142te";   // "obrazy żółte"
    const std::string imageName = "za\u017C\u00F3\u0142\u0107.atr";  // "zażółć.atr"
    const fs::path dir = treeDir_ / dirName;
    fs::create_directory(dir);
    fs::copy_file(treeDir_ / "DEMO.ATR", dir / imageName);
    fs::copy_file(treeDir_ / "DEMO.ATR", dir / "\u65E5\u672C\u8A9E.atr");  // "日本語.atr"
    ASSERT_TRUE(startKorvan());
    EXPECT_TRUE(shows("Korvan 2.5"));
    press({"Enter"});

    // Chosen: the list shows the names as their characters; Down and Enter open one.
    press({"F4"});
    EXPECT_TRUE(shows("Image file name"));
    ASSERT_TRUE(session().sendLiteral(dirName + "/*.atr"));
    press({"Enter"});
    ASSERT_TRUE(shows(imageName));
    // The row of the double-width name keeps the scroll bar and the frame in the
    // columns of the (empty) row below it.
    const std::vector<std::string> rows = lines(session().capture());
    std::size_t wideRow = 0;
    while (wideRow + 1 < rows.size() && rows[wideRow].find("\u65E5\u672C\u8A9E.atr") == std::string::npos) ++wideRow;
    ASSERT_LT(wideRow + 1, rows.size()) << session().capture();
    const std::string bar = "\u2592";  // the scroll bar's track
    const std::string& wide = rows[wideRow];
    const std::string& below = rows[wideRow + 1];
    ASSERT_NE(wide.find(bar), std::string::npos) << wide;
    ASSERT_NE(below.find(bar), std::string::npos) << below;
    EXPECT_EQ(columnOf(wide, wide.find(bar)), columnOf(below, below.find(bar))) << wide << "\n" << below;
    EXPECT_EQ(wide.substr(wide.find(bar)), below.substr(below.find(bar))) << wide << "\n" << below;
    press({"Tab", "Down", "Down", "Enter"});
    std::string ini = kvtest::waitForFileText(treeDir_ / "KORVAN.INI", "Katalog_roboczy=" + dir.string() + "\n");
    EXPECT_NE(ini.find("Katalog_roboczy=" + dir.string() + "\n"), std::string::npos) << ini;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(session().capture().find("Cannot open"), std::string::npos) << session().capture();

    // Typed: a name that does not exist is reported as its characters ...
    press({"F4"});
    EXPECT_TRUE(shows("Image file name"));
    ASSERT_TRUE(session().sendLiteral("\u017C\u00F3\u0142w.atr"));
    press({"Enter"});
    EXPECT_TRUE(shows("Cannot open image file"));
    EXPECT_TRUE(shows("\u017C\u00F3\u0142w.atr"));
    press({"Enter"});
    // ... and the typed name of the image opens it.
    press({"F4"});
    EXPECT_TRUE(shows("Image file name"));
    ASSERT_TRUE(session().sendLiteral(imageName));
    press({"Enter"});
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(session().capture().find("Cannot open"), std::string::npos) << session().capture();
    press({"M-F4", "Enter"});
    EXPECT_EQ(session().waitForExit(), 0);
}

TEST_F(KorvanInTmux, OptionsDialogSavesAUtf8OutputPath) {
    ASSERT_TRUE(start(treeDir_ / "DEMO.ATR"));
    EXPECT_TRUE(shows("Alt-F4 Quit"));
    press({"M-o", "Enter"});
    EXPECT_TRUE(shows("Korvan options"));
    press({"Tab", "Tab"});  // past the two check-box clusters to the output path
    ASSERT_TRUE(session().sendLiteral("/tmp/za\u017C\u00F3\u0142\u0107"));
    press({"M-s"});
    const std::string ini = kvtest::waitForFileText(treeDir_ / "KORVAN.INI", "Katalog=/tmp/za");
    EXPECT_NE(ini.find("Katalog=/tmp/za\u017C\u00F3\u0142\u0107\n"), std::string::npos) << ini;
    ASSERT_TRUE(shows("The options have been saved"));
    press({"Enter"});
    press({"M-F4", "Enter"});
    EXPECT_EQ(session().waitForExit(), 0);
}

TEST_F(KorvanInTmux, OptionsDialogChangesAndSavesOkna) {
    ASSERT_TRUE(start(treeDir_ / "DEMO.ATR"));
    EXPECT_TRUE(shows("Alt-F4 Quit"));
    press({"M-o", "Enter"});
    EXPECT_TRUE(shows("Korvan options"));
    press({"Space", "M-s"});  // Directory off, then Save
    const std::string ini = kvtest::waitForFileText(treeDir_ / "KORVAN.INI", "Okna=6");
    EXPECT_NE(ini.find("Okna=6\n"), std::string::npos) << ini;
    ASSERT_TRUE(shows("The options have been saved"));
    press({"Enter"});
    press({"M-F4", "Enter"});
    EXPECT_EQ(session().waitForExit(), 0);
}

TEST_F(KorvanInTmux, QuitAsksFirstAndEndsCleanly) {
    ASSERT_TRUE(start(treeDir_ / "DEMO.ATR"));
    EXPECT_TRUE(shows("Alt-F4 Quit"));
    press({"M-F4"});
    EXPECT_TRUE(shows("Press OK button to exit Korvan"));
    press({"Escape"});
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(session().capture().find("Press OK button"), std::string::npos) << "Esc keeps Korvan running";
    EXPECT_EQ(session().waitForExit(300), -1);
    press({"M-F4"});
    EXPECT_TRUE(shows("Press OK button to exit Korvan"));
    press({"Enter"});
    EXPECT_EQ(session().waitForExit(), 0);
    // The terminal is given back: Korvan's screen is gone.
    EXPECT_EQ(session().capture().find("Alt-F4 Quit"), std::string::npos) << session().capture();
}

TEST_F(KorvanInTmux, EndedBySignalTheTerminalIsGivenBackWithoutMouseReports) {
    for (int sig : {SIGTERM, SIGINT}) {
        TmuxSession tmux;
        const fs::path tree = kvtest::copyKorvanTree(tmux.directory(), treeDir_.string());
        ASSERT_TRUE(tmux.start({(tree / "korvan").string(), (tree / "DEMO.ATR").string()}));
        ASSERT_TRUE(tmux.waitForText("Alt-F4 Quit")) << tmux.capture();
        ASSERT_EQ(tmux.paneFormat("#{mouse_any_flag}#{mouse_sgr_flag}"), "11") << "reports are on while it runs";
        const int pid = tmux.programPid();
        ASSERT_GT(pid, 0);
        ASSERT_EQ(::kill(pid, sig), 0);
        EXPECT_NE(tmux.waitForExit(), -1) << sig;
        EXPECT_EQ(tmux.paneFormat("#{mouse_any_flag}#{mouse_sgr_flag}#{alternate_on}"), "000")
            << "signal " << sig << ": mouse reports off, normal screen";
    }
}

// A terminal of 24 rows: the options dialog opens whole on the desktop, and its Save
// button can be clicked.
TEST_F(KorvanInTmux, AtEightyByTwentyFourTheOptionsDialogCanBeSaved) {
    TmuxSession tmux(80, 24);
    const fs::path tree = kvtest::copyKorvanTree(tmux.directory(), treeDir_.string());
    ASSERT_TRUE(tmux.start({(tree / "korvan").string(), (tree / "DEMO.ATR").string()}));
    ASSERT_TRUE(tmux.waitForText("Alt-F4 Quit")) << tmux.capture();
    kvtest::pressKeys(tmux, {"M-o", "Enter"});
    ASSERT_TRUE(tmux.waitForText("Korvan options")) << tmux.capture();
    ASSERT_TRUE(tmux.waitForText("Cancel")) << tmux.capture();
    std::vector<std::string> rows;
    {
        std::istringstream lines(tmux.capture());
        for (std::string line; std::getline(lines, line);) rows.push_back(line);
    }
    ASSERT_GE(rows.size(), 19u);
    EXPECT_NE(rows[18].find("Save"), std::string::npos) << tmux.capture();
    ASSERT_TRUE(tmux.sendKeys({"Space"}));  // Directory off
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    // A click on Save (column 25, row 18).
    ASSERT_TRUE(tmux.sendLiteral(kvtest::sgrMouse(0, 25, 18, true) + kvtest::sgrMouse(0, 25, 18, false)));
    const std::string ini = kvtest::waitForFileText(tree / "KORVAN.INI", "Okna=6");
    EXPECT_NE(ini.find("Okna=6\n"), std::string::npos) << ini << tmux.capture();
    ASSERT_TRUE(tmux.waitForText("The options have been saved")) << tmux.capture();
    kvtest::pressKeys(tmux, {"Enter"});
    kvtest::pressKeys(tmux, {"M-F4", "Enter"});
    EXPECT_EQ(tmux.waitForExit(), 0);
}

// The rows of the pane that hold text, without tmux's own note on the ended program.
std::vector<std::string> textRows(const std::string& screen) {
    std::vector<std::string> out;
    std::istringstream lines(screen);
    for (std::string line; std::getline(lines, line);) {
        if (line.find_first_not_of(' ') != std::string::npos && line.rfind("Pane is dead", 0) != 0) {
            out.push_back(line);
        }
    }
    return out;
}

// The program started below an empty row: once a program has ended, tmux shows its pane
// without the first row. The arguments reach the shell as positional parameters only.
std::vector<std::string> belowAnEmptyRow(std::vector<std::string> argv) {
    argv.insert(argv.begin(), {"/bin/sh", "-c", "echo; exec \"$@\"", "sh"});
    return argv;
}

TEST_F(KorvanInTmux, ATerminalThatCannotAddressTheCursorIsRefusedInOneLine) {
    ASSERT_TRUE(startProgram(belowAnEmptyRow({"/usr/bin/env", "TERM=dumb", (treeDir_ / "korvan").string()})));
    EXPECT_EQ(session().waitForExit(), 1);
    EXPECT_EQ(textRows(session().capture()),
              std::vector<std::string>{"Cannot use the terminal \"dumb\": it cannot address the cursor."})
        << session().capture();
}

TEST_F(KorvanInTmux, OnATerminalWithoutAnAlternateScreenTheScreenIsClearedAtExit) {
    ASSERT_TRUE(
        startProgram({"/usr/bin/env", "TERM=vt100", (treeDir_ / "korvan").string(), (treeDir_ / "DEMO.ATR").string()}));
    EXPECT_TRUE(shows("Alt-F4 Quit"));
    press({"M-F4"});
    EXPECT_TRUE(shows("Press OK button to exit Korvan"));
    press({"Enter"});
    EXPECT_EQ(session().waitForExit(), 0);
    EXPECT_EQ(textRows(session().capture()), std::vector<std::string>{}) << session().capture();
}

}  // namespace
