// The sector window on the headless screen: the hex and character parts with
// their colours, the title that follows the sector and the cursor, byte entry,
// the cursor keys and clicks, and the close command.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "diskviews.h"
#include "disk/atximage.h"
#include "tests/support/protbuilder.h"
#include "tests/tv/testapp.h"
#include "tv/codepage.h"
#include "views/secwin.h"

using diskviews::aActive;
using diskviews::aNormal;
using diskviews::aPage;
using diskviews::aSelected;

namespace {

// These aliases let the cases below name the window's commands briefly: the write command is
// checked for being enabled, the other two for having reached the application.
constexpr ushort cmWriteSec = TSectWin::cmdWrite;
constexpr ushort cmSecChange = TSectWin::cmdChanged;
constexpr ushort cmHideSect = TSectWin::cmdHide;

// The window lies in the desktop's corner: window column x is screen column x,
// window row y is screen row y + 1. Sector row r is window row r + 1.
constexpr int hexX = 1;
// The hex part fills window columns 1 to 47 (16 bytes of three columns, less the last space) and
// column 48 stays blank, so the character of byte n stands in column 49 + n.
constexpr int asciiX = 49;
constexpr int firstRowY = 2;

// Picked for the edges of the character part: 0x00 and 0x80 share one screen code, 0xC1 is 0x41
// with the top bit set, 0x1F is a control code, and 0x7B and 0x7A lie on either side of the last
// code shown as itself without ATASCII. Tests refer to these bytes by position, so a changed order
// breaks them.
const std::vector<std::uint8_t> kRow0 = {0x00, 0x80, 0xC1, 0x41, 0x1F, 0x7B, 0x7A, 0x20,
                                         0xFF, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07};

// A single- or double-density disk whose sector 9 begins with kRow0, then bytes
// 16, 17, ... of the sector.
imgbuild::Bytes diskBytes(unsigned bps) {
    imgbuild::AdosBuilder b(bps, 720);
    std::uint8_t* s = b.image().sector(9);
    // Each byte holds its own offset, so a hex row names its place: row 7 starts with 70. The cast
    // loses nothing at 128 or 256 bytes, the two sizes used here.
    for (unsigned i = 0; i < bps; ++i) s[i] = static_cast<std::uint8_t>(i);
    std::copy(kRow0.begin(), kRow0.end(), s);
    return b.atr();
}

// Shared set-up: a headless screen, an application and one disk. The screen is declared before the
// application, so it exists first and goes last. The window keeps a plain pointer to the disk, so
// a test that opens several windows destroys each one before open() replaces the disk under it.
struct SectWinTest : ::testing::Test {
    HeadlessScreen hs{80, 50};
    THeadlessBackend& screen = hs.screen;
    TTestApp app;
    std::unique_ptr<TAtariDisk> disk;
    TSectWin* win = nullptr;

    // Reads the sector first, so the window has contents to show from its first draw. The height
    // is one row per 16 bytes plus two for the frame: 10 for 128 bytes, 18 for 256. The width of
    // 66 is 47 hex columns, a blank, 16 characters and two frame columns.
    void open(unsigned bps = 128, ushort sector = 9) {
        disk = diskviews::diskOf(diskBytes(bps));
        ASSERT_TRUE(*disk);
        ASSERT_EQ(disk->ReadSect(sector), 1);
        win = new TSectWin(TRect(0, 0, 66, static_cast<int>(bps) / 16 + 2), disk.get(), true);
        TProgram::deskTop->insert(win);
        app.flushScreen();
    }
    // Queues the quit behind whatever the test has already pushed, then runs the event loop until
    // that quit is reached. Input must therefore be pushed before the call. A test may call this
    // repeatedly to check the state between batches of input.
    void runScript() {
        screen.pushCall([] { TProgram::application->endModal(cmQuit); });
        app.run();
    }
    std::string titleRow() const { return screen.row(1); }
};

}  // namespace

