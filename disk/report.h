// The message seam of the disk layer: every failure that a disk operation meets
// is told to the user through putMessage. The views layer installs the handler
// that shows a modal message box; tests install one that answers by script.
// Without a handler the text goes to stderr and the answer is cmCancel.
//
// Beside it the busy seam: a long disk operation shows a window with one line
// that it changes as it works (TBusyWindow). The views layer installs a busy
// box behind it; without a handler it shows nothing.
#pragma once

#include "disk/bytes.h"
#include "tv/geometry.h"
#include "tv/msgopts.h"

#include <functional>
#include <string>

enum : ushort {
    mfRetryButton = 0x1000,
    mfIgnoreButton = 0x2000,
    mfRetIgnCancel = 0x3800,
};

// Retry shares its value with Yes, Ignore with No.
enum : ushort {
    cmRetry = 12,
    cmIgnore = 13,
};

// bounds is null when the box is to be centred on the desktop (40 by 9).
using TMessageHandler =
    std::function<ushort(const TRect* bounds, const std::string& text, ushort options)>;

// Installs h and returns the handler installed before (empty when none was).
TMessageHandler setMessageHandler(TMessageHandler h);

// Each returns the command that ended the box.
ushort putMessageRect(const TRect& bounds, const char* msg, ushort options);
ushort putMessage(const char* msg, ushort options);
// Formats at most 255 characters; longer messages are cut.
ushort putMessage(ushort options, const char* fmt, ...) __attribute__((format(printf, 2, 3)));

// What the busy window is told: opened with bounds and a title, its line
// changed any number of times, closed once.
struct TBusyHandler {
    std::function<void(const TRect& bounds, const std::string& title)> open;
    std::function<void(const std::string& text)> update;
    std::function<void()> close;
};

// Installs h and returns the handler installed before (empty members when none was).
TBusyHandler setBusyHandler(TBusyHandler h);

// A busy window for the life of the object: open at construction, closed at
// destruction, whatever way the operation leaves.
class TBusyWindow {
public:
    TBusyWindow(const TRect& bounds, const char* title);
    ~TBusyWindow();
    TBusyWindow(const TBusyWindow&) = delete;
    TBusyWindow& operator=(const TBusyWindow&) = delete;

    // Shows text as the window's line.
    void Update(const char* text);

private:
    bool opened;
};
