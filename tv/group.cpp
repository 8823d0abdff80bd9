/*
 * Manages a stack of subviews: their order, the current one, drawing, event delivery and modal
 * loops. The vector views runs from back to front, so drawing walks it forwards and events walk it
 * backwards. A key or command is offered to preprocessing views, then to current, then to
 * postprocessing views, while a mouse event goes to one view under the pointer. Handlers may
 * insert or remove views, so loops that call out mostly run over a snapshot. The execView method
 * installs a modal view and restores the former state once execute returns.
 */
#include "group.h"

#include <algorithm>


TGroup::TGroup(const TRect& bounds) : TView(bounds) {
    options |= ofSelectable;
    // Accepts every kind of event, because a subview can only receive what reaches its group.
    eventMask = 0xFFFF;
}

TGroup::~TGroup() {
    std::vector<TView*> old;
    // The list is emptied and each owner cleared before the delete, so a subview's destructor
    // finds no owner to call back into and cannot disturb this loop.
    old.swap(views);
    current = nullptr;
    for (TView* v : old) {
        v->owner = nullptr;
        delete v;
    }
}

void TGroup::shutDown() {
    TView::shutDown();
}

// --- the list of subviews -------------------------------------------------------

int TGroup::indexOf(const TView* p) const {
    auto it = std::find(views.begin(), views.end(), p);
    return it == views.end() ? -1 : static_cast<int>(it - views.begin());
}

TView* TGroup::first() const {
    // The front view is the last element, so first() is the topmost view and last() the one at the
    // bottom.
    return views.empty() ? nullptr : views.back();
}

TView* TGroup::last() const {
    return views.empty() ? nullptr : views.front();
}

void TGroup::insert(TView* p) {
    insertBefore(p, nullptr);
}

void TGroup::insertBefore(TView* p, TView* target) {
    // A view that already has an owner is left alone; it must be removed there first.
    if (p == nullptr || p->owner != nullptr) {
        return;
    }
    if (p->options & ofCenterX) {
        p->origin.x = (size.x - p->size.x) / 2;
    }
    if (p->options & ofCenterY) {
        p->origin.y = (size.y - p->size.y) / 2;
    }
    // Taking target's index puts p directly behind it: inserting P at B in [A, B] gives [A, P, B].
    // With no target, or one not in this group, p goes to the front.
    int at = target != nullptr ? indexOf(target) : -1;
    if (at < 0) {
        views.push_back(p);
    } else {
        views.insert(views.begin() + at, p);
    }
    p->owner = this;
    // Subviews normally hear of activation through setState, so one that joins an active group
    // late has to be told here.
    if (state & sfActive) {
        p->setState(sfActive, true);
    }
    if ((p->state & sfVisible) && (p->options & ofSelectable)) {
        // Picks the frontmost visible selectable view, which is p itself when it was inserted at
        // the front.
        resetCurrent();
    }
    p->drawView();
    if (p->state & sfShadow) {
        drawShadow(p);
    }
}

// Only detaches p; the caller has to delete it or insert it elsewhere.
void TGroup::remove(TView* p) {
    int i = indexOf(p);
    if (i < 0) {
        return;
    }
    bool wasVisible = (p->state & sfVisible) != 0;
    if (current == p) {
        // Done while p is still in the list, so that it loses its focused and selected states and
        // current never points to a view that has left.
        setCurrent(nullptr, normalSelect);
    }
    views.erase(views.begin() + i);
    p->owner = nullptr;
    if (wasVisible) {
        drawView();
    }
    // A new current view is chosen when a selectable view is hidden (shutDown hides
    // before removing); execView restores its own, so nothing is chosen here.
}

void TGroup::moveInFrontOf(TView* p, TView* target) {
    int i = indexOf(p);
    if (i < 0 || p == target) {
        return;
    }
    views.erase(views.begin() + i);
    // Looked up after the erase, which may have shifted it. Moving A before C in [A, B, C] leaves
    // [B, C], t is 1, and A goes in at 2. Without a target t is -1 and p goes to the back.
    int t = target != nullptr ? indexOf(target) : -1;
    views.insert(views.begin() + (t + 1), p);
    drawView();
}

