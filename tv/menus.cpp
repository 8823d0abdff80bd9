/*
 * Builds menu trees out of linked items and runs them as a bar with drop-down boxes. handleEvent
 * starts a menu by key, click or cmMenu and runs it through the owner's execView; execute then
 * enters runBar or runBox, each a loop that reads its own events. A box is opened from its parent
 * by openSubMenu and lives only for that call, handing back a command plus an exit reason and
 * event, which the parent reads as childExit and childEvent to decide whether to go on, move
 * sideways or end too. The chosen command comes back to handleEvent, which posts it as a new event
 * once the menu has ended.
 */
#include "menus.h"

#include <cctype>

#include "group.h"

// --- building -------------------------------------------------------------------

TMenuItem::TMenuItem(const char* aName, std::uint16_t aCommand, std::uint16_t aKeyCode, std::uint16_t aHelpCtx,
                     const char* keyText, TMenuItem* aNext)
    : next(aNext), name(aName != nullptr ? aName : ""), command(aCommand), keyCode(aKeyCode), helpCtx(aHelpCtx),
      param(keyText != nullptr ? keyText : "") {}

// Takes ownership of aSubMenu. The command stays 0, since choosing such an item opens its menu
// instead of ending with a command.
TMenuItem::TMenuItem(const char* aName, std::uint16_t aKeyCode, TMenu* aSubMenu, std::uint16_t aHelpCtx,
                     TMenuItem* aNext)
    : next(aNext), name(aName != nullptr ? aName : ""), keyCode(aKeyCode), helpCtx(aHelpCtx), subMenu(aSubMenu) {}

// Frees the submenu but not next: siblings belong to the TMenu that heads their list, and its
// destructor walks them. Deleting next here as well would free them twice.
TMenuItem::~TMenuItem() {
    delete subMenu;
}

// Links aNext after the last sibling, so a whole chain can be added at once. An item already in
// this list must not be passed, or the list would loop back on itself.
void TMenuItem::append(TMenuItem* aNext) {
    TMenuItem* p = this;
    while (p->next != nullptr) {
        p = p->next;
    }
    p->next = aNext;
}

bool TMenuItem::isDisabled() const {
    if (disabled) {
        return true;
    }
    // An item with a submenu is disabled only by its flag; a command of 0 is not looked up in the
    // command set either.
    return subMenu == nullptr && command != 0 && !TView::commandEnabled(command);
}

TSubMenu::TSubMenu(const char* aName, std::uint16_t aKeyCode, std::uint16_t aHelpCtx)
    : TMenuItem(aName, aKeyCode, new TMenu, aHelpCtx) {}

// Deletes each item in the list, and through it the item's submenu, so items must have been
// created with new and belong to one menu only.
TMenu::~TMenu() {
    TMenuItem* p = items;
    while (p != nullptr) {
        // The link is read before the delete, because p may not be touched afterwards.
        TMenuItem* n = p->next;
        delete p;
        p = n;
    }
}

// The null name becomes an empty string, which is what isSeparator tests for.
TMenuItem& newLine() {
    return *new TMenuItem(nullptr, 0, 0, hcNoContext, nullptr, nullptr);
}

// Adds i to the last submenu in the chain that s starts, not to s itself. In A + x + B + y, x goes
// into A, B becomes A's sibling, and y goes into B; the result is still A. The last sibling must
// have a submenu, as it is used unchecked.
TSubMenu& operator+(TSubMenu& s, TMenuItem& i) {
    TMenuItem* sub = &s;
    while (sub->next != nullptr) {
        sub = sub->next;
    }
    if (sub->subMenu->items == nullptr) {
        sub->subMenu->items = &i;
        // The first entry also becomes the default, the one highlighted when the box opens.
        sub->subMenu->deflt = &i;
    } else {
        sub->subMenu->items->append(&i);
    }
    return s;
}

TSubMenu& operator+(TSubMenu& s1, TSubMenu& s2) {
    s1.append(&s2);
    return s1;
}

TMenuItem& operator+(TMenuItem& i1, TMenuItem& i2) {
    i1.append(&i2);
    return i1;
}

// --- menu views -----------------------------------------------------------------

namespace {

// The letter after the first '~', in upper case: "~F~ile" gives 'F'. A name without '~', or with
// it as the last character, gives '\0'. The cast to unsigned char keeps toupper defined for
// characters above 127.
char hotkeyOf(const std::string& name) {
    auto p = name.find('~');
    return p != std::string::npos && p + 1 < name.size()
               ? static_cast<char>(std::toupper(static_cast<unsigned char>(name[p + 1])))
               : '\0';
}

}  // namespace

