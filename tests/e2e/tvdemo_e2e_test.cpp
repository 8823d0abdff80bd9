// The framework demo as a user meets it in a terminal: keys and clicks reach the menu
// bar, the status line and the focused window with the key codes the views expect.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "tests/support/screentext.h"
#include "tests/support/tmux.h"

namespace {

const std::string kDemo = KORVAN_TVDEMO_PATH;

// Interiors of the demo's two windows (screen columns and rows).
struct Area {
    int x0, y0, x1, y1;
};
constexpr Area kLeft{3, 4, 37, 20};
constexpr Area kRight{41, 4, 75, 20};

class DemoInTmux : public ::testing::Test {
protected:
    void SetUp() override {
        if (!TmuxSession::available()) {
            GTEST_SKIP() << "tmux is not installed";
        }
        // The demo starts in a directory of its own, for the file dialog.
        namespace fs = std::filesystem;
        work_ = fs::path(tmux_.directory()) / "work";
        fs::create_directories(work_ / "images");
        std::ofstream(work_ / "images" / "demo.atr") << "x";
        std::ofstream(work_ / "readme.txt") << "x";
        tmux_.setWorkingDirectory(work_.string());
        ASSERT_TRUE(tmux_.start({kDemo}));
        ASSERT_TRUE(tmux_.waitForText("F10 Menu")) << tmux_.capture();
    }

