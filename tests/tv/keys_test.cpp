// Key codes of characters, Alt and Ctrl keys.
#include "tv/event.h"

#include <gtest/gtest.h>

namespace {

struct CharCase {
    uchar ch;
    ushort code;
};

// The high byte is the scan code of the PC key and the low byte the character: 'a' is 0x1E61 and
// 'A' 0x1E41, one key with two characters. 0x82 belongs to no key here, so its high byte stays 0.
const CharCase kChars[] = {
    {'a', 0x1E61}, {'A', 0x1E41}, {'z', 0x2C7A}, {'1', 0x0231}, {'0', 0x0B30}, {'+', 0x0D2B},
    {'=', 0x0D3D}, {'-', 0x0C2D}, {'*', 0x092A}, {' ', 0x3920}, {'/', 0x352F}, {'?', 0x353F},
    {'~', 0x297E}, {'\r', kbEnter}, {'\t', kbTab}, {0x08, kbBack}, {0x01, kbCtrlA}, {0x1A, kbCtrlZ},
    {0x1B, kbEsc}, {0x82, 0x0082},
};

TEST(KeyCodeOfChar, GivesThePcKeyboardCode) {
    for (const CharCase& c : kChars) {
        EXPECT_EQ(keyCodeOfChar(c.ch), c.code) << "character 0x" << std::hex << int(c.ch);
    }
}

TEST(AltKeys, LettersAndDigitsRoundTrip) {
    // An Alt code has a zero low byte, so the letter has to come back from the scan code alone.
    // That is why the answer is upper case whichever case went in.
    for (char c : std::string("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789")) {
        const ushort code = getAltCode(c);
        EXPECT_EQ(code & 0xFF, 0) << c;
        EXPECT_EQ(getAltChar(code), c) << c;
        EXPECT_EQ(getAltCode(static_cast<char>(std::tolower(c))), code) << c;
    }
}

TEST(AltKeys, KnownCodes) {
    EXPECT_EQ(getAltCode('D'), kbAltD);
    EXPECT_EQ(getAltCode('Q'), kbAltQ);
    EXPECT_EQ(getAltCode('1'), kbAlt1);
    EXPECT_EQ(getAltCode('9'), kbAlt9);
    EXPECT_EQ(getAltCode('0'), kbAlt0);
    EXPECT_EQ(getAltCode('+'), 0);
    EXPECT_EQ(getAltChar(kbAltD), 'D');
    // 0x2064 has the scan code of D but also the character 'd' in its low byte, and that is enough
    // to rule it out.
    EXPECT_EQ(getAltChar(0x2064), 0) << "a plain d is no Alt key";
    EXPECT_EQ(getAltChar(kbAltSpace), 0);
    EXPECT_EQ(getAltChar(kbF1), 0);
}

TEST(CtrlKeys, LettersOnly) {
    EXPECT_EQ(getCtrlChar(kbCtrlF), 'F');
    EXPECT_EQ(getCtrlChar(kbCtrlA), 'A');
    EXPECT_EQ(getCtrlChar(kbCtrlZ), 'Z');
    EXPECT_EQ(getCtrlChar(kbTab), 0) << "Tab shares its character with Ctrl-I";
    EXPECT_EQ(getCtrlChar(kbEnter), 0);
    EXPECT_EQ(getCtrlChar(kbBack), 0);
    EXPECT_EQ(getCtrlChar(0x1E61), 0);
}

TEST(ScanCodes, OfLettersAndDigits) {
    EXPECT_EQ(scanCodeOf('q'), 0x10);
    EXPECT_EQ(scanCodeOf('Q'), 0x10);
    EXPECT_EQ(scanCodeOf('1'), 0x02);
    // '+' gives 0 here although keyCodeOfChar knows it as 0x0D2B, so a zero does not mean that a
    // character has no key code.
    EXPECT_EQ(scanCodeOf('+'), 0);
}

}  // namespace
