// Button state, double clicks and auto-repeat for mouse reports.
#include "mousetrack.h"

namespace {

uchar buttonBit(MouseReport::Button b) {
    switch (b) {
    case MouseReport::Left: return mbLeftButton;
    case MouseReport::Right: return mbRightButton;
    default: return 0;
    }
}

}  // namespace

bool MouseTracker::report(const MouseReport& r, Millis now, TEvent& out) {
    const uchar bit = buttonBit(r.button);
    switch (r.action) {
    case MouseReport::Press: return press(bit, r, now, out);
    case MouseReport::Release:
        return release(r.button == MouseReport::Unknown ? buttons_ : bit, r, out);
    case MouseReport::Motion:
        // Motion without a button while one is held means its release was lost.
        if (r.button == MouseReport::Unknown && buttons_ != 0) {
            return release(buttons_, r, out);
        }
        return motion(bit, r, now, out);
    case MouseReport::Wheel:
        if (r.wheel == 0) {
            return false;
        }
        out = TEvent::wheelEv(r.where, r.wheel, r.controlKeyState);
        out.mouse.buttons = buttons_;
        return true;
    }
    return false;
}

bool MouseTracker::press(uchar bit, const MouseReport& r, Millis now, TEvent& out) {
    if (bit == 0) {
        return false;
    }
    // A second press of the same button on the same cell soon after the first one is a
    // double click; a third press starts counting again.
    const bool isDouble = !lastWasDouble_ && lastButton_ == bit && lastWhere_ == r.where &&
                          now - lastTime_ <= kDoubleClickTime;
    lastButton_ = bit;
    lastWhere_ = r.where;
    lastTime_ = now;
    lastWasDouble_ = isDouble;

    buttons_ |= bit;
    where_ = r.where;
    autoDue_ = now + kAutoDelay;
    out = TEvent::mouseEv(evMouseDown, r.where, buttons_, isDouble ? meDoubleClick : 0, r.controlKeyState);
    return true;
}

bool MouseTracker::release(uchar bits, const MouseReport& r, TEvent& out) {
    if ((buttons_ & bits) == 0) {
        return false;
    }
    buttons_ = static_cast<uchar>(buttons_ & ~bits);
    where_ = r.where;
    out = TEvent::mouseEv(evMouseUp, r.where, buttons_, 0, r.controlKeyState);
    return true;
}

bool MouseTracker::motion(uchar bit, const MouseReport& r, Millis now, TEvent& out) {
    // A drag whose press was lost still counts as a held button.
    if (bit != 0 && (buttons_ & bit) == 0) {
        buttons_ |= bit;
        autoDue_ = now + kAutoDelay;
    }
    if (r.where == where_) {
        return false;
    }
    where_ = r.where;
    if (buttons_ != 0) {
        autoDue_ = now + kAutoRepeat;
    }
    out = TEvent::mouseEv(evMouseMove, r.where, buttons_, meMouseMoved, r.controlKeyState);
    return true;
}

bool MouseTracker::tick(Millis now, TEvent& out) {
    if (buttons_ == 0 || now < autoDue_) {
        return false;
    }
    // One event per call however late it comes: a slow reader gets no burst.
    autoDue_ = now + kAutoRepeat;
    out = TEvent::mouseEv(evMouseAuto, where_, buttons_);
    return true;
}

Millis MouseTracker::nextDeadline() const { return buttons_ != 0 ? autoDue_ : -1; }
