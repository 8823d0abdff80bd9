// What a terminal without Unicode shows for the screen's characters.
#include "tv/narrowchars.h"

#include <gtest/gtest.h>

#include "tv/codepage.h"

namespace {

struct Row {
    const char* name;
    char32_t c;
    char acs;    // 0: none
    char ascii;  // the stand-in without the alternate character set
};

const Row kRows[] = {
    {"a single horizontal line", 0x2500, 'q', '-'},
    {"a double vertical line draws as a single one", 0x2551, 'x', '|'},
    {"the double upper left corner of a dialog", 0x2554, 'l', '+'},
    {"the desktop's light shade", 0x2591, 'a', '#'},
    {"a full block", 0x2588, '0', '#'},
    {"the scroll bar's up arrow", 0x25B2, '-', '^'},
    {"the ATASCII bullet of a used VTOC cell", 0x2022, '~', 'o'},
    {"an accented letter loses its accent", 0x00E9, 0, 'e'},
    {"a capital with an umlaut", 0x00D6, 0, 'O'},
    {"the heart of ATASCII 0", 0x2665, 0, '*'},
    {"the mark of a marked entry in code page 437", 0x2302, 0, '^'},
    {"ASCII stays itself", 'A', 0, 'A'},
    {"a character with nothing close", 0x4E2D, 0, '?'},
};

}  // namespace

TEST(NarrowChars, LineDrawingFromTheAlternateSetAndAsciiForTheRest) {
    for (const Row& r : kRows) {
        EXPECT_EQ(narrowchars::acsLetter(r.c), r.acs) << r.name;
        EXPECT_EQ(narrowchars::asciiStandIn(r.c), r.ascii) << r.name;
    }
}

// Every character the screen codes can show, in both fonts, has an ASCII stand-in
// that is printable, and the frame and shade characters of the framework draw
// from the alternate set.
TEST(NarrowChars, EveryScreenCodeHasAPrintableStandIn) {
    for (int code = 0; code < 256; ++code) {
        for (char32_t c : {codepage::cp437(static_cast<std::uint8_t>(code)),
                           codepage::atascii(static_cast<std::uint8_t>(code))}) {
            const char a = narrowchars::asciiStandIn(c);
            EXPECT_TRUE(a >= 0x20 && a < 0x7F) << "code " << code << " U+" << std::hex << static_cast<unsigned>(c);
        }
    }
    for (int code : {0xB0, 0xB3, 0xBA, 0xC4, 0xC9, 0xBB, 0xC8, 0xBC, 0xCD, 0xDA, 0xBF, 0xC0, 0xD9}) {
        EXPECT_NE(narrowchars::acsLetter(codepage::cp437(static_cast<std::uint8_t>(code))), 0) << "code " << code;
    }
}
