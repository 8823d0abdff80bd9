// atascii-utf8: converts ATASCII text into UTF-8 text with LF line ends.
// Converter contract: argument 1 the input file, argument 2 the output.
//
// 9Bh, the Atari end of line, becomes LF, every other byte its Atari character,
// the inverse-video ones as their normal forms (the mapping is shared with the
// other UTF-8 converters: tools/common/atascii_utf8.h). Prints nothing after a
// conversion; as kvdisk does, it answers --help, -h and --version on standard
// output, and names itself in the usage errors and failures it tells on
// standard error.
#include <cstdio>
#include <string>

#include "tools/common/atascii_utf8.h"
#include "tools/common/converter.h"
#include "tools/common/standard.h"

namespace {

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

bool putConverted(int c, FILE *out) {
  const std::string &s = tools::atasciiUtf8(static_cast<unsigned char>(c));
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
    return tools::kStatusNoInput;
  }
  const char *inName = argv[1];
  const char *outName = argv[2];
  FILE *in = nullptr, *out = nullptr;
  const int opened = tools::openInAndOut(self, inName, outName, in, out);
  if (opened != tools::kStatusConverted) return opened;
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
