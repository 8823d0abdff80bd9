// Mildrun end to end (with the mend: a failed read or write during the
// conversion ends with status 3).
#include <gtest/gtest.h>

#include "tool_case.h"

using tooltest::AllBytes;
using tooltest::Bytes;
using tooltest::Case;

namespace {

Case converts(std::string name, std::string in, std::string out) {
  return {std::move(name), {"{in}", "{out}"}, std::move(in), {}, "", "", 0, std::move(out)};
}

std::string allBytesOutput() {
  std::string s = AllBytes();
  s[0x9B] = '\x0A';
  return s;
}

std::vector<Case> cases() {
  return {
      converts("EndOfLineBecomesLineFeed", Bytes({0x41, 0x9B, 0x42, 0x9B}),
               Bytes({0x41, 0x0A, 0x42, 0x0A})),
      converts("EveryOtherByteIsCopied", AllBytes(), allBytesOutput()),
      converts("LastByteIsWrittenOnce", "AB", "AB"),
      converts("EmptyInputGivesEmptyOutput", std::string(), std::string()),
      {"ExistingOutfileIsTruncated", {"{in}", "{out}"}, "A", std::string(20, 'z'), "", "", 0,
       std::string("A")},
      {"FurtherArgumentsAreIgnored", {"{in}", "{out}", "more"}, "A", {}, "", "", 0,
       std::string("A")},
      {"OneArgumentIsStatus1", {"{in}"}, "A", {}, "", "", 1, {}, true},
      {"NoArgumentIsStatus1", {}, {}, {}, "", "", 1},
      {"MissingInfileIsStatus1", {"{missing}", "{out}"}, {}, {}, "", "", 1, {}, true},
      {"UnopenableOutfileIsStatus2", {"{in}", "{missing}"}, "A", {}, "", "", 2},
      // The infile named as outfile too is kept, not emptied.
      {"OutfileThatIsInfileIsStatus2AndKept", {"{out}", "{out}"}, {}, "A\x9B", "", "", 2,
       std::string("A\x9B")},
      {"FullDiskIsStatus3", {"{in}", "/dev/full"}, "A", {}, "", "", 3},
      // The file opens, but its first read fails.
      {"ReadErrorIsStatus3", {"/proc/self/mem", "{out}"}, {}, {}, "", "", 3, std::string()},
      // A directory opens but gives no byte: it is refused before the outfile is touched.
      {"DirectoryAsInfileIsStatus1AndMakesNoOutfile", {"{subdir}", "{out}"}, {}, {}, "", "", 1,
       {}, true},
      {"DirectoryAsInfileLeavesTheOutfileAsItIs", {"{subdir}", "{out}"}, {}, "A\x9B", "", "", 1,
       std::string("A\x9B")},
  };
}

class Mildrun : public testing::TestWithParam<Case> {};

TEST_P(Mildrun, Behaves) { tooltest::RunCase(MILDRUN_PATH, GetParam()); }

INSTANTIATE_TEST_SUITE_P(Table, Mildrun, testing::ValuesIn(cases()),
                         [](const auto &row) { return row.param.name; });

}  // namespace
