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

bool putConverted(int c, FILE *out) {
  const std::string &s = tools::atasciiUtf8(static_cast<unsigned char>(c));
  return fwrite_unlocked(s.data(), 1, s.size(), out) == s.size();
}

}  // namespace

int main(int argc, char **argv) {
  FILE *in = nullptr, *out = nullptr;
  const int opened = tools::openFiles(argc, argv, in, out);
  if (opened != tools::kStatusConverted) return opened;
  const char *self = argv[0];
  const char *inName = argv[1];
  const char *outName = argv[2];
  switch (tools::copyBytes(in, out, putConverted)) {
    case tools::Copied::readFailed:
      fprintf(stderr, "%s: Could not read %s.\n", self, inName);
      return tools::kStatusIoError;
    case tools::Copied::writeFailed:
      fprintf(stderr, "%s: Could not write %s.\n", self, outName);
      return tools::kStatusIoError;
    case tools::Copied::all:
      break;
  }
  return tools::kStatusConverted;
}
