// The sector window: the current sector of the open disk as a hex dump with a
// character view beside it, and single bytes changed in place.
//
// The window keeps no copy of the sector: it draws the disk's sector buffer at
// every redraw, so whatever makes another sector current shows at once. An edit
// goes into that buffer only; writing it back is the application's command. An
// edit not written yet is marked in the title, and the window does not close
// over it unless the application agrees (mayLeaveSector).
//
// A window lower than the sector shows as many of its rows as fit and scrolls
// them (the keys, the scroll bar in its frame, the wheel), always keeping the
// cursor's row in view: a byte is never changed where it is not shown.
#pragma once

#include <functional>
#include <string>

#include "tv/window.h"

class TAtariDisk;
class TScrollBar;

// The hex part: byte c of row r as two digits at column 3c; the byte under the
// cursor (cursor (3c, r)) in the selected colour. Box row 0 shows sector row
// firstRow.
class TByteBox : public TView {
public:
    TByteBox(const TRect& bounds, TAtariDisk* disk);
    void draw() override;

    TAtariDisk* AtariDisk;  // not owned
    int firstRow = 0;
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
    int firstRow = 0;
};

class TSectWin : public TWindow {
public:
    // The commands the window sends; the application's table has the same values.
    static constexpr ushort cmdHide = 139;     // the window is closing
    static constexpr ushort cmdChanged = 142;  // a byte of the sector buffer was changed
    // The command that the window disables whenever its sector or cursor changes.
    static constexpr ushort cmdWrite = 143;

    // The mark of a sector whose edit is not written yet, after the title's text.
    static constexpr const char* unwrittenMark = " (changed)";

    // Pre: disk is open. bounds hold up to BPS / 16 rows of 16 bytes inside the
    // frame; fewer rows scroll.
    TSectWin(const TRect& bounds, TAtariDisk* disk, bool atascii);

    void draw() override;
    void handleEvent(TEvent& event) override;
    // The user cannot resize it; the program gives it from one sector row to all
    // of them, and at most its width of 66 columns.
    void sizeLimits(TPoint& min, TPoint& max) override;
    // The rows follow the new height, the cursor's row staying in view.
    void changeBounds(const TRect& bounds) override;

    // Puts the cursor on byte column x / 3 of row y (x, y in hex-part columns and
    // sector rows), within the sector.
    void CursorAt(int x, int y);
    // The cursor's offset in the sector, 0 to BPS - 1.
    int cursorOffset() const;
    // The sector row shown on the first row of the window.
    int firstRow() const { return ByteBox->firstRow; }

    TByteBox* ByteBox;
    TAsciiBox* AsciiBox;
    TAtariDisk* AtariDisk;  // not owned
    TScrollBar* vert = nullptr;  // shown while rows do not fit
    // True from an edit of the sector buffer until the application has written
    // the sector or dropped the edit.
    bool unwritten = false;
    // Asked before the window closes over an unwritten edit; false keeps it
    // open. Without one the window closes.
    std::function<bool()> mayLeaveSector;

private:
    std::string shownPlace;  // the sector and offset of the title at the last draw
    int rows() const;
    int visibleRows() const;
    // Scrolls so that the cursor's row is in view, and sets the scroll bar.
    void scrollToCursor();
    // Shows sector row top first; the cursor moves into view with the rows.
    void scrollTo(int top);
    bool handleKey(TEvent& event);
    void handleMouse(TEvent& event);
    void editByte(TEvent& event, int high);
    // Waits for the next key press; false when a command ended the wait (a key
    // or a click that the status line turned into one, which is then lost).
    bool nextKey(TEvent& key);
};
