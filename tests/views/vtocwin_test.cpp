// The VTOC window on the headless screen: the map's cells and labels under both
// fonts, the current sector's highlight and its number in the bottom frame,
// clicks that make a sector current, a VTOC that could not be read, and close.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "disk/report.h"
#include "diskviews.h"
#include "tests/disk/writetest.h"
#include "tests/tv/testapp.h"
#include "tv/codepage.h"
#include "views/vtocwin.h"

using diskviews::aLabel;
using diskviews::aNormal;
using diskviews::aSelected;

namespace {

constexpr ushort cmGotoSect = TVTOCWin::cmdGoto;
constexpr ushort cmHideVTOC = TVTOCWin::cmdHide;

// The window lies in the desktop's corner (screen row = window row + 1); box
// row k is screen row k + 2, box column x screen column x + 1.
constexpr int boxX = 1;
// Box row 0 is window row 1, just under the title row, which itself is screen row 1.
constexpr int boxY = 2;

// A single-density disk with one file in sectors 4 to 6.
imgbuild::AdosBuilder singleDensity() {
    imgbuild::AdosBuilder b(imgbuild::AdosBuilder::Density::Single);
    // A single-density DOS 2 sector carries 125 data bytes, so 300 bytes take three sectors (125 +
    // 125 + 50), the first free ones after the boot sectors.
    b.addFile("THREE", "DAT", imgbuild::patternBytes(300));
    return b;
}

struct VTOCWinTest : ::testing::Test {
    HeadlessScreen hs{80, 50};
    THeadlessBackend& screen = hs.screen;
    TTestApp app;
    std::unique_ptr<TAtariDisk> disk;
    TMemoryDevice* medium = nullptr;
    TVTOCWin* win = nullptr;
    std::vector<std::string> messages;
    // Records each message and answers OK at once, so no box waits for a key. Declared after
    // messages, which the handler fills.
    TMessageHandler previous = setMessageHandler([this](const TRect*, const std::string& t, ushort) {
        messages.push_back(t);
        return static_cast<ushort>(cmOK);
    });

    // The handler holds this fixture's address and the font switch is global, so both must be put
    // back before the next test.
    ~VTOCWinTest() override {
        setMessageHandler(previous);
        codepage::setAtascii(false);
    }
    // The disk owns the medium; the pointer kept here is good only until the next open() replaces
    // the disk.
    void open(const imgbuild::Bytes& atr) {
        disk = diskviews::diskOf(atr, &medium);
        ASSERT_TRUE(*disk);
        // 50 columns are two of frame, two labels of four and 40 cells; 20 rows are two of frame
        // and 18 of cells, 18 * 40 = 720 sectors.
        win = new TVTOCWin(TRect(0, 0, 50, 20), disk.get());
        TProgram::deskTop->insert(win);
        app.flushScreen();
    }
    void redraw() {
        TProgram::deskTop->redraw();
        app.flushScreen();
    }
    void runScript() {
        screen.pushCall([] { TProgram::application->endModal(cmQuit); });
        app.run();
    }
    int freeCells() const {
        int n = 0;
        for (int k = 0; k < 18; ++k) {
            // Skips the four label columns at the left; the labels at either side are not counted.
            for (int j = 0; j < 40; ++j) n += screen.charAt(boxX + 4 + j, boxY + k) == '.' ? 1 : 0;
        }
        return n;
    }
};

// Repeats a string, not a char, since the used mark is several bytes long in UTF-8.
std::string cells(const std::string& used, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += used;
    return s;
}

}  // namespace

