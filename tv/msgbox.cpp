/*
 * Builds modal dialogs for messages and for one line of input, and returns the command that ended
 * them. The message functions all lead to the messageBoxRect that takes a list of button kinds;
 * the printf-style ones format their text first. The input box lays out its own dialog and
 * exchanges text with the caller's buffer before and after the modal run. Without a desktop
 * nothing is shown and the result is cmCancel.
 */
#include "msgbox.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "button.h"
#include "desktop.h"
#include "dialog.h"
#include "inputline.h"
#include "program.h"
#include "statictext.h"
#include "utf8.h"

const char* MsgBoxText::yesText = "~Y~es";
const char* MsgBoxText::noText = "~N~o";
const char* MsgBoxText::okText = "O~K~";
const char* MsgBoxText::cancelText = "Cancel";
const char* MsgBoxText::warningText = "Warning";
const char* MsgBoxText::errorText = "Error";
const char* MsgBoxText::informationText = "Information";
const char* MsgBoxText::confirmText = "Confirm";

namespace {

// Formatted messages keep at most 255 bytes plus the terminating null; a message passed as plain
// text does not go through this buffer.
constexpr int formatBufferSize = 256;
constexpr int buttonWidth = 10;
constexpr int buttonHeight = 2;
constexpr int buttonGap = 2;

const char* titleOf(std::uint16_t options) {
    // Filled on each call, so a title text replaced at run time is picked up.
    const char* titles[] = {MsgBoxText::warningText, MsgBoxText::errorText, MsgBoxText::informationText,
                            MsgBoxText::confirmText};
    // The low two bits choose the title, and the mask keeps the index within the four entries:
    // options ending in binary 01 give the error title.
    return titles[options & 3];
}

// Runs d modally on the desktop and destroys it.
std::uint16_t runAndDestroy(TDialog* d) {
    std::uint16_t result = cmCancel;
    if (TProgram::deskTop != nullptr) {
        result = TProgram::deskTop->execView(d);
    }
    // Reached with or without a desktop, so the caller must not touch d afterwards.
    TObject::destroy(d);
    return result;
}

}  // namespace

// Without a desktop the rectangle keeps its full size at 0, 0. On a desktop of 80 by 23, a 40 by 9
// box moves to column 20, row 7.
TRect centredOnDesktop(int w, int h) {
    TRect r(0, 0, w, h);
    if (TProgram::deskTop != nullptr) {
        const TPoint d = TProgram::deskTop->size;
        // A box larger than the desktop takes the desktop's size: whatever it
        // holds that fits is on the screen, its buttons among it.
        w = std::max(1, std::min(w, d.x));
        h = std::max(1, std::min(h, d.y));
        r = TRect(0, 0, w, h);
        r.move((d.x - w) / 2, (d.y - h) / 2);
    }
    return r;
}

// The order here is the order of the buttons from left to right.
std::vector<TMsgButton> standardMsgButtons() {
    return {{mfYesButton, MsgBoxText::yesText, cmYes},
            {mfNoButton, MsgBoxText::noText, cmNo},
            {mfOKButton, MsgBoxText::okText, cmOK},
            {mfCancelButton, MsgBoxText::cancelText, cmCancel}};
}

