// The font files that the build draws into the runnable tree.
#include "fontdir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

namespace {

constexpr int kGlyphBytes = 8;

std::string hex(int code) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "0x%02X", code);
    return buf;
}

// Glyphs lie back to back, eight bytes each: glyph 0x20 is bytes 256 to 263. The callers check the
// font size first, because nothing here does.
Bytes glyphAt(const Bytes& font, int k) {
    return Bytes(font.begin() + k * kGlyphBytes, font.begin() + (k + 1) * kGlyphBytes);
}

TEST(ShippedFont, HoldsOneDistinctGlyphPerAtasciiCharacter) {
    Bytes font = kvtest::readBytes(treeDir() + "atascii.set");
    ASSERT_EQ(font.size(), 1024u);
    // No two ATASCII characters share a shape.
    for (int a = 0; a < 128; ++a) {
        // Starting b at a + 1 compares each pair once and never a glyph with itself.
        for (int b = a + 1; b < 128; ++b) {
            EXPECT_NE(glyphAt(font, a), glyphAt(font, b)) << hex(a) << " and " << hex(b);
        }
    }
    // The space alone is blank.
    for (int k = 0; k < 128; ++k) {
        bool blank = glyphAt(font, k) == Bytes(kGlyphBytes, 0);
        EXPECT_EQ(blank, k == 0x20) << hex(k);
    }
}

TEST(ShippedFont, BoxPiecesJoinAtTheCellEdges) {
    Bytes font = kvtest::readBytes(treeDir() + "atascii.set");
    ASSERT_EQ(font.size(), 1024u);
    // ATASCII code, then whether its strokes reach the top, bottom, left and right edges.
    struct Piece {
        // The codes index the font directly, so they must stay below 128.
        int code;
        bool up, down, left, right;
    };
    const Piece pieces[] = {
        {0x01, true, true, false, true},  {0x03, true, false, true, false}, {0x04, true, true, true, false},
        {0x05, false, true, true, false}, {0x11, false, true, false, true}, {0x12, false, false, true, true},
        {0x13, true, true, true, true},   {0x17, false, true, true, true},  {0x18, true, false, true, true},
        {0x1A, true, false, false, true}, {0x7C, true, true, false, false},
    };
    for (const Piece& p : pieces) {
        Bytes g = glyphAt(font, p.code);
        // The stroke is the two middle pixels, 0x18, and the whole row must equal it; any further
        // pixel in the row counts as not joining.
        EXPECT_EQ(g[0] == 0x18, p.up) << hex(p.code);
        EXPECT_EQ(g[7] == 0x18, p.down) << hex(p.code);
        // A sideways stroke is two rows thick, rows 3 and 4. The AND demands the edge pixel in
        // both, bit 7 at the left and bit 0 at the right.
        EXPECT_EQ((g[3] & g[4] & 0x80) != 0, p.left) << hex(p.code);
        EXPECT_EQ((g[3] & g[4] & 0x01) != 0, p.right) << hex(p.code);
    }
}

TEST(ShippedPatches, Code128GetsTheHeartOfGlyph0) {
    Bytes font = kvtest::readBytes(treeDir() + "atascii.set");
    Bytes patches = kvtest::readBytes(treeDir() + "atapcdd.set");
    ASSERT_EQ(font.size(), 1024u);
    ASSERT_FALSE(patches.empty());
    // Each record is a code byte followed by the eight rows of its glyph, so a remainder would
    // mean a cut record.
    ASSERT_EQ(patches.size() % 9, 0u);
    bool found = false;
    for (std::size_t r = 0; r < patches.size(); r += 9) {
        if (patches[r] == 128) {
            found = true;
            EXPECT_EQ(Bytes(patches.begin() + r + 1, patches.begin() + r + 9), glyphAt(font, 0));
        }
    }
    // The comparison above runs only for a matching record, so a patch set without code 128 would
    // otherwise pass.
    EXPECT_TRUE(found);
}

}  // namespace
