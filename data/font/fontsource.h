// The glyph picture source of the screen font and the two font files made from it.
//
// Source: a header line "glyph <code> [name]" (code in C notation, e.g. 0x41) starts
// a glyph, the next 8 lines are its rows, top row first, each 8 characters of '.'
// (clear) and '#' (set), leftmost pixel first. Blank lines and lines beginning with
// ';' are ignored between glyphs.
//
// atascii.set: 128 glyphs x 8 bytes, glyph n at offset 8n; row byte bit 7 = leftmost.
// atapcdd.set: 9-byte records in source order: the screen code, then its 8 rows.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace fontsource {

constexpr int kRows = 8;
constexpr int kFontGlyphs = 128;

struct Glyph {
    int code = 0;
    std::string name;
    std::array<std::uint8_t, kRows> rows{};
    int line = 0;  // line of the header, for messages
};

// Parses a source whose codes run from 0 to maxCode. Refuses a malformed glyph, a code
// out of range and a code given twice. Returns 1, or 0 with a message in error.
int parse(const std::string& text, int maxCode, std::vector<Glyph>& glyphs, std::string& error);

// The 1024 bytes of atascii.set; every code 0-127 must have its glyph.
int buildFont(const std::vector<Glyph>& glyphs, std::vector<std::uint8_t>& bytes, std::string& error);

// The records of atapcdd.set, in source order.
std::vector<std::uint8_t> buildPatches(const std::vector<Glyph>& glyphs);

}  // namespace fontsource
