/*
 * Draws a push button with a shadow and turns a click, a shortcut key, the space bar or the
 * default broadcast into its command. handleEvent sorts the events; the accepted ones end in
 * press, which posts or broadcasts the command. drawState paints both the raised and the pressed
 * look, row by row, through drawFace and drawShadow. Buttons under one owner agree on the current
 * default through cmGrabDefault and cmReleaseDefault, which makeDefault sends when the focus comes
 * or goes.
 */
#include "button.h"

#include <algorithm>

#include "group.h"
#include "hotkey.h"

const char* TButton::shadows = "\xDC\xDB\xDF";

namespace {

// Palette entries.
enum : std::uint16_t {
    // The low byte is the palette entry of the text, the high byte that of the shortcut: 0x0501
    // means entry 1 with entry 5. Disabled uses entry 4 for both, so its shortcut does not stand
    // out.
    cNormal = 0x0501,    // text, shortcut
    cDefault = 0x0602,
    cSelected = 0x0703,
    cDisabled = 0x0404,
    cShadow = 8,
};

}  // namespace

TButton::TButton(const TRect& bounds, const char* aTitle, std::uint16_t aCommand, std::uint8_t aFlags)
    : TView(bounds),
      title(aTitle != nullptr ? aTitle : ""),
      command(aCommand),
      flags(aFlags),
      amDefault((aFlags & bfDefault) != 0) {
    // Pre- and post-processing let the button see keys while another control has the focus, which
    // the shortcut needs. Broadcasts carry the default and command set changes.
    options |= ofSelectable | ofFirstClick | ofPreProcess | ofPostProcess;
    eventMask |= evBroadcast;
    if (!commandEnabled(aCommand)) {
        state |= sfDisabled;
    }
}

TPalette& TButton::getPalette() const {
    static TPalette p = TV_PALETTE("\x0A\x0B\x0C\x0D\x0E\x0E\x0E\x0F");
    return p;
}

// The last column and the last row are left to the shadow: a 10 by 2 button has a face of 9 by 1.
// A button one row high keeps that row as its face and has no shadow row.
TRect TButton::faceRect() const {
    return TRect(0, 0, std::max(size.x - 1, 0), std::max(size.y - 1, 1));
}

void TButton::draw() {
    drawState(false);
}

// shift is 1 for a pressed button; the face is one column narrower than the view, so the shifted
// face still fits.
void TButton::drawFace(TDrawBuffer& b, int row, int shift, std::uint16_t colors) {
    int faceWidth = faceRect().width();
    b.moveChar(shift, ' ', static_cast<std::uint8_t>(colors), faceWidth);
    int titleRow = (faceRect().height() - 1) / 2;
    if (row != titleRow || title.empty()) {
        return;
    }
    int len = cstrLen(title.c_str());
    // A face of 9 with a title of 4 starts it at column 2. A title wider than the face starts at
    // 0, even when left-justified, and is cut at the face's edge.
    int x = (flags & bfLeftJust) ? 1 : std::max((faceWidth - len) / 2, 0);
    if (len > faceWidth) {
        x = 0;
    }
    TDrawBuffer text;
    text.moveCStr(0, title.c_str(), colors);
    // The title is laid out in a buffer of its own so that just the cells that fit are copied.
    int n = std::min(len, faceWidth - x);
    for (int i = 0; i < n; ++i) {
        b[shift + x + i] = text[i];
    }
}

void TButton::drawShadow(TDrawBuffer& b, int row, std::uint8_t color) {
    int last = size.x - 1;
    if (row < faceRect().height()) {
        b.moveChar(last, row == 0 ? shadows[0] : shadows[1], color, 1);
    } else {
        // The row under the face starts one column in, which makes the shadow look offset to the
        // right.
        b.moveChar(0, ' ', color, 1);
        b.moveChar(1, shadows[2], color, last);
    }
}