// Sectors 1-3 (boot), 4-6 (the file), 360-368 (VTOC, directory) and 720 (no
// bit of its own) are in use; code 20 shows as the font has it.
TEST_F(VTOCWinTest, TheMapShowsEverySectorOfTheFirst720BetweenItsLabels) {
    struct Case {
        const char* name;
        bool atascii;
        std::string used;
    };
    const Case cases[] = {
        {"code 20 through the ATASCII font", true, "•"},
        {"code 20 through the code page 437 fallback", false, "¶"},
    };
    open(singleDensity().atr());
    for (const Case& c : cases) {
        // Only the font changes between the cases; the disk and the window stay, so a redraw is
        // enough to show the other glyph.
        codepage::setAtascii(c.atascii);
        redraw();
        const std::string u = c.used;
        // Labels are the first and last sector of the row in hex: 28 is 40. Six sectors in use
        // leave 40 - 6 = 34 dots.
        EXPECT_EQ(screen.region(boxX, boxY, boxX + 48, boxY + 1), "  1 " + cells(u, 6) + std::string(34, '.') + "  28")
            << c.name;
        EXPECT_EQ(screen.text(boxX, boxY + 1, 48), " 29 " + std::string(40, '.') + "  50") << c.name;
        // Row 8 begins at 8 * 40 + 1 = 321 (141h) and ends at 360 (168h), the VTOC sector, which
        // is why its last cell is in use.
        EXPECT_EQ(screen.text(boxX, boxY + 8, 48), "141 " + std::string(39, '.') + u + " 168") << c.name;
        EXPECT_EQ(screen.text(boxX, boxY + 9, 48), "169 " + cells(u, 8) + std::string(32, '.') + " 190") << c.name;
        EXPECT_EQ(screen.text(boxX, boxY + 17, 48), "2A9 " + std::string(39, '.') + u + " 2D0") << c.name;
    }
}

TEST_F(VTOCWinTest, TheCurrentSectorIsHighlightedAndNamedInTheBottomFrame) {
    open(singleDensity().atr());
    // 169h is 361: (361 - 1) / 40 gives row 9 with remainder 0, its first cell, which is box
    // column 4 after the label.
    ASSERT_EQ(disk->ReadSect(0x169), 1);
    redraw();
    const std::map<std::uint8_t, char> legend = {{aNormal, '.'}, {aSelected, 'S'}};
    EXPECT_EQ(diskviews::colours(screen, boxX, boxY + 9, boxX + 48, boxY + 10, legend),
              "....S...........................................");
    // Row 8 ends with sector 360, the direct neighbour of 361, so an error of one would show here.
    EXPECT_EQ(diskviews::colours(screen, boxX, boxY + 8, boxX + 48, boxY + 9, legend), std::string(48, '.'));
    EXPECT_EQ(screen.text(2, 20, 10), "Sector:169");
    EXPECT_EQ(screen.attrAt(2, 20), aLabel);

    ASSERT_EQ(disk->ReadSect(4), 1);
    redraw();
    EXPECT_EQ(screen.text(2, 20, 10), "Sector:004");
    // Sector 4 is the fourth cell of row 0, three to the right of the first.
    EXPECT_EQ(screen.attrAt(boxX + 4 + 3, boxY), aSelected);
}

TEST_F(VTOCWinTest, AClickOnACellMakesItsSectorCurrent) {
    struct Case {
        const char* name;
        TPoint at;        // window column and row
        unsigned sector;  // current afterwards
        bool sent;        // cmGotoSect
    };
    // In window coordinates the sector is (row - 1) * 40 + column - 4, for columns 5 to 44 and
    // rows 1 to 18. Column 6 of row 10 gives 360 + 2 = 362. The other cases lie just outside that
    // area and must leave sector 4 current.
    const Case cases[] = {
        {"column 5 of row 1 is sector 1", {5, 1}, 1, true},
        {"column 44 of row 18 is sector 720", {44, 18}, 720, true},
        {"column 6 of row 10 is sector 362", {6, 10}, 362, true},
        {"the row's first label does nothing", {2, 1}, 4, false},
        {"the blank column before the cells does nothing", {4, 1}, 4, false},
        {"the blank column after the cells does nothing", {45, 1}, 4, false},
        {"the bottom frame does nothing", {20, 19}, 4, false},
        {"the left frame does nothing", {0, 5}, 4, false},
    };
    open(singleDensity().atr());
    for (const Case& c : cases) {
        // Each case starts from sector 4, so a click without effect can be told from one that
        // picks a sector.
        ASSERT_EQ(disk->ReadSect(4), 1);
        app.commands.clear();
        screen.pushClick({c.at.x, c.at.y + 1});
        runScript();
        EXPECT_EQ(disk->GetCurSector(), c.sector) << c.name;
        EXPECT_EQ(app.commands, c.sent ? std::vector<std::uint16_t>{cmGotoSect} : std::vector<std::uint16_t>{})
            << c.name;
    }
}

