// UTF-8 text as the framework shows and edits it. Text from and for the PC (paths,
// file names, settings values, what the user types) is UTF-8; disk data keeps its
// single-byte screen codes and never comes here.
//
// Text is taken in units: one character together with the combining marks that follow
// it. A byte that begins no well-formed character (a broken or overlong sequence, a
// surrogate, a C1 control) is a unit of its own and is shown as the screen code it
// is, as single-byte text always was, so that no byte of a name is ever lost or hidden.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace utf8 {

struct Unit {
    std::size_t size = 0;   // bytes; 0 only at the end of the text
    char32_t ch = 0;        // the character shown; 0 for a bare byte
    std::uint8_t byte = 0;  // the bare byte, shown as its screen code
    int width = 0;          // cells: 1, or 2 for a double-width character
};

// The unit that begins at byte i (a unit of size 0 at or past the end).
Unit unitAt(std::string_view s, std::size_t i);
// Length in bytes of the well-formed UTF-8 sequence at byte i: 1 for ASCII, and C1
// controls count as sequences too; 0 when none begins there.
std::size_t sequenceLength(std::string_view s, std::size_t i);
// The well-formed character at byte i and its length in bytes; 0 when none begins
// there (the character is then left alone).
std::size_t decode(std::string_view s, std::size_t i, char32_t& c);
std::string encode(char32_t c);
// Bytes of the character that begins with byte lead: 1 for ASCII, 2 to 4 for the
// lead byte of a longer one; 0 for a byte that is not a lead (a continuation byte,
// or one that begins no character in any well-formed text).
std::size_t sequenceLength(std::uint8_t lead);
// True for the bytes that continue a character (10xxxxxx).
bool isContinuation(std::uint8_t b);

// Cells a character takes on its own: 0 for combining marks and other characters of
// no width, 2 for double-width (East Asian wide) characters, else 1.
int charWidth(char32_t c);

// Byte offset of the unit after the one at i (the end stays the end), and of the unit
// before i (0 stays 0). i need not lie on a unit boundary for prevUnit.
std::size_t nextUnit(std::string_view s, std::size_t i);
std::size_t prevUnit(std::string_view s, std::size_t i);
// Cells the text takes.
int cells(std::string_view s);
// Byte offset of the first unit that begins at cell n or later.
std::size_t skipCells(std::string_view s, int n);
// The longest start of s of at most maxBytes bytes that ends on a unit boundary.
std::size_t fitBytes(std::string_view s, std::size_t maxBytes);
// Length of s without a character that was cut short at its end (by a fixed-size
// buffer); the same length when s ends with a whole character or a lone byte.
std::size_t withoutCutEnd(std::string_view s);
// Length of the last `width` cells of s in bytes, from a unit boundary.
std::size_t tailBytes(std::string_view s, int width);

}  // namespace utf8
