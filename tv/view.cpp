/*
 * Gives every node in a tree of screen rectangles its placing, drawing, focus, mouse dragging and
 * access to one shared set of enabled commands. Origins are relative to the owner, so screen
 * positions come from adding up the owner chain. moveTo, growTo and dragging end in locate, which
 * applies the size limits, stores the bounds and redraws. Drawing runs from drawView through the
 * virtual draw to writeCells, which clips to the owners and the screen and leaves out cells
 * covered by views in front. Events are fetched through the owner chain, and clearEvent marks one
 * as handled.
 */
#include "view.h"

#include <algorithm>
#include <climits>
#include <vector>

#include "group.h"
#include "screen.h"

// Starts with every command enabled, because the constructor of TCommandSet sets all bits.
TCommandSet TView::curCommandSet;
// Raised when the enabled set really changes and never lowered here, so whoever acts on it has to
// reset it.
bool TView::commandSetChanged = false;
TPoint TView::shadowSize{2, 1};
TView* TView::theTopView = nullptr;

// shutDown must run before delete: it is virtual, and once the destructor has started the
// overrides of derived classes would no longer be reached.
void TObject::destroy(TObject* o) {
    if (o != nullptr) {
        o->shutDown();
        delete o;
    }
}

TView::TView(const TRect& bounds) {
    setBounds(bounds);
    cursor = {0, 0};
}

TView::~TView() {
    // Keeps the shared pointer from dangling when the view that receives modal events is deleted.
    if (theTopView == this) {
        theTopView = nullptr;
    }
}

// --- geometry -------------------------------------------------------------------

TRect TView::getBounds() const {
    return TRect(origin, origin + size);
}

TRect TView::getExtent() const {
    return TRect(0, 0, size.x, size.y);
}

// Both the bounds and the owner's clip are in the owner's coordinates, so they are intersected
// first and then shifted to the view's own. A 10 by 5 view at (5, 2) in an unclipped owner 12 wide
// and 20 high gives (5, 2, 12, 7), returned as (0, 0, 7, 5).
TRect TView::getClipRect() const {
    TRect clip = getBounds();
    if (owner != nullptr) {
        TRect oc = owner->getClipRect();
        clip.intersect(oc);
    }
    clip.move(-origin.x, -origin.y);
    return clip;
}

void TView::sizeLimits(TPoint& min, TPoint& max) {
    min = {0, 0};
    // The owner's size is the upper limit unless gfFixed is set; a view without an owner has no
    // upper limit either.
    if ((growMode & gfFixed) == 0 && owner != nullptr) {
        max = owner->size;
    } else {
        max = {INT_MAX, INT_MAX};
    }
}

// Stores the bounds as given, without size limits or redrawing; use locate where those are wanted.
void TView::setBounds(const TRect& bounds) {
    origin = bounds.a;
    size = bounds.b - bounds.a;
}

void TView::changeBounds(const TRect& bounds) {
    setBounds(bounds);
    drawView();
}

namespace {

// ownerSize is the size after the change, delta the change. Adding half the divisor rounds to the
// nearest cell: value 10 in an owner grown from 80 to 100 gives (1000 + 40) / 80 = 13. An owner
// that had no size before leaves the value alone, which also avoids dividing by zero.
int scaled(int value, int ownerSize, int delta) {
    int old = ownerSize - delta;
    if (old <= 0) {
        return value;
    }
    return (value * ownerSize + old / 2) / old;
}

}  // namespace

// The owner must exist and already have its new size. If the owner goes from 80 to 60 and back to
// 80, the first call remembers 80 and returns a total of -20; the second finds view and owner as
// notePlacedByOwner left them and returns a total of 0 with the first bounds.
TRect TView::resizeStart(TPoint delta, TPoint& total) {
    TPoint ownerNow = owner->size;
    TPoint ownerBefore = ownerNow - delta;
    ResizeMemory& m = resizeMemory;
    // Any mismatch means the view or its owner was resized or moved by other means, so the old
    // starting point no longer applies and a new one is taken.
    if (!m.valid || m.placed != getBounds() || m.ownerPlaced != ownerBefore) {
        m.from = getBounds();
        m.ownerFrom = ownerBefore;
        m.valid = true;
    }
    total = ownerNow - m.ownerFrom;
    return m.from;
}

void TView::notePlacedByOwner() {
    // Records the bounds after limits were applied, so the next resizeStart can recognise them.
    // Without an earlier resizeStart there is no starting point to continue from.
    if (owner != nullptr && resizeMemory.valid) {
        resizeMemory.placed = getBounds();
        resizeMemory.ownerPlaced = owner->size;
    }
}

