// xex-map: the map of an Atari binary load file as text: its segments, the init and
// run vectors they load and what Brakken's analysis finds wrong with it (map.cpp).
// Converter contract: argument 1 the input file, argument 2 the output.
//
// Prints nothing after a map; usage and errors go to the standard error. A file that
// is no binary load file gets a one-line output saying so, and status 4.
#include <string>
#include <vector>

#include "map.h"
#include "tools/common/converter.h"
#include "tools/common/standard.h"

namespace {

constexpr int kStatusNotLoadFile = 4;

// No Atari file system holds a longer file (SpartaDOS lengths have 24 bits).
constexpr std::size_t kLongestAtariFile = (1u << 24) - 1;

const char kHelp[] =
    "Usage: xex-map infile outfile\n"
    "Writes the map of the Atari binary load file infile into the text file outfile:\n"
    "each segment with its place in the file, its start and end address and its\n"
    "length, the init and run vectors the file loads, and what Brakken's analysis\n"
    "finds wrong with it.\n"
    "\n"
    "  --help     show this help and end\n"
    "  --version  show the version and end\n"
    "\n"
    "Exit status: 0 mapped, 1 too few arguments or infile not opened, 2 outfile not\n"
    "opened, 3 a read or a write failed, 4 infile is no binary load file.\n";

}  // namespace

int main(int argc, char **argv) {
  if (tools::Asked asked = tools::standardOption(argc, argv); asked != tools::Asked::nothing)
    return tools::answer(asked, "xex-map", kHelp);
  return tools::convertWhole(argc, argv, kLongestAtariFile, [argv](const std::vector<unsigned char> &bytes, bool whole) {
    tools::Converted c;
    c.text = "Longer than any Atari file: no binary load file\n";
    bool loadFile = false;
    if (whole) {
      const xexmap::Map map = xexmap::mapOf(bytes.data(), bytes.size());
      c.text = xexmap::mapText(map);
      loadFile = map.loadFile;
    }
    if (!loadFile) {
      c.status = kStatusNotLoadFile;
      c.complaint = std::string(argv[1]) + ": " + c.text.substr(0, c.text.size() - 1);
    }
    return c;
  });
}