TEST_F(SectWinTest, HexPartShowsSixteenBytesARowWithTheCursorByteSelected) {
    open();
    // The cursor is given in columns of the hex part, three to a byte, so 3 * 2 is byte 2. Its
    // digits take columns 6 and 7, where the colour map below has its two S.
    win->CursorAt(3 * 2, 0);
    TProgram::deskTop->redraw();
    app.flushScreen();
    EXPECT_EQ(screen.text(hexX, firstRowY, 47), "00 80 C1 41 1F 7B 7A 20 FF 01 02 03 04 05 06 07");
    EXPECT_EQ(screen.text(hexX, firstRowY + 1, 47), "10 11 12 13 14 15 16 17 18 19 1A 1B 1C 1D 1E 1F");
    EXPECT_EQ(screen.text(hexX, firstRowY + 7, 47), "70 71 72 73 74 75 76 77 78 79 7A 7B 7C 7D 7E 7F");
    // A cell with an attribute outside the legend becomes '?', so an unexpected colour fails the
    // comparison instead of passing unnoticed.
    const std::map<std::uint8_t, char> legend = {{aNormal, '.'}, {aSelected, 'S'}};
    EXPECT_EQ(diskviews::colours(screen, hexX, firstRowY, hexX + 47, firstRowY + 2, legend),
              "......SS.......................................\n"
              "...............................................");
    EXPECT_NE(titleRow().find(" Sector 9 : 02 "), std::string::npos) << titleRow();
    EXPECT_EQ(screen.charAt(48, firstRowY), ' ') << "a blank column between the two parts";
}

TEST_F(SectWinTest, CharacterPartShowsEachByteAsItsScreenCode) {
    struct Case {
        const char* name;
        bool atascii;
        int column;  // byte of row 0
        bool underCursor;
        std::uint8_t code;
        std::uint8_t attr;
    };
    // With ATASCII the code is the low seven bits, except that zero becomes 128, and a set top bit
    // selects the inverse colour: 0xC1 gives 0x41 in aSelected. Without ATASCII, codes that are
    // not plain characters become dots in the normal colour.
    const Case cases[] = {
        {"ATASCII 0 shows as screen code 128", true, 0, false, 0x80, aNormal},
        {"0x80 shows as screen code 128 in the inverse colour", true, 1, false, 0x80, aSelected},
        {"0xC1 shows as 0x41 in the inverse colour", true, 2, false, 0x41, aSelected},
        {"a plain letter shows as itself", true, 3, false, 0x41, aNormal},
        {"a control code shows as itself", true, 4, false, 0x1F, aNormal},
        {"0xFF shows as 0x7F in the inverse colour", true, 8, false, 0x7F, aSelected},
        {"the cursor on a plain byte takes the active colour", true, 3, true, 0x41, aActive},
        {"the cursor on an inverse byte takes the page colour", true, 2, true, 0x41, aPage},
        {"without ATASCII a control code shows as a dot", false, 4, false, '.', aNormal},
        {"without ATASCII a code above 'z' shows as a dot", false, 5, false, '.', aNormal},
        {"without ATASCII 'z' shows as itself", false, 6, false, 'z', aNormal},
        {"without ATASCII a byte above 127 shows as a dot", false, 8, false, '.', aNormal},
        {"without ATASCII the cursor takes the active colour", false, 3, true, 'A', aActive},
    };
    open();
    for (const Case& c : cases) {
        // Set for every case, because all of them share one window and would otherwise inherit the
        // mode of the case before.
        win->AsciiBox->SetAtascii(c.atascii);
        // When the case is not about the cursor, it is parked on byte 15, a column that no case
        // examines, so that its colour cannot disturb the result.
        win->CursorAt(c.underCursor ? 3 * c.column : 3 * 15, 0);
        TProgram::deskTop->redraw();
        app.flushScreen();
        EXPECT_EQ(screen.charAt(asciiX + c.column, firstRowY), c.code) << c.name;
        EXPECT_EQ(screen.attrAt(asciiX + c.column, firstRowY), c.attr) << c.name;
    }
}

TEST_F(SectWinTest, ScreenCodeOfEveryByte) {
    for (int b = 0; b < 256; ++b) {
        // Only 0 and 128 have a remainder of 0, and both give 128; any other byte loses its top
        // bit, as 193 gives 65.
        int expected = b % 128 == 0 ? 128 : b % 128;
        EXPECT_EQ(TAsciiBox::screenCode(static_cast<unsigned char>(b)), expected) << b;
    }
}

