/*
 * Implements a scroll bar that maps a value between minVal and maxVal to a cell between its two
 * arrows. Keys, wheel, clicks and drags all end in setValue and so in setParams, which clamps,
 * redraws and tells the owner with cmScrollBarChanged when the value moved. getPos and valueAt
 * convert between value and cell, and partAt turns a mouse position into a part code that
 * scrollStep reads as a step. The last function gives a window a bar on its frame.
 */
#include "scrollbar.h"

#include <algorithm>

#include "group.h"
#include "window.h"

// By index: the arrow at the start, the arrow at the end, the page area, the indicator, and the
// fill used when there is no range to scroll.
TScrollChars TScrollBar::vChars = {'\x1E', '\x1F', '\xB1', '\xFE', '\xB2'};
TScrollChars TScrollBar::hChars = {'\x11', '\x10', '\xB1', '\xFE', '\xB2'};

namespace {

enum { cPage = 1, cArrows = 2, cIndicator = 3 };

}  // namespace

TScrollBar::TScrollBar(const TRect& bounds) : TView(bounds) {
    growMode = vertical() ? gfGrowLoX | gfGrowHiX | gfGrowHiY : gfGrowLoY | gfGrowHiX | gfGrowHiY;
    eventMask |= evMouseWheel;
}

TPalette& TScrollBar::getPalette() const {
    static TPalette p = TV_PALETTE("\x04\x05\x05");
    return p;
}

// --- drawing --------------------------------------------------------------------

int TScrollBar::getSize() const {
    // Two arrows and one cell for the indicator are the least the position arithmetic can work
    // with.
    return std::max(3, vertical() ? size.y : size.x);
}

int TScrollBar::getPos() const {
    long range = static_cast<long>(maxVal) - minVal;
    if (range <= 0) {
        return 1;
    }
    long span = getSize() - 3;
    // Half the range is added to round to the nearest cell. With 13 cells, range 0 to 100 and
    // value 25 this is (25 * 10 + 50) / 100 + 1 = 4; the ends 0 and 100 give 1 and 11, the cells
    // next to the arrows.
    return static_cast<int>(((static_cast<long>(value) - minVal) * span + range / 2) / range) + 1;
}

int TScrollBar::valueAt(int pos) const {
    long span = getSize() - 3;
    // A bar of three cells has a single indicator position, and the division below would be by
    // zero.
    if (span <= 0) {
        return minVal;
    }
    long range = static_cast<long>(maxVal) - minVal;
    // The inverse of getPos, also rounded: in the 13-cell bar above, cell 4 gives (3 * 100 + 5) /
    // 10 = 30. Several values can share one cell, so a round trip need not return the same value.
    return static_cast<int>(((pos - 1) * range + span / 2) / span + minVal);
}

void TScrollBar::draw() {
    drawPos(getPos());
}

void TScrollBar::drawPos(int pos) {
    // The static arrays may have been replaced since construction: always draw
    // from them.
    const char* c = vertical() ? vChars : hChars;
    int s = getSize();
    auto page = static_cast<std::uint8_t>(getColor(cPage));
    TDrawBuffer b;
    b.moveChar(0, c[0], static_cast<std::uint8_t>(getColor(cArrows)), 1);
    // With nothing to scroll, the bar shows the plain fill and no indicator.
    if (maxVal == minVal) {
        b.moveChar(1, c[4], page, s - 2);
    } else {
        b.moveChar(1, c[2], page, s - 2);
        b.moveChar(pos, c[3], static_cast<std::uint8_t>(getColor(cIndicator)), 1);
    }
    b.moveChar(s - 1, c[1], static_cast<std::uint8_t>(getColor(cArrows)), 1);
    if (vertical()) {
        writeBuf(0, 0, 1, size.y, b);
    } else {
        writeLine(0, 0, size.x, 1, b);
    }
}

// --- values ---------------------------------------------------------------------

