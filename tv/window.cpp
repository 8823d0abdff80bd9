/*
 * Adds a frame, title, zooming and closing to a group of views, and keeps it within its owner.
 * When the owner changes size, calcBounds works out the new place and pulls it inside; execute
 * does the same before a modal run. Commands reach handleEvent after the subviews have had them,
 * and selecting the window switches the commands it supports on or off for the whole program.
 */
#include "window.h"

#include <algorithm>

#include "frame.h"

TPoint TWindow::minWinSize{16, 6};

TWindow::TWindow(const TRect& bounds, const char* aTitle, short aNumber)
    : TGroup(bounds), zoomRect(getBounds()), number(aNumber), title(aTitle != nullptr ? aTitle : "") {
    state |= sfShadow;
    options |= ofSelectable | ofTopSelect;
    growMode = gfGrowAll | gfGrowRel;
    frame = initFrame(getExtent());
    if (frame != nullptr) {
        insert(frame);
    }
}

TWindow::~TWindow() = default;

namespace {

// The origin nearest to origin at which a view of the given size lies inside room,
// as far as it can; a view larger than the room keeps its top left corner in it.
TPoint insideRoom(TPoint origin, TPoint size, TPoint room) {
    // In a room 80 wide, a window 20 wide at x = 70 moves to 60; one 90 wide goes to 0, since the
    // outer max wins.
    return {std::max(0, std::min(origin.x, room.x - size.x)), std::max(0, std::min(origin.y, room.y - size.y))};
}

}  // namespace

void TWindow::calcBounds(TRect& bounds, TPoint delta) {
    TRect from;
    if (growMode & gfGrowAll) {
        // Held to its smallest size, a window can reach past its owner.
        TGroup::calcBounds(from, delta);
    } else {
        TPoint total;
        // The size stays, but the remembered start is still needed: a window pushed inwards by a
        // shrinking owner returns to its place when the owner grows back.
        from = resizeStart(delta, total);
    }
    TPoint s = from.b - from.a;
    TPoint a = insideRoom(from.a, s, owner->size);
    bounds = TRect(a, a + s);
}

std::uint16_t TWindow::execute() {
    if (owner != nullptr) {
        TPoint a = insideRoom(origin, size, owner->size);
        if (a != origin) {
            moveTo(a.x, a.y);  // keeps the size
        }
    }
    return TGroup::execute();
}

TFrame* TWindow::initFrame(TRect r) {
    return new TFrame(r);
}

void TWindow::close() {
    if (valid(cmClose)) {
        // destroy deletes this object, so no member may be touched afterwards, by callers either.
        frame = nullptr;
        destroy(this);
    }
}

TPalette& TWindow::getPalette() const {
    static TPalette blue = TV_PALETTE("\x08\x09\x0A\x0B\x0C\x0D\x0E\x0F");
    static TPalette cyan = TV_PALETTE("\x10\x11\x12\x13\x14\x15\x16\x17");
    static TPalette gray = TV_PALETTE("\x18\x19\x1A\x1B\x1C\x1D\x1E\x1F");
    switch (palette) {
        case wpCyanWindow: return cyan;
        case wpGrayWindow: return gray;
        default: return blue;
    }
}

const char* TWindow::getTitle(short) {
    return title.c_str();
}

void TWindow::handleEvent(TEvent& event) {
    TGroup::handleEvent(event);
    if (event.what == evCommand) {
        bool forMe = event.message.infoPtr == nullptr || event.message.infoPtr == this;
        switch (event.message.command) {
            case cmClose:
                if ((flags & wfClose) && forMe) {
                    // Cleared before close, which may delete the window.
                    clearEvent(event);
                    if ((state & sfModal) == 0) {
                        close();
                    } else {
                        // A modal window must not be deleted while its execute is running, so it
                        // is sent cmCancel instead.
                        putEvent(TEvent::command(cmCancel));
                    }
                }
                break;
            case cmZoom:
                if ((flags & wfZoom) && forMe) {
                    zoom();
                    clearEvent(event);
                }
                break;
            default:
                break;
        }
    } else if (event.what == evKeyDown) {
        // Reached only if no subview used the key itself.
        if (event.keyDown.keyCode == kbTab) {
            selectNext(false);
            clearEvent(event);
        } else if (event.keyDown.keyCode == kbShiftTab) {
            selectNext(true);
            clearEvent(event);
        }
    } else if (event.what == evBroadcast && event.message.command == cmSelectWindowNum &&
               event.message.infoInt == number && (options & ofSelectable)) {
        select();
        clearEvent(event);
    }
}

void TWindow::setState(std::uint16_t aState, bool enable) {
    TGroup::setState(aState, enable);
    if (aState & sfSelected) {
        // This nested call does not come back here, as sfActive is not sfSelected.
        setState(sfActive, enable);
        TCommandSet windowCommands;
        // A new TCommandSet has everything enabled, so it is emptied before the window's own
        // commands are added.
        for (int c = 0; c < 256; ++c) windowCommands.disable(static_cast<std::uint16_t>(c));
        windowCommands.enable(cmNext);
        windowCommands.enable(cmPrev);
        if (flags & (wfGrow | wfMove)) windowCommands.enable(cmResize);
        if (flags & wfClose) windowCommands.enable(cmClose);
        if (flags & wfZoom) windowCommands.enable(cmZoom);
        if (enable) {
            enableCommands(windowCommands);
        } else {
            disableCommands(windowCommands);
        }
    }
}

void TWindow::sizeLimits(TPoint& min, TPoint& max) {
    TView::sizeLimits(min, max);
    // Replaces only the lower limit; the upper one remains that of TView.
    min = minWinSize;
}

void TWindow::zoom() {
    TPoint min, max;
    sizeLimits(min, max);
    // Any size other than the largest is remembered and enlarged; at the largest size the window
    // goes back to zoomRect.
    if (size != max) {
        zoomRect = getBounds();
        TRect r(0, 0, max.x, max.y);
        locate(r);
    } else {
        TRect r = zoomRect;
        locate(r);
    }
}