TMenuView::TMenuView(const TRect& bounds, TMenu* aMenu, TMenuView* aParent)
    : TView(bounds), parentMenu(aParent), menu(aMenu) {
    // Needed for cmCommandSetChanged to arrive, on which handleEvent redraws the items.
    eventMask |= evBroadcast;
}

TPalette& TMenuView::getPalette() const {
    static TPalette p = TV_PALETTE("\x02\x03\x04\x05\x06\x07");
    return p;
}

// Goes by the dynamic type; it decides which loop execute runs and on which side openSubMenu
// places the box.
bool TMenuView::isBar() const {
    return dynamic_cast<const TMenuBar*>(this) != nullptr;
}

TRect TMenuView::getItemRect(TMenuItem*) {
    return TRect(0, 0, 0, 0);
}

TMenuItem* TMenuView::findItem(char ch) {
    ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    // '\0' is also what hotkeyOf returns for a name without a letter, so without this test it
    // would match such an item.
    if (ch == '\0' || menu == nullptr) {
        return nullptr;
    }
    for (TMenuItem* p = menu->items; p != nullptr; p = p->next) {
        if (!p->isSeparator() && hotkeyOf(p->name) == ch) {
            return p;
        }
    }
    return nullptr;
}

namespace {

// Searches depth first and returns the first match, disabled or not, so callers check isDisabled
// themselves. The key of an item that has a submenu is not compared; only its entries are
// searched.
TMenuItem* findKey(TMenu* m, std::uint16_t keyCode) {
    // Items without a key hold kbNoKey, so looking for it would find one of them.
    if (m == nullptr || keyCode == kbNoKey) {
        return nullptr;
    }
    for (TMenuItem* p = m->items; p != nullptr; p = p->next) {
        if (p->isSeparator()) {
            continue;
        }
        if (p->subMenu != nullptr) {
            if (TMenuItem* q = findKey(p->subMenu, keyCode)) {
                return q;
            }
        } else if (p->keyCode == keyCode) {
            return p;
        }
    }
    return nullptr;
}

}  // namespace

// Starts from the topmost menu, so an open box also answers to keys of items in other submenus.
TMenuItem* TMenuView::hotKey(std::uint16_t keyCode) {
    TMenuView* top = this;
    while (top->parentMenu != nullptr) {
        top = top->parentMenu;
    }
    return findKey(top->menu, keyCode);
}

// May return a separator, whose row or width counts like any other item's; the box loop tests for
// that before using the result.
TMenuItem* TMenuView::itemAt(TPoint global) {
    if (menu == nullptr || !mouseInView(global)) {
        return nullptr;
    }
    TPoint local = makeLocal(global);
    for (TMenuItem* p = menu->items; p != nullptr; p = p->next) {
        if (getItemRect(p).contains(local)) {
            return p;
        }
    }
    return nullptr;
}

// Steps over the items that are not separators and wraps at both ends. With 3 items and the first
// current, step -1 gives ((0 - 1) % 3 + 3) % 3 = 2, the last. A null current counts as the first,
// so step 0 then selects the first item and step -1 the last.
void TMenuView::moveCurrent(int step) {
    if (menu == nullptr || menu->items == nullptr) {
        return;
    }
    std::vector<TMenuItem*> items;
    for (TMenuItem* p = menu->items; p != nullptr; p = p->next) {
        if (!p->isSeparator()) {
            items.push_back(p);
        }
    }
    if (items.empty()) {
        return;
    }
    int n = static_cast<int>(items.size());
    int i = 0;
    for (int k = 0; k < n; ++k) {
        if (items[static_cast<std::size_t>(k)] == current) {
            i = k;
        }
    }
    current = items[static_cast<std::size_t>(((i + step) % n + n) % n)];
}

// The innermost menu whose current item has a help context wins; the view's own context is used
// when no menu up the chain has one.
std::uint16_t TMenuView::getHelpCtx() {
    for (TMenuView* c = this; c != nullptr; c = c->parentMenu) {
        if (c->current != nullptr && !c->current->isSeparator() && c->current->helpCtx != hcNoContext) {
            return c->current->helpCtx;
        }
    }
    return helpCtx;
}

