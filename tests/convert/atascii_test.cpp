/*
 * Checks SetAtascii, which loads a font and a file of patch records from a directory, through what
 * codepage::toUnicode then returns for screen codes. A patch record gives a code and eight glyph
 * rows; when those rows equal glyph k of the font, the code shows ATASCII character k. A return of
 * 0 does not mean that nothing changed: a short font or a missing patch file still switches
 * ATASCII on. The codepage and character generator state outlives a test, so FontLoad resets it on
 * both sides.
 */
#include "convert/atascii.h"
#include "convert/chargen.h"
#include "fontdir.h"
#include "tv/codepage.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

constexpr char32_t kHeart = 0x2665;

// A hand-made font whose glyph k differs from every other in its top row.
Bytes glyph(int k) {
    // Row 0 holds k itself and the other seven rows are fixed, so glyph(65) begins 0x41, 0x3C and
    // can match glyph 65 alone.
    return {static_cast<std::uint8_t>(k), 0x3C, 0x66, 0x66, 0x7E, 0x66, 0x66, 0x00};
}

// Glyph k starts at byte 8 * k, so font(128) is a whole font of 1024 bytes.
Bytes font(int glyphs) {
    Bytes out;
    for (int k = 0; k < glyphs; ++k) {
        Bytes g = glyph(k);
        out.insert(out.end(), g.begin(), g.end());
    }
    return out;
}

struct Patch {
    int code;
    Bytes rows;
};

// A record is nine bytes, the code and then the rows, with no header or separator: {200,
// glyph(65)} becomes 0xC8, 0x41, 0x3C and so on.
Bytes records(const std::vector<Patch>& patches) {
    Bytes out;
    for (const Patch& p : patches) {
        out.push_back(static_cast<std::uint8_t>(p.code));
        out.insert(out.end(), p.rows.begin(), p.rows.end());
    }
    return out;
}

// The second row, 0x81, differs from the 0x3C in every glyph made above, so no made font contains
// this one.
const Bytes kUnknownGlyph = {0xFF, 0x81, 0x81, 0x81, 0x81, 0x81, 0x81, 0xFF};

class FontLoad : public FontDir {
protected:
    // The base class goes first, then the codepage is put back to plain code page 437 without
    // patches, whatever an earlier test left.
    void SetUp() override {
        FontDir::SetUp();
        codepage::setAtascii(false);
        codepage::clearPatches();
        codepage::setFallback(false);
    }
    void TearDown() override {
        codepage::setAtascii(false);
        codepage::clearPatches();
        setStandard(f8x8);
        FontDir::TearDown();
    }
    void writeFont(const Bytes& fontBytes, const std::vector<Patch>& patches) const {
        writeFile("atascii.set", fontBytes);
        writeFile("atapcdd.set", records(patches));
    }
};

TEST_F(FontLoad, ShippedFilesShowAtasciiAndTheHeartAt128) {
    ASSERT_FALSE(treeDir().empty());
    ASSERT_EQ(SetAtascii(treeDir()), 1);
    EXPECT_TRUE(codepage::atasciiOn());
    EXPECT_EQ(codepage::toUnicode(65), U'A');
    EXPECT_EQ(codepage::toUnicode(0), kHeart);
    EXPECT_EQ(codepage::toUnicode(0x7B), codepage::atascii(0x7B));
    EXPECT_EQ(codepage::toUnicode(128), kHeart);
    // The counter is an int because an 8-bit one would wrap from 255 to 0 and the loop would not
    // end.
    for (int code = 129; code < 256; ++code) {
        EXPECT_EQ(codepage::toUnicode(static_cast<std::uint8_t>(code)),
                  codepage::cp437(static_cast<std::uint8_t>(code)))
            << "code " << code;
    }
}

TEST_F(FontLoad, DirectoryWithoutFinalSlashIsTheSame) {
    writeFont(font(128), {{200, glyph(65)}});
    // dir ends in a slash, as the tests append file names to it directly; this drops that last
    // character.
    std::string noSlash = dir.substr(0, dir.size() - 1);
    ASSERT_EQ(SetAtascii(noSlash), 1);
    EXPECT_EQ(codepage::toUnicode(200), U'A');
}

struct PatchCase {
    const char* name;
    std::vector<Patch> patches;
    std::vector<std::pair<int, char32_t>> shown;  // screen code, character expected
};

class FontPatches : public FontLoad, public ::testing::WithParamInterface<PatchCase> {};

