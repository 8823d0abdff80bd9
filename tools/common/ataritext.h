// Atari text and PC text lines: the end of line and the tab, as the converters
// turn them (Mildrun the end of line, Tessaro the tab as well), and back, as
// kvdisk's --text stores PC text on a disk. Header-only, so that each tool
// stays one program that links nothing of Korvan.
#pragma once

#include <cstddef>
#include <string>

namespace tools {

constexpr unsigned char kAtariEol = 0x9B;  // the Atari's end of line
constexpr unsigned char kAtariTab = 0x7F;  // the Atari's tab
constexpr unsigned char kLineFeed = 0x0A;
constexpr unsigned char kCarriageReturn = 0x0D;
constexpr unsigned char kTab = 0x09;

// One byte of Atari text as PC text: the end of line a line feed, the Atari tab
// a tab; every other byte is kept.
inline unsigned char pcTextByte(unsigned char b) {
  return b == kAtariEol ? kLineFeed : b == kAtariTab ? kTab : b;
}

// Atari text as PC text lines, byte for byte.
inline std::string pcText(const std::string &atari) {
  std::string out(atari);
  for (char &c : out) c = static_cast<char>(pcTextByte(static_cast<unsigned char>(c)));
  return out;
}

// PC text as Atari text: a line feed, or a carriage return and line feed, becomes
// the end of line and a tab the Atari tab; every other byte is kept (a carriage
// return alone too).
inline std::string atariText(const std::string &pc) {
  std::string out;
  out.reserve(pc.size());
  for (std::size_t i = 0; i < pc.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(pc[i]);
    if (c == kCarriageReturn && i + 1 < pc.size() && static_cast<unsigned char>(pc[i + 1]) == kLineFeed) continue;
    out += static_cast<char>(c == kLineFeed ? kAtariEol : c == kTab ? kAtariTab : c);
  }
  return out;
}

}  // namespace tools
