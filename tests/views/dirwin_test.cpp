// The directory window on the headless screen: its rows, header, free-sector line and
// title for both file systems, its colours, the commands that keys and clicks become,
// its size limits, and a listing that changed behind its back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "disk/disk.h"
#include "disk/memdev.h"
#include "tests/support/imagebuilder.h"
#include "tests/tv/testapp.h"
#include "tv/codepage.h"
#include "views/dirwin.h"

using namespace imgbuild;

namespace {

// The window as the application places it: (1, 1) on the desktop, which begins on
// screen row 1. Its interior starts at screen column 2, row 3; the header is on
// row 3, the list from row 4, and a row's text from column 3 (the list keeps one
// column of indent).
constexpr int winX = 1;
constexpr int winY = 2;
constexpr int winH = 20;
constexpr int headerY = winY + 1;
constexpr int listY = winY + 2;

std::unique_ptr<TAtariDisk> diskOf(const DiskImage& img) {
    const Bytes bytes = img.atr();
    auto dev = TMemoryDevice::FromImage(bytes.data(), bytes.size(), true);
    return std::make_unique<TAtariDisk>(std::move(dev), "test");
}

// Atari DOS 2.x: a file, a deleted file, a subdirectory, a file without an
// extension, and DOS.SYS locked in slot 5 (37 sectors from sector 4, as its entry
// says).
DiskImage adosFixture() {
    AdosBuilder b(AdosBuilder::Density::Single);
    b.addFile("README", "TXT", patternBytes(300));
    b.addDeleted("OLD", "BAK", patternBytes(100));
    b.setEntry(2, 0x50, 8, 0x190, "GAMES", "");
    b.addFile("AUTORUN", "SYS", patternBytes(130));
    b.addFile("NOTES", "", patternBytes(10));
    b.setEntry(5, 0x60, 37, 4, "DOS", "SYS");
    return b.image();
}

// SpartaDOS: a file of 100,000 bytes dated as real disks keep it (two-digit year),
// a locked file, and a subdirectory.
DiskImage spartaFixture() {
    SpartaBuilder b(256, 720);
    int big = b.addFile(SpartaBuilder::mainDir, "BIG", "DAT", patternBytes(100000));
    const std::uint8_t date[3] = {21, 2, 17};
    const std::uint8_t time[3] = {9, 5, 30};
    b.setEntryDate(big, date, time);
    b.addFile(SpartaBuilder::mainDir, "KEEP", "COM", patternBytes(5), 0x09);
    b.addDir(SpartaBuilder::mainDir, "GAMES");
    return b.build();
}

struct DirWinTest : ::testing::Test {
    DirWinTest() { codepage::setAtascii(false); }
    ~DirWinTest() override { codepage::setAtascii(false); }

    TDirWin* open(TAtariDisk& disk, int width) {
        auto* w = new TDirWin(TRect(winX, winY - 1, winX + width, winY - 1 + winH), &disk, &app);
        TProgram::deskTop->insert(w);
        app.flushScreen();
        return w;
    }
    // The interior columns of the window's rows y0..y1-1.
    std::string interior(int width, int y0, int y1) const { return screen.region(winX + 1, y0, winX + width - 1, y1); }

    HeadlessScreen hs{80, 50};
    THeadlessBackend& screen = hs.screen;
    TTestApp app;
};

}  // namespace

