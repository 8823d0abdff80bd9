/*
 * Shows items in one or more columns and moves a focus through them by keys, mouse, wheel and
 * scroll bars. Input becomes an item number, which focusItemNum clamps to the list; focusItem then
 * brings it into view by way of topItem, sets the vertical bar and redraws. The bar's value
 * mirrors focused, and a change made at the bar comes back as a broadcast. TListBox supplies the
 * text from a collection it owns. The range must be set before an item is focused, since
 * focusItemNum ignores an empty list.
 */
#include "listviewer.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "collection.h"
#include "group.h"
#include "scrollbar.h"
#include "utf8.h"

namespace {

enum { cActive = 1, cInactive = 2, cFocused = 3, cSelected = 4, cDivider = 5 };

constexpr int maxItemText = 255;

}  // namespace

// numCols is at least 1 because the widths below divide by it. In a list of several columns the
// vertical bar's arrows move by a whole column, size.y items.
TListViewer::TListViewer(const TRect& bounds, ushort aNumCols, TScrollBar* aHScrollBar, TScrollBar* aVScrollBar)
    : TView(bounds), hScrollBar(aHScrollBar), vScrollBar(aVScrollBar),
      numCols(static_cast<short>(std::max<ushort>(1, aNumCols))) {
    options |= ofFirstClick | ofSelectable;
    eventMask |= evBroadcast | evMouseWheel;
    if (vScrollBar != nullptr) {
        vScrollBar->setStep(barPage(), numCols == 1 ? 1 : size.y);
    }
    if (hScrollBar != nullptr) {
        hScrollBar->setStep(size.x / numCols, 1);
    }
}

// One column pages by one row less than its height, so that a row stays in sight: 10 rows give 9.
// Several columns page by the whole view.
int TListViewer::barPage() const {
    return numCols == 1 ? std::max(1, size.y - 1) : pageItems();
}

void TListViewer::shutDown() {
    hScrollBar = nullptr;
    vScrollBar = nullptr;
    TView::shutDown();
}

TPalette& TListViewer::getPalette() const {
    static TPalette p = TV_PALETTE("\x1A\x1A\x1B\x1C\x1D");
    return p;
}

// The last cell of a column is its divider. The extra 1 puts the last column's divider past the
// right edge: a width of 30 in 3 columns gives 11, with dividers at 10, 21 and 32. It also keeps
// the divisor in itemAt above 0.
int TListViewer::colWidth() const {
    return size.x / numCols + 1;
}

int TListViewer::pageItems() const {
    return std::max(1, size.y * numCols);
}

void TListViewer::changeBounds(const TRect& bounds) {
    TView::changeBounds(bounds);
    if (hScrollBar != nullptr) {
        hScrollBar->setStep(size.x / numCols, hScrollBar->arStep);
    }
    if (vScrollBar != nullptr) {
        vScrollBar->setStep(barPage(), vScrollBar->arStep);
    }
}

// --- drawing --------------------------------------------------------------------

void TListViewer::drawItem(TDrawBuffer& b, int row, int col, int indent) {
    bool active = getState(sfSelected | sfActive);
    // Items run down a column, then on to the next: with topItem 20 and 10 rows, row 3 of column 1
    // holds item 33.
    int item = topItem + col * size.y + row;
    int x = col * colWidth();
    int w = colWidth();
    std::uint8_t color;
    if (active && item == focused && range > 0) {
        color = static_cast<std::uint8_t>(getColor(cFocused));
        setCursor(x + 1, row);
    } else if (item < range && isSelected(static_cast<short>(item))) {
        color = static_cast<std::uint8_t>(getColor(cSelected));
    } else {
        color = static_cast<std::uint8_t>(getColor(active ? cActive : cInactive));
    }
    b.moveChar(x, ' ', color, w);
    if (item < range && pcText) {
        char text[maxItemText + 1];
        getText(text, static_cast<short>(item), static_cast<short>(maxItemText));
        text[maxItemText] = '\0';
        const std::string_view s(text);
        // indent counts cells and a character may take several bytes, so skipCells finds the byte
        // to start from.
        b.moveUtf8(x + 1, s.substr(utf8::skipCells(s, indent)), color, w - 2);
    } else if (item < range) {
        char text[maxItemText + 1];
        int want = std::min(maxItemText, w + indent);
        getText(text, static_cast<short>(item), static_cast<short>(want));
        text[maxItemText] = '\0';
        int len = static_cast<int>(std::strlen(text));
        if (indent < len) {
            b.moveStr(x + 1, text + indent, color, w - 2);
        }
    }
    b.moveChar(x + w - 1, '\xB3', static_cast<std::uint8_t>(getColor(cDivider)), 1);
}

