/*
 * Draws a window's border and turns mouse presses on it into window actions. The frame keeps no
 * window data of its own: draw and the mouse code ask the owning TWindow for flags, number, title
 * and size limits each time. Closing and zooming are posted as commands with putEvent, while
 * moving and resizing run at once through dragWindow. The icon positions in draw and in the hit
 * tests must agree, so a change to one needs the same change in the other.
 */
#include "frame.h"

#include <cstring>

#include "group.h"
#include "window.h"

char TFrame::frameChars[33] =
    "   \xC0 \xB3\xDA\xC3 \xD9\xC4\xC1\xBF\xB4\xC2\xC5"
    "   \xC8 \xBA\xC9\xC7 \xBC\xCD\xCF\xBB\xB6\xD1 ";
const char* TFrame::closeIcon = "[~\xFE~]";
const char* TFrame::zoomIcon = "[~\x18~]";
const char* TFrame::unZoomIcon = "[~\x12~]";

namespace {

// Palette entries: passive frame, passive title, active frame, active title, icons.
enum { cPassiveFrame = 1, cPassiveTitle = 2, cActiveFrame = 3, cActiveTitle = 4, cIcons = 5 };

// One bit for each side, so a cell's joins can be or-ed into an index for frameChars: right | down
// is 2 + 4 = 6.
enum : int { up = 1, right = 2, down = 4, left = 8 };

}  // namespace

TFrame::TFrame(const TRect& bounds) : TView(bounds) {
    // Both far edges follow the owner's growth, so the frame keeps enclosing a resized window.
    growMode = gfGrowHiX | gfGrowHiY;
    eventMask |= evBroadcast | evMouseUp;
}

TPalette& TFrame::getPalette() const {
    // The palette is static because a reference to it is returned.
    static TPalette p = TV_PALETTE("\x01\x01\x02\x02\x03");
    return p;
}

void TFrame::setState(std::uint16_t aState, bool enable) {
    TView::setState(aState, enable);
    // Colours, border look and icons depend on just these two states, so other changes need no
    // redraw here.
    if (aState & (sfActive | sfDragging)) {
        drawView();
    }
}

void TFrame::draw() {
    auto* win = dynamic_cast<TWindow*>(owner);
    bool active = (state & sfActive) != 0;
    bool dragging = (state & sfDragging) != 0;
    std::uint8_t cFrame = static_cast<std::uint8_t>(getColor(dragging ? cIcons : active ? cActiveFrame : cPassiveFrame));
    std::uint8_t cTitle = static_cast<std::uint8_t>(getColor(active ? cActiveTitle : cPassiveTitle));
    // The low byte colours the brackets like the frame; the high byte is for the part between
    // tildes.
    std::uint16_t cIcon = static_cast<std::uint16_t>((getColor(cIcons) << 8) | cFrame);
    // The second half of the table is used only for an active window that is not being dragged.
    // The corner right | down is then read at 16 + 6 = 22.
    int base = active && !dragging ? 16 : 0;
    auto ch = [&](int mask) { return frameChars[base + mask]; };
    int w = size.x;
    int h = size.y;
    TDrawBuffer b;

    // Top row: corners, title, number and icons.
    b.moveChar(0, ch(right | down), cFrame, 1);
    b.moveChar(1, ch(left | right), cFrame, w - 2);
    b.moveChar(w - 1, ch(left | down), cFrame, 1);
    std::uint8_t flags = win != nullptr ? win->flags : 0;
    // leftEnd and rightEnd bound the free part of the top row. Each icon drawn narrows it, and so
    // does the number, before the title is fitted.
    int leftEnd = 1;
    int rightEnd = w - 1;
    if (active && (flags & wfClose) && w >= 6) {
        b.moveCStr(2, closeIcon, cIcon);
        leftEnd = 2 + cstrLen(closeIcon);
    }
    if (active && (flags & wfZoom) && w >= 10) {
        TPoint min, max;
        win->sizeLimits(min, max);
        const char* icon = (win->size == max) ? unZoomIcon : zoomIcon;
        int x = w - 2 - cstrLen(icon);
        b.moveCStr(x, icon, cIcon);
        rightEnd = x;
    }
    // Only one cell is set aside for the number, so windows numbered 10 and up show none.
    if (win != nullptr && win->number > 0 && win->number < 10 && rightEnd - 3 > leftEnd) {
        rightEnd -= 2;
        b.moveChar(rightEnd, static_cast<char>('0' + win->number), cFrame, 1);
    }
    if (win != nullptr) {
        // The 4 leaves space for a blank and a border cell at both ends. With leftEnd 5 and
        // rightEnd 33 in a 40-wide window, room is 24; a title of 10 starts at (40 - 10) / 2 = 15.
        int room = rightEnd - leftEnd - 4;
        const char* title = win->getTitle(static_cast<short>(room));
        if (title != nullptr && *title != '\0' && room > 0) {
            int len = std::min(static_cast<int>(std::strlen(title)), room);
            int x = (w - len) / 2;
            // Centring uses the whole width, so a long title could otherwise run into the close
            // icon.
            x = std::max(x, leftEnd + 2);
            b.moveChar(x - 1, ' ', cTitle, 1);
            b.moveStr(x, title, cTitle, len);
            b.moveChar(x + len, ' ', cTitle, 1);
        }
    }
    writeLine(0, 0, w, 1, b);

    // Sides.
    TDrawBuffer side;
    side.moveChar(0, ch(up | down), cFrame, 1);
    side.moveChar(1, ' ', static_cast<std::uint8_t>(owner != nullptr ? owner->getColor(1) : cFrame), w - 2);
    side.moveChar(w - 1, ch(up | down), cFrame, 1);
    if (h > 2) {
        writeLine(0, 1, w, h - 2, side);
    }

    // Bottom row, with the resize corner of a growable active window.
    if (h > 1) {
        TDrawBuffer bottom;
        bottom.moveChar(0, ch(up | right), cFrame, 1);
        bottom.moveChar(1, ch(left | right), cFrame, w - 2);
        bottom.moveChar(w - 1, ch(up | left), cFrame, 1);
        if (active && (flags & wfGrow) && w >= 4) {
            // Indexing without base gives the corner the passive look even though the window is
            // active.
            bottom.moveChar(w - 2, frameChars[left | right], static_cast<std::uint8_t>(getColor(cIcons)), 1);
            bottom.moveChar(w - 1, frameChars[up | left], static_cast<std::uint8_t>(getColor(cIcons)), 1);
        }
        writeLine(0, h - 1, w, 1, bottom);
    }
}