void TScrollBar::scrollDraw() {
    message(owner, evBroadcast, cmScrollBarChanged, this);
}

int TScrollBar::scrollStep(int part) {
    // Bit 2 of a part code selects page over arrow and bit 1 selects forward over back. The 4 that
    // marks vertical parts touches neither, so both directions share this code.
    int step = (part & 2) ? pgStep : arStep;
    return (part & 1) ? step : -step;
}

void TScrollBar::setParams(int aValue, int aMin, int aMax, int aPgStep, int aArStep) {
    // std::clamp needs its lower bound not above the upper one, so a maximum below the minimum is
    // raised to it.
    aMax = std::max(aMax, aMin);
    aValue = std::clamp(aValue, aMin, aMax);
    int old = value;
    // Setting what is already there neither redraws nor broadcasts, so an owner may set the bar
    // again in answer to its message without starting a loop.
    if (old != aValue || minVal != aMin || maxVal != aMax) {
        value = aValue;
        minVal = aMin;
        maxVal = aMax;
        drawView();
        // Shrinking the range can move the value too: value 50 with a new maximum of 20 becomes
        // 20, and the owner is told.
        if (old != aValue) {
            scrollDraw();
        }
    }
    // The steps do not affect the picture, so a change in them alone needs no redraw.
    pgStep = aPgStep;
    arStep = aArStep;
}

void TScrollBar::setRange(int aMin, int aMax) {
    setParams(value, aMin, aMax, pgStep, arStep);
}

void TScrollBar::setStep(int aPgStep, int aArStep) {
    setParams(value, minVal, maxVal, aPgStep, aArStep);
}

void TScrollBar::setValue(int aValue) {
    setParams(aValue, minVal, maxVal, pgStep, arStep);
}

int TScrollBar::wheelStep() const {
    int step = arStep == 1 ? wheelLinesPerNotch : arStep;
    // The notch never exceeds a page and is at least 1. An arStep of 8 with a pgStep of 5 scrolls
    // 5; a pgStep of 0 scrolls 1.
    return std::max(1, std::min(step, std::max(1, pgStep)));
}

bool TScrollBar::wheelScroll(uchar direction) {
    uchar back = vertical() ? mwUp : mwLeft;
    uchar forth = vertical() ? mwDown : mwRight;
    // A wheel direction of the other axis is refused, so the caller can leave the event for
    // another view. At the end of the range the notch is still accepted, though the value stays.
    if (direction != back && direction != forth) {
        return false;
    }
    setValue(value + (direction == forth ? wheelStep() : -wheelStep()));
    return true;
}

// --- events ---------------------------------------------------------------------

int TScrollBar::partAt(TPoint local) const {
    TRect extent = getExtent();
    // Dragging may stray one cell beside the bar without losing it.
    if (vertical()) {
        extent.grow(1, 0);
    } else {
        extent.grow(0, 1);
    }
    if (!extent.contains(local)) {
        return -1;
    }
    int mark = vertical() ? local.y : local.x;
    int s = getSize() - 1;
    int pos = getPos();
    int part;
    // Without a range getPos still answers 1, but no indicator is drawn there, so that cell counts
    // as page area. In a 13-cell bar with the indicator at 4, cells 1 to 3 page back, 5 to 11 page
    // forward, and 0 and 12 are the arrows.
    if (mark == pos && maxVal != minVal) {
        return sbIndicator;
    } else if (mark < 1) {
        part = sbLeftArrow;
    } else if (mark >= s) {
        part = sbRightArrow;
    } else {
        part = mark < pos ? sbPageLeft : sbPageRight;
    }
    // Vertical part codes lie 4 above the horizontal ones; sbIndicator has returned before this
    // and is the same for both.
    return vertical() ? part + 4 : part;
}

