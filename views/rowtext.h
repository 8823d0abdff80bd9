// The text of the disk windows' rows as single-byte screen codes, with no screen
// behind it: the directory window's header and entry rows, and the code that the
// sector window's character part shows for a byte. The windows draw this text;
// the command line prints the same text in UTF-8.
#pragma once

#include <cstddef>
#include <string>

class TFile;

// Six pieces, each followed by the divider (code 179): the entry's number, state
// and name, first sector, length, date and time. A row's dividers stand under the
// header's when the row is drawn one column to the right of it.
extern const char dirHeaderText[];

// Characters of a row up to and including the divider after the length: what a
// window 34 columns wide shows of it (Atari DOS 2.x entries carry no date or time).
constexpr std::size_t dirRowShortLen = 31;
// The same part of the header, which begins one column further left.
constexpr std::size_t dirHeaderShortLen = dirRowShortLen + 1;

// The row of entry f, 49 characters when its fields fit their widths: mark (127
// when marked), number "%2u", divider, state (space, '*' locked, '>' subdirectory,
// 18 deleted; the last that applies), name and extension as stored with a dot
// between, divider, start "%5X", divider, length "%6lu", divider, date
// "%02d-%02d-%02d", divider, time "%02d:%02d:%02d", divider. Wider values widen
// their column.
std::string dirRowText(const TFile& f);

// The screen code that the sector window shows for byte b in ATASCII mode: b, or
// b - 128 for an inverse byte, with 0 shown as 128 (a cell of code 0 would be
// left alone; the font shows the heart there).
unsigned char sectorScreenCode(unsigned char b);
