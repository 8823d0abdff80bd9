// ATASCII as UTF-8 text, the one mapping of the converters that write UTF-8.
// Header-only, like the rest of the tools' shared steps.
//
// 9Bh, the Atari end of line, becomes LF. Every other byte shows its Atari
// character: 00h-7Fh by Unicode's own ATASCII mapping (the graphics as box, block,
// arrow and suit characters), 80h-FFh, the inverse-video characters, as their
// normal forms.
#pragma once

#include <string>

#include "tools/common/ataritext.h"

namespace tools {

constexpr int kAtariInverse = 0x80;

// ATASCII 00h-7Fh as Unicode code points, row = high nibble.
constexpr char32_t kAtasciiCodePoints[128] = {
    0x2665, 0x251C, 0x23B9, 0x2518, 0x2524, 0x2510,  0x2571, 0x2572,  // 00h
    0x25E2, 0x2597, 0x25E3, 0x259D, 0x2598, 0x23BA,  0x23BD, 0x2596,  // 08h
    0x2663, 0x250C, 0x2500, 0x253C, 0x2022, 0x2584,  0x23B8, 0x252C,  // 10h
    0x2534, 0x258C, 0x2514, 0x241B, 0x2191, 0x2193,  0x2190, 0x2192,  // 18h
    ' ',    '!',    '"',    '#',    '$',    '%',     '&',    '\'',    // 20h
    '(',    ')',    '*',    '+',    ',',    '-',     '.',    '/',     // 28h
    '0',    '1',    '2',    '3',    '4',    '5',     '6',    '7',     // 30h
    '8',    '9',    ':',    ';',    '<',    '=',     '>',    '?',     // 38h
    '@',    'A',    'B',    'C',    'D',    'E',     'F',    'G',     // 40h
    'H',    'I',    'J',    'K',    'L',    'M',     'N',    'O',     // 48h
    'P',    'Q',    'R',    'S',    'T',    'U',     'V',    'W',     // 50h
    'X',    'Y',    'Z',    '[',    '\\',   ']',     '^',    '_',     // 58h
    0x2666, 'a',    'b',    'c',    'd',    'e',     'f',    'g',     // 60h
    'h',    'i',    'j',    'k',    'l',    'm',     'n',    'o',     // 68h
    'p',    'q',    'r',    's',    't',    'u',     'v',    'w',     // 70h
    'x',    'y',    'z',    0x2660, '|',    0x1F8B0, 0x25C0, 0x25B6,  // 78h
};

inline std::string utf8Of(char32_t c) {
  std::string s;
  if (c < 0x80) {
    s += static_cast<char>(c);
  } else if (c < 0x800) {
    s += static_cast<char>(0xC0 | (c >> 6));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    s += static_cast<char>(0xE0 | (c >> 12));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    s += static_cast<char>(0xF0 | (c >> 18));
    s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  }
  return s;
}

// The UTF-8 text of every ATASCII byte.
struct AtasciiUtf8 {
  std::string out[256];
  AtasciiUtf8() {
    for (int b = 0; b < 256; ++b) out[b] = utf8Of(kAtasciiCodePoints[b & ~kAtariInverse]);
    out[kAtariEol] = "\n";
  }
};

// The text of byte b (0-255), from one table built at the first call.
inline const std::string &atasciiUtf8(unsigned char b) {
  static const AtasciiUtf8 map;
  return map.out[b];
}

}  // namespace tools
