// Tessaro: converts ATASCII text into PC text in code page 437.
// Converter contract: argument 1 the input file, argument 2 the output.
//
// Deliberately: an outfile that is infile itself, and an infile that is a directory,
// count as files that cannot be opened (no output is made, an existing one is kept), and
// a read or write that fails during the conversion is reported in one line in the style
// of the open errors and ends with status 3.
#include <cstdio>

#include "tools/common/ataritext.h"
#include "tools/common/converter.h"
#include "tools/common/standard.h"

namespace {

constexpr int kStatusConverted = 0;
constexpr int kStatusUsage = 1;  // also the open errors
constexpr int kStatusIoError = 3;

// The conversion table; bytes not in it lose the inverse-video bit (the result is not
// looked up again). 9Bh, the Atari end of line, is the only two-byte output.
constexpr tools::Mapping kTable[] = {
    {0x00, 0x03}, {0x01, 0xC3}, {0x02, 0xDE}, {0x03, 0xD9}, {0x04, 0xB4}, {0x05, 0xBF},
    {0x0D, 0xDF}, {0x0E, 0xDC}, {0x10, 0x05}, {0x11, 0xDA}, {0x12, 0xC4}, {0x13, 0xC5},
    {0x14, 0x07}, {0x16, 0xDD}, {0x17, 0xC2}, {0x18, 0xC1}, {0x1A, 0xC0}, {0x60, 0x04},
    {0x7B, 0x7B}, {tools::kAtariTab, tools::kTab}, {0x81, 0xCC}, {0x83, 0xBC}, {0x84, 0xB9}, {0x85, 0xBB},
    {0x91, 0xC9}, {0x92, 0xCD}, {0x93, 0xCE}, {0x94, 0x08}, {0x97, 0xCB}, {0x98, 0xCA},
    {0x9A, 0xC8}, {0xB3, 0x7C}, {0xFC, 0xBA},
};
const char kHelp[] =
    "Usage: tessaro infile outfile\n"
    "Converts the ATASCII text file infile into PC text in code page 437: the Atari\n"
    "end of line becomes CR LF, the Atari graphics the nearest PC graphics, inverse\n"
    "characters their normal forms. Korvan runs it as a converter of CONVERT/.\n"
    "\n"
    "  --help     show this help and end\n"
    "  --version  show the version and end\n"
    "\n"
    "Exit status: 0 after a conversion, 1 for too few arguments or a file that cannot\n"
    "be opened, 3 when a read or write fails.\n";

int dropInverse(int b) { return b < 0x80 ? b : b - 0x80; }

bool putConverted(int c, FILE *out) {
  static const tools::ByteMap map(dropInverse, kTable);
  if (c == tools::kAtariEol) return putc_unlocked('\r', out) != EOF && putc_unlocked('\n', out) != EOF;
  return putc_unlocked(map.out[c], out) != EOF;
}

}  // namespace

int main(int argc, char **argv) {
  if (tools::Asked asked = tools::standardOption(argc, argv); asked != tools::Asked::nothing)
    return tools::answer(asked, "tessaro", kHelp);
  const char *self = tools::argOrNull(argc, argv, 0);
  printf("Tessaro - Convert ATASCII to ASCII, with IBM-PC Graphics\n\n");
  if (!tools::hasInAndOut(argc)) {
    printf("Usage: %s infile outfile\n", self);
    return kStatusUsage;
  }
  const char *inName = argv[1];
  const char *outName = argv[2];
  FILE *in = tools::openInput(inName);
  if (!in) {
    printf("%s: Could not open %s for read.\n", self, inName);
    return kStatusUsage;
  }
  FILE *out = tools::openOutput(in, outName);
  if (!out) {
    printf("%s: Could not open %s for write.\n", self, outName);
    fclose(in);
    return kStatusUsage;
  }
  printf("Converting %s...\n", inName);
  switch (tools::copyBytes(in, out, putConverted)) {
    case tools::Copied::readFailed:
      printf("%s: Could not read %s.\n", self, inName);
      return kStatusIoError;
    case tools::Copied::writeFailed:
      printf("%s: Could not write %s.\n", self, outName);
      return kStatusIoError;
    case tools::Copied::all:
      break;
  }
  printf("%s: End-of-file encountered.\n", inName);
  return kStatusConverted;
}