void TView::calcBounds(TRect& bounds, TPoint delta) {
    TPoint total;
    bounds = resizeStart(delta, total);
    TPoint s = owner->size;
    // Each edge is moved on its own: in proportion to the owner with gfGrowRel, otherwise by the
    // whole change since the starting point.
    auto grow = [&](int& v, int sz, int d) {
        v = (growMode & gfGrowRel) ? scaled(v, sz, d) : v + d;
    };
    if (growMode & gfGrowLoX) grow(bounds.a.x, s.x, total.x);
    if (growMode & gfGrowHiX) grow(bounds.b.x, s.x, total.x);
    if (growMode & gfGrowLoY) grow(bounds.a.y, s.y, total.y);
    if (growMode & gfGrowHiY) grow(bounds.b.y, s.y, total.y);
    TPoint min, max;
    sizeLimits(min, max);
    // The top left corner stays and the far edge gives way. std::clamp needs its lower bound not
    // above its upper one, so the inner max lets the minimum win when the owner is smaller than
    // it.
    bounds.b.x = bounds.a.x + std::clamp(bounds.b.x - bounds.a.x, min.x, std::max(min.x, max.x));
    bounds.b.y = bounds.a.y + std::clamp(bounds.b.y - bounds.a.y, min.y, std::max(min.y, max.y));
}

// Writes the limited size back into the caller's rectangle.
void TView::locate(TRect& bounds) {
    // Only a new size is held to the size limits: moving a view never resizes it
    // (a dialog larger than a shrunk desktop stays whole).
    if (bounds.b - bounds.a != size) {
        TPoint min, max;
        sizeLimits(min, max);
        bounds.b.x = bounds.a.x + std::clamp(bounds.b.x - bounds.a.x, min.x, std::max(min.x, max.x));
        bounds.b.y = bounds.a.y + std::clamp(bounds.b.y - bounds.a.y, min.y, std::max(min.y, max.y));
    }
    // Tested after limiting, so a resize that the limits cancel out causes no redraw.
    if (bounds == getBounds()) {
        return;
    }
    changeBounds(bounds);
    // changeBounds has drawn the view in its new place; redrawing the owner also restores the
    // cells it left.
    drawUnderView();
}

void TView::moveTo(int x, int y) {
    TRect r(x, y, x + size.x, y + size.y);
    locate(r);
}

void TView::growTo(int x, int y) {
    TRect r(origin.x, origin.y, origin.x + x, origin.y + y);
    locate(r);
}

// Takes a point in this view's own coordinates. The view's origin is added too, and so is that of
// the root.
TPoint TView::makeGlobal(TPoint source) const {
    for (const TView* p = this; p != nullptr; p = p->owner) {
        source += p->origin;
    }
    return source;
}

TPoint TView::makeLocal(TPoint source) const {
    for (const TView* p = this; p != nullptr; p = p->owner) {
        source -= p->origin;
    }
    return source;
}

bool TView::mouseInView(TPoint mouse) const {
    return getExtent().contains(makeLocal(mouse));
}

bool TView::containsMouse(const TEvent& event) const {
    return (state & sfVisible) != 0 && mouseInView(event.mouse.where);
}

// --- drawing --------------------------------------------------------------------

namespace {

// What lies in front of a view on the screen: rectangles of views in front of it
// (at its own level and at every owner's level) and the shadows they cast.
struct Occluders {
    std::vector<TRect> covers;
    std::vector<TRect> shadows;

