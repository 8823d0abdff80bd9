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

#include <signal.h>

#include "screentext.h"
#include "tests/support/tmux.h"

namespace fs = std::filesystem;

namespace {

std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class KorvanInTmux : public ::testing::Test {
protected:
    void SetUp() override {
        if (!TmuxSession::available()) {
            GTEST_SKIP() << "tmux is not installed";
        }
        const char* t = std::getenv("KORVAN_TREE");
        ASSERT_NE(t, nullptr);
        // A copy of the runnable tree, so that the settings file may change.
        treeDir_ = fs::path(tmux_.directory()) / "korvan";
        fs::copy(t, treeDir_, fs::copy_options::recursive);
    }

    bool start(std::vector<std::string> args = {}) {
        args.insert(args.begin(), (treeDir_ / "korvan").string());
        return tmux_.start(args);
    }
    ::testing::AssertionResult shows(const std::string& text, int timeoutMs = 8000) {
        if (tmux_.waitForText(text, timeoutMs)) {
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure() << "\"" << text << "\" never showed:\n" << tmux_.capture();
    }
    // Keys sent one at a time, with the pause a person leaves (a lone Esc is told
    // from an Alt prefix by it).
    void press(std::initializer_list<const char*> keys) {
        for (const char* k : keys) {
            ASSERT_TRUE(tmux_.sendKeys({k}));
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
        }
    }

    TmuxSession tmux_;
    fs::path treeDir_;
};

TEST_F(KorvanInTmux, WithoutArgumentsTheAboutBoxShowsAndOkClosesIt) {
    ASSERT_TRUE(start());
    EXPECT_TRUE(shows("Korvan 2.5"));
    // The second line wraps inside the 48-column box.
    EXPECT_TRUE(shows("Utility for 8-bit Atari ATR (XFD) disk"));
    EXPECT_TRUE(shows("images & 5.25 DD disks."));
    EXPECT_TRUE(shows("Use with Atari emulators, SIO2PC, APE, etc."));
    press({"Enter"});
    for (int i = 0; i < 40 && tmux_.capture().find("Korvan 2.5") != std::string::npos; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_EQ(tmux_.capture().find("Korvan 2.5"), std::string::npos) << tmux_.capture();
    press({"M-F4", "Enter"});
    EXPECT_EQ(tmux_.waitForExit(), 0);
}

TEST_F(KorvanInTmux, WithAnImageNoAboutBoxAndTheHintOfOpenImage) {
    ASSERT_TRUE(start({(treeDir_ / "DEMO.ATR").string()}));
    EXPECT_TRUE(shows("Alt-F4 Quit"));
    EXPECT_EQ(tmux_.capture().find("Korvan 2.5"), std::string::npos);
    press({"M-d", "Down", "Down"});
    EXPECT_TRUE(shows("Open atari disk image file (XLFormer format)"));
    press({"Escape", "Escape", "M-F4", "Enter"});
    EXPECT_EQ(tmux_.waitForExit(), 0);
}

TEST_F(KorvanInTmux, F4OpensAnImageChosenByKeys) {
    fs::create_directory(treeDir_ / "images");
    fs::copy_file(treeDir_ / "DEMO.ATR", treeDir_ / "images" / "second.atr");
    ASSERT_TRUE(start({(treeDir_ / "DEMO.ATR").string()}));
    EXPECT_TRUE(shows("Alt-F4 Quit"));
    press({"F4"});
    EXPECT_TRUE(shows("Open disk image"));
    EXPECT_TRUE(shows("Image file name"));
    ASSERT_TRUE(tmux_.sendLiteral("images/second.atr"));
    press({"Enter"});
    // The working directory follows the image that was opened.
    std::string ini;
    for (int i = 0; i < 100; ++i) {
        ini = readFile(treeDir_ / "KORVAN.INI");
        if (ini.find("Katalog_roboczy=" + (treeDir_ / "images").string()) != std::string::npos) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_NE(ini.find("Katalog_roboczy=" + (treeDir_ / "images").string() + "\n"), std::string::npos) << ini;
    press({"M-F4", "Enter"});
    EXPECT_EQ(tmux_.waitForExit(), 0);
}

TEST_F(KorvanInTmux, OptionsDialogChangesAndSavesOkna) {
    ASSERT_TRUE(start({(treeDir_ / "DEMO.ATR").string()}));
    EXPECT_TRUE(shows("Alt-F4 Quit"));
    press({"M-o", "Enter"});
    EXPECT_TRUE(shows("Korvan options"));
    press({"Space", "M-s"});  // Directory off, then Save
    std::string ini;
    for (int i = 0; i < 100; ++i) {
        ini = readFile(treeDir_ / "KORVAN.INI");
        if (ini.find("Okna=6") != std::string::npos) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_NE(ini.find("Okna=6\n"), std::string::npos) << ini;
    press({"M-F4", "Enter"});
    EXPECT_EQ(tmux_.waitForExit(), 0);
}

TEST_F(KorvanInTmux, QuitAsksFirstAndEndsCleanly) {
    ASSERT_TRUE(start({(treeDir_ / "DEMO.ATR").string()}));
    EXPECT_TRUE(shows("Alt-F4 Quit"));
    press({"M-F4"});
    EXPECT_TRUE(shows("Press OK button to exit Korvan"));
    press({"Escape"});
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(tmux_.capture().find("Press OK button"), std::string::npos) << "Esc keeps Korvan running";
    EXPECT_EQ(tmux_.waitForExit(300), -1);
    press({"M-F4"});
    EXPECT_TRUE(shows("Press OK button to exit Korvan"));
    press({"Enter"});
    EXPECT_EQ(tmux_.waitForExit(), 0);
    // The terminal is given back: Korvan's screen is gone.
    EXPECT_EQ(tmux_.capture().find("Alt-F4 Quit"), std::string::npos) << tmux_.capture();
}

TEST_F(KorvanInTmux, EndedBySignalTheTerminalIsGivenBackWithoutMouseReports) {
    for (int sig : {SIGTERM, SIGINT}) {
        TmuxSession tmux;
        fs::path tree = fs::path(tmux.directory()) / "korvan";
        fs::copy(treeDir_, tree, fs::copy_options::recursive);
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
    fs::path tree = fs::path(tmux.directory()) / "korvan";
    fs::copy(treeDir_, tree, fs::copy_options::recursive);
    ASSERT_TRUE(tmux.start({(tree / "korvan").string(), (tree / "DEMO.ATR").string()}));
    ASSERT_TRUE(tmux.waitForText("Alt-F4 Quit")) << tmux.capture();
    for (const char* k : {"M-o", "Enter"}) {
        ASSERT_TRUE(tmux.sendKeys({k}));
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
    }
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
    // A click on Save (column 25, row 18; reports count from 1).
    ASSERT_TRUE(tmux.sendLiteral("\033[<0;26;19M\033[<0;26;19m"));
    std::string ini;
    for (int i = 0; i < 100; ++i) {
        ini = readFile(tree / "KORVAN.INI");
        if (ini.find("Okna=6") != std::string::npos) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_NE(ini.find("Okna=6\n"), std::string::npos) << ini << tmux.capture();
    for (const char* k : {"M-F4", "Enter"}) {
        ASSERT_TRUE(tmux.sendKeys({k}));
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
    }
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
    ASSERT_TRUE(tmux_.start(belowAnEmptyRow({"/usr/bin/env", "TERM=dumb", (treeDir_ / "korvan").string()})));
    EXPECT_EQ(tmux_.waitForExit(), 1);
    EXPECT_EQ(textRows(tmux_.capture()),
              std::vector<std::string>{"Cannot use the terminal \"dumb\": it cannot address the cursor."})
        << tmux_.capture();
}

TEST_F(KorvanInTmux, OnATerminalWithoutAnAlternateScreenTheScreenIsClearedAtExit) {
    ASSERT_TRUE(
        tmux_.start({"/usr/bin/env", "TERM=vt100", (treeDir_ / "korvan").string(), (treeDir_ / "DEMO.ATR").string()}));
    EXPECT_TRUE(shows("Alt-F4 Quit"));
    press({"M-F4"});
    EXPECT_TRUE(shows("Press OK button to exit Korvan"));
    press({"Enter"});
    EXPECT_EQ(tmux_.waitForExit(), 0);
    EXPECT_EQ(textRows(tmux_.capture()), std::vector<std::string>{}) << tmux_.capture();
}

}  // namespace
