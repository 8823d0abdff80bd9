#include "views/secwin.h"

#include <algorithm>
#include <cstdio>

#include "disk/disk.h"
#include "disk/sectorstatus.h"
#include "tv/program.h"
#include "tv/scrollbar.h"
#include "views/rowtext.h"

namespace {

// Entries of the window's palette (the standard blue window).
constexpr std::uint8_t cNormal = 1;     // frame passive
constexpr std::uint8_t cCursor = 2;     // frame active: the cursor on a plain byte
constexpr std::uint8_t cInvCursor = 4;  // scroll-bar page: the cursor on an inverse byte
constexpr std::uint8_t cSelected = 7;   // scroller selected text: the hex cursor, inverse bytes

constexpr int bytesPerRow = 16;
constexpr int hexColumns = 47;     // 16 bytes of "XX " without the last space
constexpr int lastHexColumn = 47;  // window column of the last press that picks a byte
constexpr int asciiLeft = hexColumns + 2;
constexpr int windowWidth = asciiLeft + bytesPerRow + 1;
const char* const readOnlyMark = " (read-only)";

int hexValue(unsigned char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

int hexDigitOf(const TEvent& key) {
    return key.what == evKeyDown ? hexValue(key.keyDown.charScan.charCode) : -1;
}

}  // namespace

// --- the hex part -------------------------------------------------------------------

TByteBox::TByteBox(const TRect& bounds, TAtariDisk* disk) : TView(bounds), AtariDisk(disk) {}

void TByteBox::draw() {
    const int rows = AtariDisk->GetBPS() / bytesPerRow;
    for (int y = 0; y < size.y; ++y) {
        const int r = firstRow + y;
        TDrawBuffer b;
        b.moveChar(0, ' ', mapColor(cNormal), size.x);
        for (int c = 0; r < rows && c < bytesPerRow; ++c) {
            char digits[3];
            std::snprintf(digits, sizeof digits, "%2.2X", AtariDisk->GetSectByte(r * bytesPerRow + c));
            bool here = cursor.x == 3 * c && cursor.y == r;
            b.moveStr(3 * c, digits, mapColor(here ? cSelected : cNormal));
        }
        writeLine(0, y, size.x, 1, b);
    }
}

// --- the character part ---------------------------------------------------------------

TAsciiBox::TAsciiBox(const TRect& bounds, bool atasciiMode, TAtariDisk* disk)
    : TView(bounds),
      atascii(atasciiMode),
      AtariDisk(disk) {}

unsigned char TAsciiBox::screenCode(unsigned char b) {
    return sectorScreenCode(b);
}

void TAsciiBox::draw() {
    const int rows = AtariDisk->GetBPS() / bytesPerRow;
    for (int y = 0; y < size.y; ++y) {
        const int r = firstRow + y;
        TDrawBuffer b;
        b.moveChar(0, ' ', mapColor(cNormal), size.x);
        for (int c = 0; r < rows && c < bytesPerRow; ++c) {
            unsigned char byte = AtariDisk->GetSectByte(r * bytesPerRow + c);
            bool here = cursor.x == c && cursor.y == r;
            unsigned char shown;
            std::uint8_t color;
            if (atascii) {
                bool inverse = byte >= 0x80;
                shown = screenCode(byte);
                color = inverse ? (here ? cInvCursor : cSelected) : (here ? cCursor : cNormal);
            } else {
                shown = byte < 32 || byte > 122 ? '.' : byte;
                color = here ? cCursor : cNormal;
            }
            b.moveChar(c, static_cast<char>(shown), mapColor(color), 1);
        }
        writeLine(0, y, size.x, 1, b);
    }
}

// --- the window ---------------------------------------------------------------------

TSectWin::TSectWin(const TRect& bounds, TAtariDisk* disk, bool atascii)
    : TWindow(bounds, "Sector :    ", wnNoNumber),
      ByteBox(nullptr),
      AsciiBox(nullptr),
      AtariDisk(disk) {
    flags = wfMove | wfClose;
    const int shown = std::max(1, size.y - 2);
    ByteBox = new TByteBox(TRect(1, 1, 1 + hexColumns, 1 + shown), disk);
    ByteBox->growMode = gfGrowHiY;
    insert(ByteBox);
    AsciiBox = new TAsciiBox(TRect(asciiLeft, 1, asciiLeft + bytesPerRow, 1 + shown), atascii, disk);
    AsciiBox->growMode = gfGrowHiY;
    insert(AsciiBox);
    vert = standardScrollBar(sbVertical);
    eventMask |= evMouseWheel;
    scrollToCursor();
}

int TSectWin::rows() const {
    return AtariDisk->GetBPS() / bytesPerRow;
}

int TSectWin::visibleRows() const {
    return std::max(1, std::min(size.y - 2, rows()));
}

void TSectWin::sizeLimits(TPoint& min, TPoint& max) {
    min = {TWindow::minWinSize.x, 3};
    max = {windowWidth, rows() + 2};
}

void TSectWin::changeBounds(const TRect& bounds) {
    TWindow::changeBounds(bounds);
    scrollToCursor();
}

void TSectWin::scrollTo(int top) {
    const int shown = visibleRows();
    top = std::clamp(top, 0, rows() - shown);
    ByteBox->firstRow = top;
    AsciiBox->firstRow = top;
    const int r = std::clamp(AsciiBox->cursor.y, top, top + shown - 1);
    if (r != AsciiBox->cursor.y) {
        CursorAt(ByteBox->cursor.x, r);
    }
    if (shown < rows()) {
        vert->setParams(top, 0, rows() - shown, std::max(1, shown - 1), 1);
        vert->show();
    } else {
        vert->hide();
    }
}

void TSectWin::scrollToCursor() {
    const int r = AsciiBox->cursor.y;
    int top = ByteBox->firstRow;
    if (r < top) {
        top = r;
    } else if (r >= top + visibleRows()) {
        top = r - visibleRows() + 1;
    }
    scrollTo(top);
}

int TSectWin::cursorOffset() const {
    return AsciiBox->cursor.y * bytesPerRow + AsciiBox->cursor.x;
}

void TSectWin::CursorAt(int x, int y) {
    int c = std::clamp(x / 3, 0, bytesPerRow - 1);
    int r = std::clamp(y, 0, rows() - 1);
    ByteBox->setCursor(3 * c, r);
    AsciiBox->setCursor(c, r);
}

// A change of the sector or of the cursor since the last draw makes an edit
// that was not written unwritable: it belonged to the byte shown before. A
// sector with a status (an image of a copy-protected disk, an image cut short)
// has it after its place: "Sector 2D0 : 00 (weak bits, CRC error)".
void TSectWin::draw() {
    char place[32];
    std::snprintf(place, sizeof place, "Sector %X : %02X", AtariDisk->GetCurSector(), cursorOffset());
    if (shownPlace != place) {
        shownPlace = place;
        disableCommand(cmdWrite);
    }
    title = shownPlace;
    const std::string status = sectorStatusText(AtariDisk->GetSectorStatus(AtariDisk->GetCurSector()));
    if (!status.empty()) {
        title += " (" + status + ")";
    }
    if (unwritten) {
        title += unwrittenMark;
    }
    if (AtariDisk->IsReadOnly() != 0) {
        title += readOnlyMark;
    }
    TWindow::draw();
}

void TSectWin::handleEvent(TEvent& event) {
    if (event.what == evCommand && event.message.command == cmClose &&
        (event.message.infoPtr == nullptr || event.message.infoPtr == this)) {
        if (unwritten && mayLeaveSector && !mayLeaveSector()) {
            clearEvent(event);
            return;
        }
        message(TProgram::application, evCommand, cmdHide, nullptr);
        // The window is destroyed here; nothing of it may be touched afterwards.
        TWindow::handleEvent(event);
        return;
    }
    if (event.what == evKeyDown && handleKey(event)) {
        return;
    }
    if (event.what == evMouseDown) {
        handleMouse(event);
        return;
    }
    TWindow::handleEvent(event);
    if (event.what == evBroadcast && event.message.command == cmScrollBarChanged && event.message.infoPtr == vert) {
        scrollTo(vert->value);
        drawView();
        clearEvent(event);
    } else if (event.what == evMouseWheel && vert->getState(sfVisible) && vert->wheelScroll(event.mouse.wheel)) {
        clearEvent(event);
    }
}

// Hex digits and arrows; false for every other key, which goes on.
bool TSectWin::handleKey(TEvent& event) {
    int digit = hexDigitOf(event);
    if (digit >= 0) {
        editByte(event, digit);
        return true;
    }
    int c = AsciiBox->cursor.x;
    int r = AsciiBox->cursor.y;
    switch (event.keyDown.keyCode) {
        case kbRight: c = std::min(c + 1, bytesPerRow - 1); break;
        case kbLeft: c = std::max(c - 1, 0); break;
        case kbUp: r = std::max(r - 1, 0); break;
        case kbDown: r = std::min(r + 1, rows() - 1); break;
        default: return false;
    }
    CursorAt(3 * c, r);
    scrollToCursor();
    clearEvent(event);
    drawView();
    return true;
}

// The second digit completes the byte; any other key abandons it and is lost.
void TSectWin::editByte(TEvent& event, int high) {
    clearEvent(event);
    TEvent key;
    if (!nextKey(key)) {
        return;
    }
    int low = hexDigitOf(key);
    if (low < 0) {
        return;
    }
    AtariDisk->setSectByte(cursorOffset(), static_cast<uchar>(high * 16 + low));
    unwritten = true;
    putEvent(TEvent::command(cmdChanged));
}

// The program's own wait: the screen stays drawn and follows a resize, but no
// event is handled until the key comes. Mouse events of the wait are dropped; a
// key (or a click) that the status line has turned into a command ends the wait
// as a key that is no digit would, and its command does not run.
bool TSectWin::nextKey(TEvent& key) {
    for (;;) {
        getEvent(key);
        if (key.what == evKeyDown) {
            return true;
        }
        if (key.what == evCommand) {
            return false;
        }
    }
}

// The frame and the window see the press first (activation, moving, the close
// icon); then a press on a sector row of the hex part picks its byte.
void TSectWin::handleMouse(TEvent& event) {
    TPoint at = makeLocal(event.mouse.where);
    TWindow::handleEvent(event);
    if (at.x >= 0 && at.x <= lastHexColumn && at.y >= 1 && at.y <= visibleRows()) {
        CursorAt(at.x, firstRow() + at.y - 1);
        clearEvent(event);
        drawView();
    }
}