    // Returns 2 for covered, 1 for shadowed and 0 for clear. Covers are tested first because a
    // cell that is both must not be written at all.
    int classify(TPoint p) const {
        for (const TRect& r : covers) {
            if (r.contains(p)) return 2;
        }
        for (const TRect& r : shadows) {
            if (r.contains(p)) return 1;
        }
        return 0;
    }
};

TRect globalBounds(const TView* v) {
    // The origin is already in the owner's coordinates, so the owner converts it; going through
    // the view itself would add the origin twice.
    TPoint a = v->owner ? v->owner->makeGlobal(v->origin) : v->origin;
    return TRect(a, a + v->size);
}

// Subviews are listed from back to front, so those after p lie in front of it. The walk repeats
// this for each owner, since whatever covers an owner also covers the views inside it.
Occluders occludersOf(const TView* v) {
    Occluders o;
    for (const TView* p = v; p->owner != nullptr; p = p->owner) {
        const auto& list = p->owner->subviews();
        auto it = std::find(list.begin(), list.end(), p);
        if (it == list.end()) {
            continue;
        }
        for (++it; it != list.end(); ++it) {
            const TView* s = *it;
            if ((s->state & sfVisible) == 0) {
                continue;
            }
            TRect r = globalBounds(s);
            o.covers.push_back(r);
            if (s->state & sfShadow) {
                // The shadow is two strips that do not overlap. For a view at (10, 5, 20, 10) and
                // a shadow of 2 by 1 they are (20, 6, 22, 11) on the right and (12, 10, 20, 11)
                // below.
                o.shadows.emplace_back(r.b.x, r.a.y + TView::shadowSize.y, r.b.x + TView::shadowSize.x,
                                       r.b.y + TView::shadowSize.y);
                o.shadows.emplace_back(r.a.x + TView::shadowSize.x, r.b.y, r.b.x, r.b.y + TView::shadowSize.y);
            }
        }
    }
    return o;
}

// The part of the screen a view may write to, in global coordinates.
TRect globalClip(const TView* v) {
    TRect clip = globalBounds(v);
    for (const TView* p = v->owner; p != nullptr; p = p->owner) {
        clip.intersect(globalBounds(p));
    }
    // Views may reach past the screen, and the writers index the screen buffer directly with
    // coordinates from this rectangle.
    clip.intersect(TRect(0, 0, TScreen::width(), TScreen::height()));
    return clip;
}

}  // namespace

// Says whether drawing can have an effect at all. Views in front are not considered here: a fully
// covered view still counts as exposed, and writeCells drops its cells one by one.
bool TView::exposed() const {
    // Only views of a tree whose root stands for the screen (the application sets
    // sfExposed on itself) can be seen; a window still being built draws nothing.
    const TView* p = this;
    for (; p != nullptr; p = p->owner) {
        if ((p->state & sfVisible) == 0) {
            return false;
        }
        // A view can have its owner pointer set while the owner does not hold it in its list; such
        // a view must not draw.
        if (p->owner != nullptr && !p->owner->holds(p)) {
            return false;
        }
        if (p->owner == nullptr && (p->state & sfExposed) == 0) {
            return false;
        }
    }
    return !globalClip(this).empty();
}

void TView::draw() {
    TDrawBuffer b;
    b.moveChar(0, ' ', static_cast<std::uint8_t>(getColor(1)), size.x);
    writeLine(0, 0, size.x, size.y, b);
}

void TView::drawView() {
    if (exposed()) {
        draw();
    }
}

void TView::drawUnderView() {
    if (owner != nullptr) {
        owner->drawView();
    }
}

void TView::darkenBehind(const TView* front, const TRect& rect) {
    if (!exposed()) {
        return;
    }
    // The area is limited to this view, but the covering views are those in front of `front`,
    // which may be a different view. Only attributes change, so the characters stay readable.
    TRect clip = globalClip(this);
    clip.intersect(rect);
    Occluders occ = occludersOf(front);
    TScreenBuffer& screen = TScreen::buffer();
    for (int y = clip.a.y; y < clip.b.y; ++y) {
        for (int x = clip.a.x; x < clip.b.x; ++x) {
            if (occ.classify({x, y}) != 2) {
                screen.at(x, y).attr = shadowAttr;
            }
        }
    }
}

// The common end of the write methods. x and y are in the view's coordinates, and cells must hold
// w entries even when part of the row is clipped.
void TView::writeCells(int x, int y, int w, const TScreenCell* cells) {
    if (!exposed()) {
        return;
    }
    TRect clip = globalClip(this);
    TPoint g = makeGlobal({x, y});
    if (g.y < clip.a.y || g.y >= clip.b.y) {
        return;
    }
    Occluders occ = occludersOf(this);
    TScreenBuffer& screen = TScreen::buffer();
    for (int i = 0; i < w; ++i) {
        TPoint p{g.x + i, g.y};
        if (p.x < clip.a.x || p.x >= clip.b.x) {
            continue;
        }
        int kind = occ.classify(p);
        if (kind == 2) {
            continue;
        }
        TScreenCell c = cells[i];
        // A cell under a shadow takes the new character but keeps the shadow colour, so redrawing
        // a view does not wipe out the shadow cast on it.
        if (kind == 1) {
            c.attr = shadowAttr;
        }
        screen.at(p.x, p.y) = c;
    }
}