std::uint16_t TMenuView::execute() {
    return isBar() ? runBar() : runBox();
}

std::uint16_t TMenuView::openSubMenu() {
    TRect r = getItemRect(current);
    // Below the item for a bar, to the right of it for a box.
    TPoint corner = isBar() ? TPoint{r.a.x, r.b.y} : TPoint{r.b.x, r.a.y};
    TPoint at = origin + corner;
    TRect b = TMenuBox::boundsFor(current->subMenu, at);
    if (owner != nullptr) {
        // Shifts the box back inside the owner. With an owner 80 wide and a box from 70 to 85, dx
        // is -5 and the box lands at 65 to 80. The limit -b.a.x keeps the left edge from going
        // below 0 when the box is wider than the owner; dy works likewise.
        int dx = std::min(0, owner->size.x - b.b.x);
        int dy = std::min(0, owner->size.y - b.b.y);
        b.move(std::max(dx, -b.a.x), std::max(dy, -b.a.y));
    }
    auto* box = new TMenuBox(b, current->subMenu, this);
    std::uint16_t cmd = owner != nullptr ? owner->execView(box) : 0;
    // The outcome is copied before the box is deleted. Callers must read childExit and not just
    // the returned command, which is 0 for most other endings.
    childExit = box->exitReason;
    childEvent = box->exitEvent;
    delete box;
    drawView();
    return cmd;
}

// Each pass redraws, then either opens a pending box or handles one event. Returns the chosen
// command, or 0 when the bar is left without one.
std::uint16_t TMenuView::runBar() {
    if (current == nullptr && menu != nullptr) {
        current = menu->deflt != nullptr ? menu->deflt : menu->items;
    }
    std::uint16_t result = 0;
    bool done = false;
    // An item of the bar chosen by key or click: its box opens, or it ends the bar
    // with its command when that is enabled.
    auto choose = [&](TMenuItem* item) {
        current = item;
        if (item->subMenu != nullptr) {
            openAtStart = true;
        } else if (!item->isDisabled()) {
            result = item->command;
            done = true;
        }
    };
    while (!done) {
        drawView();
        if (openAtStart && current != nullptr && current->subMenu != nullptr) {
            // Cleared first, so that a box closed with Esc does not open again on the next pass.
            openAtStart = false;
            std::uint16_t cmd = openSubMenu();
            TMenuItem* item = nullptr;
            switch (childExit) {
                case BoxExit::command: result = cmd; done = true; break;
                // The neighbour's box opens in turn. If the neighbour has no submenu, openAtStart
                // stays set while the bar waits for events, and the next move onto an item with a
                // submenu opens its box at once.
                case BoxExit::left: moveCurrent(-1); openAtStart = true; break;
                case BoxExit::right: moveCurrent(1); openAtStart = true; break;
                case BoxExit::mouseOutside: done = true; break;
                case BoxExit::mouseOnParent:
                    item = itemAt(childEvent.mouse.where);
                    // A click on the item whose box was open just leaves that box closed.
                    if (item != nullptr && item != current) {
                        current = item;
                        openAtStart = true;
                    }
                    break;
                case BoxExit::altLetter:
                    item = findItem(getAltChar(childEvent.keyDown.keyCode));
                    if (item != nullptr) {
                        current = item;
                        openAtStart = true;
                    }
                    break;
                default: break;  // escape: the bar stays active with its box closed
            }
            continue;
        }
        TEvent e;
        getEvent(e);
        if (e.what == evKeyDown) {
            std::uint16_t key = e.keyDown.keyCode;
            if (key == kbLeft) {
                moveCurrent(-1);
            } else if (key == kbRight) {
                moveCurrent(1);
            } else if (key == kbDown || key == kbEnter) {
                if (current != nullptr) {
                    choose(current);
                }
            } else if (key == kbEsc || key == kbF10) {
                done = true;
            } else {
                char c = getAltChar(key);
                // Within the active bar a plain letter works like Alt with that letter. Letters of
                // the bar's items are tried before the key codes of the whole tree.
                if (c == '\0' && e.keyDown.charScan.charCode >= ' ') {
                    c = static_cast<char>(e.keyDown.charScan.charCode);
                }
                if (TMenuItem* item = findItem(c)) {
                    choose(item);
                } else if (TMenuItem* p = hotKey(key); p != nullptr && !p->isDisabled()) {
                    result = p->command;
                    done = true;
                }
            }
        } else if (e.what == evCommand) {
            // A status-line key or click, turned into its command on the way in:
            // it leaves the menu and is carried out like a chosen item.
            result = e.message.command;
            done = true;
        } else if (e.what == evMouseDown) {
            TMenuItem* item = itemAt(e.mouse.where);
            if (item == nullptr) {
                // A click on an empty part of the bar keeps it active; one outside ends it with no
                // command.
                done = !mouseInView(e.mouse.where);
            } else {
                choose(item);
            }
        }
    }
    // Removes the highlight before the last redraw, and lets a later start by cmMenu begin at the
    // default item.
    current = nullptr;
    drawView();
    return result;
}