void TListViewer::draw() {
    int indent = hScrollBar != nullptr ? std::max(0, hScrollBar->value) : 0;
    for (int row = 0; row < size.y; ++row) {
        TDrawBuffer b;
        for (int col = 0; col < numCols; ++col) {
            drawItem(b, row, col, indent);
        }
        writeLine(0, row, size.x, 1, b);
    }
}

// --- items ----------------------------------------------------------------------

void TListViewer::getText(char* dest, short, short) {
    *dest = '\0';
}

bool TListViewer::isSelected(short item) {
    return item == focused;
}

void TListViewer::selectItem(short) {
    message(owner, evBroadcast, cmListItemSelected, this);
}

// item must lie within the list; focusItemNum sees to that. With several columns topItem is set to
// the top of a column: 10 rows, 3 columns and item 34 give 34 - 4 - 20 = 10, so the item's column
// is the last shown.
void TListViewer::focusItem(short item) {
    focused = item;
    int page = pageItems();
    if (item < topItem) {
        topItem = numCols == 1 ? item : static_cast<short>(item - item % size.y);
    } else if (item >= topItem + page) {
        if (numCols == 1) {
            topItem = static_cast<short>(item - page + 1);
        } else {
            topItem = static_cast<short>(item - item % std::max(1, static_cast<int>(size.y)) - size.y * (numCols - 1));
        }
        topItem = std::max<short>(0, topItem);
    }
    // focused is set before the bar, so the change message that comes back finds both equal and
    // just redraws.
    if (vScrollBar != nullptr) {
        vScrollBar->setValue(item);
    }
    drawView();
}

void TListViewer::focusItemNum(short item) {
    // An empty list has no valid item, and clamp needs its upper bound not below the lower.
    if (range <= 0) {
        return;
    }
    focusItem(std::clamp<short>(item, 0, static_cast<short>(range - 1)));
}

void TListViewer::showNewItems(int count) {
    focused = 0;
    topItem = 0;
    setRange(static_cast<short>(std::min(count, 0x7FFF)));
    if (range > 0) {
        focusItem(0);
    }
    drawView();
}

// The order matters: focused is fitted to the new range first, as it then bounds topItem.
// Shrinking from 100 items to 5 with item 40 focused and topItem 35 gives 4 for both.
void TListViewer::setRange(short aRange) {
    range = std::max<short>(0, aRange);
    if (focused >= range) {
        focused = static_cast<short>(std::max(0, range - 1));
    }
    focused = std::max<short>(0, focused);
    topItem = std::clamp<short>(topItem, 0, focused);
    if (focused >= topItem + pageItems()) {
        topItem = static_cast<short>(focused - pageItems() + 1);
    }
    if (vScrollBar != nullptr) {
        vScrollBar->setParams(focused, 0, range - 1, barPage(), numCols == 1 ? 1 : size.y);
    }
    drawView();
}

void TListViewer::scrollRows(int rows) {
    if (range <= 0 || rows == 0) {
        return;
    }
    int step = numCols == 1 ? rows : rows * std::max(1, static_cast<int>(size.y));
    int lastTop = range - pageItems();
    if (numCols > 1 && size.y > 0) {
        // The first item of the column that puts the last item in the last column.
        int lastColumn = (range - 1) / size.y;
        // For 95 items in 3 columns of 10 rows the last column is 9, so lastTop is 70; range -
        // pageItems() would give 65, which is not the top of a column.
        lastTop = (lastColumn - (numCols - 1)) * size.y;
    }
    // topItem moves before the focus and by the same step, so the focus keeps its place on screen
    // except near the ends of the list.
    topItem = static_cast<short>(std::clamp(topItem + step, 0, std::max(0, lastTop)));
    focusItemNum(static_cast<short>(std::clamp(focused + step, 0, 0x7FFF)));
}

// --- events ---------------------------------------------------------------------

short TListViewer::itemAt(TPoint local) const {
    int col = std::clamp(local.x / colWidth(), 0, numCols - 1);
    return static_cast<short>(topItem + col * size.y + local.y);
}

void TListViewer::handleMouse(TEvent& event) {
    // Read before the loop, because mouseEvent replaces the event.
    bool doubleClick = (event.mouse.eventFlags & meDoubleClick) != 0;
    bool onItem = false;
    do {
        TPoint local = makeLocal(event.mouse.where);
        short item;
        if (getExtent().contains(local)) {
            item = itemAt(local);
            onItem = item < range;
        } else if (local.y < 0) {
            item = static_cast<short>(focused - 1);  // dragging above scrolls up
            onItem = false;
        } else if (local.y >= size.y) {
            item = static_cast<short>(focused + 1);
            onItem = false;
        } else {
            continue;
        }
        if (item != focused) {
            focusItemNum(item);
        }
    } while (mouseEvent(event, evMouseMove | evMouseAuto));
    if (doubleClick && onItem && focused < range) {
        selectItem(focused);
    }
}

