#include "inputline.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string_view>

#include "codepage.h"
#include "utf8.h"

char TInputLine::leftArrow = '\x11';
char TInputLine::rightArrow = '\x10';

namespace {

// Palette entries.
enum : std::uint8_t { cPassive = 1, cActive = 2, cSelection = 3, cArrow = 4 };

}  // namespace

TInputLine::TInputLine(const TRect& bounds, int aMaxLen) : TView(bounds), maxLen(std::max(aMaxLen, 0)) {
    state |= sfCursorVis;
    options |= ofSelectable | ofFirstClick;
}

TPalette& TInputLine::getPalette() const {
    static TPalette p = TV_PALETTE("\x13\x13\x14\x15");
    return p;
}

// --- positions ------------------------------------------------------------------

namespace {

// The character boundary at or before pos.
int boundaryAt(const std::string& s, int pos) {
    if (pos >= static_cast<int>(s.size())) {
        return static_cast<int>(s.size());
    }
    return pos <= 0 ? 0 : static_cast<int>(utf8::prevUnit(s, static_cast<std::size_t>(pos) + 1));
}

}  // namespace

void TInputLine::clampPositions() {
    int len = length();
    curPos = boundaryAt(data, std::clamp(curPos, 0, len));
    selStart = boundaryAt(data, std::clamp(selStart, 0, len));
    selEnd = boundaryAt(data, std::clamp(selEnd, selStart, len));
    firstPos = boundaryAt(data, std::clamp(firstPos, 0, len));
    anchor = boundaryAt(data, std::clamp(anchor, 0, len));
}

int TInputLine::cellsBetween(int from, int to) const {
    if (to <= from) {
        return 0;
    }
    return utf8::cells(
        std::string_view(data).substr(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from)));
}

int TInputLine::nextChar(int pos) const {
    return static_cast<int>(utf8::nextUnit(data, static_cast<std::size_t>(std::max(pos, 0))));
}

int TInputLine::prevChar(int pos) const {
    return static_cast<int>(utf8::prevUnit(data, static_cast<std::size_t>(std::max(pos, 0))));
}

// Letters, digits and '_' make words; every character beyond ASCII counts as a letter.
bool TInputLine::isWordChar(int pos) const {
    const utf8::Unit u = utf8::unitAt(data, static_cast<std::size_t>(pos));
    if (u.ch == 0) {
        return u.byte >= 0x80;  // a byte of no character: part of a word in another encoding
    }
    return u.ch >= 0x80 || u.ch == '_' || std::isalnum(static_cast<unsigned char>(u.ch)) != 0;
}

// The start of the next word: past the rest of this word and the gap after it.
int TInputLine::nextWord(int pos) const {
    while (pos < length() && isWordChar(pos)) {
        pos = nextChar(pos);
    }
    while (pos < length() && !isWordChar(pos)) {
        pos = nextChar(pos);
    }
    return pos;
}

// The start of this word, or of the one before when the cursor is at a word's start.
int TInputLine::prevWord(int pos) const {
    while (pos > 0 && !isWordChar(prevChar(pos))) {
        pos = prevChar(pos);
    }
    while (pos > 0 && isWordChar(prevChar(pos))) {
        pos = prevChar(pos);
    }
    return pos;
}

void TInputLine::makeCursorVisible() {
    clampPositions();
    // The cursor may sit on the cell after the last character shown.
    firstPos = std::min(firstPos, curPos);
    // The first character from which the cells up to the cursor fit.
    const std::string_view before =
        std::string_view(data).substr(static_cast<std::size_t>(firstPos), static_cast<std::size_t>(curPos - firstPos));
    firstPos = curPos - static_cast<int>(utf8::tailBytes(before, shownWidth()));
}

bool TInputLine::canScroll(int delta) const {
    if (delta < 0) {
        return firstPos > 0;
    }
    return cellsBetween(firstPos, length()) > shownWidth();
}

// --- drawing --------------------------------------------------------------------

