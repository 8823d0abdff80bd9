// Message boxes and one-line input boxes, run modally on the desktop.
#pragma once

#include <cstdint>
#include <vector>

#include "geometry.h"
#include "msgopts.h"

// Texts of the standard boxes: buttons and the titles chosen by the kind.
class MsgBoxText {
public:
    static const char* yesText;
    static const char* noText;
    static const char* okText;
    static const char* cancelText;
    static const char* warningText;
    static const char* errorText;
    static const char* informationText;
    static const char* confirmText;
};

// The kind (options & 3) picks the title; the button bits pick the buttons, laid out
// Yes, No, OK, Cancel. Returns the command of the button chosen; Esc and the close
// icon give cmCancel. Without a rectangle the box is 40 by 9, centred on the desktop.
std::uint16_t messageBox(const char* msg, std::uint16_t aOptions);
std::uint16_t messageBox(std::uint16_t aOptions, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
std::uint16_t messageBoxRect(const TRect& r, const char* msg, std::uint16_t aOptions);
std::uint16_t messageBoxRect(const TRect& r, std::uint16_t aOptions, const char* fmt, ...)
    __attribute__((format(printf, 3, 4)));

// A kind of button a box can show: the option bit that asks for it, its text and
// the command it ends the box with.
struct TMsgButton {
    std::uint16_t option;
    const char* text;
    std::uint16_t command;
};
// Yes, No, OK and Cancel, with the texts of MsgBoxText as they are now.
std::vector<TMsgButton> standardMsgButtons();
// A message box whose buttons are those of `kinds` that the options ask for, in the
// table's order, 10 by 2 each, 2 columns apart and centred on the row height - 3;
// the message fills (3, 2, width - 2, height - 3); the first button is the one Enter
// presses (Cancel with mfDefaultCancel).
std::uint16_t messageBoxRect(const TRect& r, const char* msg, std::uint16_t aOptions,
                             const std::vector<TMsgButton>& kinds);
// The rectangle of a w by h box centred on the desktop; no wider and no higher
// than the desktop.
TRect centredOnDesktop(int w, int h);

// Asks for one line of text. s is a buffer of limit bytes: it prefills the line,
// which takes at most limit - 1 characters, and receives the text on OK; Cancel
// leaves it alone. Returns cmOK or cmCancel. Without a rectangle the box is 60 by 8,
// centred on the desktop.
std::uint16_t inputBox(const char* title, const char* aLabel, char* s, std::uint8_t limit);
std::uint16_t inputBoxRect(const TRect& bounds, const char* title, const char* aLabel, char* s, std::uint8_t limit);
