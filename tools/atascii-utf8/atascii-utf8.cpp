// atascii-utf8: converts ATASCII text into UTF-8 text with LF line ends.
// Converter contract: argument 1 the input file, argument 2 the output.
//
// 9Bh, the Atari end of line, becomes LF, every other byte its Atari character,
// the inverse-video ones as their normal forms (the mapping is shared with the
// other UTF-8 converters: tools/common/atascii_utf8.h). Prints nothing after a
// conversion; usage and errors go to the standard error.
#include <cstdio>
#include <string>

#include "tools/common/atascii_utf8.h"
#include "tools/common/converter.h"

namespace {

constexpr int kStatusConverted = 0;
constexpr int kStatusNoInput = 1;   // too few arguments, or infile not opened
constexpr int kStatusNoOutput = 2;  // outfile not opened
constexpr int kStatusIoError = 3;   // a read or write failed during the conversion

bool putConverted(int c, FILE *out) {
  const std::string &s = tools::atasciiUtf8(static_cast<unsigned char>(c));
  return fwrite_unlocked(s.data(), 1, s.size(), out) == s.size();
}

}  // namespace

int main(int argc, char **argv) {
  const char *self = tools::argOrNull(argc, argv, 0);
  if (!tools::hasInAndOut(argc)) {
    fprintf(stderr, "Usage: %s infile outfile\n", self);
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