void TView::writeBuf(int x, int y, int w, int h, const TScreenCell* cells) {
    for (int r = 0; r < h; ++r) {
        writeCells(x, y + r, w, cells + static_cast<std::ptrdiff_t>(r) * w);
    }
}

void TView::writeBuf(int x, int y, int w, int h, const TDrawBuffer& b) {
    // A draw buffer holds one line; further rows continue in it.
    w = std::min(w, maxViewWidth);
    // Stops before a row that would read past the buffer. With w of 10, row 2 uses cells 20 to 29
    // and is written only if maxViewWidth is at least 30.
    for (int r = 0; r < h && (r + 1) * w <= maxViewWidth; ++r) {
        writeCells(x, y + r, w, b.cells() + static_cast<std::ptrdiff_t>(r) * w);
    }
}

// Repeats the same line in every row, unlike writeBuf, which moves on through the buffer.
void TView::writeLine(int x, int y, int w, int h, const TDrawBuffer& b) {
    w = std::min(w, maxViewWidth);
    for (int r = 0; r < h; ++r) {
        writeCells(x, y + r, w, b.cells());
    }
}

// color is a palette index, not an attribute; mapColor turns it into one.
void TView::writeChar(int x, int y, char c, std::uint8_t color, int count) {
    TDrawBuffer b;
    b.moveChar(0, c, mapColor(color), count);
    writeCells(x, y, std::min(count, maxViewWidth), b.cells());
}

void TView::writeStr(int x, int y, const char* str, std::uint8_t color) {
    TDrawBuffer b;
    int n = b.moveStr(0, str, mapColor(color));
    writeCells(x, y, n, b.cells());
}

// An empty palette makes mapColor pass the index on to the owner unchanged.
TPalette& TView::getPalette() const {
    static TPalette empty;
    return empty;
}

// Each palette on the way up translates the index into one for the next owner, and what leaves the
// root is the screen attribute. If index 3 selects an entry holding 7, the next palette is asked
// for entry 7. Index 0, an index past the end and an entry of 0 all give errorAttr.
std::uint8_t TView::mapColor(std::uint8_t index) const {
    if (index == 0) {
        return errorAttr;
    }
    std::uint8_t color = index;
    for (const TView* p = this; p != nullptr; p = p->owner) {
        const TPalette& pal = p->getPalette();
        if (pal.size() != 0) {
            if (color > pal.size()) {
                return errorAttr;
            }
            color = pal[color];
            if (color == 0) {
                return errorAttr;
            }
        }
    }
    return color;
}

std::uint16_t TView::getColor(std::uint16_t color) const {
    std::uint16_t result = 0;
    // The high byte is mapped only when it is used: 0x0201 maps 2 and 1, while 0x0001 leaves the
    // high attribute 0. The low byte is always mapped, so 0 there gives errorAttr.
    if (color & 0xFF00) {
        result = static_cast<std::uint16_t>(mapColor(static_cast<std::uint8_t>(color >> 8)) << 8);
    }
    result |= mapColor(static_cast<std::uint8_t>(color & 0xFF));
    return result;
}

// --- cursor ---------------------------------------------------------------------

void TView::setCursor(int x, int y) {
    cursor = {x, y};
}

void TView::showCursor() {
    setState(sfCursorVis, true);
}

void TView::hideCursor() {
    setState(sfCursorVis, false);
}

void TView::normalCursor() {
    setState(sfCursorIns, false);
}

void TView::blockCursor() {
    setState(sfCursorIns, true);
}

// --- events ---------------------------------------------------------------------

void TView::handleEvent(TEvent& event) {
    if (event.what == evMouseDown) {
        if ((state & (sfSelected | sfDisabled)) == 0 && (options & ofSelectable) != 0) {
            // A click that selects the view is used up by that, unless ofFirstClick lets it act as
            // well. It is also used up when the focus is refused.
            if (!focus() || (options & ofFirstClick) == 0) {
                clearEvent(event);
            }
        }
    }
}

void TView::clearEvent(TEvent& event) {
    event.what = evNothing;
    // message returns this pointer, which tells the sender which view handled the event.
    event.message.infoPtr = this;
}

void TView::getEvent(TEvent& event) {
    if (owner != nullptr) {
        owner->getEvent(event);
    } else {
        event.what = evNothing;
    }
}

void TView::putEvent(const TEvent& event) {
    if (owner != nullptr) {
        owner->putEvent(event);
    }
}

