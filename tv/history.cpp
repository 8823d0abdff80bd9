/*
 * Records the text of an input line in a numbered history list and lets the user pick an earlier
 * entry from a modal window. THistory opens the window with execView, and the window or the viewer
 * inside it ends the modal state with cmOK or cmCancel. After cmOK the focused entry is read back
 * through getSelection and put into the line. The entries themselves stay in the shared lists,
 * which the viewer reads by index.
 */
#include "history.h"

#include <algorithm>
#include <cstring>

#include "group.h"
#include "inputline.h"
#include "scrollbar.h"
#include "utf8.h"

const char* THistory::icon = "\xDE~\x19~\xDD";

// --- THistoryViewer -------------------------------------------------------------

THistoryViewer::THistoryViewer(const TRect& bounds, TScrollBar* aHScrollBar, TScrollBar* aVScrollBar,
                               ushort aHistoryId)
    : TListViewer(bounds, 1, aHScrollBar, aVScrollBar), historyId(aHistoryId) {
    pcText = true;
    setRange(static_cast<short>(historyCount(static_cast<std::uint8_t>(historyId))));
    if (range > 0) {
        // Entry 0 is the newest, which after openList has recorded a non-empty line is that line's
        // own text.
        focusItem(0);
    }
    if (hScrollBar != nullptr) {
        // A longest entry of 30 cells in a view 20 wide gives a range of 0 to 13.
        hScrollBar->setRange(0, historyWidth() - size.x + 3);
    }
}

TPalette& THistoryViewer::getPalette() const {
    static TPalette p = TV_PALETTE("\x06\x06\x07\x06\x06");
    return p;
}

void THistoryViewer::getText(char* dest, short item, short maxLen) {
    *dest = '\0';
    const char* s = historyStr(static_cast<std::uint8_t>(historyId), item);
    if (s != nullptr && maxLen > 0) {
        // The terminator follows up to maxLen bytes of text, so dest needs room for maxLen + 1.
        const std::size_t n = utf8::fitBytes(s, static_cast<std::size_t>(maxLen));
        std::memcpy(dest, s, n);
        dest[n] = '\0';
    }
}

int THistoryViewer::historyWidth() const {
    int width = 0;
    for (int i = 0; i < range; ++i) {
        const char* s = historyStr(static_cast<std::uint8_t>(historyId), i);
        width = std::max(width, s != nullptr ? utf8::cells(s) : 0);
    }
    return width;
}

void THistoryViewer::selectItem(short) {
    // The item number is not needed: getSelection reads the viewer's focused entry once the modal
    // loop has ended.
    endModal(cmOK);
}

void THistoryViewer::handleEvent(TEvent& event) {
    if (event.what == evKeyDown && (event.keyDown.keyCode == kbEnter || event.keyDown.keyCode == kbEsc)) {
        endModal(event.keyDown.keyCode == kbEnter ? cmOK : cmCancel);
        clearEvent(event);
        return;
    }
    TListViewer::handleEvent(event);
}

// --- THistoryWindow -------------------------------------------------------------

THistoryWindow::THistoryWindow(const TRect& bounds, ushort historyId) : TWindow(bounds, nullptr, wnNoNumber) {
    flags = wfClose;
    TScrollBar* h = standardScrollBar(sbHorizontal | sbHandleKeyboard);
    TScrollBar* v = standardScrollBar(sbVertical | sbHandleKeyboard);
    TRect r = getExtent();
    r.grow(-1, -1);
    viewer = new THistoryViewer(r, h, v, historyId);
    insert(viewer);
}

TPalette& THistoryWindow::getPalette() const {
    static TPalette p = TV_PALETTE("\x13\x13\x15\x18\x19\x13\x14");
    return p;
}

void THistoryWindow::handleEvent(TEvent& event) {
    if (event.what == evMouseDown && !containsMouse(event)) {
        endModal(cmCancel);
        clearEvent(event);
        return;
    }
    TWindow::handleEvent(event);
    // Commands are looked at after TWindow has had the event, so only a cmOK or cmCancel it left
    // uncleared ends the window here.
    if (event.what == evCommand && (event.message.command == cmCancel || event.message.command == cmOK)) {
        endModal(event.message.command);
        clearEvent(event);
    }
}

std::string THistoryWindow::getSelection() {
    if (viewer == nullptr || viewer->range <= 0) {
        return std::string();
    }
    const char* s = historyStr(static_cast<std::uint8_t>(viewer->historyId), viewer->focused);
    return s != nullptr ? std::string(s) : std::string();
}

// --- THistory -------------------------------------------------------------------

THistory::THistory(const TRect& bounds, TInputLine* aLink, ushort aHistoryId)
    : TView(bounds), link(aLink), historyId(aHistoryId) {
    // Post-processing offers this view the keys that the focused input line did not use, which is
    // how Down gets here.
    options |= ofPostProcess;
    eventMask |= evBroadcast;
}

void THistory::shutDown() {
    link = nullptr;
    TView::shutDown();
}

TPalette& THistory::getPalette() const {
    static TPalette p = TV_PALETTE("\x16\x11");
    return p;
}

void THistory::draw() {
    TDrawBuffer b;
    b.moveCStr(0, icon, getColor(0x0102));
    writeLine(0, 0, size.x, size.y, b);
}

void THistory::recordHistory(const char* s) {
    historyAdd(static_cast<std::uint8_t>(historyId), s);
}

// Validation is only the occasion for recording: the answer is true for every command.
bool THistory::valid(std::uint16_t command) {
    if (command == cmOK && link != nullptr) {
        recordHistory(link->data.c_str());
    }
    return true;
}

THistoryWindow* THistory::initHistoryWindow(const TRect& bounds) {
    auto* w = new THistoryWindow(bounds, historyId);
    w->helpCtx = link->helpCtx;
    return w;
}

void THistory::openList() {
    if (owner == nullptr || !link->focus()) {
        return;
    }
    // What was typed is in the list the user is about to choose from.
    recordHistory(link->data.c_str());
    // Below the input line, one column wider on each side, as far as the owner
    // allows.
    TRect r = link->getBounds();
    // A link with bounds (10, 5) to (30, 6) gives the rectangle (9, 6) to (31, 15), 22 columns by
    // 9 rows before clipping to the owner.
    r = TRect(r.a.x - 1, r.b.y, r.b.x + 1, r.b.y + 9);
    r.intersect(owner->getExtent());
    if (r.b.y - r.a.y < 3 || r.b.x - r.a.x < 5) {
        return;
    }
    THistoryWindow* w = initHistoryWindow(r);
    if (owner->execView(w) == cmOK) {
        std::string chosen = w->getSelection();
        if (!chosen.empty()) {
            link->setText(chosen);
            // With everything selected, the next character typed replaces the chosen text.
            link->selectAll(true);
        }
    }
    destroy(w);
    link->drawView();
}

void THistory::handleEvent(TEvent& event) {
    TView::handleEvent(event);
    if (link == nullptr) {
        return;
    }
    // The focus test keeps Down from opening the list while another view has the focus.
    bool downInLink = event.what == evKeyDown && event.keyDown.keyCode == kbDown && (link->state & sfFocused) != 0;
    if (event.what == evMouseDown || downInLink) {
        clearEvent(event);
        openList();
    } else if (event.what == evBroadcast &&
               (event.message.command == cmRecordHistory ||
                (event.message.command == cmReleasedFocus && event.message.infoPtr == link))) {
        recordHistory(link->data.c_str());  // also whenever the focus leaves the line
    }
}