bool TFrame::onCloseIcon(TPoint local) const {
    auto* win = dynamic_cast<TWindow*>(owner);
    return win != nullptr && (win->flags & wfClose) && local.y == 0 && local.x >= 2 &&
           local.x < 2 + cstrLen(closeIcon);
}

bool TFrame::onZoomIcon(TPoint local) const {
    auto* win = dynamic_cast<TWindow*>(owner);
    // Measured with zoomIcon whichever icon is shown, which works because unZoomIcon has the same
    // length.
    int x = size.x - 2 - cstrLen(zoomIcon);
    return win != nullptr && (win->flags & wfZoom) && local.y == 0 && local.x >= x && local.x < size.x - 2;
}

void TFrame::dragWindow(TEvent& event, std::uint8_t mode) {
    auto* win = dynamic_cast<TWindow*>(owner);
    if (win == nullptr || win->owner == nullptr) {
        return;
    }
    // The limits are the extent of the window's owner, since it is the window that moves and not
    // the frame inside it.
    TRect limits = win->owner->getExtent();
    TPoint min, max;
    win->sizeLimits(min, max);
    win->dragView(event, static_cast<std::uint8_t>(win->dragMode | mode), limits, min, max);
    clearEvent(event);
}

void TFrame::handleEvent(TEvent& event) {
    TView::handleEvent(event);
    auto* win = dynamic_cast<TWindow*>(owner);
    if (event.what != evMouseDown || win == nullptr) {
        return;
    }
    TPoint local = makeLocal(event.mouse.where);
    if (local.y == 0) {
        if ((state & sfActive) && onCloseIcon(local)) {
            // The window closes when the button is released over the icon.
            TEvent e = event;
            // Consumes moves and auto-repeats until another mouse event, the release, ends the
            // loop; e then holds the position that decides.
            while (mouseEvent(e, evMouseMove | evMouseAuto)) {
            }
            if (onCloseIcon(makeLocal(e.mouse.where))) {
                putEvent(TEvent::command(cmClose, win));
            }
            clearEvent(event);
        } else if (((state & sfActive) && onZoomIcon(local)) || (event.mouse.eventFlags & meDoubleClick)) {
            if (win->flags & wfZoom) {
                putEvent(TEvent::command(cmZoom, win));
            }
            clearEvent(event);
        } else if (win->flags & wfMove) {
            dragWindow(event, dmDragMove);
        }
    } else if (local.x >= size.x - 2 && local.y >= size.y - 1 && (state & sfActive) && (win->flags & wfGrow)) {
        dragWindow(event, dmDragGrow);
    }
}
