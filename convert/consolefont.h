// The ATASCII glyphs as the Linux text console's font.
//
// On a virtual console (TERM=linux) whose font and Unicode map the kernel lets
// Korvan read and set, the glyphs of the character generator (chargen.h: codes
// 0-127 from atascii.set, any code a patch of atapcdd.set names) join the
// console's own font: a font of 256 glyphs is extended to 512, the new glyphs
// go to positions that no character of the console's map uses, and private code
// points (consoleGlyphBase + screen code) are mapped to them. The terminal then
// writes those code points for the codes (codepage::setConsoleGlyph), so that
// they show their exact glyphs; everything else keeps the console's own shapes.
//
// The console's font and map are put back when the terminal is given up (a
// child program, the end, a signal that ends Korvan: termhooks.h) and at exit.
// Where the console or the kernel refuses, nothing changes and nothing is said:
// the codes show their Unicode characters, as in a terminal emulator.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

// A console font as the kernel hands it over: charcount glyphs, each of
// consoleGlyphPitch rows of consoleRowBytes(width) bytes, the leftmost pixel in
// bit 7 of a row's first byte; rows from height on are zero.
struct TConsoleFont {
    unsigned width = 0;
    unsigned height = 0;
    unsigned charcount = 0;
    std::vector<std::uint8_t> data;
};
constexpr unsigned consoleGlyphPitch = 32;
constexpr unsigned consoleMaxGlyphs = 512;
constexpr unsigned consoleMaxWidth = 32;
constexpr unsigned consoleRowBytes(unsigned width) {
    return (width + 7) / 8;
}

// One entry of the console's Unicode map: the character, the font position
// whose glyph shows it. (The kernel's own layout.)
struct TUnicodePair {
    std::uint16_t unicode;
    std::uint16_t fontpos;
};

// The code point under which screen code c's glyph is shown: consoleGlyphBase + c.
constexpr char32_t consoleGlyphBase = 0xE000;

// An 8x8 glyph (8 rows, bit 7 leftmost) drawn in a cell of width x height pixels:
// every pixel of the cell takes the glyph pixel it falls on, so 8x16 doubles the
// rows. consoleRowBytes(width) * height bytes, rows top first.
std::vector<std::uint8_t> scaleGlyph(const std::uint8_t rows[8], unsigned width, unsigned height);

// Per screen code, its 8 glyph rows, or null for a code without a glyph of its own.
using TGlyphSet = std::array<const std::uint8_t*, 256>;

struct TExtendedFont {
    TConsoleFont font;                    // the console's glyphs with the new ones
    std::vector<TUnicodePair> map;        // the entries to add to the console's map
    std::array<char32_t, 256> shownAs{};  // per screen code, its code point; 0 for none
};

// Builds the extended font from the console's font and map. Screen codes with a
// glyph, in ascending order, take the free positions in ascending order: first
// those past the console's own glyphs (up to 512), then those below that no map
// entry names. 0 when the console's font cannot take the glyphs (wider or
// taller than 32 pixels, data shorter than its count, or too few free
// positions) or there is no glyph at all; out is then of no use.
int buildExtendedFont(const TConsoleFont& console, const std::vector<TUnicodePair>& consoleMap, const TGlyphSet& glyphs,
                      TExtendedFont& out);

// The kernel's console font and Unicode map interfaces; tests stand in for them.
// SetFont and ReplaceMap also restore what was saved when a signal ends the
// program: they must make system calls on the data given and nothing else.
class TConsoleFontService {
public:
    virtual ~TConsoleFontService() = default;
    virtual bool GetFont(TConsoleFont& font) = 0;
    virtual bool GetMap(std::vector<TUnicodePair>& map) = 0;
    virtual bool SetFont(const TConsoleFont& font) = 0;
    // Adds entries to the map (an entry for a character already mapped replaces it).
    virtual bool AddToMap(const std::vector<TUnicodePair>& entries) = 0;
    // The map becomes exactly the entries.
    virtual bool ReplaceMap(const std::vector<TUnicodePair>& entries) = 0;
};

// The kernel's interfaces on the console open as fd (consolekernel.cpp).
std::unique_ptr<TConsoleFontService> makeKernelConsoleFont(int fd);

// Puts a service in place of the kernel's (null: the kernel's on standard
// output again) and returns the one before, null for the kernel's. A font on the
// console is restored first.
std::unique_ptr<TConsoleFontService> setConsoleFontService(std::unique_ptr<TConsoleFontService> service);

// Shows the glyphs on the console, as described above. Takes back a font that an
// earlier call loaded first. 1 when the console shows them, 0 when it was not
// tried (no terminal runs, TERM is not linux, no glyph) or was refused.
int ShowConsoleGlyphs(const TGlyphSet& glyphs);
// The console's own font and map back, the codes showing their Unicode
// characters again. Does nothing when no font is loaded.
void RestoreConsoleFont();
// True while a font of ShowConsoleGlyphs is in use (also while a child program
// has the console and its own font back).
bool ConsoleFontLoaded();