// SetAtascii returns 1 for each of these cases: a record that matches no glyph, or no records at
// all, is not a failure.
TEST_P(FontPatches, ShowWhatTheRecordsSay) {
    writeFont(font(128), GetParam().patches);
    ASSERT_EQ(SetAtascii(dir), 1);
    EXPECT_TRUE(codepage::atasciiOn());
    for (auto [code, expected] : GetParam().shown) {
        EXPECT_EQ(codepage::toUnicode(static_cast<std::uint8_t>(code)), expected) << "code " << code;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Records, FontPatches,
    ::testing::Values(
        PatchCase{"CodeAbove127ChangesThatCodeOnly", {{200, glyph(0x41)}},
                  {{200, U'A'}, {199, codepage::cp437(199)}, {201, codepage::cp437(201)}, {0x41, U'A'}}},
        PatchCase{"CodeBelow128IsOverridden", {{0x30, glyph(0x41)}}, {{0x30, U'A'}, {0x31, U'1'}}},
        PatchCase{"GlyphOfNoAtasciiCharacterIsIgnored", {{0x30, kUnknownGlyph}, {200, kUnknownGlyph}},
                  {{0x30, U'0'}, {200, codepage::cp437(200)}}},
        PatchCase{"LaterRecordForTheSameCodeWins", {{200, glyph(0x41)}, {200, glyph(0x42)}}, {{200, U'B'}}},
        PatchCase{"PatchWithItsOwnGlyphChangesNothing", {{0x41, glyph(0x41)}}, {{0x41, U'A'}}},
        PatchCase{"NoRecordsNoPatches", {}, {{128, codepage::cp437(128)}, {0x41, U'A'}}}),
    [](const ::testing::TestParamInfo<PatchCase>& i) { return std::string(i.param.name); });

TEST_F(FontLoad, ShortLastRecordIsIgnored) {
    Bytes patches = records({{200, glyph(0x41)}, {201, glyph(0x42)}});
    // Two records make 18 bytes. Cutting one leaves 17, so code 200 keeps its nine bytes and code
    // 201 has eight and is dropped.
    patches.resize(patches.size() - 1);
    writeFile("atascii.set", font(128));
    writeFile("atapcdd.set", patches);
    EXPECT_EQ(SetAtascii(dir), 1);
    EXPECT_EQ(codepage::toUnicode(200), U'A');
    EXPECT_EQ(codepage::toUnicode(201), codepage::cp437(201));
}

TEST_F(FontLoad, MissingFontChangesNothing) {
    // ATASCII and a patch are set by hand first, so that a load which cleared the state before
    // finding the font missing would be noticed.
    codepage::setAtascii(true);
    codepage::patch(200, 0x41);
    writeFile("atapcdd.set", records({{201, glyph(0x41)}}));
    EXPECT_EQ(SetAtascii(dir), 0);
    EXPECT_TRUE(codepage::atasciiOn());
    EXPECT_EQ(codepage::toUnicode(200), U'A');
    EXPECT_EQ(codepage::toUnicode(201), codepage::cp437(201));
}

TEST_F(FontLoad, UnreadableFontChangesNothing) {
    // A directory under the font's name exists but cannot be read as a file, which differs from a
    // missing font.
    std::filesystem::create_directory(dir + "atascii.set");
    EXPECT_EQ(SetAtascii(dir), 0);
    EXPECT_FALSE(codepage::atasciiOn());
}

TEST_F(FontLoad, MissingPatchFileLeavesAtasciiOnWithoutPatches) {
    // This earlier patch must be gone afterwards, although there is no patch file to replace it.
    codepage::patch(128, 0);
    writeFile("atascii.set", font(128));
    EXPECT_EQ(SetAtascii(dir), 0);
    EXPECT_TRUE(codepage::atasciiOn());
    EXPECT_EQ(codepage::toUnicode(65), U'A');
    EXPECT_EQ(codepage::toUnicode(128), codepage::cp437(128));
}

TEST_F(FontLoad, ShortFontKeepsAtasciiAndPatchesAgainstTheGlyphsItHolds) {
    // Whole glyphs run from 0 to 0x41. The record for 200 therefore finds its match, while those
    // for 201 and 202 name glyphs 0x42 and 0x70, which the font does not hold in full.
    Bytes shortFont = font(0x42);
    shortFont.insert(shortFont.end(), {1, 2, 3});  // a partial glyph 0x42
    writeFont(shortFont, {{200, glyph(0x41)}, {201, glyph(0x42)}, {202, glyph(0x70)}});
    EXPECT_EQ(SetAtascii(dir), 0);
    EXPECT_TRUE(codepage::atasciiOn());
    EXPECT_EQ(codepage::toUnicode(0x70), U'p');
    EXPECT_EQ(codepage::toUnicode(200), U'A');
    EXPECT_EQ(codepage::toUnicode(201), codepage::cp437(201));
    EXPECT_EQ(codepage::toUnicode(202), codepage::cp437(202));
}

TEST_F(FontLoad, FontWithoutAWholeGlyphLeavesCodePage437) {
    // Three bytes are less than one glyph of eight, so there is nothing to match against and the
    // patch record is of no use.
    writeFont(Bytes{1, 2, 3}, {{200, glyph(0)}});
    EXPECT_EQ(SetAtascii(dir), 0);
    EXPECT_FALSE(codepage::atasciiOn());
}

TEST_F(FontLoad, LoadingAgainDropsTheEarlierPatches) {
    writeFont(font(128), {{200, glyph(0x41)}});
    ASSERT_EQ(SetAtascii(dir), 1);
    // The second patch file names another code, so a patch left over from the first load would
    // still show at 200.
    writeFont(font(128), {{201, glyph(0x41)}});
    ASSERT_EQ(SetAtascii(dir), 1);
    EXPECT_EQ(codepage::toUnicode(200), codepage::cp437(200));
    EXPECT_EQ(codepage::toUnicode(201), U'A');
}

}  // namespace
