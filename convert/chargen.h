// Module CHARGEN: the character generator that the screen font is loaded into.
//
// A terminal has no programmable character generator, so this one lives in memory:
// a single block (block 0; `MaxGen` stays 0) of 256 glyph slots. A slot holds either
// the standard shape of its code (the terminal's own character) or a user glyph.
// The font loader fills it and reads it back to decide what each screen code shows.
#pragma once

#include <cstdint>

enum TFields : std::uint16_t { f8x14 = 0, f9x14 = 1, f8x8 = 2, f8x16 = 3, f9x16 = 4 };

struct TFieldRow {
    const char* name;
    int height;  // bytes per character
    int width;
};

constexpr int kFieldCount = 5;
// One row per TFields value; only the height is used.
extern const TFieldRow fieldTable[kFieldCount];

// Highest block number the generator offers; set by examineCard.
extern std::int16_t MaxGen;

// The generator offers one block: sets MaxGen to 0 and returns 0 (neither EGA nor VGA).
int examineCard();
// Block 0 back to the standard shapes of all 256 codes. 0 for a size outside TFields.
int setStandard(TFields size);
// Loads count glyphs of the size's height (count x height bytes at data) as codes
// first to first + count - 1 of the block. 0 when the block is above MaxGen, the size
// is not a TFields value or the codes would run past 255; nothing is changed then.
int setDefined(TFields size, std::uint8_t block, std::uint8_t first, int count, const std::uint8_t* data);
// Selects the blocks shown for attribute bit 3 clear (a) and set (b); 0 when either
// is above MaxGen.
int setGenerator(std::uint8_t a, std::uint8_t b);

// The 8 rows of the 8x8 user glyph of a code in block 0, or nullptr when the code
// shows its standard shape (or holds a glyph of another height).
const std::uint8_t* userGlyph8x8(std::uint8_t code);