void TScrollBar::clickArrowOrPage(TEvent& event, int part) {
    // Steps once for the press and again for every auto-repeat while the mouse
    // stays on the part that was pressed.
    do {
        // The part is worked out anew on each pass. When paging brings the indicator under the
        // held mouse, the part no longer matches and the paging stops there.
        if (partAt(makeLocal(event.mouse.where)) == part) {
            setValue(value + scrollStep(part));
        }
    } while (mouseEvent(event, evMouseAuto));
}

void TScrollBar::dragIndicator(TEvent& event) {
    int last = getSize() - 2;
    do {
        TPoint local = makeLocal(event.mouse.where);
        // Clamping to the cells between the arrows lets the mouse run past either end while the
        // value rests at its limit.
        int pos = std::clamp(vertical() ? local.y : local.x, 1, std::max(1, last));
        setValue(valueAt(pos));
    } while (mouseEvent(event, evMouseMove));
}

bool TScrollBar::handleKey(ushort keyCode) {
    int target;
    if (vertical()) {
        switch (keyCode) {
            case kbUp: target = value + scrollStep(sbUpArrow); break;
            case kbDown: target = value + scrollStep(sbDownArrow); break;
            case kbPgUp: target = value + scrollStep(sbPageUp); break;
            case kbPgDn: target = value + scrollStep(sbPageDown); break;
            case kbCtrlPgUp: target = minVal; break;
            case kbCtrlPgDn: target = maxVal; break;
            default: return false;
        }
    } else {
        switch (keyCode) {
            case kbLeft: target = value + scrollStep(sbLeftArrow); break;
            case kbRight: target = value + scrollStep(sbRightArrow); break;
            case kbCtrlLeft: target = value + scrollStep(sbPageLeft); break;
            case kbCtrlRight: target = value + scrollStep(sbPageRight); break;
            case kbHome: target = minVal; break;
            case kbEnd: target = maxVal; break;
            default: return false;
        }
    }
    // Targets may overshoot the range, since setValue clamps them. The key counts as handled even
    // when the value cannot move.
    setValue(target);
    return true;
}

void TScrollBar::handleEvent(TEvent& event) {
    TView::handleEvent(event);
    if (event.what == evMouseDown) {
        // The owner hears of the click before the value changes.
        message(owner, evBroadcast, cmScrollBarClicked, this);
        int part = partAt(makeLocal(event.mouse.where));
        if (part == sbIndicator) {
            dragIndicator(event);
        } else if (part >= 0) {
            clickArrowOrPage(event, part);
        }
        clearEvent(event);
    } else if (event.what == evMouseWheel) {
        // Under the mouse a horizontal bar takes the wheel's up and down as well.
        uchar direction = event.mouse.wheel;
        if (!vertical() && (direction & (mwUp | mwDown))) {
            direction = direction == mwUp ? mwLeft : mwRight;
        }
        if (wheelScroll(direction)) {
            clearEvent(event);
        }
    } else if (event.what == evKeyDown && (state & sfVisible) != 0) {
        if (handleKey(event.keyDown.keyCode)) {
            clearEvent(event);
        }
    }
}

// --- the standard scroll bar of a window ----------------------------------------

TScrollBar* TWindow::standardScrollBar(std::uint16_t aOptions) {
    TRect r = getExtent();
    if (aOptions & sbVertical) {
        // The bar lies on the window's frame and leaves the corners free. In a 40 by 15 window the
        // vertical bar is (39, 1, 40, 14) and the horizontal one (2, 14, 38, 15).
        r = TRect(r.b.x - 1, r.a.y + 1, r.b.x, r.b.y - 1);
    } else {
        r = TRect(r.a.x + 2, r.b.y - 1, r.b.x - 2, r.b.y);
    }
    auto* bar = new TScrollBar(r);
    insert(bar);
    if (aOptions & sbHandleKeyboard) {
        // Post-processing offers the bar the keys that the focused view has left unhandled, so it
        // scrolls without having the focus.
        bar->options |= ofPostProcess;
    }
    return bar;
}