void TInputLine::draw() {
    makeCursorVisible();
    auto color = static_cast<std::uint8_t>(getColor((state & sfFocused) ? cActive : cPassive));
    auto arrow = static_cast<std::uint8_t>(getColor(cArrow));
    TDrawBuffer b;
    b.moveChar(0, ' ', color, size.x);
    b.moveUtf8(1, std::string_view(data).substr(static_cast<std::size_t>(firstPos)), color, shownWidth());
    if (canScroll(1)) {
        b.moveChar(size.x - 1, rightArrow, arrow, 1);
    }
    if (canScroll(-1)) {
        b.moveChar(0, leftArrow, arrow, 1);
    }
    if ((state & sfFocused) && hasSelection()) {
        int l = cellsBetween(firstPos, selStart);
        int r = std::min(cellsBetween(firstPos, selEnd), shownWidth());
        if (l < r) {
            b.moveChar(l + 1, 0, static_cast<std::uint8_t>(getColor(cSelection)), r - l);
        }
    }
    writeLine(0, 0, size.x, size.y, b);
    setCursor(cellsBetween(firstPos, curPos) + 1, 0);
}

// --- editing --------------------------------------------------------------------

void TInputLine::selectAll(bool enable) {
    clampPositions();
    selStart = 0;
    selEnd = enable ? length() : 0;
    curPos = selEnd;
    anchor = 0;
    firstPos = 0;
    makeCursorVisible();
    drawView();
}

void TInputLine::setText(const std::string& s) {
    data = s.substr(0, utf8::fitBytes(s, static_cast<std::size_t>(maxLen)));
    curPos = length();
    selStart = selEnd = 0;
    firstPos = 0;
    makeCursorVisible();
    drawView();
}

void TInputLine::deleteSelection() {
    clampPositions();
    if (hasSelection()) {
        data.erase(static_cast<std::size_t>(selStart), static_cast<std::size_t>(selEnd - selStart));
        curPos = selStart;
        selEnd = selStart;
    }
}

// Inserts (or, overwriting, puts in place of the character under the cursor) one
// typed character; one that would take the text past maxLen is not taken.
void TInputLine::insertText(const std::string& s) {
    deleteSelection();
    clampPositions();
    auto at = static_cast<std::size_t>(curPos);
    const int replaced = overwriting() && curPos < length() ? nextChar(curPos) - curPos : 0;
    const int newLength = length() - replaced + static_cast<int>(s.size());
    if (newLength <= maxLen || (replaced > 0 && newLength <= length())) {
        data.replace(at, static_cast<std::size_t>(replaced), s);
        curPos += static_cast<int>(s.size());
    }
    selStart = selEnd = curPos;
}

// Moves the cursor; with extend the selection runs from where extending began.
void TInputLine::moveCursor(int to, bool extend) {
    clampPositions();
    if (extend) {
        if (!hasSelection()) {
            anchor = curPos;
        } else {
            anchor = curPos == selStart ? selEnd : selStart;
        }
    }
    curPos = boundaryAt(data, std::clamp(to, 0, length()));
    if (extend) {
        selStart = std::min(anchor, curPos);
        selEnd = std::max(anchor, curPos);
    } else {
        selStart = selEnd = curPos;
    }
}

namespace {

// The text a key types: its own UTF-8 text, a printable ASCII character, or the
// character of a code page 437 screen code (keys made up by a program); "" for keys
// that type nothing.
std::string typedText(const TEvent& event) {
    const KeyDownEvent& k = event.keyDown;
    if (k.textLength > 0) {
        return std::string(k.text, std::min<std::size_t>(k.textLength, sizeof k.text));
    }
    const uchar c = k.charScan.charCode;
    if (c < ' ' || c == 0x7F) {
        return std::string();
    }
    return c < 0x80 ? std::string(1, static_cast<char>(c)) : utf8::encode(codepage::cp437(c));
}

}  // namespace

