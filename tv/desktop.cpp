/*
 * Fills the area behind the windows with a patterned view and steps through those windows on
 * cmNext and cmPrev. The background comes from a factory function, so a caller can supply another
 * one, or none by passing null.
 */
#include "desktop.h"

char TDeskTop::defaultBkgrnd = '\xB0';

TBackground::TBackground(const TRect& bounds, char aPattern) : TView(bounds), pattern(aPattern) {
    growMode = gfGrowHiX | gfGrowHiY;
}

void TBackground::draw() {
    TDrawBuffer b;
    b.moveChar(0, pattern, static_cast<std::uint8_t>(getColor(1)), size.x);
    writeLine(0, 0, size.x, size.y, b);
}

TPalette& TBackground::getPalette() const {
    static TPalette p = TV_PALETTE("\x01");
    return p;
}

TDeskTop::TDeskTop(const TRect& bounds, TBackground* (*cBackground)(TRect)) : TGroup(bounds) {
    growMode = gfGrowHiX | gfGrowHiY;
    if (cBackground != nullptr) {
        background = cBackground(getExtent());
        if (background != nullptr) {
            insert(background);
        }
    }
}

TBackground* TDeskTop::initBackground(TRect r) {
    return new TBackground(r, defaultBkgrnd);
}

void TDeskTop::handleEvent(TEvent& event) {
    TGroup::handleEvent(event);
    if (event.what != evCommand) {
        return;
    }
    switch (event.message.command) {
        case cmNext:
            // The current view may refuse to give up the focus; the command is then consumed
            // without any change.
            if (valid(cmReleasedFocus)) {
                selectNext(false);
            }
            clearEvent(event);
            break;
        case cmPrev:
            // Directly in front of the background is the back of the window stack, so the current
            // window drops behind the others.
            if (valid(cmReleasedFocus) && current != nullptr) {
                current->putInFrontOf(background);
            }
            clearEvent(event);
            break;
        default:
            break;
    }
}