TEST_F(VTOCWinTest, AClickBeyondTheLastSectorOfASmallDiskReadsNothing) {
    imgbuild::AdosBuilder b(128, 400);
    open(b.atr());
    ASSERT_EQ(disk->ReadSect(4), 1);
    // Window row 18, column 44: the cell of sector 720 on a disk that ends at 400. The command is
    // still sent, but sector 4 stays current and no message appears.
    screen.pushClick({44, 19});
    runScript();
    EXPECT_EQ(disk->GetCurSector(), 4u);
    EXPECT_EQ(app.commands, std::vector<std::uint16_t>{cmGotoSect});
    EXPECT_TRUE(messages.empty());
}

// What the table holds after a failed read is no VTOC: the map marks no sector free.
TEST_F(VTOCWinTest, AVtocThatCouldNotBeReadShowsEveryCellInUse) {
    struct Case {
        const char* name;
        std::uint8_t lengthCode;
        bool failReads;  // the medium fails every read after opening
        int freeCells;
    };
    // 704 sectors: 720 less the boot sectors, the file, the VTOC with its directory, and sector
    // 720, which has no bit.
    const int freeOnDisk = 720 - 3 - 3 - 9 - 1;
    const Case cases[] = {
        {"a VTOC read whole shows its free sectors", 2, false, freeOnDisk},
        {"a VTOC sector that cannot be read any more", 2, true, 0},
        {"a VTOC whose length code is refused", 13, false, 0},
    };
    for (const Case& c : cases) {
        imgbuild::AdosBuilder b = singleDensity();
        b.setVtocCode(c.lengthCode);
        open(b.atr());
        if (c.failReads) {
            // Set after open(), so the disk opens normally and the failure strikes the ReadVTOC
            // below.
            medium->FailRead(1, EIO, true);
        }
        messages.clear();
        disk->ReadVTOC();
        redraw();
        EXPECT_EQ(freeCells(), c.freeCells) << c.name;
        // A message must appear in exactly the cases whose map shows no free cell.
        EXPECT_EQ(messages.empty(), c.freeCells != 0) << c.name;
        // The next open() replaces the disk, so the window that refers to it goes first.
        TObject::destroy(win);
    }
}

TEST_F(VTOCWinTest, CloseAnnouncesTheWindowGoing) {
    open(singleDensity().atr());
    EXPECT_EQ(win->flags, wfMove | wfClose) << "moved and closed, never resized or zoomed";
    // Sent straight to the window and handled before the call returns, so the results can be
    // checked without running the event loop.
    message(win, evCommand, cmClose, nullptr);
    EXPECT_EQ(app.commands, std::vector<std::uint16_t>{cmHideVTOC});
    EXPECT_FALSE(TProgram::deskTop->holds(win));
}