TEST_F(SectWinTest, KeysEditBytesAndMoveTheCursor) {
    struct Case {
        const char* name;
        unsigned bps;
        std::vector<TEvent> input;
        int offset;          // the cursor afterwards
        int changedAt;       // the byte that changed, -1 for none
        std::uint8_t value;  // its new value
    };
    auto key = [](char c) { return TEvent::key(keyCodeOfChar(static_cast<uchar>(c))); };
    // Only the button press is sent, with no release, so a single event stands for the click that
    // the wait must swallow.
    auto press = [](TPoint p) { return TEvent::mouseEv(evMouseDown, p, mbLeftButton); };
    // The first digit opens a wait, and the next key either completes the byte or abandons it and
    // is consumed. In the status-line case 4 opens the wait, Alt-X ends it, then 5 and 1 form a
    // new byte, 0x51. Storing a byte leaves the cursor where it was, hence offset 0 after an edit
    // at byte 0.
    const Case cases[] = {
        {"4 then 1 stores 41 at the cursor", 128, {key('4'), key('1')}, 0, 0, 0x41},
        {"lower-case a then f stores AF", 128, {key('a'), key('f')}, 0, 0, 0xAF},
        {"4 then G stores nothing and the G is lost", 128, {key('4'), key('G')}, 0, -1, 0},
        {"4 then an arrow abandons the byte and the arrow is lost", 128, {key('4'), TEvent::key(kbRight)}, 0, -1, 0},
        {"a status-line key abandons the byte and its command does not run (no quit)",
         128,
         {key('4'), TEvent::key(kbAltX), key('5'), key('1')},
         0,
         0,
         0x51},
        {"a click during the wait is dropped", 128, {key('4'), press({16, 2}), key('1')}, 0, 0, 0x41},
        {"the byte goes where the cursor is",
         128,
         {TEvent::key(kbRight), TEvent::key(kbDown), key('7'), key('E')},
         17,
         17,
         0x7E},
        {"Right and Left move by one byte",
         128,
         {TEvent::key(kbRight), TEvent::key(kbRight), TEvent::key(kbLeft)},
         1,
         -1,
         0},
        {"Left on the first byte and Up on the first row stay",
         128,
         {TEvent::key(kbLeft), TEvent::key(kbUp)},
         0,
         -1,
         0},
        {"Right stops at byte 15: the cursor never wraps", 128, std::vector<TEvent>(17, TEvent::key(kbRight)), 15, -1,
         0},
        {"Down stops at row 7 of a 128-byte sector", 128, std::vector<TEvent>(9, TEvent::key(kbDown)), 0x70, -1, 0},
        {"Down stops at row 15 of a 256-byte sector", 256, std::vector<TEvent>(17, TEvent::key(kbDown)), 0xF0, -1, 0},
    };
    for (const Case& c : cases) {
        // A fresh disk and window for each case, so neither an edited byte nor a moved cursor
        // carries over to the next.
        open(c.bps);
        const std::vector<std::uint8_t> before(disk->GetSectCont(), disk->GetSectCont() + c.bps);
        // Drops whatever opening the window may have sent, so that the check below counts only
        // commands caused by the input.
        app.commands.clear();
        for (const TEvent& e : c.input) screen.pushEvent(e);
        EXPECT_NO_THROW(runScript()) << c.name << ": a key was awaited after the input had ended";
        // Leftover input means that the loop ended before the final quit, as it would if the Alt-X
        // case really ran the quit command with 5 and 1 still queued.
        EXPECT_TRUE(screen.scriptEmpty()) << c.name << ": the program ended early";
        EXPECT_EQ(win->cursorOffset(), c.offset) << c.name;
        // The whole sector is compared, not just the edited byte, so a write to a wrong place
        // fails as well.
        std::vector<std::uint8_t> expected = before;
        if (c.changedAt >= 0) expected[static_cast<std::size_t>(c.changedAt)] = c.value;
        EXPECT_EQ(std::vector<std::uint8_t>(disk->GetSectCont(), disk->GetSectCont() + c.bps), expected) << c.name;
        // Exactly one change command for a stored byte, and none for an abandoned one or for mere
        // cursor movement.
        EXPECT_EQ(app.commands,
                  c.changedAt >= 0 ? std::vector<std::uint16_t>{cmSecChange} : std::vector<std::uint16_t>{})
            << c.name;
        // The window must go before the next open() assigns a new disk, since it points at the
        // current one.
        TObject::destroy(win);
    }
}

