// Message boxes and one-line input boxes, run modally on the desktop.
#pragma once

#include <cstdint>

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

// Asks for one line of text. s is a buffer of limit bytes: it prefills the line,
// which takes at most limit - 1 characters, and receives the text on OK; Cancel
// leaves it alone. Returns cmOK or cmCancel. Without a rectangle the box is 60 by 8,
// centred on the desktop.
std::uint16_t inputBox(const char* title, const char* aLabel, char* s, std::uint8_t limit);
std::uint16_t inputBoxRect(const TRect& bounds, const char* title, const char* aLabel, char* s, std::uint8_t limit);
