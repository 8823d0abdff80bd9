// The text file viewer: its reading rules, its window, scrolling and closing.
#include "views/fileview.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/disk/messages.h"
#include "tests/support/files.h"
#include "tests/support/tempdir.h"
#include "tests/tv/testapp.h"

namespace {

// Copies the lines in order into plain strings, so that a whole file can be compared, and printed
// on failure, as one value.
std::vector<std::string> linesOf(const TFileViewer& v) {
    std::vector<std::string> lines;
    for (ccIndex i = 0; i < v.fileLines->getCount(); ++i) lines.emplace_back(v.fileLines->at(i));
    return lines;
}

// Repeats the whole string and not a single byte: 300 times "é" is 300 characters but 600 bytes,
// which the length cases rely on.
std::string repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// n characters that tell their positions apart: 'a' + i % 26.
std::string letters(int n, int from = 0) {
    // With from, the pattern continues from an earlier piece: letters(1, 256) is the one character
    // 'a' + 256 % 26 = 'w', the 257th of letters(257).
    std::string s;
    for (int i = from; i < from + n; ++i) s += static_cast<char>('a' + i % 26);
    return s;
}

// Each case writes a file, lets the viewer read it in its constructor and compares the lines, the
// scroll limits and the messages. Lines break at a line feed or after 256 characters, and a line
// feed right after the 256th character belongs to the line it ends.
TEST(FileViewerReading, FileContentsBecomeTheseLines) {
    const std::string six = letters(600);
    struct Case {
        const char* name;
        std::string contents;
        std::vector<std::string> lines;
        // Counted in characters as the viewer splits them, not in bytes: the "é" case gives 256
        // although that line takes 512 bytes.
        int longest;
    } cases[] = {
        {"an empty file has no lines", "", {}, 0},
        {"lines end at line feeds", "one\ntwo\n", {"one", "two"}, 3},
        {"CR LF lines read as LF lines", "one\r\ntwo\r\n", {"one", "two"}, 3},
        {"every carriage return is dropped", "o\rne\r\n\r", {"one"}, 3},
        {"a last line without a line feed is kept", "one\ntwo", {"one", "two"}, 3},
        {"empty lines in the middle are kept", "one\n\n\ntwo\n", {"one", "", "", "two"}, 3},
        {"a lone line feed is one empty line", "\n", {""}, 0},
        {"Ctrl-Z ends the text", "one\ntw\x1Ao\nthree\n", {"one", "tw"}, 3},
        {"Ctrl-Z first leaves nothing",
         "\x1A"
         "one\n",
         {},
         0},
        {"a line of 256 characters and its line feed is one line", letters(256) + "\n", {letters(256)}, 256},
        {"the 257th character begins the next line", letters(257) + "\n", {letters(256), letters(1, 256)}, 256},
        {"a line of 600 characters is three lines, none lost",
         six,
         {six.substr(0, 256), six.substr(256, 256), six.substr(512)},
         256},
        {"512 characters and a line feed are two lines, no empty third",
         letters(512) + "\nx\n",
         {letters(256), letters(256, 256), "x"},
         256},
        {"a zero byte ends what its line shows", std::string("ab\0cd\nef\n", 9), {"ab", "ef"}, 2},
        {"a UTF-8 character counts as one", repeat("é", 300) + "\n", {repeat("é", 256), repeat("é", 44)}, 256},
        {"a byte that begins no character counts as one",
         repeat("\x80", 300),
         {repeat("\x80", 256), repeat("\x80", 44)},
         256},
        {"a character cut by the end of the file is kept as bytes", "ab\xE2\x94", {"ab\xE2\x94"}, 4},
        {"tabs and control codes are kept as they are", "a\tb\x01\n", {"a\tb\x01"}, 4},
    };
    kvtest::TempDir dir("korvan-view");
    for (const Case& c : cases) {
        kvtest::writeFile(dir.file("text"), c.contents);
        // Has to exist before the viewer, because a message about a failed read would come from
        // the constructor.
        ScriptedMessages msgs;
        // Null scroll bars and no owner: reading must work without a window around the viewer.
        TFileViewer v(TRect(0, 0, 40, 24), nullptr, nullptr, dir.file("text").c_str());
        EXPECT_TRUE(v.valid(cmValid)) << c.name;
        EXPECT_EQ(linesOf(v), c.lines) << c.name;
        EXPECT_EQ(v.limit.x, c.longest) << c.name;
        // The vertical limit is the number of lines, so an empty file gives 0.
        EXPECT_EQ(v.limit.y, static_cast<int>(c.lines.size())) << c.name;
        EXPECT_STREQ(v.fileName, dir.file("text").c_str()) << c.name;
        EXPECT_TRUE(msgs.shown.empty()) << c.name;
    }
}

// Both a missing file and a directory must fail. The directory is a case of its own because some
// systems let it be opened and fail only when it is read.
TEST(FileViewerReading, AFileThatCannotBeOpenedMakesAnInvalidViewer) {
    kvtest::TempDir dir("korvan-view");
    for (const std::string& path : {dir.file("nosuch"), dir.path()}) {
        ScriptedMessages msgs;
        TFileViewer v(TRect(0, 0, 40, 24), nullptr, nullptr, path.c_str());
        EXPECT_FALSE(v.valid(cmValid)) << path;
        // As even closing is refused, a viewer has to be checked before it goes into use, as
        // open() does below before inserting its window.
        EXPECT_FALSE(v.valid(cmClose)) << path << ": it refuses even to close";
        // One message in all, so the two calls of valid above add none. ASSERT stops here if the
        // list is empty, before shown[0] is read.
        ASSERT_EQ(msgs.shown.size(), 1u) << path;
        EXPECT_EQ(msgs.shown[0].text, "Invalid drive or directory") << path;
        EXPECT_EQ(msgs.shown[0].options, mfError | mfOKButton) << path;
        // The collection exists even after a failed open, so callers may ask for its count.
        EXPECT_EQ(v.fileLines->getCount(), 0) << path;
    }
}

TEST(FileViewerReading, ReadingStopsAtTheCollectionsLimit) {
    kvtest::TempDir dir("korvan-view");
    // Ten lines more than a collection may hold: the surplus is dropped and the viewer stays
    // valid.
    kvtest::writeFile(dir.file("text"), repeat("x\n", maxCollectionSize + 10));
    TFileViewer v(TRect(0, 0, 40, 24), nullptr, nullptr, dir.file("text").c_str());
    EXPECT_TRUE(v.valid(cmValid));
    EXPECT_EQ(v.fileLines->getCount(), maxCollectionSize);
}

// --- the window ---------------------------------------------------------------------------

// The window (1, 1, 43, 27) on the desktop below the menu bar: screen rows 2 to 27,
// the text in columns 2 to 41 from row 3.
constexpr int textX = 2;
constexpr int textY = 3;
// The window is 43 - 1 = 42 columns wide, and the frame takes one on each side.
constexpr int textWidth = 40;

// The screen has 50 rows because the window reaches down to row 27, beyond an ordinary 25-row
// screen.
struct FileWindowTest : ::testing::Test {
    HeadlessScreen hs{80, 50};
    TTestApp app;
    kvtest::TempDir dir{"korvan-view"};