void TGroup::forEach(void (*action)(TView*, void*), void* args) {
    std::vector<TView*> snapshot(views.rbegin(), views.rend());
    for (TView* v : snapshot) {
        // An earlier action may have removed or destroyed this view; the pointer is compared with
        // the list before it is used.
        if (holds(v)) {
            action(v, args);
        }
    }
}

TView* TGroup::firstThat(bool (*test)(TView*, void*), void* args) {
    std::vector<TView*> snapshot(views.rbegin(), views.rend());
    for (TView* v : snapshot) {
        if (holds(v) && test(v, args)) {
            return v;
        }
    }
    return nullptr;
}

TView* TGroup::firstMatch(std::uint16_t aState, std::uint16_t aOptions) {
    for (auto it = views.rbegin(); it != views.rend(); ++it) {
        TView* v = *it;
        // All the requested bits must be set; further bits, such as sfDisabled, do not rule a view
        // out.
        if ((v->state & aState) == aState && (v->options & aOptions) == aOptions) {
            return v;
        }
    }
    return nullptr;
}

// --- selection ------------------------------------------------------------------

void TGroup::selectNext(bool forwards) {
    int n = static_cast<int>(views.size());
    if (n == 0) {
        return;
    }
    // Without a current view the start lies one step before the first candidate: forwards with n =
    // 3, start 0 leads to index 2, the front view.
    int start = current != nullptr ? indexOf(current) : (forwards ? 0 : n - 1);
    int step = forwards ? -1 : 1;
    for (int k = 1; k <= n; ++k) {
        // In C++ the remainder of a negative number is not positive, so n is added and the
        // remainder taken again: -1 becomes 2 for n = 3.
        TView* v = views[static_cast<std::size_t>(((start + step * k) % n + n) % n)];
        if ((v->state & (sfVisible | sfDisabled)) == sfVisible && (v->options & ofSelectable)) {
            v->focus();
            return;
        }
    }
}

// The modes differ in sfSelected only. enterSelect leaves it set on the old view and leaveSelect
// does not set it on the new one, so execView can borrow the current place while the old view
// stays selected. Focus moves in every mode, but only if the group itself is focused.
void TGroup::setCurrent(TView* p, selectMode mode) {
    if (current == p) {
        return;
    }
    TView* old = current;
    if (old != nullptr && (state & sfFocused)) {
        old->setState(sfFocused, false);
    }
    if (mode != enterSelect && old != nullptr) {
        old->setState(sfSelected, false);
    }
    current = p;
    if (mode != leaveSelect && p != nullptr) {
        p->setState(sfSelected, true);
    }
    if (p != nullptr && (state & sfFocused)) {
        p->setState(sfFocused, true);
    }
}

void TGroup::resetCurrent() {
    setCurrent(firstMatch(sfVisible, ofSelectable), normalSelect);
}

// --- drawing --------------------------------------------------------------------

void TGroup::draw() {
    for (TView* v : views) {
        if ((v->state & sfVisible) == 0) {
            continue;
        }
        v->drawView();
        if (v->state & sfShadow) {
            drawShadow(v);
        }
        if (v->options & ofFramed) {
            drawFramedBorder(v);
        }
    }
}

void TGroup::drawShadow(TView* p) {
    // The shadow darkens whatever lies behind p, below the views in front of it.
    TRect b = p->getBounds();
    // The right strip includes the corner and the bottom strip stops short of it, so no cell is
    // darkened twice. For a shadow of (2,1) and a view at (10,5,30,15) they are (30,6,32,16) and
    // (12,15,30,16).
    TRect right(b.b.x, b.a.y + shadowSize.y, b.b.x + shadowSize.x, b.b.y + shadowSize.y);
    TRect bottom(b.a.x + shadowSize.x, b.b.y, b.b.x, b.b.y + shadowSize.y);
    for (TRect r : {right, bottom}) {
        TPoint g = makeGlobal(r.a);
        TRect global(g, g + (r.b - r.a));
        darkenBehind(p, global);
    }
}