// The wait for the second digit keeps the screen live: a resize is laid out and
// drawn before the digit comes.
TEST_F(SectWinTest, TheScreenFollowsAResizeWhileTheSecondDigitIsAwaited) {
    open();
    int widthDuringWait = 0;
    std::string rowDuringWait;
    // This digit starts the wait, so the entries up to the '1' are taken inside it rather than by
    // the ordinary event loop.
    screen.pushKey(keyCodeOfChar('4'));
    screen.pushCall([&] { screen.resizeTo(100, 50); });
    screen.pushMouse(evMouseMove, {60, 30}, 0);  // dropped by the wait; the resize is taken next
    // Samples the screen while the second digit is still outstanding; checks made after the run
    // could not tell whether the redraw came during the wait or later.
    screen.pushCall([&] {
        widthDuringWait = screen.shown().width;
        rowDuringWait = screen.text(hexX, firstRowY, 11);
    });
    screen.pushKey(keyCodeOfChar('1'));
    runScript();
    EXPECT_EQ(widthDuringWait, 100);
    EXPECT_EQ(rowDuringWait, "00 80 C1 41") << "the window is drawn on the new screen";
    EXPECT_EQ(disk->GetSectByte(0), 0x41);
}

TEST_F(SectWinTest, ClicksOnTheHexPartPickTheByte) {
    struct Case {
        const char* name;
        TPoint at;  // window column and row
        int offset;
    };
    // The expected bytes agree with window column / 3: 47 gives 15, 14 gives 4, 3 gives 1 and 0
    // gives 0. The row adds 16 for each row below the first, so {14, 8} is 7 * 16 + 4 = 0x74.
    const Case cases[] = {
        {"column 47 of the first sector row picks byte 15 of row 0", {47, 1}, 15},
        {"the left frame column picks byte 0 of its row", {0, 2}, 16},
        {"the space after byte 0 picks byte 1", {3, 1}, 1},
        {"the second digit of byte 4 picks byte 4", {14, 8}, 0x74},
        {"the character part moves nothing", {50, 1}, 3},
        {"the bottom frame row moves nothing", {10, 9}, 3},
        {"the title row moves nothing", {20, 0}, 3},
    };
    for (const Case& c : cases) {
        open();
        // The cursor starts on byte 3, which no picking case expects, so a click that moves
        // nothing can be told from one that picks a byte.
        win->CursorAt(3 * 3, 0);
        screen.pushClick({c.at.x, c.at.y + 1});
        runScript();
        EXPECT_EQ(win->cursorOffset(), c.offset) << c.name;
        TObject::destroy(win);
    }
}

TEST_F(SectWinTest, AClickOnAnInactiveWindowActivatesItAndPicksTheByte) {
    open();
    // Placed from desktop row 20 down, clear of the ten-row sector window, so it takes the
    // activation without covering the spot that is clicked.
    auto* other = new TWindow(TRect(0, 20, 30, 30), "Other", wnNoNumber);
    TProgram::deskTop->insert(other);
    ASSERT_EQ(TProgram::deskTop->current, other);
    screen.pushClick({47, 2});
    runScript();
    EXPECT_EQ(TProgram::deskTop->current, win);
    EXPECT_EQ(win->cursorOffset(), 15);
}

