// Module ATASCII: loading the Atari screen font.
//
// atascii.set (128 glyphs of 8 rows, glyph n the shape of ATASCII n) and atapcdd.set
// (9-byte records: a screen code, then its 8 rows) are read into the character
// generator (chargen.h). A terminal cannot draw glyphs, so what a screen code shows
// is read back from the generator: codes 0-127 switch to the ATASCII characters, and
// a code whose glyph equals glyph k of atascii.set shows ATASCII character k.
//
// On the Linux text console the glyphs themselves become part of the console's font
// while Korvan runs (consolefont.h); elsewhere the Unicode characters are shown.
#pragma once

#include <string>

// Reads <exePath>atascii.set and <exePath>atapcdd.set; exePath is the program's
// directory ending in '/' (the application passes _exePath; "" means the current
// directory, a missing final '/' is supplied). Returns 1 when both files were read
// whole and applied, else 0:
// - atascii.set cannot be opened or read: nothing changes.
// - atascii.set shorter than 1024 bytes: the whole glyphs it holds are loaded and the
//   patches applied against them; codes 0-127 still show ATASCII (the terminal shows
//   the characters, not the glyphs), unless not one whole glyph was read.
// - atapcdd.set cannot be opened: the ATASCII font stays on, no patches; a read
//   error keeps the records read before it.
// - a record whose glyph is none of atascii.set's cannot be shown and is ignored; so
//   is a last record shorter than 9 bytes.
// Every call starts from the standard font: patches of an earlier call are dropped.
int SetAtascii(const std::string& exePath);

// Puts the ATASCII codes below into the framework's arrow and icon characters; the
// application calls it when SetAtascii has switched the font on.
void applyAtasciiIcons();

// The framework's arrow and icon characters as ATASCII codes, for the application to
// put into TScrollBar::vChars/hChars, TFrame::closeIcon/zoomIcon/unZoomIcon/frameChars
// and THistory::icon once the ATASCII font is on.
namespace atasciiIcons {
constexpr char vChars[] = "\x1C\x1D\xB1\xFE\xB2";
constexpr char hChars[] = "\x1E\x1F\xB1\xFE\xB2";
constexpr char closeIcon[] = "\x5B\x12\x5D";
constexpr char zoomIcon[] = "\x5B\x1C\x5D";
constexpr char unZoomIcon[] = "\x5B\x1D\x5D";
constexpr char historyIcon[] = "\x7C\x7E\x1D\x7E\x7C";
constexpr char frameChars[] =
    "\x20\x20\x20\xC0\x20\xB3\xDA\xB3\x20\xD9\xC4\xC4\xBF\xB3\xC4\xC5"
    "\x20\x20\x20\xC8\x20\xBA\xC9\xBA\x20\xBC\xCD\xCD\xBB\xBA\xCD\x20";
}  // namespace atasciiIcons
