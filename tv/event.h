// Events, key codes and mouse state.
//
// Key codes follow the PC keyboard convention: the scan code in the high byte and
// the character in the low byte (kbEnter 0x1C0D, kbEsc 0x011B). Keys without a
// character carry 0 in the low byte (kbF1 0x3B00).
#pragma once

#include <cstdint>

#include "geometry.h"

using ushort = std::uint16_t;
using uchar = std::uint8_t;

// Event classes.
enum : ushort {
    evNothing = 0x0000,
    evMouseDown = 0x0001,
    evMouseUp = 0x0002,
    evMouseMove = 0x0004,
    evMouseAuto = 0x0008,
    evKeyDown = 0x0010,
    evMouseWheel = 0x0020,
    evCommand = 0x0100,
    evBroadcast = 0x0200,

    evMouse = 0x002F,
    evKeyboard = 0x0010,
    evMessage = 0xFF00,
};

// Mouse buttons and event flags.
enum : uchar {
    mbLeftButton = 0x01,
    mbRightButton = 0x02,
    meMouseMoved = 0x01,
    meDoubleClick = 0x02,
};

// Directions of a wheel notch (mouse.wheel of an evMouseWheel event).
enum : uchar {
    mwUp = 0x01,
    mwDown = 0x02,
    mwLeft = 0x04,
    mwRight = 0x08,
};
// Lines one notch of the wheel scrolls.
constexpr int wheelLinesPerNotch = 3;

// Shift states (controlKeyState).
enum : ushort {
    kbRightShift = 0x0001,
    kbLeftShift = 0x0002,
    kbShift = kbLeftShift | kbRightShift,
    kbCtrlShift = 0x0004,
    kbAltShift = 0x0008,
    kbScrollState = 0x0010,
    kbNumState = 0x0020,
    kbCapsState = 0x0040,
    kbInsState = 0x0080,
};

// Key codes.
enum : ushort {
    kbNoKey = 0x0000,

    kbEsc = 0x011B, kbBack = 0x0E08, kbCtrlBack = 0x0E7F, kbTab = 0x0F09, kbShiftTab = 0x0F00,
    kbEnter = 0x1C0D, kbCtrlEnter = 0x1C0A, kbSpace = 0x3920, kbAltSpace = 0x0200,
    kbGrayStar = 0x372A, kbGrayMinus = 0x4A2D, kbGrayPlus = 0x4E2B,

    kbHome = 0x4700, kbUp = 0x4800, kbPgUp = 0x4900, kbLeft = 0x4B00, kbRight = 0x4D00,
    kbEnd = 0x4F00, kbDown = 0x5000, kbPgDn = 0x5100, kbIns = 0x5200, kbDel = 0x5300,
    kbCtrlLeft = 0x7300, kbCtrlRight = 0x7400, kbCtrlEnd = 0x7500, kbCtrlPgDn = 0x7600,
    kbCtrlHome = 0x7700, kbCtrlPgUp = 0x8400,
    kbCtrlIns = 0x0400, kbShiftIns = 0x0500, kbCtrlDel = 0x0600, kbShiftDel = 0x0700,

    kbF1 = 0x3B00, kbF2 = 0x3C00, kbF3 = 0x3D00, kbF4 = 0x3E00, kbF5 = 0x3F00,
    kbF6 = 0x4000, kbF7 = 0x4100, kbF8 = 0x4200, kbF9 = 0x4300, kbF10 = 0x4400,
    kbF11 = 0x8500, kbF12 = 0x8600,
    kbShiftF1 = 0x5400, kbShiftF2 = 0x5500, kbShiftF3 = 0x5600, kbShiftF4 = 0x5700,
    kbShiftF5 = 0x5800, kbShiftF6 = 0x5900, kbShiftF7 = 0x5A00, kbShiftF8 = 0x5B00,
    kbShiftF9 = 0x5C00, kbShiftF10 = 0x5D00,
    kbCtrlF1 = 0x5E00, kbCtrlF2 = 0x5F00, kbCtrlF3 = 0x6000, kbCtrlF4 = 0x6100,
    kbCtrlF5 = 0x6200, kbCtrlF6 = 0x6300, kbCtrlF7 = 0x6400, kbCtrlF8 = 0x6500,
    kbCtrlF9 = 0x6600, kbCtrlF10 = 0x6700,
    kbAltF1 = 0x6800, kbAltF2 = 0x6900, kbAltF3 = 0x6A00, kbAltF4 = 0x6B00,
    kbAltF5 = 0x6C00, kbAltF6 = 0x6D00, kbAltF7 = 0x6E00, kbAltF8 = 0x6F00,
    kbAltF9 = 0x7000, kbAltF10 = 0x7100,

