/*
 * Lays out labelled items in columns, draws them with a mark picture, and turns keys and clicks
 * into changes of one 16-bit value. Items are numbered down a column and then on to the next, and
 * drawing, hit tests and arrow keys share that numbering. Input ends in press or movedTo, which
 * the subclasses override to change value; mark reads value back at the next redraw.
 */
#include "cluster.h"

#include <algorithm>
#include <cstring>

#include "group.h"
#include "hotkey.h"

const char* TCheckBoxes::button = " [ ] ";
char TCheckBoxes::check = 'X';
const char* TRadioButtons::button = " ( ) ";
char TRadioButtons::check = '\x07';

namespace {

// Palette entries: text, selected text, shortcut, selected shortcut, disabled.
enum : std::uint16_t { cNormal = 0x0301, cSelected = 0x0402, cDisabled = 0x0505 };

constexpr int iconWidth = 5;
constexpr int columnGap = 1;

}  // namespace

// Reads next before each delete, so the nodes must come from new and the caller must not use the
// list afterwards. The two process options bring in hotkeys while another view has the focus.
TCluster::TCluster(const TRect& bounds, TSItem* aStrings) : TView(bounds) {
    options |= ofSelectable | ofFirstClick | ofPreProcess | ofPostProcess;
    state |= sfCursorVis;
    while (aStrings != nullptr) {
        TSItem* next = aStrings->next;
        strings.push_back(aStrings->value);
        delete aStrings;
        aStrings = next;
    }
    setCursor(2, 0);
}

TPalette& TCluster::getPalette() const {
    static TPalette p = TV_PALETTE("\x10\x11\x12\x12\x1F");
    return p;
}

// --- layout ---------------------------------------------------------------------

int TCluster::row(int item) const {
    return item % rows();
}

// Adds up the columns left of item. With two rows, a widest text of 6 cells puts items 2 and 3 at
// 5 + 6 + 1 = 12.
int TCluster::column(int item) const {
    // Each column is as wide as the picture and its longest text, plus a gap.
    int x = 0;
    int firstOfColumn = 0;
    while (firstOfColumn + rows() <= item) {
        int widest = 0;
        for (int i = firstOfColumn; i < firstOfColumn + rows() && i < itemCount(); ++i) {
            widest = std::max(widest, cstrLen(strings[static_cast<std::size_t>(i)].c_str()));
        }
        x += iconWidth + widest + columnGap;
        firstOfColumn += rows();
    }
    return x;
}

// item - row(item) is the top of its column, so with two rows item 3 gives next = 3 - 1 + 2 = 4.
// The last column has no neighbour and runs to the view's edge.
int TCluster::columnEnd(int item) const {
    int next = item - row(item) + rows();
    return next < itemCount() ? column(next) - columnGap : size.x;
}

// Tries the item on row p.y in one column after another. The gap between columns belongs to no
// item, so a click there yields -1.
int TCluster::findSel(TPoint p) const {
    if (!getExtent().contains(p)) {
        return -1;
    }
    for (int first = 0; first < itemCount(); first += rows()) {
        int item = first + p.y;
        if (item < itemCount() && p.x >= column(item) && p.x < columnEnd(item)) {
            return item;
        }
    }
    return -1;
}

// --- drawing --------------------------------------------------------------------

void TCluster::drawBox(const char* icon, char marker) {
    char markers[3] = {' ', marker, '\0'};
    drawMultiBox(icon, markers);
}

void TCluster::drawMultiBox(const char* icon, const char* markers) {
    std::uint16_t normal = getColor((state & sfDisabled) ? cDisabled : cNormal);
    std::uint16_t selected = getColor(cSelected);
    std::size_t markerCount = std::strlen(markers);
    for (int y = 0; y < size.y; ++y) {
        TDrawBuffer b;
        b.moveChar(0, ' ', static_cast<std::uint8_t>(normal), size.x);
        for (int item = y; item < itemCount(); item += rows()) {
            int x = column(item);
            if (x >= size.x) {
                break;
            }
            bool hot = item == sel && (state & sfFocused) && (state & sfDisabled) == 0;
            std::uint16_t colors = hot ? selected : normal;
            b.moveChar(x, ' ', static_cast<std::uint8_t>(colors), columnEnd(item) - x);
            b.moveStr(x, icon, static_cast<std::uint8_t>(colors));
            std::size_t m = multiMark(item);
            if (m < markerCount) {
                b.putChar(x + 2, markers[m]);
            }
            b.moveCStr(x + iconWidth, strings[static_cast<std::size_t>(item)].c_str(), colors);
        }
        writeLine(0, y, size.x, 1, b);
    }
    if (itemCount() > 0) {
        setCursor(column(sel) + 2, row(sel));
    }
}

// --- items ----------------------------------------------------------------------

bool TCluster::mark(int) {
    return false;
}

std::uint8_t TCluster::multiMark(int item) {
    return mark(item) ? 1 : 0;
}

void TCluster::press(int) {}

void TCluster::movedTo(int) {}

