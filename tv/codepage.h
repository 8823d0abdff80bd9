// How single-byte screen codes become characters on a terminal.
//
// Codes 0x80-0xFF are always code page 437. Codes 0x00-0x7F are code page 437
// graphics, or ATASCII once the ATASCII font is switched on. Single codes can be
// patched to show another ATASCII character (the font's patch records).
#pragma once

#include <cstdint>
#include <string>

namespace codepage {

// Unicode character that the screen code stands for under the current font.
char32_t toUnicode(std::uint8_t code);
// The same for a given font choice, ignoring patches.
char32_t cp437(std::uint8_t code);
char32_t atascii(std::uint8_t code);

// Switches screen codes 0x00-0x7F between ATASCII and code page 437.
void setAtascii(bool on);
bool atasciiOn();
// Makes screen code `code` show ATASCII character `atasciiChar` while the ATASCII
// font is on; clearPatches removes all such records.
void patch(std::uint8_t code, std::uint8_t atasciiChar);
void clearPatches();
// Chooses the fallback characters for the rare ATASCII shapes (see the tables).
void setFallback(bool on);
// Makes screen code `code` show as character ch whatever the font choice: the
// private character under which a loaded console font holds the code's own
// glyph. 0 takes it back; clearConsoleGlyphs takes back all.
void setConsoleGlyph(std::uint8_t code, char32_t ch);
void clearConsoleGlyphs();

// UTF-8 encoding of one character.
std::string utf8(char32_t c);

}  // namespace codepage