// Waits for an event in mask or a release of the button, discarding others on the way. It returns
// false on release, which ends a loop such as those in dragView. The owner chain must be able to
// deliver events.
bool TView::mouseEvent(TEvent& event, std::uint16_t mask) {
    do {
        getEvent(event);
    } while ((event.what & (mask | evMouseUp)) == 0);
    return event.what != evMouseUp;
}

void TView::endModal(std::uint16_t command) {
    TView* top = TopView();
    // The modal view itself must override this to end its loop; the base only passes the command
    // to it.
    if (top != nullptr && top != this) {
        top->endModal(command);
    }
}

std::uint16_t TView::execute() {
    return cmCancel;
}

bool TView::valid(std::uint16_t) {
    return true;
}

// --- state ----------------------------------------------------------------------

void TView::setState(std::uint16_t aState, bool enable) {
    std::uint16_t before = state;
    if (enable) {
        state |= aState;
    } else {
        state &= static_cast<std::uint16_t>(~aState);
    }
    // Without an owner only the bits change. An unchanged state stops here too, which avoids
    // needless redraws and focus broadcasts.
    if (owner == nullptr || before == state) {
        return;
    }
    if (aState & sfVisible) {
        if (enable) {
            drawView();
        } else {
            drawUnderView();
        }
        // Showing or hiding a selectable view can change which view the owner should have as
        // current.
        if (options & ofSelectable) {
            owner->resetCurrent();
        }
    }
    if (aState & sfShadow) {
        drawUnderView();
    }
    if (aState & sfFocused) {
        message(owner, evBroadcast, enable ? cmReceivedFocus : cmReleasedFocus, this);
    }
}

void TView::select() {
    if ((options & ofSelectable) == 0) {
        return;
    }
    // Such a view is selected by bringing it to the front, after which putInFrontOf has the owner
    // choose its current view again.
    if (options & ofTopSelect) {
        makeFirst();
    } else if (owner != nullptr) {
        owner->setCurrent(this, normalSelect);
    }
}

bool TView::focus() {
    if ((state & (sfSelected | sfModal)) != 0 || owner == nullptr) {
        return true;
    }
    // Owners are focused first, from the root down. Then the view losing the focus may refuse
    // through valid if it has ofValidate. On false this view is not selected, though owners above
    // may already have been.
    if (!owner->focus()) {
        return false;
    }
    TView* cur = owner->current;
    if (cur != nullptr && (cur->options & ofValidate) != 0 && !cur->valid(cmReleasedFocus)) {
        return false;
    }
    select();
    return true;
}

void TView::show() {
    if ((state & sfVisible) == 0) {
        setState(sfVisible, true);
    }
}

void TView::hide() {
    if (state & sfVisible) {
        setState(sfVisible, false);
    }
}

void TView::makeFirst() {
    if (owner != nullptr) {
        putInFrontOf(owner->first());
    }
}

void TView::putInFrontOf(TView* target) {
    if (owner == nullptr || target == this) {
        return;
    }
    owner->moveInFrontOf(this, target);
    if (options & ofSelectable) {
        owner->resetCurrent();
    }
}

// Next means one step further back. In a list A, B, C from back to front, the next view of B is A
// and its previous view is C; the ends give null.
TView* TView::nextView() const {
    if (owner == nullptr) return nullptr;
    int i = owner->indexOf(this);
    return i > 0 ? owner->subviews()[static_cast<std::size_t>(i - 1)] : nullptr;
}

TView* TView::prevView() const {
    if (owner == nullptr) return nullptr;
    int i = owner->indexOf(this);
    const auto& v = owner->subviews();
    return i >= 0 && i + 1 < static_cast<int>(v.size()) ? v[static_cast<std::size_t>(i + 1)] : nullptr;
}

TView* TView::TopView() {
    if (theTopView != nullptr) {
        return theTopView;
    }
    // With no modal view registered, the nearest modal one is taken, starting with this view; null
    // if there is none.
    TView* p = this;
    while (p != nullptr && (p->state & sfModal) == 0) {
        p = p->owner;
    }
    return p;
}

std::uint16_t TView::getHelpCtx() {
    return (state & sfDragging) ? std::uint16_t(hcDragging) : helpCtx;
}

std::size_t TView::dataSize() {
    return 0;
}

void TView::getData(void*) {}

void TView::setData(void*) {}

// --- dragging -------------------------------------------------------------------

