/*
 * Checks the path from a text drawing of glyphs to the bytes of a font. parse() turns the text
 * into a list of glyphs or into one message with a line number; buildFont() then turns a complete
 * list into 1024 bytes, and buildPatches() turns a list into 9-byte records. Those steps are
 * called directly, with sources put together by small text helpers. The last tests run the mkfont
 * program on the same kind of source and look at its exit status, its error output and the file it
 * leaves.
 */
#include "data/font/fontsource.h"
#include "fontdir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include <sys/wait.h>

namespace {

const char kA[] =
    "glyph 0x41 A\n"
    "...##...\n"
    "..####..\n"
    ".##..##.\n"
    ".##..##.\n"
    ".######.\n"
    ".##..##.\n"
    ".##..##.\n"
    "........\n";

// Gives n lines of the same row; the default row sets only the leftmost pixel and so reads as
// 0x80.
std::string rows(int n, const char* row = "#.......") {
    std::string out;
    for (int i = 0; i < n; ++i) {
        out += row;
        out += '\n';
    }
    return out;
}

TEST(FontSource, ReadsRowsTopFirstWithTheLeftmostPixelInBit7) {
    // Besides the two glyphs, the text carries a comment, blank lines between glyphs, a CR before
    // a line feed, a decimal code and blanks after the rows, all of which parse() has to accept.
    std::string text = "; a comment\n\n" + std::string(kA) + "\nglyph 3\r\n" + rows(8, "#......#  ");
    std::vector<fontsource::Glyph> glyphs;
    std::string error;
    ASSERT_EQ(fontsource::parse(text, 127, glyphs, error), 1) << error;
    ASSERT_EQ(glyphs.size(), 2u);
    EXPECT_EQ(glyphs[0].code, 0x41);
    EXPECT_EQ(glyphs[0].name, "A");
    // Each row reads as a binary number, '#' being 1: "...##..." is 00011000, or 0x18.
    const std::array<std::uint8_t, 8> a = {0x18, 0x3C, 0x66, 0x66, 0x7E, 0x66, 0x66, 0x00};
    EXPECT_EQ(glyphs[0].rows, a);
    EXPECT_EQ(glyphs[1].code, 3);
    EXPECT_EQ(glyphs[1].rows[7], 0x81);
}

struct BadSource {
    // Becomes part of the test's name, so it must be unique and made of letters, digits or
    // underscores.
    const char* name;
    std::string text;
    int maxCode;
    const char* message;
};

class FontSourceRefuses : public ::testing::TestWithParam<BadSource> {};

TEST_P(FontSourceRefuses, WithAMessageNamingTheFault) {
    std::vector<fontsource::Glyph> glyphs;
    std::string error;
    EXPECT_EQ(fontsource::parse(GetParam().text, GetParam().maxCode, glyphs, error), 0);
    EXPECT_EQ(error, GetParam().message) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(
    Sources, FontSourceRefuses,
    ::testing::Values(
        BadSource{"TooFewRows", "glyph 0x10\n" + rows(7), 127, "line 1: glyph 0x10 has 7 rows, expected 8"},
        BadSource{"BlankLineInsideAGlyph", "glyph 0x10\n" + rows(3) + "\n" + rows(5), 127,
                  "line 1: glyph 0x10 has 3 rows, expected 8"},
        BadSource{"NextHeaderTooEarly", "glyph 1\n" + rows(2) + "glyph 2\n" + rows(8), 127,
                  "line 1: glyph 0x01 has 2 rows, expected 8"},
        BadSource{"TooManyRows", "glyph 0x10\n" + rows(9), 127, "line 10: glyph 0x10 has more than 8 rows"},
        BadSource{"RowTooNarrow", "glyph 0x10\n" + rows(2) + "#.#.#.#\n" + rows(5), 127,
                  "line 4: row \"#.#.#.#\" is 7 pixels wide, expected 8"},
        BadSource{"RowTooWide", "glyph 0x10\n" + rows(1, "#.#.#.#.#") + rows(7), 127,
                  "line 2: row \"#.#.#.#.#\" is 9 pixels wide, expected 8"},
        BadSource{"OtherCharacterInARow", "glyph 0x10\n" + rows(1, "#..x....") + rows(7), 127,
                  "line 2: row \"#..x....\" holds a character other than '.' and '#'"},
        BadSource{"RowBeforeAnyGlyph", rows(1), 127, "line 1: a row before the first \"glyph <code>\" line"},
        BadSource{"StrayText", "gliph 0x10\n", 127, "line 1: expected \"glyph <code>\", found \"gliph 0x10\""},
        BadSource{"DuplicateGlyph", std::string(kA) + kA, 127, "line 10: glyph 0x41 given twice"},
        BadSource{"CodeAboveTheRange", "glyph 0x80\n" + rows(8), 127, "line 1: bad glyph code \"0x80\" (0 to 0x7F)"},
        BadSource{"CodeNotANumber", "glyph 4x\n" + rows(8), 255, "line 1: bad glyph code \"4x\" (0 to 0xFF)"},
        BadSource{"CodeMissing", "glyph\n" + rows(8), 255, "line 1: bad glyph code \"\" (0 to 0xFF)"}),
    [](const ::testing::TestParamInfo<BadSource>& i) { return std::string(i.param.name); });

// Writes all 128 glyphs except skip; -1 matches no code and leaves the font complete.
std::string fullFont(int skip) {
    std::string text;
    for (int k = 0; k < 128; ++k) {
        if (k != skip) {
            text += "glyph " + std::to_string(k) + "\n" + rows(8);
        }
    }
    return text;
}

TEST(FontSource, FontNeedsEveryGlyph) {
    std::vector<fontsource::Glyph> glyphs;
    std::vector<std::uint8_t> bytes;
    std::string error;
    // A gap is no parse error, since a patch source holds only some codes; buildFont() is the step
    // that reports it.
    ASSERT_EQ(fontsource::parse(fullFont(0x33), 127, glyphs, error), 1) << error;
    EXPECT_EQ(fontsource::buildFont(glyphs, bytes, error), 0);
    EXPECT_EQ(error, "glyph 0x33 is missing");

    ASSERT_EQ(fontsource::parse(fullFont(-1), 127, glyphs, error), 1) << error;
    ASSERT_EQ(fontsource::buildFont(glyphs, bytes, error), 1) << error;
    EXPECT_EQ(bytes.size(), 1024u);
}

TEST(FontSource, PatchesKeepTheSourceOrder) {
    std::vector<fontsource::Glyph> glyphs;
    std::string error;
    ASSERT_EQ(fontsource::parse("glyph 0xC8\n" + rows(8) + "glyph 0x80\n" + rows(8, "........"), 255, glyphs,
                                error),
              1)
        << error;
    // Two records in source order, although 0xC8 is the higher code. The ninth 0x80 is the code of
    // the second record, not a row of the first.
    Bytes expected = {0xC8, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(fontsource::buildPatches(glyphs), expected);
}

class Mkfont : public FontDir {
protected:
    // Returns the program's exit status, or -1 if it did not exit normally. The command goes
    // through a shell with the paths in single quotes, so the directory name must not contain one.
    int run(const std::string& kind, const std::string& source) {
        writeFile("src.txt", Bytes(source.begin(), source.end()));
        std::string cmd = std::string("'") + MKFONT + "' " + kind + " '" + dir + "src.txt' '" + dir +
                          "out.set' 2>'" + dir + "err.txt'";
        int status = std::system(cmd.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};

TEST_F(Mkfont, MalformedSourceFailsAndWritesNothing) {
    EXPECT_EQ(run("font", fullFont(0x7F)), 1);
    // The directory is new for this test, so a file found here could only come from the failed
    // run.
    EXPECT_FALSE(std::filesystem::exists(dir + "out.set"));
    Bytes err = kvtest::readBytes(dir + "err.txt");
    EXPECT_NE(std::string(err.begin(), err.end()).find("glyph 0x7F is missing"), std::string::npos);
}

TEST_F(Mkfont, GoodSourcesGiveTheFiles) {
    EXPECT_EQ(run("font", fullFont(-1)), 0);
    EXPECT_EQ(kvtest::readBytes(dir + "out.set").size(), 1024u);
    EXPECT_EQ(run("patches", "glyph 0x80\n" + rows(8)), 0);
    // The second run writes to the same name; a size of 9 shows that nothing of the earlier 1024
    // bytes remains.
    EXPECT_EQ(kvtest::readBytes(dir + "out.set").size(), 9u);
}

}  // namespace
