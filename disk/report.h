// The message seam of the disk layer: every failure that a disk operation meets
// is told to the user through putMessage. The views layer installs the handler
// that shows a modal message box; tests install one that answers by script.
// Without a handler the text goes to stderr and the answer is cmCancel.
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