// Leaves only by return, with exitReason set each time so that the parent can tell the endings
// apart; exitEvent is filled in only for the endings whose event the parent may need.
std::uint16_t TMenuView::runBox() {
    exitReason = BoxExit::none;
    if (menu != nullptr) {
        current = menu->deflt;
        if (current == nullptr || current->isSeparator()) {
            current = menu->items;
            if (current != nullptr && current->isSeparator()) {
                moveCurrent(1);
            }
        }
    }
    // Chooses current: opens its submenu or ends the box with its command.
    auto choose = [this](std::uint16_t& result) -> bool {
        if (current == nullptr || current->isSeparator()) {
            return false;
        }
        if (current->subMenu != nullptr) {
            std::uint16_t cmd = openSubMenu();
            // These endings close this box too and pass up to the menu above: Right in a nested
            // box, on an item without a submenu, closes the boxes one by one until the bar moves
            // to its next item. After Esc, Left or a click on this box, the loop here goes on.
            switch (childExit) {
                case BoxExit::command:
                case BoxExit::right:
                case BoxExit::mouseOutside:
                case BoxExit::altLetter:
                    exitReason = childExit;
                    exitEvent = childEvent;
                    result = cmd;
                    return true;
                default: return false;
            }
        }
        if (current->isDisabled()) {
            return false;
        }
        exitReason = BoxExit::command;
        result = current->command;
        return true;
    };
    std::uint16_t result = 0;
    for (;;) {
        drawView();
        TEvent e;
        getEvent(e);
        if (e.what == evKeyDown) {
            std::uint16_t key = e.keyDown.keyCode;
            switch (key) {
                case kbUp: moveCurrent(-1); break;
                case kbDown: moveCurrent(1); break;
                case kbHome:
                // With current cleared, moveCurrent(0) lands on the first selectable item, and for
                // End moveCurrent(-1) wraps to the last.
                case kbPgUp: current = nullptr; moveCurrent(0); break;
                case kbEnd:
                case kbPgDn: current = nullptr; moveCurrent(-1); break;
                case kbEnter: if (choose(result)) return result; break;
                case kbEsc: exitReason = BoxExit::escape; return 0;
                case kbLeft: exitReason = BoxExit::left; return 0;
                case kbRight:
                    if (current != nullptr && current->subMenu != nullptr) {
                        if (choose(result)) return result;
                    } else {
                        exitReason = BoxExit::right;
                        return 0;
                    }
                    break;
                default: {
                    char alt = getAltChar(key);
                    char c = alt != '\0' ? alt : static_cast<char>(e.keyDown.charScan.charCode);
                    // Control codes below the space are not looked up as letters. An Alt letter
                    // unknown to this box ends it with altLetter, so that the bar can look for it
                    // among its own items.
                    if (TMenuItem* item = (c >= ' ' || alt != '\0') ? findItem(c) : nullptr) {
                        current = item;
                        if (choose(result)) return result;
                    } else if (alt != '\0') {
                        exitReason = BoxExit::altLetter;
                        exitEvent = e;
                        return 0;
                    } else if (TMenuItem* p = hotKey(key); p != nullptr && !p->isDisabled()) {
                        exitReason = BoxExit::command;
                        return p->command;
                    }
                    break;
                }
            }
        } else if (e.what == evCommand) {
            // A status-line key or click, as in the bar.
            exitReason = BoxExit::command;
            return e.message.command;
        } else if (e.what & (evMouseDown | evMouseMove | evMouseAuto)) {
            if (mouseInView(e.mouse.where)) {
                TMenuItem* item = itemAt(e.mouse.where);
                // A plain move leaves the highlight alone; it follows the mouse only on a press or
                // while a button is held. The choice itself is made on release.
                if (item != nullptr && !item->isSeparator() && (e.what == evMouseDown || e.mouse.buttons != 0)) {
                    current = item;
                }
            } else if (e.what == evMouseDown) {
                exitEvent = e;
                // Only the direct parent is tested. A press on it lets the parent go on with the
                // item under the mouse; a press elsewhere closes the whole chain.
                exitReason = parentMenu != nullptr && parentMenu->mouseInView(e.mouse.where) ? BoxExit::mouseOnParent
                                                                                           : BoxExit::mouseOutside;
                return 0;
            } else if (e.what == evMouseMove && e.mouse.buttons != 0 && parentMenu != nullptr) {
                // Dragged onto another item of the menu that opened this box: that
                // item's box takes over.
                TMenuItem* item = parentMenu->itemAt(e.mouse.where);
                if (item != nullptr && item != parentMenu->current && !item->isSeparator()) {
                    exitEvent = e;
                    exitReason = BoxExit::mouseOnParent;
                    return 0;
                }
            }
        } else if (e.what == evMouseUp && mouseInView(e.mouse.where)) {
            // A release outside the box is ignored, so a box opened by pressing on the bar stays
            // open when the button is let go there.
            TMenuItem* item = itemAt(e.mouse.where);
            if (item != nullptr && !item->isSeparator()) {
                current = item;
                if (choose(result)) return result;
            }
        }
    }
}