// True when the key was an editing key and has been applied.
bool TInputLine::editKey(const TEvent& event) {
    bool extend = (event.keyDown.controlKeyState & kbShift) != 0;
    switch (event.keyDown.keyCode) {
        case kbLeft: moveCursor(prevChar(curPos), extend); return true;
        case kbRight: moveCursor(nextChar(curPos), extend); return true;
        case kbCtrlLeft: moveCursor(prevWord(curPos), extend); return true;
        case kbCtrlRight: moveCursor(nextWord(curPos), extend); return true;
        case kbHome: moveCursor(0, extend); return true;
        case kbEnd: moveCursor(length(), extend); return true;
        case kbBack:
            if (hasSelection()) {
                deleteSelection();
            } else if (curPos > 0) {
                const int from = prevChar(curPos);
                data.erase(static_cast<std::size_t>(from), static_cast<std::size_t>(curPos - from));
                curPos = from;
            }
            selStart = selEnd = curPos;
            return true;
        case kbDel:
            if (hasSelection()) {
                deleteSelection();
            } else if (curPos < length()) {
                data.erase(static_cast<std::size_t>(curPos), static_cast<std::size_t>(nextChar(curPos) - curPos));
            }
            selStart = selEnd = curPos;
            return true;
        case kbIns: setState(sfCursorIns, !overwriting()); return true;
        default: break;
    }
    const std::string text = typedText(event);
    if (!text.empty()) {
        insertText(text);
        return true;
    }
    return false;
}

// --- mouse ----------------------------------------------------------------------

// The character boundary at the mouse: the start of the character under it, or one
// character beyond the shown part for each cell outside it (dragging scrolls).
int TInputLine::mousePos(const TEvent& event) const {
    int cell = makeLocal(event.mouse.where).x - 1;
    int pos = firstPos;
    for (; cell < 0 && pos > 0; ++cell) {
        pos = prevChar(pos);
    }
    while (cell > 0 && pos < length()) {
        const int next = nextChar(pos);
        const int w = cellsBetween(pos, next);
        if (w > cell && cell < shownWidth()) {
            break;  // inside a double-width character: its start
        }
        cell -= w;
        pos = next;
    }
    return pos;
}

void TInputLine::trackMouse(TEvent& event) {
    if (event.mouse.eventFlags & meDoubleClick) {
        selectAll(true);
        return;
    }
    clampPositions();
    anchor = mousePos(event);
    auto follow = [&] {
        // Dragging past an edge scrolls the text one character per move.
        curPos = mousePos(event);
        selStart = std::min(anchor, curPos);
        selEnd = std::max(anchor, curPos);
        makeCursorVisible();
        drawView();
    };
    follow();
    while (mouseEvent(event, evMouseMove | evMouseAuto)) {
        follow();
    }
    follow();
}

// --- events ---------------------------------------------------------------------

void TInputLine::handleEvent(TEvent& event) {
    TView::handleEvent(event);
    if ((state & sfSelected) == 0) {
        return;
    }
    if (event.what == evMouseDown) {
        trackMouse(event);
        clearEvent(event);
    } else if (event.what == evKeyDown && editKey(event)) {
        makeCursorVisible();
        drawView();
        clearEvent(event);
    }
}

void TInputLine::setState(std::uint16_t aState, bool enable) {
    TView::setState(aState, enable);
    if (aState == sfSelected || (aState == sfActive && (state & sfSelected))) {
        selectAll(enable);
    } else if (aState & sfFocused) {
        drawView();
    }
}

// --- data -----------------------------------------------------------------------

std::size_t TInputLine::dataSize() {
    return static_cast<std::size_t>(maxLen) + 1;
}

void TInputLine::getData(void* rec) {
    auto n = utf8::fitBytes(data, static_cast<std::size_t>(maxLen));
    auto* out = static_cast<char*>(rec);
    std::memcpy(out, data.data(), n);
    out[n] = '\0';
}

void TInputLine::setData(void* rec) {
    const auto* in = static_cast<const char*>(rec);
    const auto limit = static_cast<std::size_t>(maxLen);
    std::size_t n = strnlen(in, limit);
    if (n == limit && utf8::isContinuation(static_cast<std::uint8_t>(in[n]))) {
        n = utf8::withoutCutEnd(std::string_view(in, n));  // the cut falls inside a character
    }
    data.assign(in, n);
    selectAll(true);
}
