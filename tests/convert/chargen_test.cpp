/*
 * Checks the character generator calls, which report success as 1 and refusal as 0. Glyphs stored
 * with setDefined are read back through userGlyph8x8, which gives a null pointer for a code
 * without an 8x8 glyph. setStandard drops the defined glyphs, and the fixture calls it before and
 * after each test because they are shared by the whole program.
 */
#include "convert/chargen.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

class Chargen : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(setStandard(f8x8), 1); }
    void TearDown() override { setStandard(f8x8); }
};

const std::uint8_t kGlyph[8] = {0x18, 0x3C, 0x66, 0x66, 0x7E, 0x66, 0x66, 0x00};

TEST_F(Chargen, TheTerminalOffersBlockZeroOnly) {
    EXPECT_EQ(examineCard(), 0);
    EXPECT_EQ(MaxGen, 0);
    EXPECT_EQ(setGenerator(0, 0), 1);
    EXPECT_EQ(setGenerator(1, 0), 0);
    EXPECT_EQ(setGenerator(0, 1), 0);
    EXPECT_EQ(setGenerator(4, 0), 0);
}

TEST_F(Chargen, DefinedGlyphReadsBackAndStandardClearsIt) {
    ASSERT_EQ(setDefined(f8x8, 0, 200, 1, kGlyph), 1);
    const std::uint8_t* g = userGlyph8x8(200);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(std::vector<std::uint8_t>(g, g + 8), std::vector<std::uint8_t>(kGlyph, kGlyph + 8));
    EXPECT_EQ(userGlyph8x8(199), nullptr);
    EXPECT_EQ(userGlyph8x8(201), nullptr);

    // Choosing a standard font of another height clears the 8x8 glyph as well.
    EXPECT_EQ(setStandard(f8x16), 1);
    EXPECT_EQ(userGlyph8x8(200), nullptr);
}

TEST_F(Chargen, LastCodeCanBeDefined) {
    // The first code plus the count is 256 here, the largest sum that still fits the table.
    EXPECT_EQ(setDefined(f8x8, 0, 255, 1, kGlyph), 1);
    EXPECT_NE(userGlyph8x8(255), nullptr);
}

TEST_F(Chargen, GlyphOfAnotherHeightIsNotAnEightByEightGlyph) {
    // A glyph of this height takes 14 bytes, one for each row.
    std::vector<std::uint8_t> tall(14, 0xFF);
    ASSERT_EQ(setDefined(f8x14, 0, 65, 1, tall.data()), 1);
    EXPECT_EQ(userGlyph8x8(65), nullptr);
}

struct RefusedLoad {
    const char* name;
    int size;
    int block;
    int first;
    int count;
    bool data;
};

class ChargenRefuses : public Chargen, public ::testing::WithParamInterface<RefusedLoad> {};

// The return value alone would not show a partial load, so all 256 codes are checked to be still
// undefined.
TEST_P(ChargenRefuses, AndChangesNothing) {
    const RefusedLoad& c = GetParam();
    // The 128 bytes cover 16 glyphs, more than the largest count used, 7, so no case is refused
    // for want of data.
    std::vector<std::uint8_t> data(16 * 8, 0x81);
    EXPECT_EQ(setDefined(static_cast<TFields>(c.size), static_cast<std::uint8_t>(c.block),
                         static_cast<std::uint8_t>(c.first), c.count, c.data ? data.data() : nullptr),
              0);
    for (int code = 0; code < 256; ++code) {
        EXPECT_EQ(userGlyph8x8(static_cast<std::uint8_t>(code)), nullptr) << "code " << code;
    }
}

// Each case breaks one condition and keeps the others valid. For CodesPastTheLast, 250 + 7 is 257,
// one past the 256 codes.
INSTANTIATE_TEST_SUITE_P(
    Loads, ChargenRefuses,
    ::testing::Values(RefusedLoad{"BlockAboveMaxGen", f8x8, 1, 0, 1, true},
                      RefusedLoad{"SizeOutsideTheTable", 5, 0, 0, 1, true},
                      RefusedLoad{"CodesPastTheLast", f8x8, 0, 250, 7, true},
                      RefusedLoad{"NegativeCount", f8x8, 0, 0, -1, true},
                      RefusedLoad{"NoData", f8x8, 0, 0, 1, false}),
    [](const ::testing::TestParamInfo<RefusedLoad>& i) { return std::string(i.param.name); });

TEST_F(Chargen, StandardRefusesASizeOutsideTheTable) {
    EXPECT_EQ(setStandard(static_cast<TFields>(5)), 0);
}

}  // namespace