namespace {

void moveGrow(TView* v, TPoint p, TPoint s, const TRect& limits, TPoint minSize, TPoint maxSize,
              std::uint8_t mode) {
    if ((mode & dmDragMove) == 0) {
        s.x = std::clamp(s.x, minSize.x, std::max(minSize.x, maxSize.x));
        s.y = std::clamp(s.y, minSize.y, std::max(minSize.y, maxSize.y));
    }
    // Keep at least one cell of the view inside the limits.
    p.x = std::min(std::max(p.x, limits.a.x - s.x + 1), limits.b.x - 1);
    // With limits from 0 to 25 and a height of 10, y stays between -9 and 24.
    p.y = std::min(std::max(p.y, limits.a.y - s.y + 1), limits.b.y - 1);
    if (mode & dmLimitLoX) p.x = std::max(p.x, limits.a.x);
    if (mode & dmLimitLoY) p.y = std::max(p.y, limits.a.y);
    // The high limits come last and so win when the view is larger than the limits: a width of 90
    // within 0 to 80 ends at x = -10.
    if (mode & dmLimitHiX) p.x = std::min(p.x, limits.b.x - s.x);
    if (mode & dmLimitHiY) p.y = std::min(p.y, limits.b.y - s.y);
    TRect r(p, p + s);
    v->locate(r);
}

}  // namespace

void TView::dragView(TEvent& event, std::uint8_t mode, TRect& limits, TPoint minSize, TPoint maxSize) {
    setState(sfDragging, true);
    if (event.what == evMouseDown) {
        if (mode & dmDragMove) {
            // The offset keeps the grabbed cell under the pointer. Mouse and origin use different
            // coordinates, but the difference cancels out: origin 5 and mouse 12 give -7, so mouse
            // 15 moves the origin to 8.
            TPoint offset = origin - event.mouse.where;
            do {
                moveGrow(this, event.mouse.where + offset, size, limits, minSize, maxSize, mode);
            } while (mouseEvent(event, evMouseMove));
        } else {
            TPoint offset = size - event.mouse.where;
            do {
                moveGrow(this, origin, event.mouse.where + offset, limits, minSize, maxSize, mode);
            } while (mouseEvent(event, evMouseMove));
        }
    }
    setState(sfDragging, false);
}

// --- commands -------------------------------------------------------------------

bool TView::commandEnabled(std::uint16_t command) {
    return curCommandSet.has(command);
}

void TView::enableCommand(std::uint16_t command) {
    if (!curCommandSet.has(command)) {
        curCommandSet.enable(command);
        commandSetChanged = true;
    }
}

void TView::disableCommand(std::uint16_t command) {
    if (curCommandSet.has(command)) {
        curCommandSet.disable(command);
        commandSetChanged = true;
    }
}

void TView::enableCommands(const TCommandSet& commands) {
    TCommandSet before = curCommandSet;
    for (int c = 0; c < 256; ++c) {
        auto cmd = static_cast<std::uint16_t>(c);
        if (commands.has(cmd)) curCommandSet.enable(cmd);
    }
    // Joined with the old flag so that a change not yet acted on is not lost.
    commandSetChanged = commandSetChanged || before != curCommandSet;
}

void TView::disableCommands(const TCommandSet& commands) {
    TCommandSet before = curCommandSet;
    for (int c = 0; c < 256; ++c) {
        auto cmd = static_cast<std::uint16_t>(c);
        if (commands.has(cmd)) curCommandSet.disable(cmd);
    }
    commandSetChanged = commandSetChanged || before != curCommandSet;
}

void TView::getCommands(TCommandSet& commands) {
    commands = curCommandSet;
}

void TView::setCommands(const TCommandSet& commands) {
    // Must come before the assignment, after which the two sets would be equal.
    commandSetChanged = commandSetChanged || commands != curCommandSet;
    curCommandSet = commands;
}

void TView::shutDown() {
    // Hidden while it still has an owner, so that the owner can redraw the area and choose another
    // current view before the removal.
    hide();
    if (owner != nullptr) {
        owner->remove(this);
    }
}

void* message(TView* receiver, std::uint16_t what, std::uint16_t command, void* infoPtr) {
    if (receiver == nullptr) {
        return nullptr;
    }
    TEvent event;
    event.what = what;
    event.message.command = command;
    event.message.infoPtr = infoPtr;
    receiver->handleEvent(event);
    // The event is handled before this returns. clearEvent has put the handling view into infoPtr
    // by then.
    return event.what == evNothing ? event.message.infoPtr : nullptr;
}