TEST_F(DirWinTest, DosRowsHeaderTitleAndFreeSectorsAt34Columns) {
    auto disk = diskOf(adosFixture());
    ASSERT_EQ(disk->ReadDir(1, 0), 1);
    disk->GetDir()->at(5)->mark = 1;
    TDirWin* w = open(*disk, 34);
    EXPECT_EQ(w->title, "MAIN");
    EXPECT_NE(screen.text(winX, winY, 34).find(" MAIN "), std::string::npos) << screen.text(winX, winY, 34);
    // The header is cut after the length's divider, and so are the rows: entries of
    // this file system carry no date or time.
    EXPECT_EQ(interior(34, headerY, listY + 7),
              "  No│S   Name     │Start│Length│\n"
              "   0│ README  .TXT│    4│     3│\n"
              "   1│↕OLD     .BAK│    7│     1│\n"
              "   2│>GAMES   .   │  190│     8│\n"
              "   3│ AUTORUN .SYS│    8│     2│\n"
              "   4│ NOTES   .   │    A│     1│\n"
              " ⌂ 5│*DOS     .SYS│    4│    37│\n"
              "                                ");
    EXPECT_EQ(interior(34, winY + winH - 2, winY + winH - 1), "  701 FREE SECTORS              ");
}

// The slot and length columns hold the largest a SpartaDOS directory can have:
// 4 digits of slot, 8 of length (24 bits of bytes).
TEST_F(DirWinTest, SpartaRowsShowDatesAndTimesAsStoredAt56Columns) {
    auto disk = diskOf(spartaFixture());
    ASSERT_EQ(disk->ReadDir(0, 0), 1);
    open(*disk, 56);
    EXPECT_EQ(interior(56, headerY, listY + 4),
              "    No│S   Name     │Start│  Length│  Date  │  Time  │\n"
              "     0│ BIG     .DAT│    6│  100000│21-02-17│09:05:30│\n"
              "     1│*KEEP    .COM│  191│       5│00-00-00│00:00:00│\n"
              "     2│>GAMES   .   │  193│       0│00-00-00│00:00:00│\n"
              "                                                      ");
    EXPECT_EQ(interior(56, winY + winH - 2, winY + winH - 1).substr(0, 20), "  315 FREE SECTORS  ");
}

// A directory of 150 entries and a file of 16,000,000 bytes: every row as wide
// as the header, the dividers in their columns and the length whole.
TEST_F(DirWinTest, SpartaRowsOfTheLargestSlotAndLengthFitTheirColumns) {
    TFile big(static_cast<char>(fsInUse), "BIGFILE ", "DAT", 149, 16000000, 0x1234);
    TFile small(static_cast<char>(fsInUse), "A       ", "   ", 9999, 99999999, 5);
    const TDirColumns cols = dirColumnsFor(diskOf(spartaFixture())->Volume().EntryLimits());
    const std::string header = dirHeaderText(cols);
    for (const TFile* f : {&big, &small}) {
        const std::string row = dirRowText(*f, cols);
        ASSERT_EQ(row.size() + 1, header.size()) << row;
        for (std::size_t i = 0; i < row.size(); ++i) {
            EXPECT_EQ(row[i] == '\xB3', header[i + 1] == '\xB3') << row << " at " << i;
        }
    }
    EXPECT_NE(dirRowText(big, cols).find("\xB3" "16000000\xB3"), std::string::npos);
    EXPECT_EQ(dirRowText(big, cols).substr(0, 5), "  149");
}

// The mark column and the state column tell marked, locked, subdirectory and
// deleted entries apart with the ATASCII font as with the PC's own characters.
TEST_F(DirWinTest, MarkedLockedSubdirectoryAndDeletedRowsDifferInBothFonts) {
    struct Case {
        const char* name;
        bool atascii;
        const char* marked;
        const char* deleted;
    };
    const Case cases[] = {
        {"code page 437", false, "⌂", "↕"},
        {"the ATASCII font", true, "▶", "─"},
    };
    for (const Case& c : cases) {
        codepage::setAtascii(c.atascii);
        auto disk = diskOf(adosFixture());
        ASSERT_EQ(disk->ReadDir(1, 0), 1);
        disk->GetDir()->at(5)->mark = 1;
        TDirWin* w = open(*disk, 34);
        auto markOf = [&](int row) { return screen.text(winX + 2, listY + row, 1); };
        auto stateOf = [&](int row) { return screen.text(winX + 6, listY + row, 1); };
        EXPECT_EQ(markOf(5), c.marked) << c.name;
        EXPECT_EQ(markOf(0), " ") << c.name;
        const std::vector<std::string> states = {stateOf(0), stateOf(1), stateOf(2), stateOf(5)};
        EXPECT_EQ(states, (std::vector<std::string>{" ", c.deleted, ">", "*"})) << c.name;
        TObject::destroy(w);
    }
}

