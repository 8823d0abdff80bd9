// Stand-ins for the characters of code page 437 and ATASCII (charsets of the
// screen codes) on a terminal that cannot show them.
#include "narrowchars.h"

#include <cstddef>

namespace narrowchars {
namespace {

struct Pair {
    char32_t c;
    char to;
};

// The VT100 alternate character set: q horizontal line, x vertical line, l k m j
// the corners (upper left, upper right, lower left, lower right), t u w v the
// tees (pointing right, left, down, up), n a cross, a a checker board, 0 a solid
// block, ` a diamond, f degree, g plus-minus, ~ a bullet, y z less and greater
// or equal, { pi, | not equal, } pound, + , - . the arrows right, left, up, down,
// o p r s the scan lines from top to bottom.
const Pair kAcs[] = {
    {0x2500, 'q'}, {0x2550, 'q'}, {0x2502, 'x'}, {0x2551, 'x'}, {0x23B8, 'x'}, {0x23B9, 'x'},
    {0x250C, 'l'}, {0x2552, 'l'}, {0x2553, 'l'}, {0x2554, 'l'},
    {0x2510, 'k'}, {0x2555, 'k'}, {0x2556, 'k'}, {0x2557, 'k'},
    {0x2514, 'm'}, {0x2558, 'm'}, {0x2559, 'm'}, {0x255A, 'm'},
    {0x2518, 'j'}, {0x255B, 'j'}, {0x255C, 'j'}, {0x255D, 'j'},
    {0x251C, 't'}, {0x255E, 't'}, {0x255F, 't'}, {0x2560, 't'},
    {0x2524, 'u'}, {0x2561, 'u'}, {0x2562, 'u'}, {0x2563, 'u'},
    {0x252C, 'w'}, {0x2564, 'w'}, {0x2565, 'w'}, {0x2566, 'w'},
    {0x2534, 'v'}, {0x2567, 'v'}, {0x2568, 'v'}, {0x2569, 'v'},
    {0x253C, 'n'}, {0x256A, 'n'}, {0x256B, 'n'}, {0x256C, 'n'},
    {0x2591, 'a'}, {0x2592, 'a'}, {0x2593, 'a'}, {0x2588, '0'},
    {0x25C6, '`'}, {0x2666, '`'}, {0x00B0, 'f'}, {0x00B1, 'g'},
    {0x00B7, '~'}, {0x2022, '~'}, {0x2219, '~'}, {0x2264, 'y'}, {0x2265, 'z'},
    {0x03C0, '{'}, {0x2260, '|'}, {0x00A3, '}'},
    {0x2192, '+'}, {0x25BA, '+'}, {0x25B6, '+'}, {0x2190, ','}, {0x25C4, ','}, {0x25C0, ','},
    {0x2191, '-'}, {0x25B2, '-'}, {0x2193, '.'}, {0x25BC, '.'},
    {0x23BA, 'o'}, {0x2594, 'o'}, {0x23BB, 'p'}, {0x23BC, 'r'}, {0x23BD, 's'}, {0x2582, 's'},
};

// Letters without their accents, and shapes drawn with what ASCII has.
const Pair kAscii[] = {
    // Latin letters of code page 437 and Latin-1.
    {0x00C0, 'A'}, {0x00C1, 'A'}, {0x00C2, 'A'}, {0x00C3, 'A'}, {0x00C4, 'A'}, {0x00C5, 'A'}, {0x00C6, 'A'},
    {0x00C7, 'C'}, {0x00C8, 'E'}, {0x00C9, 'E'}, {0x00CA, 'E'}, {0x00CB, 'E'}, {0x00CC, 'I'}, {0x00CD, 'I'},
    {0x00CE, 'I'}, {0x00CF, 'I'}, {0x00D1, 'N'}, {0x00D2, 'O'}, {0x00D3, 'O'}, {0x00D4, 'O'}, {0x00D5, 'O'},
    {0x00D6, 'O'}, {0x00D8, 'O'}, {0x00D9, 'U'}, {0x00DA, 'U'}, {0x00DB, 'U'}, {0x00DC, 'U'}, {0x00DD, 'Y'},
    {0x00DF, 'B'}, {0x00E0, 'a'}, {0x00E1, 'a'}, {0x00E2, 'a'}, {0x00E3, 'a'}, {0x00E4, 'a'}, {0x00E5, 'a'},
    {0x00E6, 'a'}, {0x00E7, 'c'}, {0x00E8, 'e'}, {0x00E9, 'e'}, {0x00EA, 'e'}, {0x00EB, 'e'}, {0x00EC, 'i'},
    {0x00ED, 'i'}, {0x00EE, 'i'}, {0x00EF, 'i'}, {0x00F1, 'n'}, {0x00F2, 'o'}, {0x00F3, 'o'}, {0x00F4, 'o'},
    {0x00F5, 'o'}, {0x00F6, 'o'}, {0x00F8, 'o'}, {0x00F9, 'u'}, {0x00FA, 'u'}, {0x00FB, 'u'}, {0x00FC, 'u'},
    {0x00FD, 'y'}, {0x00FF, 'y'}, {0x0192, 'f'},
    // Signs.
    {0x00A0, ' '}, {0x00A1, '!'}, {0x00A2, 'c'}, {0x00A5, 'Y'}, {0x00A7, 'S'}, {0x00AA, 'a'}, {0x00AB, '<'},
    {0x00AC, '-'}, {0x00B2, '2'}, {0x00B5, 'u'}, {0x00B6, 'P'}, {0x00BA, 'o'}, {0x00BB, '>'}, {0x00BC, '%'},
    {0x00BD, '%'}, {0x00BF, '?'}, {0x00F7, '/'}, {0x207F, 'n'}, {0x20A7, 'P'}, {0x2310, '-'}, {0x2320, '|'},
    {0x2321, '|'}, {0x2248, '~'}, {0x2261, '='}, {0x221A, 'v'}, {0x221E, '8'}, {0x2229, 'n'}, {0x221F, 'L'},
    {0x203C, '!'}, {0x2302, '^'}, {0x241B, 'e'},
    // Greek letters of code page 437.
    {0x0393, 'G'}, {0x0398, 'O'}, {0x03A3, 'S'}, {0x03A6, 'F'}, {0x03A9, 'O'}, {0x03B1, 'a'}, {0x03B4, 'd'},
    {0x03B5, 'e'}, {0x03C3, 's'}, {0x03C4, 't'}, {0x03C6, 'f'},
    // Pictures.
    {0x263A, 'o'}, {0x263B, 'o'}, {0x2665, '*'}, {0x2663, '*'}, {0x2660, '*'}, {0x25D8, 'o'}, {0x25CB, 'o'},
    {0x25D9, 'o'}, {0x2642, 'o'}, {0x2640, 'o'}, {0x266A, 'd'}, {0x266B, 'd'}, {0x263C, '*'}, {0x2195, '|'},
    {0x21A8, '|'}, {0x2194, '-'}, {0x25AC, '-'}, {0x25A0, '#'}, {0x2584, '_'}, {0x2580, '~'}, {0x258C, '|'},
    {0x2590, '|'}, {0x258E, '|'}, {0x2595, '|'}, {0x2596, '.'}, {0x2597, '.'}, {0x2598, '\''}, {0x259D, '\''},
    {0x2571, '/'}, {0x2572, '\\'}, {0x25E2, '/'}, {0x25E3, '\\'}, {0x21B0, '<'}, {0x1F8B0, '<'},
};

template <std::size_t N>
char find(const Pair (&table)[N], char32_t c) {
    for (const Pair& p : table) {
        if (p.c == c) {
            return p.to;
        }
    }
    return 0;
}

// ASCII shapes for what the alternate character set draws, for a terminal
// without one.
const Pair kAcsInAscii[] = {
    {'q', '-'}, {'x', '|'}, {'l', '+'}, {'k', '+'}, {'m', '+'}, {'j', '+'}, {'t', '+'}, {'u', '+'},
    {'w', '+'}, {'v', '+'}, {'n', '+'}, {'a', '#'}, {'0', '#'}, {'`', '+'}, {'f', '\''}, {'g', '#'},
    {'~', 'o'}, {'y', '<'}, {'z', '>'}, {'{', '*'}, {'|', '!'}, {'}', 'f'}, {'+', '>'}, {',', '<'},
    {'-', '^'}, {'.', 'v'}, {'o', '-'}, {'p', '-'}, {'r', '-'}, {'s', '_'},
};

}  // namespace

char acsLetter(char32_t c) {
    return find(kAcs, c);
}

char asciiStandIn(char32_t c) {
    if (c < 0x80) {
        return static_cast<char>(c);
    }
    if (char a = find(kAscii, c)) {
        return a;
    }
    if (char acs = find(kAcs, c)) {
        return find(kAcsInAscii, static_cast<char32_t>(static_cast<unsigned char>(acs)));
    }
    return '?';
}

}  // namespace narrowchars
