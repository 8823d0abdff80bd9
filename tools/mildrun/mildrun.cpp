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

namespace {

constexpr int kStatusConverted = 0;
constexpr int kStatusNoInput = 1;   // too few arguments, or infile not opened
constexpr int kStatusNoOutput = 2;  // outfile not opened
constexpr int kStatusIoError = 3;

bool putConverted(int c, FILE *out) {
  return putc_unlocked(c == tools::kAtariEol ? tools::kLineFeed : c, out) != EOF;
}

}  // namespace

int main(int argc, char **argv) {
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