TEST_F(DirWinTest, ColoursOfHeaderRowsFocusAndFreeSectors) {
    auto disk = diskOf(adosFixture());
    ASSERT_EQ(disk->ReadDir(0, 0), 1);
    open(*disk, 34);
    struct Case {
        const char* name;
        int x, y;
        std::uint8_t attr;
    };
    const Case cases[] = {
        {"the header is the scroller's text colour", winX + 3, headerY, 0x1E},
        {"the focused first row is the scroll bar's page colour", winX + 5, listY, 0x31},
        {"other rows are the passive frame's colour", winX + 5, listY + 1, 0x17},
        {"the indent column belongs to its row", winX + 1, listY + 1, 0x17},
        {"the free-sector line is the scroller's text colour", winX + 3, winY + winH - 2, 0x1E},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(screen.attrAt(c.x, c.y), c.attr) << c.name;
    }
}

TEST_F(DirWinTest, KeysAndClicksBecomeTheApplicationsCommands) {
    struct Case {
        const char* name;
        std::function<void(THeadlessBackend&)> script;
        std::vector<std::uint16_t> commands;
        int focused;
    };
    const TPoint row3{winX + 8, listY + 3};
    const Case cases[] = {
        {"Enter enters the focused entry", [](auto& s) { s.pushKey(kbEnter); }, {dirwinCommands::cmOpenFile}, 0},
        {"Backspace goes back to the main directory",
         [](auto& s) { s.pushKey(kbBack); },
         {dirwinCommands::cmReadDir},
         0},
        {"Space toggles the focused mark", [](auto& s) { s.pushKey(kbSpace); }, {dirwinCommands::cmMarkFile}, 0},
        {"keypad plus selects a group", [](auto& s) { s.pushKey(kbGrayPlus); }, {dirwinCommands::cmMarkWild}, 0},
        {"keypad minus deselects a group", [](auto& s) { s.pushKey(kbGrayMinus); }, {dirwinCommands::cmUnmarkWild}, 0},
        {"keypad star inverts the selection",
         [](auto& s) { s.pushKey(kbGrayStar); },
         {dirwinCommands::cmChangeMark},
         0},
        {"the main keyboard's + - * mark as the keypad's (a laptop has no keypad)",
         [](auto& s) {
             s.pushKey(keyCodeOfChar('+'));
             s.pushKey(keyCodeOfChar('-'));
             s.pushKey(keyCodeOfChar('*'));
         },
         {dirwinCommands::cmMarkWild, dirwinCommands::cmUnmarkWild, dirwinCommands::cmChangeMark},
         0},
        {"Down moves the focus and sends nothing", [](auto& s) { s.pushKey(kbDown); }, {}, 1},
        {"a left click moves the focus and sends nothing", [&](auto& s) { s.pushClick(row3); }, {}, 3},
        {"a right click moves the focus and toggles that row's mark",
         [&](auto& s) {
             s.pushMouse(evMouseDown, row3, mbRightButton);
             s.pushMouse(evMouseUp, row3, 0);
         },
         {dirwinCommands::cmMarkFile},
         3},
        {"a double click with the left button enters the entry",
         [&](auto& s) {
             s.pushClick(row3);
             s.pushClick(row3, true);
         },
         {dirwinCommands::cmOpenFile},
         3},
        {"a double click with the right button enters the entry too",
         [&](auto& s) {
             s.pushMouse(evMouseDown, row3, mbRightButton, meDoubleClick);
             s.pushMouse(evMouseUp, row3, 0);
         },
         {dirwinCommands::cmOpenFile},
         0},
    };
    auto disk = diskOf(adosFixture());
    ASSERT_EQ(disk->ReadDir(1, 0), 1);
    for (const Case& c : cases) {
        TDirWin* w = open(*disk, 34);
        app.commands.clear();
        c.script(screen);
        int focused = -1;
        screen.pushCall([&] { focused = w->DirBox->focused; });
        screen.pushKey(kbAltX);
        app.run();
        EXPECT_EQ(app.commands, c.commands) << c.name;
        EXPECT_EQ(focused, c.focused) << c.name;
        TObject::destroy(w);
    }
}