// A disk of more than 720 sectors is shown a page of 720 at a time, the page of
// the current sector: DOS 2.5's second page holds 721-1040, its second VTOC
// (1024) and the sectors past it in use. PgDn and PgUp make the sector a page
// on or back current, and a click on the second page names its sector.
TEST_F(VTOCWinTest, ADiskOfMoreThan720SectorsIsShownAPageAtATime) {
    imgbuild::AdosBuilder b(imgbuild::AdosBuilder::Density::Enhanced);
    b.addFile("THREE", "DAT", imgbuild::patternBytes(300));
    imgbuild::DiskImage img = writetest::dos25Image(b);
    open(img.atr());
    const std::string u = "¶";
    ASSERT_EQ(disk->ReadSect(4), 1);
    redraw();
    EXPECT_EQ(screen.text(boxX, boxY + 17, 48), "2A9 " + std::string(39, '.') + u + " 2D0") << "720 in use";
    ASSERT_EQ(disk->ReadSect(800), 1);
    redraw();
    EXPECT_EQ(screen.text(boxX, boxY, 48), "2D1 " + std::string(40, '.') + " 2F8");
    EXPECT_EQ(screen.text(boxX, boxY + 7, 48), "3E9 " + std::string(23, '.') + cells(u, 17) + " 410");
    EXPECT_EQ(screen.text(boxX, boxY + 8, 48), std::string(48, ' '));
    EXPECT_EQ(screen.text(2, 20, 10), "Sector:320");

    const struct {
        const char* name;
        unsigned from;
        ushort key;
        unsigned to;
    } keys[] = {
        {"PgDn goes a page on", 4, kbPgDn, 724},
        {"PgUp goes a page back", 800, kbPgUp, 80},
        {"PgDn stops at the last sector", 1000, kbPgDn, 1040},
        {"PgUp stops at the first", 300, kbPgUp, 1},
    };
    for (const auto& k : keys) {
        ASSERT_EQ(disk->ReadSect(static_cast<ushort>(k.from)), 1);
        app.commands.clear();
        screen.pushKey(k.key);
        runScript();
        EXPECT_EQ(disk->GetCurSector(), k.to) << k.name;
        EXPECT_EQ(app.commands, std::vector<std::uint16_t>{cmGotoSect}) << k.name;
    }
    ASSERT_EQ(disk->ReadSect(800), 1);
    screen.pushClick({6, 2});  // column 6 of row 1: the page's second sector
    runScript();
    EXPECT_EQ(disk->GetCurSector(), 722u);
}

TEST_F(VTOCWinTest, TheLastPageOfA65535SectorDiskNumbersItsRowsWithFourDigits) {
    imgbuild::MydosBuilder hd(256, 65535);
    open(hd.atr());
    ASSERT_EQ(disk->ReadSect(65535), 1);
    redraw();
    EXPECT_EQ(screen.text(boxX, boxY, 48), "FFF1" + std::string(15, '.') + std::string(25, ' ') + "FFFF");
    EXPECT_EQ(screen.text(boxX, boxY + 1, 48), std::string(48, ' '));
}

// A window lower than the map shows the rows around the current sector, and a
// click names the sector of the row it shows; a click that another window's
// question refuses leaves the current sector.
TEST_F(VTOCWinTest, ALowerWindowShowsTheCurrentSectorsRowAndClicksNameWhatItShows) {
    open(singleDensity().atr());
    win->locate(*std::make_unique<TRect>(0, 0, 50, 7));  // 5 of 18 rows
    ASSERT_EQ(win->size.y, 7);
    ASSERT_EQ(disk->ReadSect(361), 1);  // row 9
    redraw();
    EXPECT_EQ(win->VTOCBox->firstRow, 5);
    EXPECT_EQ(screen.text(boxX, boxY + 4, 3), "169") << "row 9 begins with sector 361";
    screen.pushClick({5, 1 + 1});  // the first cell of the window's first row: row 5
    runScript();
    EXPECT_EQ(disk->GetCurSector(), 5u * 40 + 1);
    bool asked = false;
    win->mayLeaveSector = [&asked] {
        asked = true;
        return false;
    };
    screen.pushClick({6, 1 + 1});
    runScript();
    EXPECT_TRUE(asked);
    EXPECT_EQ(disk->GetCurSector(), 5u * 40 + 1) << "refused: the sector stays";
}
