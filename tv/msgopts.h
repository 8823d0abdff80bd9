// Option bits of message boxes: the kind in the low two bits, buttons above.
#pragma once

#include <cstdint>

enum : std::uint16_t {
    mfWarning = 0x0000,
    mfError = 0x0001,
    mfInformation = 0x0002,
    mfConfirmation = 0x0003,

    mfYesButton = 0x0100,
    mfNoButton = 0x0200,
    mfOKButton = 0x0400,
    mfCancelButton = 0x0800,

    // Enter presses Cancel instead of the first button: for a question whose
    // first answer cannot be taken back.
    mfDefaultCancel = 0x8000,

    mfYesNoCancel = mfYesButton | mfNoButton | mfCancelButton,
    mfOKCancel = mfOKButton | mfCancelButton,
};

// Standard commands that end dialogs.
enum : std::uint16_t {
    cmValid = 0,
    cmQuit = 1,
    cmError = 2,
    cmMenu = 3,
    cmClose = 4,
    cmZoom = 5,
    cmResize = 6,
    cmNext = 7,
    cmPrev = 8,
    cmHelp = 9,
    cmOK = 10,
    cmCancel = 11,
    cmYes = 12,
    cmNo = 13,
    cmDefault = 14,
};