TEST_F(DirWinTest, ClosingTellsTheApplicationFirst) {
    auto disk = diskOf(adosFixture());
    ASSERT_EQ(disk->ReadDir(0, 0), 1);
    TDirWin* w = open(*disk, 34);
    // Another window's close request is not this window's.
    TDirWin* other = open(*disk, 34);
    message(w, evCommand, cmClose, other);
    EXPECT_TRUE(app.commands.empty());
    EXPECT_TRUE(TProgram::deskTop->holds(w));
    message(w, evCommand, cmClose, nullptr);
    EXPECT_EQ(app.commands, std::vector<std::uint16_t>{dirwinCommands::cmHideDir});
    EXPECT_FALSE(TProgram::deskTop->holds(w));
    TObject::destroy(other);
}

TEST_F(DirWinTest, SizeLimitsFollowTheFileSystemAndResizingKeepsTheLines) {
    struct Case {
        const char* name;
        DiskImage img;
        int maxWidth;
        const char* header;
        const char* freeLine;
    };
    const Case cases[] = {
        {"Atari DOS 2.x stops after the length", adosFixture(), 34, "  No", "  701 FREE SECTORS"},
        {"SpartaDOS shows dates and times", spartaFixture(), 56, "    No", "  315 FREE SECTORS"},
    };
    const int deskHeight = TProgram::deskTop->size.y;
    for (const Case& c : cases) {
        auto disk = diskOf(c.img);
        ASSERT_EQ(disk->ReadDir(0, 0), 1);
        TDirWin* w = open(*disk, 30);
        TPoint min, max;
        w->sizeLimits(min, max);
        EXPECT_EQ(min, (TPoint{20, 10})) << c.name;
        EXPECT_EQ(max, (TPoint{c.maxWidth, deskHeight - 1})) << c.name;
        w->growTo(c.maxWidth + 10, 30);
        app.flushScreen();
        EXPECT_EQ(w->size, (TPoint{c.maxWidth, 30})) << c.name;
        EXPECT_EQ(interior(c.maxWidth, headerY, headerY + 1).substr(0, std::strlen(c.header)), c.header) << c.name;
        const int freeY = winY + 30 - 2;
        EXPECT_EQ(interior(c.maxWidth, freeY, freeY + 1).substr(0, 18), c.freeLine) << c.name;
        EXPECT_EQ(interior(c.maxWidth, freeY - 1, freeY), std::string(static_cast<std::size_t>(c.maxWidth - 2), ' '))
            << c.name << ": the line's old row belongs to the list again";
        w->growTo(12, 4);
        EXPECT_EQ(w->size, (TPoint{20, 10})) << c.name;
        TObject::destroy(w);
    }
}

