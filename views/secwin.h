// The sector window: the current sector of the open disk as a hex dump with a
// character view beside it, and single bytes changed in place.
//
// The window keeps no copy of the sector: it draws the disk's sector buffer at
// every redraw, so whatever makes another sector current shows at once. An edit
// goes into that buffer only; writing it back is the application's command.
#pragma once

#include "tv/window.h"

#include <string>

class TAtariDisk;

// The hex part: byte c of row r as two digits at column 3c; the byte under the
// cursor (cursor (3c, r)) in the selected colour.
class TByteBox : public TView {
public:
    TByteBox(const TRect& bounds, TAtariDisk* disk);
    void draw() override;

    TAtariDisk* AtariDisk;  // not owned
};

// The character part: byte c of row r at column c, as an ATASCII screen code
// (inverse bytes in their own colours) or, without ATASCII, as plain text.
class TAsciiBox : public TView {
public:
    TAsciiBox(const TRect& bounds, bool atasciiMode, TAtariDisk* disk);
    void draw() override;
    void SetAtascii(bool flag) { atascii = flag; }

    // The screen code shown for byte b in ATASCII mode: b, or b - 128 for an
    // inverse byte, with 0 shown as 128 (a cell of code 0 would be left alone).
    static unsigned char screenCode(unsigned char b);

    bool atascii;
    TAtariDisk* AtariDisk;  // not owned
};

class TSectWin : public TWindow {
public:
    // The commands the window sends; the application's table has the same values.
    static constexpr ushort cmdHide = 139;     // the window is closing
    static constexpr ushort cmdChanged = 142;  // a byte of the sector buffer was changed
    // The command that the window disables whenever its sector or cursor changes.
    static constexpr ushort cmdWrite = 143;

    // Pre: disk is open; bounds hold BPS / 16 rows of 16 bytes inside the frame.
    TSectWin(const TRect& bounds, TAtariDisk* disk, bool atascii);

    void draw() override;
    void handleEvent(TEvent& event) override;
    // Fixed: the window can be moved, never resized.
    void sizeLimits(TPoint& min, TPoint& max) override;

    // Puts the cursor on byte column x / 3 of row y (x, y in hex-part columns and
    // sector rows), within the sector.
    void CursorAt(int x, int y);
    // The cursor's offset in the sector, 0 to BPS - 1.
    int cursorOffset() const;

    TByteBox* ByteBox;
    TAsciiBox* AsciiBox;
    TAtariDisk* AtariDisk;  // not owned

private:
    int rows() const;
    std::string shownPlace;  // the sector and cursor of the title last drawn
    bool handleKey(TEvent& event);
    void handleMouse(TEvent& event);
    void editByte(TEvent& event, int high);
    // Waits for the next key press; false when a command ended the wait (a key
    // or a click that the status line turned into one, which is then lost).
    bool nextKey(TEvent& key);
};
