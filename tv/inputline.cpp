#include "inputline.h"

#include <algorithm>
#include <cstring>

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

void TInputLine::clampPositions() {
    int len = length();
    curPos = std::clamp(curPos, 0, len);
    selStart = std::clamp(selStart, 0, len);
    selEnd = std::clamp(selEnd, selStart, len);
    firstPos = std::clamp(firstPos, 0, len);
}

void TInputLine::makeCursorVisible() {
    clampPositions();
    // The cursor may sit on the cell after the last character shown.
    firstPos = std::min(firstPos, curPos);
    firstPos = std::max(firstPos, curPos - shownWidth());
    firstPos = std::max(firstPos, 0);
}

bool TInputLine::canScroll(int delta) const {
    if (delta < 0) {
        return firstPos > 0;
    }
    return length() - firstPos > shownWidth();
}

// --- drawing --------------------------------------------------------------------

void TInputLine::draw() {
    makeCursorVisible();
    auto color = static_cast<std::uint8_t>(getColor((state & sfFocused) ? cActive : cPassive));
    auto arrow = static_cast<std::uint8_t>(getColor(cArrow));
    TDrawBuffer b;
    b.moveChar(0, ' ', color, size.x);
    int shown = std::min(shownWidth(), length() - firstPos);
    b.moveBuf(1, data.data() + firstPos, color, shown);
    if (canScroll(1)) {
        b.moveChar(size.x - 1, rightArrow, arrow, 1);
    }
    if (canScroll(-1)) {
        b.moveChar(0, leftArrow, arrow, 1);
    }
    if ((state & sfFocused) && hasSelection()) {
        int l = std::max(selStart - firstPos, 0);
        int r = std::min(selEnd - firstPos, shownWidth());
        if (l < r) {
            b.moveChar(l + 1, 0, static_cast<std::uint8_t>(getColor(cSelection)), r - l);
        }
    }
    writeLine(0, 0, size.x, size.y, b);
    setCursor(curPos - firstPos + 1, 0);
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
    data = s.substr(0, static_cast<std::size_t>(maxLen));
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

void TInputLine::insertChar(char c) {
    deleteSelection();
    clampPositions();
    auto at = static_cast<std::size_t>(curPos);
    if (overwriting() && curPos < length()) {
        data[at] = c;
        ++curPos;
    } else if (length() < maxLen) {
        data.insert(at, 1, c);
        ++curPos;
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
    curPos = std::clamp(to, 0, length());
    if (extend) {
        selStart = std::min(anchor, curPos);
        selEnd = std::max(anchor, curPos);
    } else {
        selStart = selEnd = curPos;
    }
}

// True when the key was an editing key and has been applied.
bool TInputLine::editKey(const TEvent& event) {
    bool extend = (event.keyDown.controlKeyState & kbShift) != 0;
    switch (event.keyDown.keyCode) {
        case kbLeft: moveCursor(curPos - 1, extend); return true;
        case kbRight: moveCursor(curPos + 1, extend); return true;
        case kbHome: moveCursor(0, extend); return true;
        case kbEnd: moveCursor(length(), extend); return true;
        case kbBack:
            if (hasSelection()) {
                deleteSelection();
            } else if (curPos > 0) {
                data.erase(static_cast<std::size_t>(--curPos), 1);
            }
            selStart = selEnd = curPos;
            return true;
        case kbDel:
            if (hasSelection()) {
                deleteSelection();
            } else if (curPos < length()) {
                data.erase(static_cast<std::size_t>(curPos), 1);
            }
            selStart = selEnd = curPos;
            return true;
        case kbIns: setState(sfCursorIns, !overwriting()); return true;
        default: break;
    }
    auto c = event.keyDown.charScan.charCode;
    if (c >= ' ' && c != 0x7F) {
        insertChar(static_cast<char>(c));
        return true;
    }
    return false;
}

// --- mouse ----------------------------------------------------------------------

int TInputLine::mousePos(const TEvent& event) const {
    int x = makeLocal(event.mouse.where).x;
    return std::clamp(x - 1 + firstPos, 0, length());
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
    auto n = std::min(data.size(), static_cast<std::size_t>(maxLen));
    auto* out = static_cast<char*>(rec);
    std::memcpy(out, data.data(), n);
    out[n] = '\0';
}

void TInputLine::setData(void* rec) {
    const auto* in = static_cast<const char*>(rec);
    data.assign(in, strnlen(in, static_cast<std::size_t>(maxLen)));
    selectAll(true);
}