bool TListViewer::handleKey(ushort keyCode, char charCode) {
    int page = pageItems();
    int item;
    switch (keyCode) {
        case kbUp: item = focused - 1; break;
        case kbDown: item = focused + 1; break;
        case kbRight: if (numCols == 1) return false; item = focused + size.y; break;
        case kbLeft: if (numCols == 1) return false; item = focused - size.y; break;
        case kbPgDn: item = focused + page; break;
        case kbPgUp: item = focused - page; break;
        case kbHome: item = topItem; break;
        case kbEnd: item = topItem + page - 1; break;
        case kbCtrlPgDn: item = range - 1; break;
        case kbCtrlPgUp: item = 0; break;
        default:
            if (charCode == ' ' && focused < range) {
                selectItem(focused);
                return true;
            }
            return false;
    }
    // Keeps the cast from wrapping: item 32760 plus a page of 30 would turn negative as a short.
    focusItemNum(static_cast<short>(std::clamp(item, -1, 0x7FFF)));
    return true;
}

void TListViewer::handleEvent(TEvent& event) {
    TView::handleEvent(event);
    if (event.what == evMouseDown) {
        handleMouse(event);
        clearEvent(event);
    } else if (event.what == evMouseWheel) {
        // A notch scrolls a list of one column by the wheel's lines, a wider one by a column.
        int rows = numCols == 1 ? wheelLinesPerNotch : 1;
        if (event.mouse.wheel == mwUp) {
            scrollRows(-rows);
            clearEvent(event);
        } else if (event.mouse.wheel == mwDown) {
            scrollRows(rows);
            clearEvent(event);
        }
    } else if (event.what == evKeyDown) {
        if (handleKey(event.keyDown.keyCode, static_cast<char>(event.keyDown.charScan.charCode))) {
            clearEvent(event);
        }
    } else if (event.what == evBroadcast && event.message.infoPtr != nullptr) {
        void* bar = event.message.infoPtr;
        // The null test above matters: a missing bar is null too and would match a broadcast
        // without infoPtr.
        bool mine = bar == hScrollBar || bar == vScrollBar;
        if (event.message.command == cmScrollBarClicked && mine && (options & ofSelectable)) {
            select();
        } else if (event.message.command == cmScrollBarChanged && mine) {
            if (bar == vScrollBar && vScrollBar->value != focused) {
                focusItemNum(static_cast<short>(vScrollBar->value));
            } else {
                drawView();
            }
        }
    }
}

void TListViewer::showBars() {
    bool show = getState(sfActive) && getState(sfVisible);
    for (TScrollBar* bar : {hScrollBar, vScrollBar}) {
        if (bar == nullptr) continue;
        if (show) bar->show();
        else bar->hide();
    }
}

void TListViewer::setState(std::uint16_t aState, bool enable) {
    // Runs first, since showBars reads the new state.
    TView::setState(aState, enable);
    if (aState & (sfSelected | sfActive | sfVisible)) {
        showBars();
        drawView();
    }
}

// --- TListBox -------------------------------------------------------------------

TListBox::TListBox(const TRect& bounds, ushort aNumCols, TScrollBar* aScrollBar)
    : TListViewer(bounds, aNumCols, nullptr, aScrollBar) {
    setRange(0);
}

TListBox::~TListBox() {
    delete items;
}

// Takes ownership of aList and deletes the list held before. Passing the same list again keeps it
// and counts its items anew; null empties the box.
void TListBox::newList(TCollection* aList) {
    if (aList != items) {
        delete items;
        items = aList;
    }
    showNewItems(items != nullptr ? items->getCount() : 0);
}

void TListBox::getText(char* dest, short item, short maxLen) {
    *dest = '\0';
    if (items == nullptr || maxLen <= 0) {
        return;
    }
    const auto* s = static_cast<const char*>(items->at(item));
    if (s != nullptr) {
        std::strncpy(dest, s, static_cast<std::size_t>(maxLen));
        // strncpy writes no 0 when the text fills maxLen bytes, so dest must have room for maxLen
        // + 1.
        dest[maxLen] = '\0';
    }
}

std::size_t TListBox::dataSize() {
    return sizeof(TListBoxRec);
}

void TListBox::getData(void* rec) {
    // Hands out the pointer itself, and the box still owns the list.
    TListBoxRec r{items, static_cast<ushort>(focused)};
    std::memcpy(rec, &r, sizeof r);
}

void TListBox::setData(void* rec) {
    TListBoxRec r;
    std::memcpy(&r, rec, sizeof r);
    newList(r.items);
    // Comes after newList, which resets the focus to 0. A selection above 32767 is capped before
    // the cast.
    focusItemNum(static_cast<short>(std::min<int>(r.selection, 0x7FFF)));
    drawView();
}