    // Every call writes the same file. An earlier window keeps its text all the same, since the
    // viewer holds the lines it read when it was built.
    TFileWindow* open(const std::string& contents, const char* title = "README.TXT") {
        kvtest::writeFile(dir.file("text"), contents);
        auto* w = new TFileWindow(dir.file("text").c_str(), title);
        // EXPECT and not ASSERT, because ASSERT can be used only in functions that return void.
        EXPECT_TRUE(w->valid(cmValid));
        // From here the desktop owns the window; a test destroys it itself only when it must be
        // gone earlier.
        TProgram::deskTop->insert(w);
        return w;
    }
    std::string text(int rows) { return hs.screen.region(textX, textY, textX + textWidth, textY + rows); }
    // Has to be queued last before app.run(), which returns only once the program is told to quit.
    void quit() { hs.screen.pushKey(kbAltX); }
};

std::string padded(const std::string& s) {
    // The subtraction is unsigned, so s may have at most 40 bytes; counting bytes also limits this
    // to ASCII text.
    return s + std::string(textWidth - s.size(), ' ');
}

TEST_F(FileWindowTest, TheWindowShowsTheTextUnderItsTitleAndNumber) {
    TFileWindow* w = open("first line\nsecond\n\nlast");
    const short first = w->number;
    TFileWindow* w2 = open("x", "OTHER");
    EXPECT_EQ(w2->number, first + 1) << "each window gets the next number";
    // The second window would cover the first, whose text is read next.
    TObject::destroy(w2);
    // No event loop runs in this test, so the drawing has to be sent to the headless screen by
    // hand.
    TProgram::application->flushScreen();
    EXPECT_EQ(w->getBounds(), TRect(1, 1, 43, 27));
    const std::string top = hs.screen.region(1, 2, 44, 3);
    EXPECT_NE(top.find(" README.TXT "), std::string::npos) << top;
    EXPECT_EQ(text(5), padded("first line") + "\n" + padded("second") + "\n" + padded("") + "\n" + padded("last") +
                           "\n" + padded(""));
}

TEST_F(FileWindowTest, TheKeysScrollTheTextBothWays) {
    std::string contents;
    for (int i = 0; i < 60; ++i) contents += "line " + std::to_string(i) + (i == 1 ? letters(60) : "") + "\n";
    open(contents);
    std::vector<std::string> seen;
    // rows is captured by value because the queued call runs later, when look's parameter is gone.
    // Each picture is taken after the keys queued before it have been handled.
    auto look = [&](int rows) { hs.screen.pushCall([&, rows] { seen.push_back(text(rows)); }); };
    hs.screen.pushKey(kbRight);
    look(2);
    hs.screen.pushKey(kbEnd);
    look(2);
    // Back to column 0, or the page tests below would see blank rows.
    hs.screen.pushKey(kbHome);
    hs.screen.pushKey(kbPgDn);
    look(1);
    hs.screen.pushKey(kbCtrlPgDn);
    look(1);
    quit();
    app.run();
    const std::string long1 = "line 1" + letters(60);
    ASSERT_EQ(seen.size(), 4u);
    // One column right: lines shorter than the position are blank.
    EXPECT_EQ(seen[0], padded("ine 0") + "\n" + long1.substr(1, textWidth));
    // End: the longest line's end at the right edge.
    EXPECT_EQ(seen[1], padded("") + "\n" + long1.substr(long1.size() - textWidth));
    // A page down moves 23 rows (the height less one); the last page ends with line 59.
    EXPECT_EQ(seen[2], padded("line 23"));
    // The window's 26 rows less the frame leave 24 for text, so the last page starts at 60 - 24 =
    // 36.
    EXPECT_EQ(seen[3], padded("line 36"));
}

TEST_F(FileWindowTest, ControlCodesAreShownAsTheirScreenCodes) {
    open("a\tb\x01\n");
    TProgram::application->flushScreen();
    // The tab is not expanded: it fills one cell, which puts "b" in column 2 and the code 0x01 in
    // column 3.
    EXPECT_EQ(hs.screen.charAt(textX + 1, textY), 0x09);
    EXPECT_EQ(hs.screen.charAt(textX + 3, textY), 0x01);
}

// A converter writes UTF-8 or single-byte text: each file is shown by what it is, so
// code page 437 pairs that happen to form UTF-8 ("─┐" is C4 BF) keep their shapes.
TEST_F(FileWindowTest, UnicodeAndCodePage437TextEachShowAsWritten) {
    struct Case {
        const char* name;
        std::string contents;
        std::string shown;
    };
    // The choice is made for the whole file. In the last case C4 BF alone would be valid UTF-8,
    // but the C4 before a line feed is not, so the first line too is read as code page 437.
    const Case cases[] = {
        {"UTF-8 text shows its characters", "za\xC5\xBC\xC3\xB3\xC5\x82\xC4\x87\n", "zażółć"},
        {"code page 437 box drawing keeps its shapes", "\xDA\xC4\xBF\n\xC0\xC4\xD9\n", "┌─┐\n└─┘"},
        {"one byte that forms no UTF-8 makes the whole file single-byte", "\xC4\xBF\n\xC4\n", "─┐\n─"},
    };
    for (const Case& c : cases) {
        TFileWindow* w = open(c.contents);
        TProgram::application->flushScreen();
        std::string shown;
        for (int row = 0; row < 2; ++row) {
            std::string text = hs.screen.region(textX, textY + row, textX + 10, textY + row + 1);
            // On a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole
            // row is erased.
            text.erase(text.find_last_not_of(' ') + 1);
            // Blank rows are left out, so a one-line case gets no trailing line feed.
            if (!text.empty()) shown += (shown.empty() ? "" : "\n") + text;
        }
        EXPECT_EQ(shown, c.shown) << c.name;
        TObject::destroy(w);
    }
}

TEST_F(FileWindowTest, EscClosesTheWindow) {
    open("text\n", "CLOSE.ME");
    // Both flags start with the opposite of what is expected, so a queued call that did not run
    // fails the test.
    bool shownBefore = false;
    bool shownAfter = true;
    hs.screen.pushCall([&] { shownBefore = hs.screen.contains("CLOSE.ME"); });
    hs.screen.pushKey(kbEsc);
    hs.screen.pushCall([&] { shownAfter = hs.screen.contains("CLOSE.ME"); });
    quit();
    app.run();
    EXPECT_TRUE(shownBefore);
    EXPECT_FALSE(shownAfter);
}

TEST_F(FileWindowTest, AnEmptyFileGivesAValidWindowWithoutScrolling) {
    TFileWindow* w = open("");
    EXPECT_TRUE(w->valid(cmValid));
    TProgram::application->flushScreen();
    EXPECT_EQ(text(2), padded("") + "\n" + padded(""));
    hs.screen.pushKey(kbDown);
    hs.screen.pushKey(kbRight);
    // Starts empty, which differs from 40 blanks, so the comparison also shows that the queued
    // call ran.
    std::string after;
    hs.screen.pushCall([&] { after = text(1); });
    quit();
    app.run();
    EXPECT_EQ(after, padded(""));
}

}  // namespace