void TCluster::moveSel(int to) {
    sel = to;
    movedTo(sel);
    drawView();
}

// --- events ---------------------------------------------------------------------

void TCluster::trackMouse(TEvent& event) {
    int item = findSel(makeLocal(event.mouse.where));
    if (item < 0) {
        return;
    }
    // Set directly, without movedTo: dragging off the item before the release must leave a radio
    // button's value unchanged.
    sel = item;
    drawView();
    while (mouseEvent(event, evMouseMove)) {
    }
    // The item is pressed when the button is released over it.
    if (findSel(makeLocal(event.mouse.where)) == sel) {
        press(sel);
        drawView();
    }
}

// Right and Left step by rows() items, which is one column, and wrap along the rows. With 5 items
// in 2 rows, Right goes from 4 to 1 and from 3 to 0, while Left from 1 climbs 0, 2, 4 and lands on
// 4.
bool TCluster::arrowKey(ushort keyCode) {
    int n = itemCount();
    int h = rows();
    switch (keyCode) {
        case kbUp: moveSel(sel > 0 ? sel - 1 : n - 1); return true;
        case kbDown: moveSel(sel + 1 < n ? sel + 1 : 0); return true;
        case kbRight:
            if (sel + h < n) {
                moveSel(sel + h);
            } else {
                // From the last column to the top of the next row.
                int r = row(sel) + 1;
                moveSel(r < h && r < n ? r : 0);
            }
            return true;
        case kbLeft:
            if (sel >= h) {
                moveSel(sel - h);
            } else {
                // From the first column to the last column of the previous row.
                int r = sel > 0 ? sel - 1 : h - 1;
                int last = r;
                while (last + h < n) last += h;
                // With fewer items than rows, r can lie past the end: Left from item 0 of 2 in 4
                // rows gives r = 3, so the last item is taken.
                moveSel(last < n ? last : n - 1);
            }
            return true;
        default:
            return false;
    }
}

// Returns true for a match even when focus() is refused, so the caller still clears the key. press
// follows moveSel because moving alone does not toggle a check box.
bool TCluster::hotKeyPressed(const TEvent& event) {
    bool plainToo = inPostProcess(this) || (state & sfFocused);
    for (int i = 0; i < itemCount(); ++i) {
        if (matchesHotKey(event, hotKey(strings[static_cast<std::size_t>(i)].c_str()), plainToo)) {
            if (focus()) {
                moveSel(i);
                press(sel);
                drawView();
            }
            return true;
        }
    }
    return false;
}

void TCluster::handleEvent(TEvent& event) {
    TView::handleEvent(event);
    // An empty cluster stops here; kbUp would otherwise set sel to n - 1 = -1.
    if ((options & ofSelectable) == 0 || itemCount() == 0) {
        return;
    }
    if (event.what == evMouseDown) {
        trackMouse(event);
        clearEvent(event);
    } else if (event.what == evKeyDown) {
        // Keys also arrive while the cluster is unfocused; arrows and space must then be left to
        // the focused view.
        bool focused = (state & sfFocused) != 0;
        if (focused && arrowKey(event.keyDown.keyCode)) {
            clearEvent(event);
        } else if (hotKeyPressed(event)) {
            clearEvent(event);
        } else if (focused && event.keyDown.charScan.charCode == ' ') {
            press(sel);
            drawView();
            clearEvent(event);
        }
    }
}

void TCluster::setState(std::uint16_t aState, bool enable) {
    TView::setState(aState, enable);
    if (aState & (sfSelected | sfFocused | sfDisabled)) {
        drawView();
    }
}

// --- data -----------------------------------------------------------------------

std::size_t TCluster::dataSize() {
    return sizeof(std::uint16_t);
}

void TCluster::getData(void* rec) {
    std::memcpy(rec, &value, sizeof value);
}

void TCluster::setData(void* rec) {
    std::memcpy(&value, rec, sizeof value);
    drawView();
}

// --- check boxes and radio buttons ------------------------------------------------

void TCheckBoxes::draw() {
    drawBox(button, check);
}

// Items from 16 up have no bit in value, so they show unmarked and press ignores them.
bool TCheckBoxes::mark(int item) {
    return item >= 0 && item < 16 && (value & (1u << item)) != 0;
}

void TCheckBoxes::press(int item) {
    if (item >= 0 && item < 16) {
        // The xor toggles one bit: press(1) turns 1 into 3, and a second press turns it back.
        value = static_cast<std::uint16_t>(value ^ (1u << item));
    }
}

void TRadioButtons::draw() {
    drawBox(button, check);
}

bool TRadioButtons::mark(int item) {
    return item == value;
}

void TRadioButtons::press(int item) {
    value = static_cast<std::uint16_t>(item);
}

void TRadioButtons::movedTo(int item) {
    value = static_cast<std::uint16_t>(item);
}

// The base redraws before sel has moved, hence the second drawView. A value past the last item
// keeps the old sel and marks nothing.
void TRadioButtons::setData(void* rec) {
    TCluster::setData(rec);
    if (value < itemCount()) {
        sel = value;
    }
    drawView();
}
