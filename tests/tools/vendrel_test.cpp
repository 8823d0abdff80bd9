// Vendrel end to end (with the mend: a failed read or write during the
// conversion ends with status 3).
#include <gtest/gtest.h>

#include <map>

#include "tool_case.h"

using tooltest::AllBytes;
using tooltest::Bytes;
using tooltest::Case;

namespace {

const std::string kArgs = "{self}\t{in}\t{out}";

// The conversion table; the code page 852 letters are checked in charsets.md Table 3.
const std::map<int, int> kTable = {
    {0x01, 0xA5}, {0x03, 0x86}, {0x04, 0x97}, {0x05, 0xA9}, {0x0B, 0xAB}, {0x0C, 0x88}, {0x0E, 0xE4},
    {0x0F, 0xA2}, {0x10, 0xE0}, {0x13, 0x98}, {0x1A, 0xBE}, {0x7B, 0x9D}, {0x9B, 0x0A},
};

std::string tableInput() {
  std::string s;
  for (const auto &e : kTable) s += static_cast<char>(e.first);
  return s;
}
std::string tableOutput() {
  std::string s;
  for (const auto &e : kTable) s += static_cast<char>(e.second);
  return s;
}
std::string allBytesOutput() {
  std::string s = AllBytes();
  for (const auto &e : kTable) s[e.first] = static_cast<char>(e.second);
  return s;
}

Case converts(std::string name, std::string in, std::string out) {
  return {std::move(name), {"{in}", "{out}"}, std::move(in), {}, kArgs, "", 0, std::move(out)};
}

std::vector<Case> cases() {
  return {
      converts("PolishLettersAndEndOfLineConvert", tableInput(), tableOutput()),
      converts("LStrokeAndEndOfLine", Bytes({0x0C, 0x9B}), Bytes({0x88, 0x0A})),
      converts("UnlistedByteStays", Bytes({0x02}), Bytes({0x02})),
      converts("EveryByteGivesOneByte", AllBytes(), allBytesOutput()),
      converts("LastByteIsWrittenOnce", "AB", "AB"),
      converts("EmptyInputGivesEmptyOutput", std::string(), std::string()),
      {"FurtherArgumentsAreIgnored", {"{in}", "{out}", "more"}, "A", {}, kArgs, "", 0,
       std::string("A")},
      {"OneArgumentPrintsNullAndIsStatus1", {"{in}"}, "A", {}, "{self}\t{in}\t(null)", "", 1, {},
       true},
      {"NoArgumentPrintsNullTwiceAndIsStatus1", {}, {}, {}, "{self}\t(null)\t(null)", "", 1},
      {"MissingInfileIsStatus1", {"{missing}", "{out}"}, {}, {}, "{self}\t{missing}\t{out}", "", 1,
       {}, true},
      {"UnopenableOutfileIsStatus2", {"{in}", "{missing}"}, "A", {}, "{self}\t{in}\t{missing}", "",
       2},
      // The infile named as outfile too is kept, not emptied.
      {"OutfileThatIsInfileIsStatus2AndKept", {"{out}", "{out}"}, {}, "A\x9B",
       "{self}\t{out}\t{out}", "", 2, std::string("A\x9B")},
      {"FullDiskIsStatus3", {"{in}", "/dev/full"}, "A", {}, "{self}\t{in}\t/dev/full", "", 3},
      // The file opens, but its first read fails.
      {"ReadErrorIsStatus3", {"/proc/self/mem", "{out}"}, {}, {}, "{self}\t/proc/self/mem\t{out}",
       "", 3, std::string()},
      // A directory opens but gives no byte: it is refused before the outfile is touched.
      {"DirectoryAsInfileIsStatus1AndMakesNoOutfile", {"{subdir}", "{out}"}, {}, {},
       "{self}\t{subdir}\t{out}", "", 1, {}, true},
      {"DirectoryAsInfileLeavesTheOutfileAsItIs", {"{subdir}", "{out}"}, {}, "A\x9B",
       "{self}\t{subdir}\t{out}", "", 1, std::string("A\x9B")},
  };
}

class Vendrel : public testing::TestWithParam<Case> {};

TEST_P(Vendrel, Behaves) { tooltest::RunCase(VENDREL_PATH, GetParam()); }

INSTANTIATE_TEST_SUITE_P(Table, Vendrel, testing::ValuesIn(cases()),
                         [](const auto &row) { return row.param.name; });

}  // namespace
