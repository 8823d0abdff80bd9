// The text of the disk windows' rows as single-byte screen codes, with no screen
// behind it: the directory window's header and entry rows, and the code that the
// sector window's character part shows for a byte. The windows draw this text;
// the command line prints the same text in UTF-8.
#pragma once

#include <cstddef>
#include <string>

#include "disk/volume.h"

class TFile;

// The digits of the two columns whose width depends on the volume: the entry's
// slot number and its length. They hold the largest slot and length that the
// volume's entries can carry (TVolume::EntryLimits), and at least 2 and 6
// digits, so that no row is wider than another: an Atari DOS 2.x directory has
// 64 slots and lengths in sectors (2 and 6 digits), a SpartaDOS one up to 2848
// slots (its 16-bit length in 23-byte entries) and lengths of 24 bits in bytes
// (4 and 8 digits).
// A listing with deleted entries has one more column after the length: what
// each deleted entry still has of its file (recoveryText), blank for the others.
struct TDirColumns {
    int number;
    int length;
    int recovery = 0;  // 0: no such column
};
TDirColumns dirColumnsFor(const TEntryLimits& limits, bool withRecovery = false);

// Six pieces, each followed by the divider (code 179): the entry's number, state
// and name, first sector, length, date and time; the recovery after the length
// where the columns have it. A row's dividers stand under the
// header's when the row is drawn one column to the right of it.
std::string dirHeaderText(const TDirColumns& columns);

// Characters of a row up to and including the divider after the length: what a
// window 34 columns wide shows of an Atari DOS 2.x row (whose entries carry no
// date or time).
std::size_t dirRowShortLen(const TDirColumns& columns);
// The same part of the header, which begins one column further left.
std::size_t dirHeaderShortLen(const TDirColumns& columns);
// Characters of a whole row, with its date and time.
std::size_t dirRowLen(const TDirColumns& columns);

// The row of entry f: mark (127 when marked), number right-aligned in its
// digits, divider, state (space, '*' locked, '>' subdirectory, 18 deleted; the
// last that applies), name and extension as stored with a dot between, divider,
// start "%5X", divider, length right-aligned in its digits, divider, the
// recovery left-aligned in its column and a divider where there is one, date
// "%02d-%02d-%02d", divider, time "%02d:%02d:%02d", divider. 49 characters on
// Atari DOS 2.x. A value wider than its column (a damaged entry) widens it.
std::string dirRowText(const TFile& f, const TDirColumns& columns);

// The screen code that the sector window shows for byte b in ATASCII mode: b, or
// b - 128 for an inverse byte, with 0 shown as 128 (a cell of code 0 would be
// left alone; the font shows the heart there).
unsigned char sectorScreenCode(unsigned char b);