void TGroup::drawFramedBorder(TView* p) {
    TRect b = p->getBounds();
    // The border lies one cell outside the view, in the group's own area; the loops leave out the
    // corners, which are written last.
    b.grow(1, 1);
    std::uint8_t color = 1;
    for (int x = b.a.x + 1; x < b.b.x - 1; ++x) {
        writeChar(x, b.a.y, '\xC4', color, 1);
        writeChar(x, b.b.y - 1, '\xC4', color, 1);
    }
    for (int y = b.a.y + 1; y < b.b.y - 1; ++y) {
        writeChar(b.a.x, y, '\xB3', color, 1);
        writeChar(b.b.x - 1, y, '\xB3', color, 1);
    }
    writeChar(b.a.x, b.a.y, '\xDA', color, 1);
    writeChar(b.b.x - 1, b.a.y, '\xBF', color, 1);
    writeChar(b.a.x, b.b.y - 1, '\xC0', color, 1);
    writeChar(b.b.x - 1, b.b.y - 1, '\xD9', color, 1);
}

// --- events ---------------------------------------------------------------------

void TGroup::doHandleEvent(TView* p, TEvent& event) {
    // Callers pass pointers from snapshots, so p may have been removed by an earlier handler.
    if (p == nullptr || !holds(p)) {
        return;
    }
    // Disabled views still receive broadcasts, since only input and commands are held back.
    if ((p->state & sfDisabled) && (event.what & (evMouse | evKeyboard | evCommand))) {
        return;
    }
    // In the outer two phases only views that asked for them take part. One that did and is also
    // current can see the same event again if it does not clear it.
    if (phase == phPreProcess && (p->options & ofPreProcess) == 0) {
        return;
    }
    if (phase == phPostProcess && (p->options & ofPostProcess) == 0) {
        return;
    }
    if (event.what & p->eventMask) {
        p->handleEvent(event);
    }
}

void TGroup::handleEvent(TEvent& event) {
    TView::handleEvent(event);
    if (event.what == evNothing) {
        return;
    }
    if (event.what & (evKeyboard | evCommand)) {
        std::vector<TView*> snapshot(views.rbegin(), views.rend());
        phase = phPreProcess;
        for (TView* v : snapshot) {
            if (event.what == evNothing) break;
            doHandleEvent(v, event);
        }
        phase = phFocused;
        if (event.what != evNothing) {
            doHandleEvent(current, event);
        }
        phase = phPostProcess;
        for (TView* v : snapshot) {
            if (event.what == evNothing) break;
            doHandleEvent(v, event);
        }
        // Puts back the phase in which doHandleEvent filters nothing.
        phase = phFocused;
    } else if (event.what & evMouse) {
        phase = phFocused;
        for (auto it = views.rbegin(); it != views.rend(); ++it) {
            if ((*it)->containsMouse(event)) {
                doHandleEvent(*it, event);
                // Stops even if the view ignored the event, so nothing behind it gets the click.
                // It also avoids using the iterator after a handler may have changed views.
                break;
            }
        }
    } else {
        phase = phFocused;
        std::vector<TView*> snapshot(views.rbegin(), views.rend());
        for (TView* v : snapshot) {
            if (event.what == evNothing) break;
            doHandleEvent(v, event);
        }
    }
}

void TGroup::changeBounds(const TRect& bounds) {
    // Must be computed before setBounds replaces size. Growing from 20x10 to 25x12 gives (5,2),
    // from which each subview derives its new bounds.
    TPoint delta = (bounds.b - bounds.a) - size;
    if (delta.x == 0 && delta.y == 0) {
        setBounds(bounds);
        drawView();
        return;
    }
    setBounds(bounds);
    std::vector<TView*> snapshot = views;
    for (TView* v : snapshot) {
        TRect r;
        v->calcBounds(r, delta);
        v->changeBounds(r);
        v->notePlacedByOwner();
    }
    drawView();
}