std::uint16_t messageBoxRect(const TRect& r, const char* msg, std::uint16_t aOptions,
                             const std::vector<TMsgButton>& kinds) {
    auto* d = new TDialog(r, titleOf(aOptions));
    TPoint s = d->size;
    // A 40 by 9 box leaves the text 35 columns and 4 rows. The lower bounds keep the rectangle
    // from turning inside out in a tiny box.
    d->insert(new TStaticText(TRect(3, 2, std::max(s.x - 2, 3), std::max(s.y - 3, 2)), msg));
    std::vector<TButton*> buttons;
    for (const TMsgButton& k : kinds) {
        if (aOptions & k.option) {
            buttons.push_back(new TButton(TRect(0, 0, buttonWidth, buttonHeight), k.text, k.command, bfNormal));
        }
    }
    // Starting one gap below zero cancels the gap counted after the last button: two buttons give
    // -2 + 12 + 12 = 22, so in a box 40 wide the first starts at column 9.
    int total = -buttonGap;
    for (TButton* b : buttons) {
        total += b->size.x + buttonGap;
    }
    int x = (s.x - total) / 2;
    TButton* cancel = nullptr;
    for (TButton* b : buttons) {
        b->moveTo(x, s.y - 3);
        d->insert(b);
        x += b->size.x + buttonGap;
        // Found by its command, so a caller's own kind with another text or option bit also serves
        // as Cancel.
        if (b->command == cmCancel) {
            cancel = b;
        }
    }
    // From the message on to the first button, or to Cancel when it is the default.
    if ((aOptions & mfDefaultCancel) != 0 && cancel != nullptr) {
        cancel->select();
    } else {
        d->selectNext(false);
    }
    return runAndDestroy(d);
}

std::uint16_t messageBoxRect(const TRect& r, const char* msg, std::uint16_t aOptions) {
    return messageBoxRect(r, msg, aOptions, standardMsgButtons());
}

std::uint16_t messageBox(const char* msg, std::uint16_t aOptions) {
    return messageBoxRect(centredOnDesktop(40, 9), msg, aOptions);
}

namespace {

// The message as formatted into the box's buffer; a path cut off at the buffer's end
// keeps no half of a character.
__attribute__((format(printf, 1, 0))) std::string formatMessage(const char* fmt, va_list args) {
    char msg[formatBufferSize];
    std::vsnprintf(msg, sizeof msg, fmt, args);
    std::string s(msg);
    s.resize(utf8::withoutCutEnd(s));
    return s;
}

}  // namespace

std::uint16_t messageBox(std::uint16_t aOptions, const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    const std::string msg = formatMessage(fmt, args);
    va_end(args);
    // The argument order selects the overload for finished text, so percent signs in the result
    // are not interpreted again.
    return messageBox(msg.c_str(), aOptions);
}

std::uint16_t messageBoxRect(const TRect& r, std::uint16_t aOptions, const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    const std::string msg = formatMessage(fmt, args);
    va_end(args);
    return messageBoxRect(r, msg.c_str(), aOptions);
}

std::uint16_t inputBoxRect(const TRect& bounds, const char* title, const char* aLabel, char* s, std::uint8_t limit) {
    auto* d = new TDialog(bounds, title);
    TPoint size = d->size;
    int labelLen = aLabel != nullptr ? cstrLen(aLabel) : 0;
    TRect r(4 + labelLen, 2, std::max(size.x - 3, 4 + labelLen), 3);
    auto* line = new TInputLine(r, limit > 0 ? limit - 1 : 0);
    d->insert(line);
    d->insert(new TLabel(TRect(2, 2, 3 + labelLen, 3), aLabel, line));
    // OK and Cancel are each 10 wide; moving by 12 leaves two columns between them.
    r = TRect(size.x - 24, size.y - 4, size.x - 14, size.y - 2);
    d->insert(new TButton(r, MsgBoxText::okText, cmOK, bfDefault));
    r.move(12, 0);
    d->insert(new TButton(r, MsgBoxText::cancelText, cmCancel, bfNormal));
    d->selectNext(false);
    // A buffer of no bytes can neither prefill the line nor take its text.
    bool transfer = s != nullptr && limit > 0;
    if (transfer) {
        line->setData(s);
    }
    // runAndDestroy does not fit here: the line must still exist after the run so that its text
    // can be read.
    std::uint16_t result = cmCancel;
    if (TProgram::deskTop != nullptr) {
        result = TProgram::deskTop->execView(d);
    }
    // On cancel, or without a desktop, the caller's buffer keeps what it held.
    if (transfer && result != cmCancel) {
        line->getData(s);
    }
    TObject::destroy(d);
    return result;
}

std::uint16_t inputBox(const char* title, const char* aLabel, char* s, std::uint8_t limit) {
    return inputBoxRect(centredOnDesktop(60, 8), title, aLabel, s, limit);
}
