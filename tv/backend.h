// The seam between the framework and the device that shows the screen and delivers
// input: a terminal (ncursesw) or the headless screen used by tests.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "event.h"

// The character of a cell that holds the right half of the double-width character in
// the cell before it (beyond the last Unicode character).
constexpr char32_t kWideRightHalf = 0x110000;

// One character cell: a single-byte screen code (disk data, frames, the framework's
// own pictures) or a Unicode character (PC text), and its attribute byte (low nibble
// foreground, high nibble background).
struct TScreenCell {
    std::uint8_t ch = ' ';  // the screen code, shown by the current font when uc is 0
    std::uint8_t attr = 0x07;
    char32_t uc = 0;  // a Unicode character shown as it is, or kWideRightHalf
    friend bool operator==(const TScreenCell& a, const TScreenCell& b) {
        return a.ch == b.ch && a.attr == b.attr && a.uc == b.uc;
    }
    friend bool operator!=(const TScreenCell& a, const TScreenCell& b) { return !(a == b); }
};

// True when cell c and the cell after it show one double-width character together;
// a double-width character without its right half shows as a stand-in, a right half
// without its character as a blank.
bool showsWide(const TScreenCell& c, const TScreenCell& next);

// The framework's picture of the whole screen.
struct TScreenBuffer {
    int width = 0;
    int height = 0;
    std::vector<TScreenCell> cells;  // row-major, width * height
    TPoint cursor;                   // cursor position (screen coordinates)
    bool cursorVisible = false;
    bool cursorInsert = false;       // block cursor when true

    void resize(int w, int h) {
        width = w; height = h;
        cells.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), TScreenCell{});
    }
    TScreenCell& at(int x, int y) { return cells[static_cast<std::size_t>(y) * width + x]; }
    const TScreenCell& at(int x, int y) const { return cells[static_cast<std::size_t>(y) * width + x]; }
};

// Palette modes of the application (which of the three standard palettes applies).
enum { apColor = 0, apBlackWhite = 1, apMonochrome = 2 };

class TBackend {
public:
    virtual ~TBackend() = default;

    // Size of the device in cells.
    virtual TPoint size() const = 0;
    // Asks the device to take the given size (a terminal may refuse or ignore it).
    virtual void requestSize(int cols, int rows) = 0;
    // Shows the buffer. Only cells that differ from what the device shows are sent.
    virtual void flush(const TScreenBuffer& screen) = 0;
    // Waits at most timeoutMs milliseconds (0: only looks) for one input event.
    // Returns false when none arrived. Mouse positions are screen coordinates.
    virtual bool getEvent(TEvent& event, int timeoutMs) = 0;
    // True once after the device has changed its size (the new size is size()).
    virtual bool takeResize() = 0;
    // Gives the device to a child program and takes it back afterwards; resume
    // forgets what the device shows, so the next flush repaints everything.
    virtual void suspend() = 0;
    virtual void resume() = 0;
    // apColor, apBlackWhite or apMonochrome, as the device can show.
    virtual int paletteMode() const = 0;
    // Bytes sent to the device so far (for measuring screen updates).
    virtual std::size_t bytesWritten() const { return 0; }
};

// The ncursesw terminal on standard input and output; null for a terminal that cannot
// be used, and then, when whyNot is given, *whyNot tells why ("it is not known to this
// system").
std::unique_ptr<TBackend> makeTerminalBackend(const char** whyNot = nullptr);
