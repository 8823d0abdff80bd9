// basic-list: a tokenized Atari BASIC or Turbo-BASIC XL program (a file written by
// SAVE) as the text LIST prints, in UTF-8 with LF line ends (listing.cpp).
// Converter contract: argument 1 the input file, argument 2 the output.
//
// The listing's characters go through the ATASCII to UTF-8 mapping of the other
// UTF-8 converters (tools/common/atascii_utf8.h). A note line beginning "*** "
// stands where the file is damaged, or tells something LIST would not show (hidden
// variable names, length bytes set by a protection); a file with damage notes is
// named on the standard error as well. A file that is no SAVE file gets a one-line
// output saying so, and status 4.
#include <cstdio>
#include <string>
#include <vector>

#include "listing.h"
#include "tools/common/atascii_utf8.h"
#include "tools/common/converter.h"
#include "tools/common/standard.h"
#include "tools/common/formatted.h"

namespace {

constexpr int kStatusNotProgram = 4;

const char kNoteMark[] = "*** ";

const char kHelp[] =
    "Usage: basic-list infile outfile\n"
    "Writes the tokenized Atari BASIC or Turbo-BASIC XL program infile (a file saved\n"
    "with SAVE) into the text file outfile as LIST prints it, in UTF-8 with LF line\n"
    "ends. A line beginning \"*** \" notes damage where it is met; the rest of the\n"
    "program is listed where it can be.\n"
    "\n"
    "  --help     show this help and end\n"
    "  --version  show the version and end\n"
    "\n"
    "Exit status: 0 listed (damage is named on the standard error), 1 too few\n"
    "arguments or infile not opened, 2 outfile not opened, 3 a read or a write\n"
    "failed, 4 infile is no tokenized BASIC program.\n";

std::string listingText(const basiclist::Listing &listing) {
  std::string text;
  for (const basiclist::Line &line : listing.lines) {
    if (line.kind == basiclist::Line::Kind::program) {
      for (char c : line.text) text += tools::atasciiUtf8(static_cast<unsigned char>(c));
    } else {
      text += kNoteMark + line.text;
    }
    text += '\n';
  }
  return text;
}

}  // namespace

int main(int argc, char **argv) {
  if (tools::Asked asked = tools::standardOption(argc, argv); asked != tools::Asked::nothing)
    return tools::answer(asked, "basic-list", kHelp);
  // Bytes beyond the longest program are a tail that means nothing: not read.
  return tools::convertWhole(argc, argv, basiclist::kLongestProgramFile,
                             [argv](const std::vector<unsigned char> &bytes, bool) {
                               const basiclist::Listing listing = basiclist::listProgram(bytes.data(), bytes.size());
                               tools::Converted c;
                               c.text = listingText(listing);
                               if (!listing.program) {
                                 c.status = kStatusNotProgram;
                                 c.complaint = std::string(argv[1]) + ": " + listing.lines.front().text;
                               } else if (listing.damageNotes > 0) {
                                 c.complaint = tools::formatted("%s is damaged: %d note%s in the listing.", argv[1],
                                                                listing.damageNotes,
                                                                listing.damageNotes == 1 ? "" : "s");
                               }
                               return c;
                             });
}
