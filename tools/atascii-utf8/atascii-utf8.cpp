// atascii-utf8: converts ATASCII text into UTF-8 text with LF line ends.
// Converter contract: argument 1 the input file, argument 2 the output.
//
// 9Bh, the Atari end of line, becomes LF. Every other byte shows its Atari
// character: 00h-7Fh by Unicode's own ATASCII mapping (the graphics as box, block,
// arrow and suit characters), 80h-FFh, the inverse-video characters, as their
// normal forms. Prints nothing after a conversion; as kvdisk does, it answers
// --help, -h and --version on standard output, and names itself in the usage
// errors and failures it tells on standard error.
#include <cstdio>
#include <string>

#include "tools/common/ataritext.h"
#include "tools/common/converter.h"
#include "tools/common/standard.h"

namespace {

constexpr int kStatusConverted = 0;
constexpr int kStatusNoInput = 1;   // too few arguments, or infile not opened
constexpr int kStatusNoOutput = 2;  // outfile not opened
constexpr int kStatusIoError = 3;   // a read or write failed during the conversion

constexpr int kInverse = 0x80;

const char kName[] = "atascii-utf8";
const char kHelp[] =
    "Usage: atascii-utf8 infile outfile\n"
    "Converts the ATASCII text file infile into UTF-8 text with LF line ends in\n"
    "outfile: the Atari end of line (9Bh) becomes a line feed, every other byte the\n"
    "character it shows on the Atari, inverse characters as their normal forms.\n"
    "Korvan runs it as a converter of CONVERT/.\n"
    "\n"
    "  -h, --help  show this help and end\n"
    "  --version   show the version and end\n"
    "\n";

// ATASCII 00h-7Fh as Unicode code points, row = high nibble.
constexpr char32_t kAtascii[128] = {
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

std::string utf8(char32_t c) {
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

// The output of every input byte.
struct Utf8Map {
  std::string out[256];
  Utf8Map() {
    for (int b = 0; b < 256; ++b) out[b] = utf8(kAtascii[b & ~kInverse]);
    out[tools::kAtariEol] = "\n";
  }
};

bool putConverted(int c, FILE *out) {
  static const Utf8Map map;
  const std::string &s = map.out[c];
  return fwrite_unlocked(s.data(), 1, s.size(), out) == s.size();
}

}  // namespace

int main(int argc, char **argv) {
  if (tools::Asked asked = tools::standardOption(argc, argv, true); asked != tools::Asked::nothing)
    return tools::answer(asked, kName, kHelp, tools::kConverterStatuses);
  const char *self = kName;
  if (!tools::hasInAndOut(argc)) {
    fprintf(stderr, "%s: %s\nTry '%s --help'.\n", self, argc < 2 ? "missing infile and outfile" : "missing outfile",
            self);
    return kStatusNoInput;
  }
  const char *inName = argv[1];
  const char *outName = argv[2];
  FILE *in = tools::openInput(inName);
  if (!in) {
    fprintf(stderr, "%s: Could not open %s for read.\n", self, inName);
    return kStatusNoInput;
  }
  FILE *out = tools::openOutput(in, outName);
  if (!out) {
    fprintf(stderr, "%s: Could not open %s for write.\n", self, outName);
    fclose(in);
    return kStatusNoOutput;
  }
  switch (tools::copyBytes(in, out, putConverted)) {
    case tools::Copied::readFailed:
      fprintf(stderr, "%s: Could not read %s.\n", self, inName);
      return kStatusIoError;
    case tools::Copied::writeFailed:
      fprintf(stderr, "%s: Could not write %s.\n", self, outName);
      return kStatusIoError;
    case tools::Copied::all:
      break;
  }
  return kStatusConverted;
}
