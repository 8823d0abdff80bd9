// Turns the terminal's mouse reports into the framework's mouse events: button state,
// double clicks and the auto-repeat events while a button is held. Time comes in as
// arguments (milliseconds of a monotonic clock), so the rules can be tested.
#pragma once

#include <cstdint>

#include "event.h"

using Millis = std::int64_t;

// One report as the terminal sends it, already in 0-based screen cells.
struct MouseReport {
    enum Action : std::uint8_t { Press, Release, Motion, Wheel };
    enum Button : std::uint8_t { Left, Middle, Right, Unknown };  // Unknown: X10 release
    Action action = Press;
    Button button = Left;
    TPoint where;
    ushort controlKeyState = 0;
    uchar wheel = 0;  // Wheel: mwUp, mwDown, mwLeft or mwRight (0: a button the framework has not)
};

class MouseTracker {
public:
    static constexpr Millis kDoubleClickTime = 400;
    static constexpr Millis kAutoDelay = 400;
    static constexpr Millis kAutoRepeat = 100;

    // The event for one report; false when the report changes nothing the framework sees
    // (middle button, a release of a button that was not held, motion within a cell).
    // A wheel notch is an evMouseWheel event that leaves the buttons as they are.
    bool report(const MouseReport& r, Millis now, TEvent& out);
    // An evMouseAuto event when one is due.
    bool tick(Millis now, TEvent& out);
    // When the next evMouseAuto is due; -1 when no button is held.
    Millis nextDeadline() const;
    uchar buttons() const { return buttons_; }

private:
    bool press(uchar bit, const MouseReport& r, Millis now, TEvent& out);
    bool release(uchar bits, const MouseReport& r, TEvent& out);
    bool motion(uchar bit, const MouseReport& r, Millis now, TEvent& out);

    uchar buttons_ = 0;
    TPoint where_;
    Millis autoDue_ = 0;
    // The last press, for recognising a double click.
    uchar lastButton_ = 0;
    TPoint lastWhere_;
    Millis lastTime_ = 0;
    bool lastWasDouble_ = false;
};