// The write command stays enabled only while neither the sector nor the cursor
// changes: the title shows both.
TEST_F(SectWinTest, TheTitleRuleDisablesTheWriteCommand) {
    // Enabled beforehand, so that finding it disabled after open() proves that the first draw did
    // it.
    TView::enableCommand(cmWriteSec);
    open(128, 0x169);
    EXPECT_FALSE(TView::commandEnabled(cmWriteSec)) << "the first draw of a new window";
    win->CursorAt(3 * 3, 2);
    // Draws the new cursor place, 2 * 16 + 3 = 0x23, into the title now. Otherwise the redraw
    // after the edit would meet a changed title and disable the command for that reason.
    TProgram::deskTop->redraw();
    TView::enableCommand(cmWriteSec);  // as the application does on cmSecChange
    screen.pushKey(keyCodeOfChar('4'));
    screen.pushKey(keyCodeOfChar('1'));
    // Redraws after the edit but within the run: the byte has changed while the title has not, so
    // the command must survive.
    screen.pushCall([] { TProgram::deskTop->redraw(); });
    runScript();
    EXPECT_EQ(disk->GetSectByte(0x23), 0x41);
    EXPECT_NE(titleRow().find(" Sector 169 : 23 "), std::string::npos) << titleRow();
    EXPECT_TRUE(TView::commandEnabled(cmWriteSec)) << "neither the sector nor the cursor changed";

    screen.pushKey(kbRight);
    runScript();
    EXPECT_NE(titleRow().find(" Sector 169 : 24 "), std::string::npos) << titleRow();
    EXPECT_FALSE(TView::commandEnabled(cmWriteSec)) << "the cursor moved";

    TView::enableCommand(cmWriteSec);
    // The sector is read on the disk directly, without telling the window, which must notice the
    // change when it is next drawn.
    ASSERT_EQ(disk->ReadSect(0x16A), 1);
    TProgram::deskTop->redraw();
    app.flushScreen();
    EXPECT_NE(titleRow().find(" Sector 16A : 24 "), std::string::npos) << titleRow();
    EXPECT_FALSE(TView::commandEnabled(cmWriteSec)) << "the sector changed";
}

TEST_F(SectWinTest, TheTitleHoldsTheLongestSectorAndOffset) {
    auto medium = std::make_unique<TMemoryDevice>(256, 65535);
    medium->Sector(65535)[0] = 0xAB;
    auto big = std::make_unique<TAtariDisk>(std::move(medium));
    ASSERT_EQ(big->ReadSect(65535), 1);
    win = new TSectWin(TRect(0, 0, 66, 18), big.get(), true);
    TProgram::deskTop->insert(win);
    // Row 15, byte 15 is offset 255, the largest that two hex digits hold, alongside the
    // four-digit sector FFFF.
    win->CursorAt(3 * 15, 15);
    TProgram::deskTop->redraw();
    app.flushScreen();
    EXPECT_EQ(win->title, "Sector FFFF : FF");
    EXPECT_EQ(screen.text(hexX, firstRowY, 2), "AB");
    // The disk here is local to the test, so the window pointing at it is removed before the disk
    // is destroyed.
    TObject::destroy(win);
}