// A disk without a file system that Korvan reads: the window is as wide as its
// one line, which shows whole, and the header has no columns for dates.
TEST_F(DirWinTest, ADiskWithoutAFileSystemGetsTheWidthOfItsOneLine) {
    DiskImage boot(128, 720);
    const Bytes code = patternBytes(384, 11);
    for (unsigned n = 1; n <= 3; ++n) {
        std::copy(code.begin() + (n - 1) * 128, code.begin() + n * 128, boot.sector(n));
    }
    boot.sector(1)[0] = 0;
    boot.sector(1)[1] = 3;
    DiskImage dos3 = boot;
    dos3.sector(1)[1] = 9;
    dos3.sector(16)[14] = 0x57;
    dos3.sector(16)[15] = 0xA5;
    const struct {
        DiskImage img;
        std::string line;
    } cases[] = {
        {boot, "No DOS file system (a boot disk)"},
        {dos3, "Atari DOS 3 disk: its files cannot be read"},
    };
    for (const auto& c : cases) {
        auto disk = diskOf(c.img);
        ASSERT_EQ(disk->Volume().Found(), c.line);
        const int width = std::max(34, static_cast<int>(c.line.size()) + 3);
        EXPECT_EQ(TDirWin::widthFor(&disk->Volume()), width) << c.line;
        TDirWin* w = open(*disk, width);
        EXPECT_EQ(interior(width, headerY, headerY + 1),
                  "  No│S   Name     │Start│Length│" + std::string(static_cast<std::size_t>(width - 2 - 32), ' '))
            << c.line;
        const std::size_t pad = static_cast<std::size_t>(width - 3) - c.line.size();
        EXPECT_EQ(interior(width, winY + winH - 2, winY + winH - 1), " " + c.line + std::string(pad, ' ')) << c.line;
        TObject::destroy(w);
    }
}

// The listing belongs to the disk: when it is listed anew before the window is told,
// the window names no entry past its end and draws no stale row.
TEST_F(DirWinTest, AListingChangedBehindTheWindowNamesNoStaleEntry) {
    auto disk = diskOf(adosFixture());
    ASSERT_EQ(disk->ReadDir(1, 0), 1);
    TDirWin* w = open(*disk, 34);
    screen.pushKey(kbCtrlPgDn);
    screen.pushKey(kbAltX);
    app.run();
    ASSERT_EQ(w->GetFile(), disk->GetDir()->at(5));
    ASSERT_EQ(disk->ReadDir(0, 0), 1);  // the deleted entry is gone: five entries
    EXPECT_EQ(w->GetFile(), nullptr);
    w->drawView();
    app.flushScreen();
    EXPECT_EQ(interior(34, listY + 5, listY + 6), std::string(32, ' '));
    w->Update(disk.get());
    app.flushScreen();
    EXPECT_EQ(w->GetFile(), disk->GetDir()->at(0)) << "Update puts the focus on the first entry";
    EXPECT_EQ(interior(34, listY + 4, listY + 5), "   5│*DOS     .SYS│    4│    37│");
    disk->GetDir()->freeAll();
    w->Update(disk.get());
    EXPECT_EQ(w->GetFile(), nullptr) << "an empty listing has no focused entry";
}

// The title is the whole path; where the frame has no room for it, its end (the
// directory listed) stays in view, and a disk that takes no writes says so.
TEST_F(DirWinTest, TheTitleShowsThePathItsEndWhenLongAndWhetherTheDiskIsReadOnly) {
    const Bytes bytes = adosFixture().atr();
    auto dev = TMemoryDevice::FromImage(bytes.data(), bytes.size(), true);
    TMemoryDevice* medium = dev.get();
    auto disk = std::make_unique<TAtariDisk>(std::move(dev), "test");
    ASSERT_EQ(disk->ReadDir(0, 0), 1);
    TDirWin* w = open(*disk, 34);
    w->Update(disk.get(), "MAIN/GAMES");
    app.flushScreen();
    EXPECT_NE(screen.text(winX, winY, 34).find(" MAIN/GAMES "), std::string::npos) << screen.text(winX, winY, 34);
    w->Update(disk.get(), "MAIN/ARCADE/SHOOTERS/CLASSICS/ATARI");
    app.flushScreen();
    const std::string top = screen.text(winX, winY, 34);
    EXPECT_NE(top.find(" ..ERS/CLASSICS/ATARI "), std::string::npos) << top;
    EXPECT_EQ(top.find("MAIN"), std::string::npos) << top;
    medium->SetReadOnly(true);
    w->Update(disk.get(), "MAIN");
    app.flushScreen();
    EXPECT_NE(screen.text(winX, winY, 34).find(" MAIN (read-only) "), std::string::npos) << screen.text(winX, winY, 34);
}