    // Waits until the area shows text; the screen when it never does.
    ::testing::AssertionResult shows(const Area& a, const std::string& text) {
        std::string last;
        for (int waited = 0; waited < 5000; waited += 25) {
            last = tmux_.capture();
            if (ScreenText(last).regionHas(a.x0, a.y0, a.x1, a.y1, text)) {
                return ::testing::AssertionSuccess();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        return ::testing::AssertionFailure() << "\"" << text << "\" never showed:\n" << last;
    }

    // A lone Esc is told from an Alt prefix by the pause after it, as when a person
    // types it.
    void pressEscape() {
        ASSERT_TRUE(tmux_.sendKeys({"Escape"}));
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }

    TmuxSession tmux_;
    std::filesystem::path work_;
};

TEST_F(DemoInTmux, KeysAndClicksReachTheRightViews) {
    // The right window was inserted last, so it has the focus.
    struct Key {
        const char* name;
        bool literal;
        std::string keys;
        const char* logged;
    };
    const Key keys[] = {
        {"Ctrl-Right", false, "C-Right", "key 7400"},
        {"Shift-F3", false, "S-F3", "key 5600"},
        {"keypad plus", false, "KP+", "key 4E2B"},
        {"main keyboard plus", true, "+", "key 0D2B"},
        {"Esc", false, "Escape", "key 011B"},
    };
    for (const Key& k : keys) {
        ASSERT_TRUE(k.literal ? tmux_.sendLiteral(k.keys) : tmux_.sendKeys({k.keys}));
        EXPECT_TRUE(shows(kRight, k.logged)) << k.name;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }

    // F10 opens the menu bar; Enter opens its first menu.
    ASSERT_TRUE(tmux_.sendKeys({"F10"}));
    ASSERT_TRUE(tmux_.sendKeys({"Enter"}));
    EXPECT_TRUE(shows(Area{0, 1, 30, 8}, "About"));
    pressEscape();
    pressEscape();

    // An Alt letter opens its menu; its hint shows on the status line.
    ASSERT_TRUE(tmux_.sendKeys({"M-w"}));
    EXPECT_TRUE(shows(Area{0, 1, 40, 8}, "Zoom"));
    EXPECT_TRUE(shows(Area{0, 49, 80, 50}, "Moves to the next window"));
    pressEscape();
    pressEscape();

    // Tab is the Next item's key: the left window takes the focus.
    ASSERT_TRUE(tmux_.sendKeys({"Tab"}));
    ASSERT_TRUE(tmux_.sendLiteral("z"));
    EXPECT_TRUE(shows(kLeft, "key 2C7A"));

    // The first click on the passive right window makes it active; the next one
    // reaches its interior at the local cell.
    ASSERT_TRUE(tmux_.sendLiteral("\033[<0;46;8M\033[<0;46;8m"));
    EXPECT_TRUE(shows(Area{40, 3, 76, 4}, "\u2550 Right \u2550"));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ASSERT_TRUE(tmux_.sendLiteral("\033[<0;46;8M\033[<0;46;8m"));
    EXPECT_TRUE(shows(kRight, "mouse 4,3"));

    // The dialog from the status line; Enter, the command that ends it.
    ASSERT_TRUE(tmux_.sendKeys({"F2"}));
    EXPECT_TRUE(shows(Area{20, 9, 60, 17}, "Dialog"));
    ASSERT_TRUE(tmux_.sendKeys({"Enter"}));
    ASSERT_TRUE(tmux_.sendKeys({"M-x"}));
    EXPECT_EQ(tmux_.waitForExit(), 0) << tmux_.capture();
}

TEST_F(DemoInTmux, FileDialogEntersADirectoryAndChoosesAFileByKeys) {
    ASSERT_TRUE(tmux_.sendKeys({"F3"}));
    EXPECT_TRUE(shows(Area{0, 1, 80, 49}, "Open a file"));
    EXPECT_TRUE(shows(Area{0, 1, 80, 49}, "images/"));
    // Tab to the list, then down to "images/" (after "../") and Enter enters it.
    ASSERT_TRUE(tmux_.sendKeys({"Tab"}));
    ASSERT_TRUE(tmux_.sendKeys({"Down"}));
    ASSERT_TRUE(tmux_.sendKeys({"Enter"}));
    EXPECT_TRUE(shows(Area{0, 1, 80, 49}, "demo.atr"));
    ASSERT_TRUE(tmux_.sendKeys({"Down"}));
    ASSERT_TRUE(tmux_.sendKeys({"Enter"}));
    EXPECT_TRUE(shows(kRight, "/work/images/demo.atr"));
    ASSERT_TRUE(tmux_.sendKeys({"M-x"}));
    EXPECT_EQ(tmux_.waitForExit(), 0) << tmux_.capture();
}

TEST_F(DemoInTmux, AMessageBoxIsAnsweredWithTheMouse) {
    ASSERT_TRUE(tmux_.sendKeys({"F7"}));
    EXPECT_TRUE(shows(Area{0, 1, 80, 49}, "Keep going?"));
    // The box is 40 by 9, centred on the desktop (rows 1 to 48): its buttons lie on
    // screen row 1 + 19 + 6 = 26; "No" is the second of three, from column 20 + 15.
    ScreenText screen(tmux_.capture());
    int row = -1;
    int col = -1;
    for (int y = 0; y < 50 && row < 0; ++y) {
        std::string line = screen.text(y, 0, 80);
        if (line.find(" No ") != std::string::npos && line.find("Yes") != std::string::npos) {
            row = y;
            for (int x = 0; x < 80; ++x) {
                if (screen.text(y, x, x + 2) == "No") col = x;
            }
        }
    }
    ASSERT_GE(row, 0) << tmux_.capture();
    std::string click = "\033[<0;" + std::to_string(col + 1) + ";" + std::to_string(row + 1) + "M" + "\033[<0;" +
                        std::to_string(col + 1) + ";" + std::to_string(row + 1) + "m";
    ASSERT_TRUE(tmux_.sendLiteral(click));
    EXPECT_TRUE(shows(kRight, "answer no"));
    ASSERT_TRUE(tmux_.sendKeys({"M-x"}));
    EXPECT_EQ(tmux_.waitForExit(), 0) << tmux_.capture();
}

// The controls dialog lies at columns 10 to 69 and screen rows 6 to 25 (its shadow
// two columns and a row beyond); its list at columns 52 to 66, rows 13 to 20.
constexpr Area kControls{10, 6, 72, 27};
constexpr Area kControlsList{52, 13, 67, 21};

std::string regionOf(const std::string& capture, const Area& a) {
    ScreenText screen(capture);
    std::string out;
    for (int y = a.y0; y < a.y1; ++y) out += screen.text(y, a.x0, a.x1) + "\n";
    return out;
}

TEST_F(DemoInTmux, TheWheelScrollsTheListOfTheControlsDialog) {
    ASSERT_TRUE(tmux_.sendKeys({"F4"}));
    EXPECT_TRUE(shows(kControlsList, "ALPHA.DAT"));
    ASSERT_TRUE(tmux_.sendLiteral("\033[<65;55;15M"));  // one notch down over the list
    EXPECT_TRUE(shows(kControlsList, "JULIET.DAT"));
    EXPECT_FALSE(ScreenText(tmux_.capture()).regionHas(52, 13, 67, 21, "ALPHA.DAT")) << tmux_.capture();
    pressEscape();
    ASSERT_TRUE(tmux_.sendKeys({"M-x"}));
    EXPECT_EQ(tmux_.waitForExit(), 0) << tmux_.capture();
}

TEST_F(DemoInTmux, TheControlsDialogComesBackWholeAfterTheTerminalShrankAndGrew) {
    ASSERT_TRUE(tmux_.sendKeys({"F4"}));
    EXPECT_TRUE(shows(kControls, "Every control of the framework"));
    const std::string before = regionOf(tmux_.capture(), kControls);
    ASSERT_TRUE(tmux_.resize(60, 20));
    EXPECT_TRUE(shows(Area{0, 0, 60, 20}, "Every control of the framework"));
    ASSERT_TRUE(tmux_.resize(80, 50));
    std::string after;
    for (int waited = 0; waited < 5000 && after != before; waited += 25) {
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
        after = regionOf(tmux_.capture(), kControls);
    }
    EXPECT_EQ(after, before);
    pressEscape();
    ASSERT_TRUE(tmux_.sendKeys({"M-x"}));
    EXPECT_EQ(tmux_.waitForExit(), 0) << tmux_.capture();
}

}  // namespace
