// Mildrun: turns Atari text into PC text lines, 9Bh becomes a line feed.
// Converter contract: argument 1 the input file, argument 2 the output.
// Prints nothing.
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

const char kHelp[] =
    "Usage: mildrun infile outfile\n"
    "Turns the Atari text file infile into PC text lines in outfile: the Atari end\n"
    "of line (9Bh) becomes a line feed, every other byte is copied. It prints\n"
    "nothing. Korvan runs it as a converter of CONVERT/.\n"
    "\n"
    "  --help     show this help and end\n"
    "  --version  show the version and end\n"
    "\n";

bool putConverted(int c, FILE *out) {
  return putc_unlocked(c == tools::kAtariEol ? tools::kLineFeed : c, out) != EOF;
}

}  // namespace

int main(int argc, char **argv) {
  if (tools::Asked asked = tools::standardOption(argc, argv); asked != tools::Asked::nothing)
    return tools::answer(asked, "mildrun", kHelp, tools::kConverterStatuses);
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