    kbAlt1 = 0x7800, kbAlt2 = 0x7900, kbAlt3 = 0x7A00, kbAlt4 = 0x7B00, kbAlt5 = 0x7C00,
    kbAlt6 = 0x7D00, kbAlt7 = 0x7E00, kbAlt8 = 0x7F00, kbAlt9 = 0x8000, kbAlt0 = 0x8100,
    kbAltMinus = 0x8200, kbAltEqual = 0x8300,

    kbAltQ = 0x1000, kbAltW = 0x1100, kbAltE = 0x1200, kbAltR = 0x1300, kbAltT = 0x1400,
    kbAltY = 0x1500, kbAltU = 0x1600, kbAltI = 0x1700, kbAltO = 0x1800, kbAltP = 0x1900,
    kbAltA = 0x1E00, kbAltS = 0x1F00, kbAltD = 0x2000, kbAltF = 0x2100, kbAltG = 0x2200,
    kbAltH = 0x2300, kbAltJ = 0x2400, kbAltK = 0x2500, kbAltL = 0x2600,
    kbAltZ = 0x2C00, kbAltX = 0x2D00, kbAltC = 0x2E00, kbAltV = 0x2F00, kbAltB = 0x3000,
    kbAltN = 0x3100, kbAltM = 0x3200,

    kbCtrlA = 0x1E01, kbCtrlB = 0x3002, kbCtrlC = 0x2E03, kbCtrlD = 0x2004, kbCtrlE = 0x1205,
    kbCtrlF = 0x2106, kbCtrlG = 0x2207, kbCtrlH = 0x2308, kbCtrlI = 0x1709, kbCtrlJ = 0x240A,
    kbCtrlK = 0x250B, kbCtrlL = 0x260C, kbCtrlM = 0x320D, kbCtrlN = 0x310E, kbCtrlO = 0x180F,
    kbCtrlP = 0x1910, kbCtrlQ = 0x1011, kbCtrlR = 0x1312, kbCtrlS = 0x1F13, kbCtrlT = 0x1414,
    kbCtrlU = 0x1615, kbCtrlV = 0x2F16, kbCtrlW = 0x1117, kbCtrlX = 0x2D18, kbCtrlY = 0x1519,
    kbCtrlZ = 0x2C1A,
};

// The PC scan code of a letter or digit key, 0 for other characters.
ushort scanCodeOf(char c);
// The key code of c typed on the main keyboard (letters, digits, punctuation).
ushort keyCodeOfChar(uchar c);
// The Alt key code of a letter or digit, 0 for others.
ushort getAltCode(char c);
// The letter or digit of an Alt key code, 0 for others.
char getAltChar(ushort keyCode);
// The character of a Ctrl letter key code ('A' for kbCtrlA), 0 for others.
char getCtrlChar(ushort keyCode);

struct MouseEventType {
    TPoint where;          // screen position (global), changed to local by makeLocal
    uchar eventFlags;      // meMouseMoved, meDoubleClick
    ushort controlKeyState;
    uchar buttons;         // mbLeftButton, mbRightButton
    uchar wheel;           // evMouseWheel: mwUp, mwDown, mwLeft or mwRight
};

struct CharScanType {
    uchar charCode;
    uchar scanCode;
};

struct KeyDownEvent {
    union {
        ushort keyCode;
        CharScanType charScan;
    };
    ushort controlKeyState;
    // A typed character beyond ASCII as UTF-8 (textLength bytes; 0 for every other
    // key). charCode then holds its code page 437 screen code, or 0 when it has none.
    char text[4];
    uchar textLength;
};

struct MessageEvent {
    ushort command;
    union {
        void* infoPtr;
        long infoLong;
        ushort infoWord;
        short infoInt;
        uchar infoByte;
        char infoChar;
    };
};

struct TEvent {
    ushort what;
    union {
        MouseEventType mouse;
        KeyDownEvent keyDown;
        MessageEvent message;
    };

    TEvent() : what(evNothing), message{} {}

    static TEvent key(ushort keyCode, ushort controlKeyState = 0) {
        TEvent e;
        e.what = evKeyDown;
        e.keyDown.keyCode = keyCode;
        e.keyDown.controlKeyState = controlKeyState;
        e.keyDown.textLength = 0;
        return e;
    }
    static TEvent command(ushort cmd, void* info = nullptr, ushort what = evCommand) {
        TEvent e;
        e.what = what;
        e.message.command = cmd;
        e.message.infoPtr = info;
        return e;
    }
    static TEvent mouseEv(ushort what, TPoint where, uchar buttons, uchar flags = 0, ushort ctrlState = 0) {
        TEvent e;
        e.what = what;
        e.mouse.where = where;
        e.mouse.buttons = buttons;
        e.mouse.eventFlags = flags;
        e.mouse.controlKeyState = ctrlState;
        e.mouse.wheel = 0;
        return e;
    }
    static TEvent wheelEv(TPoint where, uchar direction, ushort ctrlState = 0) {
        TEvent e = mouseEv(evMouseWheel, where, 0, 0, ctrlState);
        e.mouse.wheel = direction;
        return e;
    }
};
