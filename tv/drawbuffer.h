// A line of cells that a view fills before writing it to the screen.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "backend.h"
#include "utf8.h"

constexpr int maxViewWidth = 256;

class TDrawBuffer {
public:
    TDrawBuffer() { data.fill(TScreenCell{' ', 0x07}); }

    // Fills count cells from indent with c (when c is not 0) and attr (when not 0).
    void moveChar(int indent, char c, std::uint8_t attr, int count);
    // Copies the bytes of str from indent; attr 0 keeps the attributes. Returns cells written.
    int moveStr(int indent, const char* str, std::uint8_t attr, int maxWidth = maxViewWidth);
    // Like moveStr, but ~ toggles between the low byte of attrs (normal) and the high
    // byte (hotkey); the tildes take no cells. Returns cells written.
    int moveCStr(int indent, const char* str, std::uint16_t attrs);
    // Copies count bytes of source (characters) with attr (0 keeps attributes).
    void moveBuf(int indent, const void* source, std::uint8_t attr, int count);

    // PC text: writes the UTF-8 text from indent in at most maxWidth cells, each
    // character as itself; a double-width character takes two cells (one that would
    // not fit whole is left out), combining marks take none, and a byte that forms no
    // character is written as its screen code. attr 0 keeps the attributes. Returns
    // the cells written.
    int moveUtf8(int indent, std::string_view text, std::uint8_t attr, int maxWidth = maxViewWidth);
    // Like moveCStr for UTF-8 text.
    int moveCUtf8(int indent, std::string_view text, std::uint16_t attrs);
    void putChar(int indent, char c);
    void putAttribute(int indent, std::uint8_t attr);

    const TScreenCell* cells() const { return data.data(); }
    TScreenCell& operator[](int i) { return data[static_cast<std::size_t>(i)]; }
    const TScreenCell& operator[](int i) const { return data[static_cast<std::size_t>(i)]; }

private:
    static bool inside(int i) { return i >= 0 && i < maxViewWidth; }
    void setCode(int i, std::uint8_t code);
    // Writes a unit of UTF-8 text into cell i, and i + 1 for a double-width one.
    void putUnit(int i, const utf8::Unit& u, std::uint8_t attr);
    // Writes the UTF-8 text from indent up to cell limit, in the low byte of attrs;
    // with hotkeys, ~ toggles to the high byte and back. Returns the cells written.
    int putUtf8(int indent, std::string_view text, int limit, std::uint16_t attrs, bool hotkeys);
    std::array<TScreenCell, maxViewWidth> data;
};

// Number of cells a ~hotkey~ text takes (the tildes take none).
int cstrLen(const char* s);