void TMenuView::handleEvent(TEvent& event) {
    if (menu == nullptr) {
        return;
    }
    // Runs the menu modally and posts its command only after execView has returned, so the command
    // is handled with the menu closed. The check drops a command that is disabled, which can come
    // from an evCommand that ended the loop.
    auto run = [&]() {
        std::uint16_t cmd = owner != nullptr ? owner->execView(this) : 0;
        if (cmd != 0 && commandEnabled(cmd)) {
            putEvent(TEvent::command(cmd));
        }
        clearEvent(event);
    };
    switch (event.what) {
        case evMouseDown:
            if (mouseInView(event.mouse.where)) {
                current = itemAt(event.mouse.where);
                openAtStart = current != nullptr && current->subMenu != nullptr;
                run();
            }
            break;
        case evKeyDown: {
            char c = getAltChar(event.keyDown.keyCode);
            if (TMenuItem* item = c != '\0' ? findItem(c) : nullptr) {
                current = item;
                openAtStart = item->subMenu != nullptr;
                // Alt with a letter of this menu opens it at that item; an item with no submenu is
                // only highlighted.
                run();
            } else if (TMenuItem* p = hotKey(event.keyDown.keyCode); p != nullptr && !p->isDisabled()) {
                // An item's own key posts its command without showing the menu. The key of a
                // disabled item is not cleared and stays available to other views.
                putEvent(TEvent::command(p->command));
                clearEvent(event);
            }
            break;
        }
        case evCommand:
            if (event.message.command == cmMenu) {
                current = nullptr;
                openAtStart = false;
                run();
            }
            break;
        case evBroadcast:
            if (event.message.command == cmCommandSetChanged) {
                // Items look disabled according to the command set, so they are drawn anew when it
                // changes.
                drawView();
            }
            break;
        default:
            break;
    }
}

void TMenuView::drawItemText(TDrawBuffer& b, int x, TMenuItem* item, bool selected, int width) {
    bool off = item->isDisabled();
    // Each value holds two palette indexes: the low byte for the plain text and the padding, the
    // high byte for the part between '~' marks.
    std::uint16_t color = getColor(selected ? (off ? 0x0505 : 0x0604) : (off ? 0x0202 : 0x0301));
    b.moveChar(x, ' ', static_cast<std::uint8_t>(color), width);
    b.moveCStr(x + 1, item->name.c_str(), color);
    if (!item->param.empty()) {
        // Right-aligns the key text with one blank after it: with x 1, width 20 and "F10", px is
        // 17, the text fills 17 to 19 and column 20 stays blank.
        int px = x + width - 1 - static_cast<int>(item->param.size());
        b.moveStr(px, item->param.c_str(), static_cast<std::uint8_t>(color));
    }
}

// --- the bar --------------------------------------------------------------------

TMenuBar::TMenuBar(const TRect& bounds, TSubMenu& aMenu) : TMenuBar(bounds, new TMenu(aMenu)) {}