// The sectors of an image of a copy-protected disk that fail to read are shown
// all the same, as the medium holds them, with their status after the place.
TEST_F(SectWinTest, TheTitleNamesTheStatusOfASectorThatFailsToRead) {
    imgbuild::AdosBuilder b(128, 720);
    std::uint8_t* s9 = b.image().sector(9);
    std::copy(kRow0.begin(), kRow0.end(), s9);
    imgbuild::AtxBuilder atx(b.image());
    atx.setStatus(9, imgbuild::AtxBuilder::stCrc);
    atx.setWeak(9, 32);
    atx.remove(10);
    atx.addCopy(11, imgbuild::Bytes(128, 0x11));
    TProtectedParse p = parseAtx(atx.build());
    ASSERT_NE(p.image, nullptr) << p.error;
    auto protectedDisk = std::make_unique<TAtariDisk>(std::move(p.image), "game.atx");
    // Starts on a good sector just before the altered ones, so that the first ReadNext below lands
    // on sector 9.
    ASSERT_EQ(protectedDisk->ReadSect(8), 1);
    win = new TSectWin(TRect(0, 0, 66, 10), protectedDisk.get(), true);
    TProgram::deskTop->insert(win);
    // The steps depend on their order: each ReadNext continues from the sector before, 8 to 9, A
    // and B. The jumps back to 9 and then 8 check that a status returns with its sector and
    // disappears on a sound one. A null firstRow leaves the contents unchecked.
    struct Step {
        std::function<int()> go;
        const char* title;
        const char* firstRow;
    } steps[] = {
        {[&] { return protectedDisk->ReadNext(); }, "Sector 9 : 00 (weak bits, CRC error) (read-only)",
         "00 80 C1 41 1F 7B 7A 20 FF 01 02 03 04 05 06 07"},
        {[&] { return protectedDisk->ReadNext(); }, "Sector A : 00 (missing) (read-only)",
         "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"},
        {[&] { return protectedDisk->ReadNext(); }, "Sector B : 00 (2 copies) (read-only)", nullptr},
        {[&] { return protectedDisk->GoToSector(9); }, "Sector 9 : 00 (weak bits, CRC error) (read-only)", nullptr},
        {[&] { return protectedDisk->GoToSector(8); }, "Sector 8 : 00 (read-only)", nullptr},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.title);
        // Moving to a sector counts as success even where its data is missing or damaged; the
        // trouble shows only in the title and the sector status.
        ASSERT_EQ(step.go(), 1);
        TProgram::deskTop->redraw();
        app.flushScreen();
        EXPECT_EQ(win->title, step.title);
        if (step.firstRow != nullptr) {
            EXPECT_EQ(screen.text(hexX, firstRowY, 47), step.firstRow);
        }
        // What a failed read left is never written back.
        const bool readable = protectedDisk->GetSectorStatus(protectedDisk->GetCurSector()).Readable();
        EXPECT_EQ(protectedDisk->SectorBufferCurrent(), readable ? 1 : 0);
    }
    TObject::destroy(win);
}

TEST_F(SectWinTest, CloseAnnouncesTheWindowGoingBeforeItGoes) {
    open();
    TSectWin* w = win;
    // The hide command reaches the application while the window is still on the desktop.
    bool stillThere = false;
    std::function<void()> check = [&] { stillThere = TProgram::deskTop->holds(w); };
    // An invisible view that sees commands ahead of the focused view because of ofPreProcess. It
    // leaves the event uncleared, so the command still travels on and is recorded in app.commands.
    struct Watcher : TView {
        std::function<void()>& f;
        explicit Watcher(std::function<void()>& fn) : TView(TRect(0, 0, 0, 0)), f(fn) { options |= ofPreProcess; }
        void handleEvent(TEvent& e) override {
            if (e.what == evCommand && e.message.command == cmHideSect) f();
        }
    };
    app.insert(new Watcher(check));
    message(win, evCommand, cmClose, nullptr);
    EXPECT_TRUE(stillThere);
    EXPECT_EQ(app.commands, std::vector<std::uint16_t>{cmHideSect});
    EXPECT_FALSE(TProgram::deskTop->holds(w));
    // Closing has already disposed of the window, so the fixture's pointer is dropped.
    win = nullptr;
}

TEST_F(SectWinTest, TheWindowMovesButNeverChangesItsSize) {
    open();
    EXPECT_EQ(win->flags, wfMove | wfClose) << "the user cannot resize it";
    // Enlarges the application as a bigger screen would, to show that the window does not grow
    // along with its surroundings.
    TProgram::application->changeBounds(TRect(0, 0, 120, 60));
    EXPECT_EQ(win->size, (TPoint{66, 10})) << "a larger screen keeps the window's size";
    EXPECT_EQ(win->ByteBox->size, (TPoint{47, 8}));
}

