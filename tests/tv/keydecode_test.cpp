// Terminal bytes and recognised keys to key and mouse events.
#include "tv/keydecode.h"

#include <array>

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/testname.h"
#include "tv/headless.h"

namespace {

// Turns an event into one line of text, so that the tables can state whole events as strings and a
// mismatch prints readably. Only what is printed gets compared: the text a key carries is left out
// here and added by decodeTexts, and wheel lines leave out the event flags.
std::string describe(const TEvent& ev) {
    // snprintf never writes past this size, so a longer line would be cut short rather than
    // overrun the array.
    char buf[64];
    if (ev.what == evKeyDown) {
        // Four padded upper-case hex digits each, and the tables must be spelled the same way. For
        // a typed "a" the line is "key 1E61 0000": 1E is the scan code, 61 the ASCII letter, and
        // the second number the modifier state.
        std::snprintf(buf, sizeof buf, "key %04X %04X", ev.keyDown.keyCode, ev.keyDown.controlKeyState);
        return buf;
    }
    // Wheel events need their own branch ahead of the general mouse format, which has no word for
    // them and would print "?".
    if (ev.what == evMouseWheel) {
        const uchar w = ev.mouse.wheel;
        // The direction is compared for equality, so any other value, including several directions
        // combined, prints "?", which no table row expects.
        const char* dir = w == mwUp ? "up" : w == mwDown ? "down" : w == mwLeft ? "left" : w == mwRight ? "right" : "?";
        std::snprintf(buf, sizeof buf, "wheel %s %d,%d b%d s%04X", dir, ev.mouse.where.x, ev.mouse.where.y,
                      ev.mouse.buttons, ev.mouse.controlKeyState);
        return buf;
    }
    // Auto-repeat has its own word, so a repeat that arrives unexpectedly cannot pass for a press
    // or a move.
    const char* kind = ev.what == evMouseDown ? "down" : ev.what == evMouseUp ? "up"
                     : ev.what == evMouseMove ? "move" : ev.what == evMouseAuto ? "auto" : "?";
    // b is the set of held buttons after the event and f the event flags: the tables expect f1 for
    // a move and f0 for a press or release, and b0 once the button is up.
    std::snprintf(buf, sizeof buf, "%s %d,%d b%d f%d s%04X", kind, ev.mouse.where.x, ev.mouse.where.y,
                  ev.mouse.buttons, ev.mouse.eventFlags, ev.mouse.controlKeyState);
    return buf;
}

// Empties the decoder's queue in delivery order. It passes no time to the decoder, so a caller
// that wants a waiting ESC settled has to call tick first.
std::vector<std::string> drain(KeyDecoder& d) {
    std::vector<std::string> out;
    TEvent ev;
    while (d.next(ev)) {
        out.push_back(describe(ev));
    }
    return out;
}

// Bytes arriving at once, then enough quiet time for a lone ESC to count as Esc.
std::vector<std::string> decodeKeys(const std::string& bytes) {
    // A new decoder for each input, so that no half-read sequence or held button carries over from
    // one table row to the next.
    KeyDecoder d;
    d.putBytes(bytes, 0);
    // The bytes arrive at time 0 and this is the earliest time at which a waiting ESC counts as
    // Esc. It has to come before the drain, or the row with a lone ESC would yield nothing.
    d.tick(KeyDecoder::kEscTimeout);
    return drain(d);
}

// Makes raw input readable in failure messages: "\x1b[A" comes out as "ESC [ A ", and the two
// bytes of a UTF-8 letter are shown separately, as in "\xC3 \xA9 ".
std::string printable(const std::string& s) {
    std::string out;
    // The unsigned type matters: where plain char is signed, a byte such as 0xC3 would be negative
    // and would print as FFFFFFC3 instead of C3.
    for (unsigned char c : s) {
        char buf[8];
        if (c == 0x1B) {
            out += "ESC ";
        } else if (c < 0x20 || c >= 0x7F) {
            // Takes six of the eight places: backslash, x, two digits, a space and the terminating
            // zero.
            std::snprintf(buf, sizeof buf, "\\x%02X ", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
            out += ' ';
        }
    }
    return out;
}

struct ByteCase {
    // Serves both as failure text and, through testName, as the test's name. GoogleTest refuses
    // duplicate parameter names in a suite, so rows of one table need names that stay different
    // after that conversion.
    const char* name;
    // Built from a string literal, which ends at its first zero byte, so a row written this way
    // cannot contain a NUL.
    std::string bytes;
    // Every event the input makes, in order; an empty list states that the input makes none.
    std::vector<std::string> expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the same namespace as
// ByteCase. Without it a failing parameter would be shown as a dump of the object's bytes.
void PrintTo(const ByteCase& c, std::ostream* os) { *os << c.name; }

// Literals such as "\x1b" "d" are split because a hex escape swallows every hex digit after it;
// "\x1bx" needs no split, as x is not one. In the CSI rows the number after the semicolon is the
// modifier: 2 expects state 0003 (Shift), 3 expects 0008 (Alt) and 5 expects 0004 (Ctrl). So
// "\x1b[15;5~" is F5 with Ctrl, "key 6200 0004". Rows that end in an ordinary letter also check
// that decoding resumes right after the ignored part.
const ByteCase kKeyCases[] = {
    {"a lower-case letter carries its scan code", "a", {"key 1E61 0000"}},
    {"an upper-case letter carries the same scan code", "A", {"key 1E41 0000"}},
    {"a digit carries its scan code", "7", {"key 0837 0000"}},
    {"the main keyboard plus is not the keypad plus", "+", {"key 0D2B 0000"}},
    {"the main keyboard minus is not the keypad minus", "-", {"key 0C2D 0000"}},
    {"the main keyboard star is not the keypad star", "*", {"key 092A 0000"}},
    {"space is 0x3920", " ", {"key 3920 0000"}},
    {"carriage return is Enter", "\r", {"key 1C0D 0000"}},
    {"line feed is Enter too", "\n", {"key 1C0D 0000"}},
    {"tab is Tab", "\t", {"key 0F09 0000"}},
    {"DEL is Backspace", "\x7f", {"key 0E08 0000"}},
    {"BS is Backspace", "\x08", {"key 0E08 0000"}},
    {"Ctrl-A is a Ctrl letter", "\x01", {"key 1E01 0004"}},
    {"Ctrl-Q is a Ctrl letter", "\x11", {"key 1011 0004"}},
    {"Ctrl-F is a Ctrl letter", "\x06", {"key 2106 0004"}},
    {"a lone ESC is Esc", "\x1b", {"key 011B 0000"}},
    {"two ESCs are two Esc keys", "\x1b\x1b", {"key 011B 0000", "key 011B 0000"}},
    {"ESC d is Alt-D", "\x1b" "d", {"key 2000 0008"}},
    {"ESC D is Alt-D as well", "\x1b" "D", {"key 2000 0008"}},
    {"ESC x is Alt-X", "\x1bx", {"key 2D00 0008"}},
    {"ESC 1 is Alt-1", "\x1b" "1", {"key 7800 0008"}},
    {"ESC 0 is Alt-0", "\x1b" "0", {"key 8100 0008"}},
    {"ESC minus is Alt-minus", "\x1b-", {"key 8200 0008"}},
    {"ESC DEL is Alt-Backspace", "\x1b\x7f", {"key 0E00 0008"}},
    {"an ESC [ that goes no further is Alt-[", "\x1b[", {"key 1A5B 0008"}},
    {"an ESC O that goes no further is Alt-O", "\x1bO", {"key 1800 0008"}},
    {"keypad plus in application mode is gray plus", "\x1bOk", {"key 4E2B 0000"}},
    {"keypad minus in application mode is gray minus", "\x1bOm", {"key 4A2D 0000"}},
    {"keypad star in application mode is gray star", "\x1bOj", {"key 372A 0000"}},
    {"keypad Enter is Enter", "\x1bOM", {"key 1C0D 0000"}},
    {"a keypad digit is the digit", "\x1bOq", {"key 0231 0000"}},
    {"SS3 P is F1", "\x1bOP", {"key 3B00 0000"}},
    {"CSI 15 ~ is F5", "\x1b[15~", {"key 3F00 0000"}},
    {"CSI 21 ~ is F10", "\x1b[21~", {"key 4400 0000"}},
    {"CSI 24 ~ is F12", "\x1b[24~", {"key 8600 0000"}},
    {"CSI 1;2 R is Shift-F3", "\x1b[1;2R", {"key 5600 0003"}},
    {"CSI 15;2 ~ is Shift-F5", "\x1b[15;2~", {"key 5800 0003"}},
    {"CSI 15;5 ~ is Ctrl-F5", "\x1b[15;5~", {"key 6200 0004"}},
    {"CSI 1;3 S is Alt-F4", "\x1b[1;3S", {"key 6B00 0008"}},
    {"CSI 23;2 ~ is Shift-F11", "\x1b[23;2~", {"key 8700 0003"}},
    {"SS3 A is Up", "\x1bOA", {"key 4800 0000"}},
    {"CSI B is Down", "\x1b[B", {"key 5000 0000"}},
    {"CSI D is Left", "\x1b[D", {"key 4B00 0000"}},
    {"CSI 1;2 D is Shift-Left: the plain key with Shift", "\x1b[1;2D", {"key 4B00 0003"}},
    {"CSI 1;2 H is Shift-Home", "\x1b[1;2H", {"key 4700 0003"}},
    {"CSI 1;2 F is Shift-End", "\x1b[1;2F", {"key 4F00 0003"}},
    {"CSI 1;5 C is Ctrl-Right", "\x1b[1;5C", {"key 7400 0004"}},
    {"CSI 1;5 D is Ctrl-Left", "\x1b[1;5D", {"key 7300 0004"}},
    {"CSI 6;5 ~ is Ctrl-PgDn", "\x1b[6;5~", {"key 7600 0004"}},
    {"CSI 5;5 ~ is Ctrl-PgUp", "\x1b[5;5~", {"key 8400 0004"}},
    {"CSI 2 ~ is Ins", "\x1b[2~", {"key 5200 0000"}},
    {"CSI 3 ~ is Del", "\x1b[3~", {"key 5300 0000"}},
    {"CSI 3;2 ~ is Shift-Del", "\x1b[3;2~", {"key 0700 0003"}},
    {"CSI 1 ~ is Home", "\x1b[1~", {"key 4700 0000"}},
    {"CSI 4 ~ is End", "\x1b[4~", {"key 4F00 0000"}},
    {"CSI 5 ~ is PgUp", "\x1b[5~", {"key 4900 0000"}},
    {"CSI 6 ~ is PgDn", "\x1b[6~", {"key 5100 0000"}},
    {"CSI Z is Shift-Tab", "\x1b[Z", {"key 0F00 0003"}},
    {"a UTF-8 character of code page 437 becomes its screen code", "\xc3\xa9", {"key 0082 0000"}},
    {"a box-drawing character becomes its screen code", "\xe2\x94\x80", {"key 00C4 0000"}},
    {"a character outside code page 437 has no screen code", "\xc4\x85", {"key 0000 0000"}},
    {"a broken UTF-8 character is dropped, the next byte kept", "\xc3" "A", {"key 1E41 0000"}},
    {"an unknown private CSI sequence is ignored", "\x1b[?1;2cx", {"key 2D78 0000"}},
    {"a sequence broken by a control character yields that character", "\x1b[1;\r", {"key 1C0D 0000"}},
    {"a sequence broken by ESC starts a new one", "\x1b[1\x1b[A", {"key 4800 0000"}},
    {"keys following each other are all decoded", "a\x1b[Ab", {"key 1E61 0000", "key 4800 0000", "key 3062 0000"}},
};

// GoogleTest ties a parameter table to a fixture class, so each table here has an empty class of
// its own.
class KeyBytes : public ::testing::TestWithParam<ByteCase> {};

TEST_P(KeyBytes, DecodeToKeyEvents) {
    const ByteCase& c = GetParam();
    // The whole lists are compared, so a missing, extra or reordered event fails as surely as a
    // wrong code.
    EXPECT_EQ(decodeKeys(c.bytes), c.expected) << c.name << "; input: " << printable(c.bytes);
}

// Row names are sentences, while GoogleTest accepts only letters, digits and underscores in a test
// name, hence the conversion through testName.
INSTANTIATE_TEST_SUITE_P(Table, KeyBytes, ::testing::ValuesIn(kKeyCases),
                         [](const auto& row) { return testName(row.param.name); });

// Characters beyond ASCII: each key event carries the character's UTF-8 text, shown
// here after the key code ("key 0082 0000 é"); keys without text show none.
std::vector<std::string> decodeTexts(const std::string& bytes, const std::array<char32_t, 128>* charset = nullptr) {
    KeyDecoder d;
    // Set before the first byte goes in, so that the whole input is read with this charset; a null
    // pointer leaves the decoder at its default, which the callers here expect to be UTF-8.
    if (charset != nullptr) d.setByteCharset(*charset);
    d.putBytes(bytes, 0);
    d.tick(KeyDecoder::kEscTimeout);
    std::vector<std::string> out;
    TEvent ev;
    while (d.next(ev)) {
        std::string line = describe(ev);
        // The event type is checked first, so the key fields are read for key events only. Keys
        // without text keep the plain describe line.
        if (ev.what == evKeyDown && ev.keyDown.textLength > 0) {
            // The length is passed explicitly, so the text needs no terminating zero.
            line += " " + std::string(ev.keyDown.text, ev.keyDown.textLength);
        }
        out.push_back(line);
    }
    return out;
}

// Key code and text are independent: U+017C (c5 bc) has no code page 437 code and expects 0000
// with its text, while U+00E9 (c3 a9) expects 0082 and its text. The word row is ten bytes but six
// events, two ASCII letters and four two-byte characters. The dropped forms are c0 af, an overlong
// "/", ed a0 80, which is U+D800, and c2 9b, which is U+009B; the x after each must survive.
const ByteCase kTextCases[] = {
    {"a Polish letter of no code page 437 code carries its text", "\xc5\xbc", {"key 0000 0000 \xc5\xbc"}},
    {"a letter of code page 437 carries its screen code and its text", "\xc3\xa9", {"key 0082 0000 \xc3\xa9"}},
    {"a three-byte character carries its three bytes", "\xe6\x97\xa5", {"key 0000 0000 \xe6\x97\xa5"}},
    {"a four-byte character carries its four bytes", "\xf0\x9f\x98\x80", {"key 0000 0000 \xf0\x9f\x98\x80"}},
    {"a typed word gives one event a character", "za\xc5\xbc\xc3\xb3\xc5\x82\xc4\x87",
     {"key 2C7A 0000", "key 1E61 0000", "key 0000 0000 \xc5\xbc", "key 00A2 0000 \xc3\xb3",
      "key 0000 0000 \xc5\x82", "key 0000 0000 \xc4\x87"}},
    {"ASCII letters carry no text of their own", "a", {"key 1E61 0000"}},
    {"an overlong form is dropped", "\xc0\xafx", {"key 2D78 0000"}},
    {"an encoded surrogate is dropped", "\xed\xa0\x80x", {"key 2D78 0000"}},
    {"a C1 control is dropped", "\xc2\x9bx", {"key 2D78 0000"}},
    {"a character cut short by a new one keeps the new one", "\xe6\x97\xc5\xbc", {"key 0000 0000 \xc5\xbc"}},
    {"a character cut short by ESC keeps the key after it", "\xe6\x1b[A", {"key 4800 0000"}},
};

class TextBytes : public ::testing::TestWithParam<ByteCase> {};

TEST_P(TextBytes, DecodeToKeysWithTheirText) {
    const ByteCase& c = GetParam();
    // Uses the default charset; the single-byte one has a test of its own below.
    EXPECT_EQ(decodeTexts(c.bytes), c.expected) << c.name << "; input: " << printable(c.bytes);
}

INSTANTIATE_TEST_SUITE_P(Table, TextBytes, ::testing::ValuesIn(kTextCases),
                         [](const auto& row) { return testName(row.param.name); });

// A terminal of one byte per character (a Latin-1 locale): its bytes from 0x80
// are the characters the locale gives them, not the start of UTF-8.
TEST(KeyText, ASingleByteCharsetGivesItsOwnCharacters) {
    // Entry 0 stands for byte 0x80 and entry 127 for 0xFF. Entries left at zero mean that the byte
    // has no character, which here is the case for 0x80 to 0x9F.
    std::array<char32_t, 128> latin1{};
    // Latin-1 bytes equal their code points: byte 0xE9 goes to entry 0x69 and holds U+00E9. The
    // counter is an int because an unsigned char could never exceed 0xFF and the loop would not
    // end.
    for (int b = 0xA0; b <= 0xFF; ++b) latin1[static_cast<std::size_t>(b - 0x80)] = static_cast<char32_t>(b);
    // Read as UTF-8, 0xE9 would open a three-byte character; here it is complete by itself, and
    // the t after it is a separate key.
    EXPECT_EQ(decodeTexts("\xe9t\xe9", &latin1),
              (std::vector<std::string>{"key 0082 0000 \xc3\xa9", "key 1474 0000", "key 0082 0000 \xc3\xa9"}));
    // Byte 0x85 falls on entry 5, which was left at zero.
    EXPECT_EQ(decodeTexts("\x85x", &latin1), (std::vector<std::string>{"key 2D78 0000"}))
        << "a byte that stands for no character is dropped";
    EXPECT_EQ(decodeTexts("\x1b[A", &latin1), (std::vector<std::string>{"key 4800 0000"})) << "keys as before";
}

TEST(KeyText, ScriptedTextArrivesAsTheDecoderDeliversIt) {
    // The headless screen's typed text and the terminal's bytes make the same events.
    THeadlessBackend screen(10, 2);
    // One character each of one, two, two and three bytes, then a line feed, so both lengths of
    // text and both kinds of key code are covered.
    const std::string typed = "a\xc5\xbc\xc3\xa9\xe6\x97\xa5\n";
    screen.pushText(typed);
    std::vector<std::string> got;
    TEvent ev;
    while (screen.getEvent(ev, 1)) {
        std::string line = describe(ev);
        // Reads the key fields without checking the event type, so it relies on the typed text
        // producing key events only.
        if (ev.keyDown.textLength > 0) line += " " + std::string(ev.keyDown.text, ev.keyDown.textLength);
        got.push_back(line);
    }
    // The expected side is decoded rather than written out, so the two paths are held to each
    // other. The final line feed is replaced by a carriage return, and both are expected to be
    // Enter.
    EXPECT_EQ(got, decodeTexts(typed.substr(0, typed.size() - 1) + "\r"));
}

// Mouse reports, all arriving at the same moment (no time for auto-repeat).
const ByteCase kMouseCases[] = {
    {"an SGR left press is a mouse-down at the 0-based cell", "\x1b[<0;11;6M", {"down 10,5 b1 f0 s0000"}},
    {"an SGR release ends the press", "\x1b[<0;11;6M\x1b[<0;11;6m",
     {"down 10,5 b1 f0 s0000", "up 10,5 b0 f0 s0000"}},
    {"an SGR right press holds the right button", "\x1b[<2;1;1M", {"down 0,0 b2 f0 s0000"}},
    {"an SGR drag is a move with the button held", "\x1b[<0;5;5M\x1b[<32;6;5M",
     {"down 4,4 b1 f0 s0000", "move 5,4 b1 f1 s0000"}},
    {"motion within the same cell makes no event", "\x1b[<0;5;5M\x1b[<32;5;5M", {"down 4,4 b1 f0 s0000"}},
    {"a Shift-click carries Shift", "\x1b[<4;2;2M", {"down 1,1 b1 f0 s0003"}},
    {"a Ctrl-click carries Ctrl", "\x1b[<16;2;2M", {"down 1,1 b1 f0 s0004"}},
    {"the middle button is ignored", "\x1b[<1;3;3M\x1b[<1;3;3m", {}},
    {"an SGR wheel notch up and one down are wheel events at the cell", "\x1b[<64;3;3M\x1b[<65;3;3M",
     {"wheel up 2,2 b0 s0000", "wheel down 2,2 b0 s0000"}},
    {"an SGR wheel notch left and one right are wheel events", "\x1b[<66;1;2M\x1b[<67;1;2M",
     {"wheel left 0,1 b0 s0000", "wheel right 0,1 b0 s0000"}},
    {"a wheel notch with Ctrl carries Ctrl", "\x1b[<80;3;3M", {"wheel up 2,2 b0 s0004"}},
    {"a wheel notch while the left button is held keeps it held", "\x1b[<0;3;3M\x1b[<65;3;3M\x1b[<0;3;3m",
     {"down 2,2 b1 f0 s0000", "wheel down 2,2 b1 s0000", "up 2,2 b0 f0 s0000"}},
    {"an SGR release report of a wheel button is no second notch", "\x1b[<64;3;3M\x1b[<64;3;3m",
     {"wheel up 2,2 b0 s0000"}},
    {"the extra buttons beyond the wheel are ignored", "\x1b[<128;3;3M\x1b[<129;3;3M", {}},
    {"an X10 wheel notch down is a wheel event at the 0-based cell", "\x1b[Ma+&", {"wheel down 10,5 b0 s0000"}},
    {"a release of a button not held is ignored", "\x1b[<0;2;2m", {}},
    {"an SGR report with two numbers is ignored", "\x1b[<0;2M", {}},
    {"an SGR column 0 is taken as the first column", "\x1b[<0;0;0M", {"down 0,0 b1 f0 s0000"}},
    {"an SGR report broken by a letter yields the letter", "\x1b[<0;1xq", {"key 2D78 0000", "key 1071 0000"}},
    {"an X10 left press is a mouse-down at the 0-based cell", "\x1b[M +&", {"down 10,5 b1 f0 s0000"}},
    {"an X10 release ends the press", "\x1b[M +&\x1b[M#+&", {"down 10,5 b1 f0 s0000", "up 10,5 b0 f0 s0000"}},
    {"an X10 right press holds the right button", "\x1b[M\"!!", {"down 0,0 b2 f0 s0000"}},
    {"an X10 drag is a move with the button held", "\x1b[M +&\x1b[M@,&",
     {"down 10,5 b1 f0 s0000", "move 11,5 b1 f1 s0000"}},
    {"an X10 report broken by a control character yields that character", "\x1b[M \r",
     {"key 1C0D 0000"}},
};

class MouseBytes : public ::testing::TestWithParam<ByteCase> {};

// SGR reports count cells from 1, so "\x1b[<0;11;6M" is cell 10,5. X10 reports add 32 to each
// value: in "\x1b[M +&" the space is button 0, "+" is 43 - 32 - 1 = 10 and "&" is 38 - 32 - 1 = 5.
// The button number also carries flags: 4 is Shift, 16 Ctrl, 32 motion and 64 the wheel, so 80 is
// wheel up with Ctrl.
TEST_P(MouseBytes, DecodeToMouseEvents) {
    const ByteCase& c = GetParam();
    KeyDecoder d;
    d.putBytes(c.bytes, 0);
    // Drained without a tick, unlike decodeKeys, so a row in this table cannot depend on a waiting
    // ESC timing out.
    EXPECT_EQ(drain(d), c.expected) << c.name << "; input: " << printable(c.bytes);
}

INSTANTIATE_TEST_SUITE_P(Table, MouseBytes, ::testing::ValuesIn(kMouseCases),
                         [](const auto& row) { return testName(row.param.name); });

// Keys that the terminal layer recognised from terminfo.
struct NamedCase {
    const char* name;
    TermKey key;
    // Ignored for TermKey::Function, because putFunctionKey takes no modifiers; there the function
    // number itself implies them.
    unsigned mods;
    int fnumber;  // terminfo function key number for TermKey::Function
    std::string expected;  // empty: no event
};

void PrintTo(const NamedCase& c, std::ostream* os) { *os << c.name; }

// Function numbers run in blocks of twelve: 1 to 12 are plain, from 13 Shift, from 25 Ctrl and
// from 49 Alt. So 17 is 12 + 5, Shift-F5, 29 is 24 + 5, Ctrl-F5, and 52 is 48 + 4, Alt-F4. The
// numbers 0 and 64 lie outside the range and must produce nothing.
const NamedCase kNamedCases[] = {
    {"F1 is F1", TermKey::Function, 0, 1, "key 3B00 0000"},
    {"F10 is F10", TermKey::Function, 0, 10, "key 4400 0000"},
    {"F11 is F11", TermKey::Function, 0, 11, "key 8500 0000"},
    {"F12 is F12", TermKey::Function, 0, 12, "key 8600 0000"},
    {"F13 is Shift-F1", TermKey::Function, 0, 13, "key 5400 0003"},
    {"F15 is Shift-F3", TermKey::Function, 0, 15, "key 5600 0003"},
    {"F17 is Shift-F5", TermKey::Function, 0, 17, "key 5800 0003"},
    {"F22 is Shift-F10", TermKey::Function, 0, 22, "key 5D00 0003"},
    {"F25 is Ctrl-F1", TermKey::Function, 0, 25, "key 5E00 0004"},
    {"F29 is Ctrl-F5", TermKey::Function, 0, 29, "key 6200 0004"},
    {"F34 is Ctrl-F10", TermKey::Function, 0, 34, "key 6700 0004"},
    {"F49 is Alt-F1", TermKey::Function, 0, 49, "key 6800 0008"},
    {"F52 is Alt-F4", TermKey::Function, 0, 52, "key 6B00 0008"},
    {"F58 is Alt-F10", TermKey::Function, 0, 58, "key 7100 0008"},
    {"F0 is no key", TermKey::Function, 0, 0, ""},
    {"F64 is no key", TermKey::Function, 0, 64, ""},
    {"Ctrl-Right (kRIT5) is kbCtrlRight", TermKey::Right, tmCtrl, 0, "key 7400 0004"},
    {"Ctrl-PgDn (kNXT5) is kbCtrlPgDn", TermKey::PageDown, tmCtrl, 0, "key 7600 0004"},
    {"Ctrl-PgUp (kPRV5) is kbCtrlPgUp", TermKey::PageUp, tmCtrl, 0, "key 8400 0004"},
    {"Shift-Up is Up with Shift", TermKey::Up, tmShift, 0, "key 4800 0003"},
    {"Insert is Ins", TermKey::Insert, 0, 0, "key 5200 0000"},
    {"Delete is Del", TermKey::Delete, 0, 0, "key 5300 0000"},
    {"Backspace is Backspace", TermKey::Backspace, 0, 0, "key 0E08 0000"},
    {"back tab is Shift-Tab", TermKey::BackTab, 0, 0, "key 0F00 0003"},
    {"keypad plus is gray plus", TermKey::KeypadPlus, 0, 0, "key 4E2B 0000"},
};

class NamedKeys : public ::testing::TestWithParam<NamedCase> {};

TEST_P(NamedKeys, DecodeToKeyEvents) {
    const NamedCase& c = GetParam();
    KeyDecoder d;
    // Function keys are identified by number and go in through a separate call; all others pass
    // their modifiers along.
    if (c.key == TermKey::Function) {
        d.putFunctionKey(c.fnumber, 0);
    } else {
        d.putKey(c.key, c.mods, 0);
    }
    // An empty string has to become an empty list. Wrapping it would give a list of one empty
    // string, which never equals what drain returns for no events.
    const std::vector<std::string> expected =
        c.expected.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.expected};
    EXPECT_EQ(drain(d), expected) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Table, NamedKeys, ::testing::ValuesIn(kNamedCases),
                         [](const auto& row) { return testName(row.param.name); });

TEST(KeyDecoderTiming, EscFollowedLateByALetterIsEscThenTheLetter) {
    KeyDecoder d;
    d.putByte(0x1B, 0);
    // There is no tick in between, so putByte itself has to notice that the ESC has expired.
    // Within the timeout the same bytes would be Alt-D, "key 2000 0008".
    d.putByte('d', KeyDecoder::kEscTimeout + 1);
    EXPECT_EQ(drain(d), (std::vector<std::string>{"key 011B 0000", "key 2064 0000"}));
}

TEST(KeyDecoderTiming, LoneEscWaitsForTheTimeout) {
    KeyDecoder d;
    // Starting at 1000 instead of 0 shows that the deadline counts from the arrival of the ESC and
    // not from zero.
    d.putByte(0x1B, 1000);
    EXPECT_EQ(d.nextDeadline(), 1000 + KeyDecoder::kEscTimeout);
    // One step before the deadline nothing may come out; at the deadline itself the Esc must, so
    // the limit is inclusive.
    d.tick(1000 + KeyDecoder::kEscTimeout - 1);
    EXPECT_FALSE(d.hasEvent());
    d.tick(1000 + KeyDecoder::kEscTimeout);
    EXPECT_EQ(drain(d), std::vector<std::string>{"key 011B 0000"});
    // -1 means that nothing is waiting for time to pass.
    EXPECT_EQ(d.nextDeadline(), -1);
}

TEST(KeyDecoderTiming, EscBeforeARecognisedKeyMakesItAnAltKey) {
    KeyDecoder d;
    d.putByte(0x1B, 0);
    // The key is passed with no modifiers, so the Alt state 0008 can come only from the ESC before
    // it. The two make one event, and the code changes from plain Up, 4800, to 9800.
    d.putKey(TermKey::Up, 0, 1);
    EXPECT_EQ(drain(d), std::vector<std::string>{"key 9800 0008"});
}

TEST(KeyDecoderGarbage, OverlongSequencesAreCutAndLaterKeysStillDecode) {
    KeyDecoder d;
    // Two sequences that never reach a final byte, one of digits and one a mouse report of
    // semicolons, followed by a complete Down key.
    d.putBytes("\x1b[" + std::string(1000, '1') + "\x1b[<" + std::string(1000, ';') + "\x1b[B", 0);
    std::vector<std::string> events = drain(d);
    // Must stop the test here, since back() on an empty vector is undefined.
    ASSERT_FALSE(events.empty());
    // Only the last event is fixed; what the cut sequences leave behind is deliberately not pinned
    // down.
    EXPECT_EQ(events.back(), "key 5000 0000");
}

TEST(KeyDecoderGarbage, HugeMouseCoordinatesDoNotOverflow) {
    KeyDecoder d;
    // The column has twenty digits, more than a 64-bit integer can hold.
    d.putBytes("\x1b[<0;99999999999999999999;5M", 0);
    TEvent ev;
    ASSERT_TRUE(d.next(ev));
    EXPECT_EQ(ev.what, evMouseDown);
    // The exact column is left open and only has to stay positive, which a wrapped value might
    // not. The row is checked exactly, 5 becoming 4, to show that the number after the huge one is
    // still read.
    EXPECT_GT(ev.mouse.where.x, 0);
    EXPECT_EQ(ev.mouse.where.y, 4);
}

TEST(KeyDecoderGarbage, EveryByteSequenceOfLengthTwoDecodesWithoutTrouble) {
    // Runs under the sanitizers: any out-of-range access or overflow fails the test.
    for (int a = 0; a < 256; ++a) {
        for (int b = 0; b < 256; ++b) {
            KeyDecoder d;
            // The braces build a string of exactly three bytes, zero bytes included, which a
            // conversion from a C string would cut short.
            d.putBytes(std::string{'\x1b', static_cast<char>(a), static_cast<char>(b)}, 0);
            // Has to be no earlier than the ESC timeout, or sequences still waiting would keep
            // their deadline.
            d.tick(1000);
            // The events are discarded on purpose: this test is about getting through every pair,
            // not about which keys result.
            drain(d);
            // Checks that no pair leaves the decoder waiting, even a prefix such as ESC [ M, which
            // expects three more bytes. EXPECT lets the loop go on and report each failing pair.
            EXPECT_EQ(d.nextDeadline(), -1) << "ESC " << a << " " << b;
        }
    }
}

}  // namespace