// A null aMenu is replaced by an empty menu, because draw and getItemRect use menu without a test.
TMenuBar::TMenuBar(const TRect& bounds, TMenu* aMenu) : TMenuView(bounds, aMenu != nullptr ? aMenu : new TMenu) {
    growMode = gfGrowHiX;
    // Lets the bar see keys before the focused view does, so menu keys work wherever the focus is.
    options |= ofPreProcess;
}

// The bar owns the root menu, and with it the whole tree. A box does not delete its menu, which
// belongs to the item that opened it.
TMenuBar::~TMenuBar() {
    delete menu;
}

// Adds up the widths of the items before this one, starting at column 1, with a blank on each side
// of a name: names of 4 and 5 characters take columns 1 to 6 and 7 to 13. Clicks, drawing and the
// placing of boxes all rely on this result.
TRect TMenuBar::getItemRect(TMenuItem* item) {
    int x = 1;
    for (TMenuItem* p = menu->items; p != nullptr; p = p->next) {
        int w = cstrLen(p->name.c_str()) + 2;
        if (p == item) {
            return TRect(x, 0, x + w, 1);
        }
        x += w;
    }
    return TRect(0, 0, 0, 0);
}

void TMenuBar::draw() {
    TDrawBuffer b;
    b.moveChar(0, ' ', static_cast<std::uint8_t>(getColor(0x0301)), size.x);
    for (TMenuItem* p = menu->items; p != nullptr; p = p->next) {
        TRect r = getItemRect(p);
        // An item that does not fit whole is left out, along with those after it.
        if (r.b.x > size.x) {
            break;
        }
        drawItemText(b, r.a.x, p, p == current, r.width());
    }
    writeLine(0, 0, size.x, 1, b);
}

// --- drop-down boxes ------------------------------------------------------------

TRect TMenuBox::boundsFor(TMenu* aMenu, TPoint origin) {
    int w = 10;
    int h = 2;
    for (TMenuItem* p = aMenu != nullptr ? aMenu->items : nullptr; p != nullptr; p = p->next) {
        // Two frame columns and a blank on each side of the name; a key text adds its length and 2
        // more. A name of 4 with "F10" needs 4 + 4 + 3 + 2 = 13 columns. The height starts at 2
        // for the frame and grows by a row per item, separators included.
        int l = cstrLen(p->name.c_str()) + 4;
        if (!p->param.empty()) {
            l += static_cast<int>(p->param.size()) + 2;
        }
        w = std::max(w, l);
        ++h;
    }
    return TRect(origin.x, origin.y, origin.x + w, origin.y + h);
}

TMenuBox::TMenuBox(const TRect& bounds, TMenu* aMenu, TMenuView* aParentMenu)
    : TMenuView(bounds, aMenu, aParentMenu) {
    state |= sfShadow;
    options |= ofPreProcess;
}

// Rows count from 1, below the top frame, one for each item in list order. This must match the
// order in draw, or clicks would hit the wrong item.
TRect TMenuBox::getItemRect(TMenuItem* item) {
    int y = 1;
    for (TMenuItem* p = menu->items; p != nullptr; p = p->next, ++y) {
        if (p == item) {
            return TRect(1, y, size.x - 1, y + 1);
        }
    }
    return TRect(0, 0, 0, 0);
}

void TMenuBox::draw() {
    std::uint8_t cFrame = static_cast<std::uint8_t>(getColor(0x0301));
    auto border = [&](int y, char l, char m, char r) {
        TDrawBuffer b;
        b.moveChar(0, l, cFrame, 1);
        b.moveChar(1, m, cFrame, size.x - 2);
        b.moveChar(size.x - 1, r, cFrame, 1);
        writeLine(0, y, size.x, 1, b);
    };
    border(0, '\xDA', '\xC4', '\xBF');
    int y = 1;
    // Stops before the last row, so that a box with fewer rows than items keeps its bottom frame.
    for (TMenuItem* p = menu->items; p != nullptr && y < size.y - 1; p = p->next, ++y) {
        if (p->isSeparator()) {
            border(y, '\xC3', '\xC4', '\xB4');
            continue;
        }
        TDrawBuffer b;
        b.moveChar(0, '\xB3', cFrame, 1);
        drawItemText(b, 1, p, p == current, size.x - 2);
        b.moveChar(size.x - 1, '\xB3', cFrame, 1);
        writeLine(0, y, size.x, 1, b);
    }
    border(size.y - 1, '\xC0', '\xC4', '\xD9');
}
