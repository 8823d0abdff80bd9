// UTF-8 text taken in characters: what is a character, and where characters begin.
#include "tv/utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Checks how UTF-8 text is split into units, walking each sample from both ends with nextUnit and
// prevUnit and expecting the same start offsets. A second table checks the length that
// sequenceLength reads from a lead byte alone.
std::vector<std::size_t> forwards(const std::string& s) {
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < s.size(); i = utf8::nextUnit(s, i)) out.push_back(i);
    return out;
}

// Goes from the end to offset 0 and puts each start in front, so the list ascends like that of
// forwards(). For "ae\xCC\x81" "b" the offsets found are 4, 1, 0, giving {0, 1, 4}.
std::vector<std::size_t> backwards(const std::string& s) {
    std::vector<std::size_t> out;
    for (std::size_t i = s.size(); i > 0;) {
        i = utf8::prevUnit(s, i);
        out.insert(out.begin(), i);
    }
    return out;
}

}  // namespace

TEST(Utf8Text, CharactersBeginWhereverTheyAreFoundFromEitherSide) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::size_t> starts;
    };
    // Some literals are split because a hex escape takes in every hex digit that follows: "\x81b"
    // would be one escape, not a byte and a letter. Malformed input still yields a start for each
    // byte, so none is skipped.
    const Case cases[] = {
        {"ASCII", "ab", {0, 1}},
        {"two-, three- and four-byte characters", "ż日\xF0\x9F\x98\x80x", {0, 2, 5, 9}},
        {"a combining mark belongs to the letter before it", "ae\xCC\x81" "b", {0, 1, 4}},
        {"a mark with no letter before it is a character of its own", "\xCC\x81" "a", {0, 2}},
        {"bytes of no character are one character each", "a\xE9\xFF" "b", {0, 1, 2, 3}},
        {"a character cut short is its bytes", "a\xE6\x97", {0, 1, 2}},
        {"an overlong form is its bytes", "\xC0\xAF", {0, 1}},
        {"an encoded surrogate is its bytes", "\xED\xA0\x80", {0, 1, 2}},
        {"a C1 control is its bytes", "\xC2\x9B", {0, 1}},
        {"a continuation byte after a whole character is a byte of its own", "\xC5\xBC\xBC", {0, 2}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(forwards(c.text), c.starts) << c.name;
        EXPECT_EQ(backwards(c.text), c.starts) << c.name;
    }
}

TEST(Utf8Text, ALeadByteTellsTheLengthOfItsCharacter) {
    struct Case {
        const char* name;
        std::uint8_t byte;
        std::size_t length;
    };
    // The values lie at the edges of the ranges; 0 means the byte cannot lead. 0xC1 could reach
    // only 0x7F, which fits in one byte, and 0xF5 would start at 0x140000. A nonzero length does
    // not prove a character: 0xC2 gives 2, yet C2 9B above counts as two units.
    const Case cases[] = {
        {"ASCII", 'a', 1},
        {"the last ASCII byte", 0x7F, 1},
        {"a continuation byte leads nothing", 0x80, 0},
        {"nor does the last one", 0xBF, 0},
        {"0xC0 and 0xC1 begin only overlong forms", 0xC1, 0},
        {"the first lead of two bytes", 0xC2, 2},
        {"the last lead of two bytes", 0xDF, 2},
        {"the first lead of three bytes", 0xE0, 3},
        {"the last lead of three bytes", 0xEF, 3},
        {"the first lead of four bytes", 0xF0, 4},
        {"the last lead of four bytes", 0xF4, 4},
        {"0xF5 would begin a character past U+10FFFF", 0xF5, 0},
        {"0xFF begins nothing", 0xFF, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(utf8::sequenceLength(c.byte), c.length) << c.name;
    }
}