void TGroup::setState(std::uint16_t aState, bool enable) {
    TView::setState(aState, enable);
    // Activation and dragging concern all subviews, while focus below is passed only to the
    // current one.
    if (aState & (sfActive | sfDragging)) {
        std::vector<TView*> snapshot = views;
        for (TView* v : snapshot) {
            v->setState(aState, enable);
        }
    }
    if ((aState & sfFocused) && current != nullptr) {
        current->setState(sfFocused, enable);
    }
}

std::uint16_t TGroup::getHelpCtx() {
    // The innermost current view with a context wins; the group's own is the fallback.
    std::uint16_t h = hcNoContext;
    if (current != nullptr) {
        h = current->getHelpCtx();
    }
    return h == hcNoContext ? TView::getHelpCtx() : h;
}

bool TGroup::valid(std::uint16_t command) {
    std::vector<TView*> snapshot = views;
    // The first refusal ends the search, so later views are not asked. An empty group agrees to
    // everything.
    for (TView* v : snapshot) {
        if (!v->valid(command)) {
            return false;
        }
    }
    return true;
}

// --- modal loops ----------------------------------------------------------------

std::uint16_t TGroup::execView(TView* p) {
    if (p == nullptr) {
        return cmCancel;
    }
    // All saved state is held in locals, so modal views can nest, each call restoring what it
    // found.
    TGroup* saveOwner = p->owner;
    TView* saveTopView = theTopView;
    TView* saveCurrent = current;
    TCommandSet saveCommands;
    getCommands(saveCommands);

    theTopView = p;
    p->setState(sfModal, true);
    if (saveOwner == nullptr) {
        insert(p);
    }
    setCurrent(p, enterSelect);
    std::uint16_t result = p->execute();
    if (saveOwner == nullptr) {
        remove(p);
    }
    // The former current view may have been removed during the modal loop and must not be made
    // current again.
    if (saveCurrent != nullptr && !holds(saveCurrent)) {
        saveCurrent = nullptr;
    }
    setCurrent(saveCurrent, leaveSelect);
    // Inserting p may have taken the selection from the view that had it.
    if (current != nullptr && (current->state & sfSelected) == 0) {
        current->setState(sfSelected, true);
    }
    if (current == nullptr) {
        resetCurrent();
    }
    p->setState(sfModal, false);
    theTopView = saveTopView;
    setCommands(saveCommands);
    return result;
}

std::uint16_t TGroup::execute() {
    do {
        endState = 0;
        // A handler ends the loop by setting endState through endModal, so the event in progress
        // is finished first. If a subview refuses the command in valid, endState is reset and the
        // loop goes on. Command 0 cannot end it.
        do {
            TEvent e;
            getEvent(e);
            handleEvent(e);
            if (e.what != evNothing) {
                eventError(e);
            }
        } while (endState == 0);
    } while (!valid(endState));
    return endState;
}

void TGroup::endModal(std::uint16_t command) {
    if (state & sfModal) {
        endState = command;
    } else {
        // A group that is not modal itself leaves the request to the base class.
        TView::endModal(command);
    }
}

void TGroup::eventError(TEvent& event) {
    // Unhandled events climb from owner to owner; without an owner nothing happens.
    if (owner != nullptr) {
        owner->eventError(event);
    }
}

// --- data -----------------------------------------------------------------------

std::size_t TGroup::dataSize() {
    std::size_t n = 0;
    for (TView* v : views) {
        n += v->dataSize();
    }
    return n;
}

// Subviews write one after another from back to front, without padding, so rec must have room for
// dataSize() bytes. With sizes 2 and 4 the second starts at offset 2. Changing the order of the
// views changes this layout.
void TGroup::getData(void* rec) {
    auto* p = static_cast<char*>(rec);
    for (TView* v : views) {
        v->getData(p);
        p += v->dataSize();
    }
}

void TGroup::setData(void* rec) {
    auto* p = static_cast<char*>(rec);
    // Must walk in the same order and with the same sizes as getData, or values reach the wrong
    // views.
    for (TView* v : views) {
        v->setData(p);
        p += v->dataSize();
    }
}
