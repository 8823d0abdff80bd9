// The terminal backend as a user meets it: keyecho runs in tmux (80x50, TERM
// tmux-256color), keys and mouse reports are typed into the pane, and the events it
// logs are compared, one row per input.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/tmux.h"

namespace {

// Checks what the terminal backend makes of real terminal input by running keyecho in a tmux pane
// and reading two results: the log of events and the captured screen. Input goes in as tmux key
// names or raw bytes, and the tests poll the log or the screen before they judge, because keyecho
// runs as a separate process. The fixture gives each of its tests a fresh session and log, so line
// numbers in the log start at zero; the monochrome test builds its own session to choose another
// TERM.
const std::string kKeyecho = KORVAN_KEYECHO_PATH;  // set by the build

// Opens the file afresh on each call, so a poll sees what keyecho has appended since. A file that
// cannot be opened gives an empty list, which waitForLines takes as no lines yet.
std::vector<std::string> readLines(const std::string& path) {
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// Waits until the log holds at least n complete lines; its lines then.
std::vector<std::string> waitForLines(const std::string& path, std::size_t n) {
    std::vector<std::string> lines;
    // Up to 500 reads with 20 ms between them, so about 10 seconds plus the time spent reading. On
    // a timeout the last, shorter list is returned, so callers must check the size before they
    // index it.
    for (int waited = 0; waited < 10000; waited += 20) {
        lines = readLines(path);
        if (lines.size() >= n) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return lines;
}

struct Input {
    const char* name;
    bool literal;                  // typed as bytes (send-keys -l) or a tmux key name
    std::string keys;
    // The log lines this input yields, in order; their number also tells the test how long to
    // wait.
    std::vector<std::string> expected;
};

// All rows go to one running keyecho. Mouse reports count cells from 1: in SGR form "0;11;6" is
// button 0 at cell 10,5, with a final M for press and m for release, and 32 added to the button
// marks motion. X10 form packs each value into a byte with 32 added: in " 5(" the space is button
// 0, '5' (53) is column 21 and '(' (40) is row 8, so cell 20,7; '#' (35) gives 3, a release.
// Clicks in different rows use different cells, so that just the intended pair counts as a double
// click.
const Input kInputs[] = {
    {"F10 is kbF10", false, "F10", {"key 4400 ctrl 0000"}},
    {"Alt-D is kbAltD", false, "M-d", {"key 2000 ctrl 0008"}},
    {"Ctrl-Right is kbCtrlRight", false, "C-Right", {"key 7400 ctrl 0004"}},
    {"Shift-F3 is kbShiftF3", false, "S-F3", {"key 5600 ctrl 0003"}},
    {"Shift-F5 is kbShiftF5", false, "S-F5", {"key 5800 ctrl 0003"}},
    {"Ctrl-F5 is kbCtrlF5", false, "C-F5", {"key 6200 ctrl 0004"}},
    {"Alt-F4 is kbAltF4", false, "M-F4", {"key 6B00 ctrl 0008"}},
    {"keypad plus is kbGrayPlus", false, "KP+", {"key 4E2B ctrl 0000"}},
    {"keypad minus is kbGrayMinus", false, "KP-", {"key 4A2D ctrl 0000"}},
    {"keypad star is the keypad star", false, "KP*", {"key 372A ctrl 0000"}},
    {"keypad plus typed as its sequence is kbGrayPlus", true, "\033Ok", {"key 4E2B ctrl 0000"}},
    {"the main keyboard plus is not kbGrayPlus", true, "+", {"key 0D2B ctrl 0000"}},
    {"the main keyboard minus is not kbGrayMinus", true, "-", {"key 0C2D ctrl 0000"}},
    {"Esc is kbEsc", false, "Escape", {"key 011B ctrl 0000"}},
    {"Tab is kbTab", false, "Tab", {"key 0F09 ctrl 0000"}},
    {"Shift-Tab is kbShiftTab", false, "BTab", {"key 0F00 ctrl 0003"}},
    {"Enter is kbEnter", false, "Enter", {"key 1C0D ctrl 0000"}},
    {"Ctrl-PgDn is kbCtrlPgDn", false, "C-NPage", {"key 7600 ctrl 0004"}},
    {"Ctrl-PgUp is kbCtrlPgUp", false, "C-PPage", {"key 8400 ctrl 0004"}},
    {"Ins is kbIns", false, "IC", {"key 5200 ctrl 0000"}},
    {"Del is kbDel", false, "DC", {"key 5300 ctrl 0000"}},
    {"Backspace is kbBack", false, "BSpace", {"key 0E08 ctrl 0000"}},
    {"Shift-Left is Left with Shift", false, "S-Left", {"key 4B00 ctrl 0003"}},
    {"Up is kbUp", false, "Up", {"key 4800 ctrl 0000"}},
    {"a letter carries its scan code", true, "a", {"key 1E61 ctrl 0000"}},
    {"a Polish letter arrives with its text", true, "\u017C", {"key 0000 ctrl 0000 text \u017C"}},
    {"a letter of code page 437 arrives with its screen code and text", true, "\u00E9",
     {"key 0082 ctrl 0000 text \u00E9"}},
    {"a double-width character arrives with its text", true, "\u65E5", {"key 0000 ctrl 0000 text \u65E5"}},
    {"Ctrl-F is kbCtrlF", false, "C-f", {"key 2106 ctrl 0004"}},
    {"an SGR left click is a press and a release at the 0-based cell", true,
     "\033[<0;11;6M\033[<0;11;6m", {"mouse down 10,5 b1 f0", "mouse up 10,5 b0 f0"}},
    {"an X10 left click is a press and a release at the 0-based cell", true,
     "\033[M 5(\033[M#5(", {"mouse down 20,7 b1 f0", "mouse up 20,7 b0 f0"}},
    {"an SGR right click holds the right button", true, "\033[<2;5;3M\033[<2;5;3m",
     {"mouse down 4,2 b2 f0", "mouse up 4,2 b0 f0"}},
    {"an SGR drag is a move with the button held", true, "\033[<0;41;21M\033[<32;43;21M\033[<0;43;21m",
     {"mouse down 40,20 b1 f0", "mouse move 42,20 b1 f1", "mouse up 42,20 b0 f0"}},
    {"two quick clicks on one cell make a double click", true,
     "\033[<0;31;11M\033[<0;31;11m\033[<0;31;11M\033[<0;31;11m",
     {"mouse down 30,10 b1 f0", "mouse up 30,10 b0 f0", "mouse down 30,10 b1 f2", "mouse up 30,10 b0 f0"}},
};

// Spells out the escape byte so that a failure message does not send control sequences to the
// terminal showing it: "\033Ok" becomes "ESCOk".
std::string shown(const std::string& keys) {
    std::string out;
    for (char c : keys) {
        out += c == '\033' ? std::string("ESC") : std::string(1, c);
    }
    return out;
}

class KeyechoInTmux : public ::testing::Test {
protected:
    void SetUp() override {
        if (!TmuxSession::available()) {
            GTEST_SKIP() << "tmux is not installed";
        }
        log_ = tmux_.directory() + "/events.log";
        ASSERT_TRUE(tmux_.start({kKeyecho, log_})) << "tmux could not start " << kKeyecho;
        // The title is drawn after the log is open and the backend is running, so input sent from
        // here on reaches keyecho.
        ASSERT_TRUE(tmux_.waitForText("keyecho ready")) << tmux_.capture();
    }

    TmuxSession tmux_;
    std::string log_;
};

TEST_F(KeyechoInTmux, EachInputIsLoggedAsItsEvent) {
    std::size_t seen = 0;
    for (const Input& in : kInputs) {
        // The next input is sent after the lines of this one have arrived. Otherwise the Esc row
        // could run together with the key after it, since Esc followed by a key is also how a
        // terminal sends Alt.
        ASSERT_TRUE(in.literal ? tmux_.sendLiteral(in.keys) : tmux_.sendKeys({in.keys})) << in.name;
        const std::vector<std::string> lines = waitForLines(log_, seen + in.expected.size());
        // Must stay fatal: the slice below would run past the end of a shorter list.
        ASSERT_GE(lines.size(), seen + in.expected.size())
            << in.name << "; sent " << shown(in.keys) << "; screen:\n" << tmux_.capture();
        const std::vector<std::string> got(lines.begin() + static_cast<long>(seen),
                                           lines.begin() + static_cast<long>(seen + in.expected.size()));
        EXPECT_EQ(got, in.expected) << in.name << "; sent " << shown(in.keys);
        seen += in.expected.size();
    }
    EXPECT_EQ(readLines(log_).size(), seen) << "no events beyond the expected ones";
    ASSERT_TRUE(tmux_.sendKeys({"C-q"}));
    EXPECT_EQ(tmux_.waitForExit(), 0) << tmux_.capture();
}

TEST_F(KeyechoInTmux, ScreenShowsCodePageCharactersInColour) {
    const std::string plain = tmux_.capture();
    EXPECT_NE(plain.find("\u2550\u2550\u2550\u2550"), std::string::npos) << plain;
    const std::string coloured = tmux_.capture(true);
    // Attribute 0x1E: yellow (bright brown) on blue, as 16-colour SGR codes.
    EXPECT_NE(coloured.find("\033[93m\033[44mkeyecho ready"), std::string::npos)
        << coloured;
}

TEST_F(KeyechoInTmux, DoubleWidthCharactersNeverShiftTheRow) {
    // Row 1 shows three double-width characters and a bar after them; every event
    // overwrites the right half of the first one, or puts it back.
    auto row1 = [this] {
        const std::string screen = tmux_.capture();
        const std::size_t start = screen.find('\n') + 1;
        return screen.substr(start, screen.find('\n', start) - start);
    };
    const std::string line(20, ' ');
    const std::string doubleLine = "\u2550\u2550\u2550\u2550\u2550\u2550\u2550\u2550\u2550\u2550"
                                   "\u2550\u2550\u2550\u2550\u2550\u2550\u2550\u2550\u2550\u2550";
    // The cut is in bytes, not columns: 20 line characters of 3 bytes, then 2 spaces, three
    // characters of 3 bytes and the bar, 60 + 12 = 72.
    EXPECT_EQ(row1().substr(0, doubleLine.size() + 12), doubleLine + "  \u65E5\u672C\u8A9E|");
    // Any logged event raises keyecho's count and redraws. At an odd count it writes 'a' into
    // column 23, the right half of the character that starts at column 22.
    ASSERT_TRUE(tmux_.sendLiteral("x"));
    ASSERT_TRUE(tmux_.waitForText("events: 1")) << tmux_.capture();
    // This row is a byte shorter, 2 + 1 + 1 + 3 + 3 + 1 = 11 after the double line, so it matches
    // only if the captured row ends at the bar.
    EXPECT_EQ(row1().substr(0, doubleLine.size() + 12), doubleLine + "  ?a\u672C\u8A9E|")
        << "half a character: a stand-in, and the rest in place";
    ASSERT_TRUE(tmux_.sendLiteral("x"));
    ASSERT_TRUE(tmux_.waitForText("events: 2")) << tmux_.capture();
    EXPECT_EQ(row1().substr(0, doubleLine.size() + 12), doubleLine + "  \u65E5\u672C\u8A9E|");
}

TEST_F(KeyechoInTmux, ResizeIsReportedWithTheNewSize) {
    ASSERT_TRUE(tmux_.resize(100, 40));
    const std::vector<std::string> lines = waitForLines(log_, 1);
    ASSERT_FALSE(lines.empty()) << tmux_.capture();
    EXPECT_EQ(lines[0], "resize 100x40");
}

TEST_F(KeyechoInTmux, AfterASuspendTheScreenAndTheKeypadAreBack) {
    ASSERT_TRUE(tmux_.sendKeys({"C-z"}));
    std::vector<std::string> lines = waitForLines(log_, 1);
    ASSERT_EQ(lines, std::vector<std::string>{"resumed"}) << tmux_.capture();
    // keyecho logs "resumed" before it redraws, so the log line alone does not prove that the
    // screen is back; the new count does.
    ASSERT_TRUE(tmux_.waitForText("events: 1"));
    const std::string screen = tmux_.capture();
    EXPECT_EQ(screen.find("in the shell"), std::string::npos) << "the whole screen is repainted:\n" << screen;
    EXPECT_NE(screen.find("keyecho ready"), std::string::npos) << screen;
    // The keypad key and the mouse report each depend on a terminal mode that must be on again
    // after the suspend.
    ASSERT_TRUE(tmux_.sendKeys({"KP+"}));
    ASSERT_TRUE(tmux_.sendLiteral("\033[<0;3;4M"));
    lines = waitForLines(log_, 3);
    EXPECT_EQ(lines, (std::vector<std::string>{"resumed", "key 4E2B ctrl 0000", "mouse down 2,3 b1 f0"}));
}

TEST_F(KeyechoInTmux, QuitsOnCtrlQWithStatusZero) {
    ASSERT_TRUE(tmux_.sendKeys({"C-q"}));
    EXPECT_EQ(tmux_.waitForExit(), 0) << tmux_.capture();
}

TEST(KeyechoOnAMonochromeTerminal, ShowsAttributesAsBoldAndReverse) {
    if (!TmuxSession::available()) {
        GTEST_SKIP() << "tmux is not installed";
    }
    TmuxSession tmux;
    const std::string log = tmux.directory() + "/events.log";
    // env sets TERM inside the pane, so keyecho alone takes the terminal for a vt100.
    ASSERT_TRUE(tmux.start({"/usr/bin/env", "TERM=vt100", kKeyecho, log}));
    ASSERT_TRUE(tmux.waitForText("keyecho ready")) << tmux.capture();
    // Attribute 0x1E: a background is reverse video, a bright foreground bold.
    const std::string coloured = tmux.capture(true);
    EXPECT_NE(coloured.find("\033[1;7mkeyecho ready"), std::string::npos) << coloured;
    // Keys the terminfo entry lacks still arrive through the decoder.
    ASSERT_TRUE(tmux.sendKeys({"F10"}));
    EXPECT_EQ(waitForLines(log, 1), std::vector<std::string>{"key 4400 ctrl 0000"});
}

}  // namespace