// A window lower than the sector shows as many rows as fit and scrolls them with
// the cursor, by the scroll bar and by the wheel: the cursor's row is always in
// view, so a byte is never typed where it is not shown.
TEST_F(SectWinTest, AWindowLowerThanTheSectorScrollsItsRowsWithTheCursor) {
    // Set up by hand because open() always makes the window tall enough for the whole sector.
    disk = diskviews::diskOf(diskBytes(256));
    ASSERT_EQ(disk->ReadSect(9), 1);
    win = new TSectWin(TRect(0, 0, 66, 6), disk.get(), true);  // 4 of 16 rows
    TProgram::deskTop->insert(win);
    app.flushScreen();
    // True while the cursor's row is among the four shown, which run from firstRow() to firstRow()
    // + 3.
    auto rowInView = [this] {
        const int r = win->AsciiBox->cursor.y;
        return r >= win->firstRow() && r < win->firstRow() + 4;
    };
    EXPECT_TRUE(win->vert->getState(sfVisible)) << "the scroll bar shows while rows do not fit";
    // Six steps take the cursor to row 6. Rows 0 to 3 are in view at first, so the window scrolls
    // just far enough to put row 6 last: 6 - 3 = 3.
    for (int i = 0; i < 6; ++i) screen.pushKey(kbDown);
    screen.pushText("4A");
    screen.pushCall([&] {
        TProgram::deskTop->redraw();  // as Korvan does after every command
        app.flushScreen();
        EXPECT_EQ(win->firstRow(), 3);
        EXPECT_TRUE(rowInView());
        EXPECT_EQ(screen.text(hexX, firstRowY + 3, 2), "4A") << "the edited byte is on the window's last row";
    });
    runScript();
    EXPECT_EQ(disk->GetSectByte(6 * 16), 0x4A);
    // The scroll bar moves the rows; the cursor comes along into view.
    win->vert->setValue(12);
    EXPECT_EQ(win->firstRow(), 12);
    EXPECT_TRUE(rowInView());
    EXPECT_EQ(win->AsciiBox->cursor.y, 12);
    // A click on the window's second row picks that row of the sector.
    screen.pushClick({hexX + 3, firstRowY + 1});
    runScript();
    EXPECT_EQ(win->cursorOffset(), 13 * 16 + 1);
    // Given the room, the window shows the whole sector and hides the bar.
    TRect whole(0, 0, 66, 18);
    // Eighteen rows leave 16 inside the frame, the full sector, so the earlier scroll position
    // must fall back to 0.
    win->locate(whole);
    EXPECT_EQ(win->firstRow(), 0);
    EXPECT_FALSE(win->vert->getState(sfVisible));
}

namespace {

// Sectors of 512 bytes: 32 rows of 16 bytes, all of them in a window of their
// height; in the lower window of a 24-line screen the rows scroll, and the
// cursor reaches the sector's last row.
TEST_F(SectWinTest, SectorsOf512BytesShow32RowsAndScrollWhereTheWindowIsLower) {
    imgbuild::DiskImage img = imgbuild::SpartaBuilder(512, 720).build();
    std::uint8_t* s = img.sector(700);
    // Each byte holds its row number, so the first two digits of a screen row tell which sector
    // row is shown: 1F is row 31. Offsets would not fit, as they pass 255 here.
    for (unsigned i = 0; i < 512; ++i) s[i] = static_cast<std::uint8_t>(i / 16);
    disk = diskviews::diskOf(img.atr());
    ASSERT_TRUE(*disk);
    ASSERT_EQ(disk->GetBPS(), 512u);
    ASSERT_EQ(disk->ReadSect(700), 1);
    win = new TSectWin(TRect(0, 0, 66, 34), disk.get(), true);
    TProgram::deskTop->insert(win);
    app.flushScreen();
    EXPECT_FALSE(win->vert->getState(sfVisible)) << "32 rows fit";
    EXPECT_EQ(screen.text(hexX, firstRowY + 31, 2), "1F") << "the last row holds bytes 496 to 511";
    TRect lower(0, 0, 66, 20);
    win->locate(lower);
    app.flushScreen();
    EXPECT_TRUE(win->vert->getState(sfVisible)) << "18 of 32 rows: the bar shows";
    // From row 0, 31 steps reach the last row; with 18 rows in view the first one shown is then 31
    // - 17 = 14.
    for (int i = 0; i < 31; ++i) screen.pushKey(kbDown);
    screen.pushCall([&] {
        TProgram::deskTop->redraw();
        app.flushScreen();
        EXPECT_EQ(win->firstRow(), 32 - 18);
        EXPECT_EQ(screen.text(hexX, firstRowY + 17, 2), "1F") << "the window's last row is the sector's";
    });
    runScript();
    EXPECT_EQ(win->cursorOffset(), 31 * 16);
}

}  // namespace
