/*
 * Ties a view's offset into a larger area to two optional scroll bars. The bars hold the position:
 * scrollTo and the wheel change bar values, and the bars' broadcast leads back to scrollDraw,
 * which copies the values into delta. A count in drawLock lets several bar changes end in one
 * redraw.
 */
#include "scroller.h"

#include "scrollbar.h"

TScroller::TScroller(const TRect& bounds, TScrollBar* aHScrollBar, TScrollBar* aVScrollBar)
    : TView(bounds), hScrollBar(aHScrollBar), vScrollBar(aVScrollBar) {
    options |= ofSelectable;
    eventMask |= evBroadcast | evMouseWheel;
}

void TScroller::shutDown() {
    hScrollBar = nullptr;
    vScrollBar = nullptr;
    TView::shutDown();
}

TPalette& TScroller::getPalette() const {
    static TPalette p = TV_PALETTE("\x06\x07");
    return p;
}

void TScroller::changeBounds(const TRect& bounds) {
    setBounds(bounds);
    // setLimit may move both bars; the lock holds their redraws back because the whole view is
    // painted below anyway. Clearing drawFlag keeps a later checkDraw from painting again.
    ++drawLock;
    setLimit(limit.x, limit.y);
    --drawLock;
    drawFlag = false;
    drawView();
}

void TScroller::checkDraw() {
    if (drawLock == 0 && drawFlag) {
        drawFlag = false;
        drawView();
    }
}

void TScroller::scrollDraw() {
    TPoint d{hScrollBar != nullptr ? hScrollBar->value : 0, vScrollBar != nullptr ? vScrollBar->value : 0};
    if (d == delta) {
        return;
    }
    // The cursor moves against the scroll to stay on the same spot of the area: when delta.y goes
    // from 2 to 5, row 4 becomes row 1.
    setCursor(cursor.x + delta.x - d.x, cursor.y + delta.y - d.y);
    delta = d;
    if (drawLock != 0) {
        drawFlag = true;
    } else {
        drawView();
    }
}

void TScroller::scrollTo(int x, int y) {
    ++drawLock;
    if (hScrollBar != nullptr) {
        hScrollBar->setValue(x);
    }
    if (vScrollBar != nullptr) {
        vScrollBar->setValue(y);
    }
    --drawLock;
    checkDraw();
}

void TScroller::setLimit(int x, int y) {
    limit = {x, y};
    ++drawLock;
    if (hScrollBar != nullptr) {
        // An area 100 wide in a view 30 wide gives values 0 to 70 and a page of 29, so one old
        // column stays in sight.
        hScrollBar->setParams(hScrollBar->value, 0, x - size.x, size.x - 1, hScrollBar->arStep);
    }
    if (vScrollBar != nullptr) {
        vScrollBar->setParams(vScrollBar->value, 0, y - size.y, size.y - 1, vScrollBar->arStep);
    }
    --drawLock;
    checkDraw();
}

void TScroller::handleEvent(TEvent& event) {
    TView::handleEvent(event);
    if (event.what == evMouseWheel) {
        TScrollBar* bar = (event.mouse.wheel & (mwUp | mwDown)) ? vScrollBar : hScrollBar;
        if (bar != nullptr && bar->wheelScroll(event.mouse.wheel)) {
            clearEvent(event);
        }
    } else if (event.what == evBroadcast && event.message.command == cmScrollBarChanged &&
               event.message.infoPtr != nullptr &&
               (event.message.infoPtr == hScrollBar || event.message.infoPtr == vScrollBar)) {
        scrollDraw();
    }
}

void TScroller::showSBar(TScrollBar* bar) {
    if (bar == nullptr) {
        return;
    }
    if (getState(sfActive | sfSelected)) {
        bar->show();
    } else {
        bar->hide();
    }
}

void TScroller::setState(std::uint16_t aState, bool enable) {
    TView::setState(aState, enable);
    if (aState & (sfActive | sfSelected)) {
        showSBar(hScrollBar);
        showSBar(vScrollBar);
    }
}
