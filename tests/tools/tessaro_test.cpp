// Tessaro end to end (with the mend: a failed read or write during the
// conversion is reported and ends with status 3).
#include <gtest/gtest.h>

#include <map>

#include "tests/support/files.h"
#include "tests/support/tempdir.h"
#include "tool_case.h"

using tooltest::AllBytes;
using tooltest::Bytes;
using tooltest::Case;

namespace {

const std::string kBanner = "Tessaro - Convert ATASCII to ASCII, with IBM-PC Graphics\n\n";
// RunCase fills in the placeholders here and in kEof; tests that call RunProgram directly must
// build the same line from the real path.
const std::string kConverting = "Converting {in}...\n";
const std::string kEof = "{in}: End-of-file encountered.\n";

// The conversion table.
const std::map<int, std::string> kTable = {
    {0x00, "\x03"}, {0x01, "\xC3"}, {0x02, "\xDE"}, {0x03, "\xD9"}, {0x04, "\xB4"},
    {0x05, "\xBF"}, {0x0D, "\xDF"}, {0x0E, "\xDC"}, {0x10, "\x05"}, {0x11, "\xDA"},
    {0x12, "\xC4"}, {0x13, "\xC5"}, {0x14, "\x07"}, {0x16, "\xDD"}, {0x17, "\xC2"},
    {0x18, "\xC1"}, {0x1A, "\xC0"}, {0x60, "\x04"}, {0x7B, "\x7B"}, {0x7F, "\x09"},
    {0x81, "\xCC"}, {0x83, "\xBC"}, {0x84, "\xB9"}, {0x85, "\xBB"}, {0x91, "\xC9"},
    {0x92, "\xCD"}, {0x93, "\xCE"}, {0x94, "\x08"}, {0x97, "\xCB"}, {0x98, "\xCA"},
    {0x9A, "\xC8"}, {0x9B, "\r\n"}, {0xB3, "\x7C"}, {0xFC, "\xBA"},
};

// The map is walked in ascending key order here and in tableOutput, so both strings line up entry
// by entry. The 34 input bytes give 35 output bytes, because 9Bh alone becomes two.
std::string tableInput() {
  std::string s;
  for (const auto &e : kTable) s += static_cast<char>(e.first);
  return s;
}
std::string tableOutput() {
  std::string s;
  for (const auto &e : kTable) s += e.second;
  return s;
}
// Every byte 00h..FFh by the table, or by dropping the inverse bit.
std::string allBytesOutput() {
  // Looks up the whole byte first and masks only when it has no entry, and the masked value is not
  // looked up again. So C1h gives 41h, and 80h gives 00h rather than the 03h that the table holds
  // for 00h. The result is 257 bytes long, one more than the input, through the CR LF for 9Bh.
  std::string s;
  for (int b = 0; b < 256; ++b) {
    auto it = kTable.find(b);
    s += it != kTable.end() ? it->second : std::string(1, static_cast<char>(b & 0x7F));
  }
  return s;
}

// Builds a row for a successful run: no outfile beforehand, the full banner, converting and
// end-of-file text, nothing on standard error and status 0. Rows that need an existing outfile,
// other arguments or a failure are written out in full.
Case converts(std::string name, std::string in, std::string out) {
  return {std::move(name), {"{in}", "{out}"}, std::move(in), {},
          kBanner + kConverting + kEof, "", 0, std::move(out)};
}

// Rows fill Case by position, so the order of its fields matters. For the two optional files, {}
// and std::string() differ: {} as the expected outfile means its content is not checked, while
// std::string() demands that it exists and is empty. A final true demands that no outfile exists,
// as where the infile cannot be opened.
std::vector<Case> cases() {
  return {
      converts("TableEntriesConvert", tableInput(), tableOutput()),
      converts("EveryByteConverts", AllBytes(), allBytesOutput()),
      converts("EndOfLineBecomesCrLf", Bytes({0x9B, 0x41, 0x9B}), Bytes({0x0D, 0x0A, 0x41, 0x0D, 0x0A})),
      converts("InverseLetterBecomesNormal", Bytes({0xC1}), Bytes({0x41})),
      converts("InverseHeartIsNotLookedUpAgain", Bytes({0x80}), Bytes({0x00})),
      converts("InverseBytesAreNotLookedUpAgain", Bytes({0x8D, 0x8E, 0x90, 0xE0, 0xFB, 0xFF}),
               Bytes({0x0D, 0x0E, 0x10, 0x60, 0x7B, 0x7F})),
      converts("SpadeStaysUnchanged", Bytes({0x7B}), Bytes({0x7B})),
      converts("PlainTextIsCopied", "Hello, Atari!", "Hello, Atari!"),
      converts("EmptyInputGivesEmptyOutput", std::string(), std::string()),
      {"ExistingOutfileIsTruncated", {"{in}", "{out}"}, "AB", std::string(50, 'z'),
       kBanner + kConverting + kEof, "", 0, std::string("AB")},
      {"FurtherArgumentsAreIgnored", {"{in}", "{out}", "more"}, "AB", {},
       kBanner + kConverting + kEof, "", 0, std::string("AB")},
      {"OneArgumentGivesUsage", {"{in}"}, "AB", {}, kBanner + "Usage: {self} infile outfile\n",
       "", 1, {}, true},
      {"NoArgumentGivesUsage", {}, {}, {}, kBanner + "Usage: {self} infile outfile\n", "", 1},
      {"MissingInfileCannotBeRead", {"{missing}", "{out}"}, {}, {},
       kBanner + "{self}: Could not open {missing} for read.\n", "", 1, {}, true},
      {"UnopenableOutfileCannotBeWritten", {"{in}", "{missing}"}, "AB", {},
       kBanner + "{self}: Could not open {missing} for write.\n", "", 1},
      // The infile named as outfile too is kept, not emptied.
      {"OutfileThatIsInfileIsNotOpenedAndKept", {"{out}", "{out}"}, {}, "A\x9B",
       kBanner + "{self}: Could not open {out} for write.\n", "", 1, std::string("A\x9B")},
      {"FullDiskEndsWithStatus3", {"{in}", "/dev/full"}, "AB", {},
       kBanner + kConverting + "{self}: Could not write /dev/full.\n", "", 3},
      // The file opens, but its first read fails.
      {"ReadErrorEndsWithStatus3", {"/proc/self/mem", "{out}"}, {}, {},
       kBanner + "Converting /proc/self/mem...\n{self}: Could not read /proc/self/mem.\n", "",
       3, std::string()},
      // A directory opens but gives no byte: it is refused before the outfile is touched.
      {"DirectoryAsInfileCannotBeOpenedForReadAndMakesNoOutfile", {"{subdir}", "{out}"}, {}, {},
       kBanner + "{self}: Could not open {subdir} for read.\n", "", 1, {}, true},
      {"DirectoryAsInfileLeavesTheOutfileAsItIs", {"{subdir}", "{out}"}, {}, "A\x9B",
       kBanner + "{self}: Could not open {subdir} for read.\n", "", 1, std::string("A\x9B")},
  };
}

class Tessaro : public testing::TestWithParam<Case> {};

TEST_P(Tessaro, Behaves) { tooltest::RunCase(TESSARO_PATH, GetParam()); }

// The row name becomes part of the test name, so it must be unique in the table and hold only
// letters, digits and underscores, or gtest rejects it.
INSTANTIATE_TEST_SUITE_P(Table, Tessaro, testing::ValuesIn(cases()),
                         [](const auto &row) { return row.param.name; });

// Argument 0 is printed as the system passes it, not as the file is named.
TEST(TessaroArgs, ProgramNameIsArgumentZero) {
  // RunProgram takes the file to start and the argument list separately, which lets argument 0
  // differ from the path. RunCase cannot show this, as it passes the program path for both.
  const tooltest::RunResult r = tooltest::RunProgram(TESSARO_PATH, {"TESSARO.EXE"});
  EXPECT_EQ(r.out, kBanner + "Usage: TESSARO.EXE infile outfile\n");
  EXPECT_EQ(r.status, 1);
}

// A full disk met in the middle of a large conversion.
TEST(TessaroFull, LargeInputToFullDiskEndsWithStatus3) {
  kvtest::TempDir dir("korvan-tools");
  // 1 << 20 is 1,048,576 bytes, more than usual stream buffers hold, so a write should fail while
  // input is still left. With the two bytes of the table's full-disk row, a buffered program may
  // notice only when it flushes.
  kvtest::writeFile(dir.file("in"), tooltest::Pattern(1 << 20));
  const tooltest::RunResult r =
      tooltest::RunProgram(TESSARO_PATH, {TESSARO_PATH, dir.file("in"), "/dev/full"});
  // No end-of-file line is expected: the error message must follow the converting line directly.
  EXPECT_EQ(r.out, kBanner + "Converting " + dir.file("in") + "...\n" + TESSARO_PATH +
                       ": Could not write /dev/full.\n");
  EXPECT_EQ(r.status, 3);
}

}  // namespace
