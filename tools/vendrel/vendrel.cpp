// Vendrel: turns Atari text with Polish letters into code page 852 text, 9Bh
// becomes a line feed. Converter contract: argument 1 the
// input file, argument 2 the output. Prints only its argument line.
//
// Deliberately: an outfile that is infile itself counts as one that cannot be opened,
// and an infile that is a directory as one that cannot be opened (no output is made, an
// existing one is kept); a read or write that fails during the conversion ends with
// status 3 (the status that also stands for a failed read).
#include <cstdio>

#include "tools/common/ataritext.h"
#include "tools/common/converter.h"
#include "tools/common/standard.h"

namespace {

constexpr int kStatusConverted = 0;
constexpr int kStatusNoInput = 1;   // too few arguments, or infile not opened
constexpr int kStatusNoOutput = 2;  // outfile not opened
constexpr int kStatusIoError = 3;

// Output in code page 852; every other byte is copied.
constexpr tools::Mapping kTable[] = {
    {0x01, 0xA5},  // a ogonek
    {0x03, 0x86},  // c acute
    {0x04, 0x97},  // capital S acute
    {0x05, 0xA9},  // e ogonek
    {0x0B, 0xAB},  // z acute
    {0x0C, 0x88},  // l stroke
    {0x0E, 0xE4},  // n acute
    {0x0F, 0xA2},  // o acute
    {0x10, 0xE0},  // capital O acute
    {0x13, 0x98},  // s acute
    {0x1A, 0xBE},  // z dot above
    {0x7B, 0x9D},  // capital L stroke
    {tools::kAtariEol, tools::kLineFeed},  // end of line
};

const char kHelp[] =
    "Usage: vendrel infile outfile\n"
    "Turns the Atari text file infile, with Polish letters, into PC text in code\n"
    "page 852 in outfile: the twelve Polish letters become their code page 852\n"
    "letters and the Atari end of line (9Bh) a line feed. It prints its argument\n"
    "line. Korvan runs it as a converter of CONVERT/.\n"
    "\n"
    "  --help     show this help and end\n"
    "  --version  show the version and end\n"
    "\n";

int unchanged(int b) { return b; }

bool putConverted(int c, FILE *out) {
  static const tools::ByteMap map(unchanged, kTable);
  return putc_unlocked(map.out[c], out) != EOF;
}

}  // namespace

int main(int argc, char **argv) {
  if (tools::Asked asked = tools::standardOption(argc, argv); asked != tools::Asked::nothing)
    return tools::answer(asked, "vendrel", kHelp, tools::kConverterStatuses);
  printf("%s\t%s\t%s", tools::argOrNull(argc, argv, 0), tools::argOrNull(argc, argv, 1),
         tools::argOrNull(argc, argv, 2));
  if (!tools::hasInAndOut(argc)) return kStatusNoInput;
  FILE *in = tools::openInput(argv[1]);
  if (!in) return kStatusNoInput;
  FILE *out = tools::openOutput(in, argv[2]);
  if (!out) {
    fclose(in);
    return kStatusNoOutput;
  }
  return tools::copyBytes(in, out, putConverted) == tools::Copied::all ? kStatusConverted
                                                                       : kStatusIoError;
}
