// Text for the terminal and for scripts: the screen codes of the disk windows in
// UTF-8, and JSON strings.
#pragma once

#include <string>
#include <string_view>

// Screen codes as Korvan shows them with its ATASCII font: 0x00-0x7F the ATASCII
// characters, 0x80-0xFF code page 437. Every code becomes a printable character,
// so no byte from a disk reaches the terminal as a control code.
std::string screenText(std::string_view codes);

// A stored name or extension field (padded with spaces, possibly null) without
// its padding, in screenText.
std::string fieldText(const char* field);

// s as a JSON string with its quotes. s is UTF-8; a byte that begins no
// well-formed character becomes U+FFFD.
std::string jsonString(std::string_view s);
