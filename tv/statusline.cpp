/*
 * Shows the items that suit the current help context and turns clicks and keys into commands. The
 * definitions form a linked list, each with its own list of items; findItems points items into the
 * matching one, and drawing, mouse and key handling all walk that list. Calling update makes the
 * line follow the top view's context. The line deletes the definitions, and each definition its
 * items.
 */
#include "statusline.h"

#include "group.h"

TStatusItem::TStatusItem(const char* aText, std::uint16_t aKeyCode, std::uint16_t aCommand, TStatusItem* aNext)
    : next(aNext), text(aText != nullptr ? aText : ""), hasText(aText != nullptr), keyCode(aKeyCode),
      command(aCommand) {}

TStatusDef::TStatusDef(std::uint16_t aMin, std::uint16_t aMax, TStatusItem* someItems, TStatusDef* aNext)
    : next(aNext), min(aMin), max(aMax), items(someItems) {}

TStatusDef::~TStatusDef() {
    for (TStatusItem* p = items; p != nullptr;) {
        TStatusItem* n = p->next;
        delete p;
        p = n;
    }
}

// Appends to the last definition in the chain but returns the first, so a run of + builds the
// whole list from left to right: an item lands in the definition added most recently.
TStatusDef& operator+(TStatusDef& s1, TStatusItem& s2) {
    TStatusDef* def = &s1;
    while (def->next != nullptr) {
        def = def->next;
    }
    if (def->items == nullptr) {
        def->items = &s2;
    } else {
        TStatusItem* p = def->items;
        while (p->next != nullptr) {
            p = p->next;
        }
        p->next = &s2;
    }
    return s1;
}

TStatusDef& operator+(TStatusDef& s1, TStatusDef& s2) {
    TStatusDef* def = &s1;
    while (def->next != nullptr) {
        def = def->next;
    }
    def->next = &s2;
    return s1;
}

// Takes ownership of aDefs and all that is linked to it, so the definitions and their items must
// come from new.
TStatusLine::TStatusLine(const TRect& bounds, TStatusDef& aDefs) : TView(bounds), defs(&aDefs) {
    options |= ofPreProcess;
    eventMask |= evBroadcast;
    growMode = gfGrowLoY | gfGrowHiX | gfGrowHiY;
    findItems();
}

TStatusLine::~TStatusLine() {
    for (TStatusDef* d = defs; d != nullptr;) {
        TStatusDef* n = d->next;
        delete d;
        d = n;
    }
}

TPalette& TStatusLine::getPalette() const {
    static TPalette p = TV_PALETTE("\x02\x03\x04\x05\x06\x07");
    return p;
}

const char* TStatusLine::hint(std::uint16_t) {
    return "";
}

void TStatusLine::findItems() {
    items = nullptr;
    // The first range that holds helpCtx wins, so a narrow range must stand before a wide one that
    // covers it. Without a match the line has no items.
    for (TStatusDef* d = defs; d != nullptr; d = d->next) {
        if (helpCtx >= d->min && helpCtx <= d->max) {
            items = d->items;
            return;
        }
    }
}

void TStatusLine::update() {
    TView* top = TopView();
    std::uint16_t h = top != nullptr ? top->getHelpCtx() : std::uint16_t(hcNoContext);
    if (h != helpCtx) {
        helpCtx = h;
        // The items must be chosen anew before drawing, which reads only the items list.
        findItems();
        drawView();
    }
}

void TStatusLine::draw() {
    drawSelect(nullptr);
}

void TStatusLine::drawSelect(TStatusItem* selected) {
    // Each pair holds the text colour in its low byte and the shortcut colour in its high byte.
    std::uint16_t cNormal = getColor(0x0301);
    std::uint16_t cSelect = getColor(0x0604);
    std::uint16_t cNormDisabled = getColor(0x0202);
    std::uint16_t cSelDisabled = getColor(0x0505);
    TDrawBuffer b;
    b.moveChar(0, ' ', static_cast<std::uint8_t>(cNormal), size.x);
    int x = 0;
    for (TStatusItem* p = items; p != nullptr; p = p->next) {
        if (!p->hasText) {
            continue;
        }
        int l = cstrLen(p->text.c_str());
        // An item is shown when its text fits; its trailing space may fall off.
        if (x + l >= size.x) {
            break;
        }
        bool enabled = commandEnabled(p->command);
        std::uint16_t color = p == selected ? (enabled ? cSelect : cSelDisabled) : (enabled ? cNormal : cNormDisabled);
        b.moveChar(x, ' ', static_cast<std::uint8_t>(color), 1);
        b.moveCStr(x + 1, p->text.c_str(), color);
        b.moveChar(x + l + 1, ' ', static_cast<std::uint8_t>(color), 1);
        // A text of 10 cells takes 12: one space on each side.
        x += l + 2;
    }
    const char* h = hint(helpCtx);
    // The separator takes two cells, so this test leaves at least one for the hint.
    if (h != nullptr && *h != '\0' && x < size.x - 2) {
        if (x > 0) {
            b.moveStr(x, "\xB3 ", static_cast<std::uint8_t>(cNormal));
            x += 2;
        } else {
            x = 1;
        }
        b.moveStr(x, h, static_cast<std::uint8_t>(cNormal), size.x - x);
    }
    writeLine(0, 0, size.x, 1, b);
}

TStatusItem* TStatusLine::itemMouseIsIn(TPoint mouse) {
    TPoint local = makeLocal(mouse);
    if (local.y != 0) {
        return nullptr;
    }
    int x = 0;
    for (TStatusItem* p = items; p != nullptr; p = p->next) {
        if (!p->hasText) {
            continue;
        }
        // The two extra cells are the spaces drawSelect puts around the text: texts of 6 and 8
        // cells answer to columns 0 to 7 and 8 to 17.
        int w = cstrLen(p->text.c_str()) + 2;
        if (local.x >= x && local.x < x + w) {
            return p;
        }
        x += w;
    }
    return nullptr;
}

void TStatusLine::handleEvent(TEvent& event) {
    TView::handleEvent(event);
    switch (event.what) {
        case evMouseDown: {
            TStatusItem* item = nullptr;
            // While the button is held, the highlight follows the mouse. The item under the final
            // position counts, so letting go away from the items gives no command.
            do {
                item = mouseInView(event.mouse.where) ? itemMouseIsIn(event.mouse.where) : nullptr;
                drawSelect(item);
            } while (mouseEvent(event, evMouseMove));
            item = mouseInView(event.mouse.where) ? itemMouseIsIn(event.mouse.where) : nullptr;
            if (item != nullptr && commandEnabled(item->command)) {
                putEvent(TEvent::command(item->command));
            }
            clearEvent(event);
            drawView();
            break;
        }
        case evKeyDown:
            for (TStatusItem* p = items; p != nullptr; p = p->next) {
                // Items without text are not skipped here: they exist for their keys.
                if (p->keyCode == event.keyDown.keyCode && commandEnabled(p->command)) {
                    // The key event is rewritten in place and not cleared, so it travels on as the
                    // command.
                    event.what = evCommand;
                    event.message.command = p->command;
                    event.message.infoPtr = nullptr;
                    return;
                }
            }
            break;
        case evBroadcast:
            // Enabled and disabled items differ in colour.
            if (event.message.command == cmCommandSetChanged) {
                drawView();
            }
            break;
        default:
            break;
    }
}