void TButton::drawState(bool down) {
    std::uint16_t colors = getColor(cNormal);
    // Disabled overrides everything; the selected and default colours appear only in an active
    // window, selected before default.
    if (state & sfDisabled) {
        colors = getColor(cDisabled);
    } else if (state & sfActive) {
        if (state & sfSelected) {
            colors = getColor(cSelected);
        } else if (amDefault) {
            colors = getColor(cDefault);
        }
    }
    auto shadow = static_cast<std::uint8_t>(getColor(cShadow));
    int faceRows = faceRect().height();
    for (int row = 0; row < size.y; ++row) {
        TDrawBuffer b;
        b.moveChar(0, ' ', shadow, size.x);
        if (row < faceRows) {
            drawFace(b, row, down ? 1 : 0, colors);
        }
        // A pressed button has no shadow: the shifted face covers its column, and the row below
        // stays blank.
        if (!down) {
            drawShadow(b, row, shadow);
        }
        writeLine(0, row, size.x, 1, b);
    }
}

void TButton::trackMouse(TEvent& event) {
    TRect face = faceRect();
    bool down = false;
    auto follow = [&] {
        // Tested against the unshifted face in both looks, so the face moving under the pointer
        // cannot make the state flicker.
        bool inside = face.contains(makeLocal(event.mouse.where));
        if (inside != down) {
            down = inside;
            drawState(down);
        }
    };
    follow();
    while (mouseEvent(event, evMouseMove)) {
        follow();
    }
    follow();  // the release position decides
    if (down) {
        // The button is drawn raised again before the command goes out.
        drawState(false);
        press();
    }
}

void TButton::handleEvent(TEvent& event) {
    // A click presses without taking the focus from the control in use, unless the
    // button asks for it.
    if (event.what != evMouseDown || (flags & bfGrabFocus)) {
        TView::handleEvent(event);
    }
    switch (event.what) {
        case evMouseDown:
            if ((state & sfDisabled) == 0) {
                trackMouse(event);
            }
            clearEvent(event);
            break;
        case evKeyDown:
            if (matchesHotKey(event, hotKey(title.c_str()), inPostProcess(this)) ||
                ((state & sfFocused) && event.keyDown.charScan.charCode == ' ')) {
                press();
                clearEvent(event);
            }
            break;
        case evBroadcast:
            switch (event.message.command) {
                case cmDefault:
                    if (amDefault && (state & sfDisabled) == 0) {
                        press();
                        clearEvent(event);
                    }
                    break;
                case cmGrabDefault:
                case cmReleaseDefault:
                    // Only a button built with bfDefault reacts: it gives up the default role
                    // while another button has the focus and takes it back on release.
                    if (flags & bfDefault) {
                        amDefault = event.message.command == cmReleaseDefault;
                        drawView();
                    }
                    break;
                case cmCommandSetChanged:
                    // Equal values mean the state is out of date: disabled while the command is
                    // enabled, or the reverse. Otherwise nothing is redrawn.
                    if (((state & sfDisabled) != 0) == commandEnabled(command)) {
                        setState(sfDisabled, !commandEnabled(command));
                        drawView();
                    }
                    break;
                default:
                    break;
            }
            break;
        default:
            break;
    }
}

void TButton::setState(std::uint16_t aState, bool enable) {
    TView::setState(aState, enable);
    if (aState & (sfSelected | sfActive)) {
        drawView();
    }
    if (aState & sfFocused) {
        makeDefault(enable);
    }
}

// A bfDefault button returns at once because its amDefault is driven by the broadcasts that the
// other buttons send from here.
void TButton::makeDefault(bool enable) {
    if (flags & bfDefault) {
        return;
    }
    if (owner != nullptr) {
        message(owner, evBroadcast, enable ? cmGrabDefault : cmReleaseDefault, this);
    }
    amDefault = enable;
    drawView();
}

void TButton::press() {
    // The key path in handleEvent does not look at sfDisabled, so the test here is what stops a
    // disabled button.
    if (state & sfDisabled) {
        return;
    }
    if (owner != nullptr) {
        // Sent before the command, so that receivers can record their history before the command
        // is acted on.
        message(owner, evBroadcast, cmRecordHistory, nullptr);
    }
    if (flags & bfBroadcast) {
        message(owner, evBroadcast, command, this);
    } else {
        putEvent(TEvent::command(command, this));
    }
}
