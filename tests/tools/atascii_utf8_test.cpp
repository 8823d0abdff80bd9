// atascii-utf8 end to end: ATASCII text in, UTF-8 text with LF line ends out.
#include <gtest/gtest.h>

#include "tool_case.h"

using tooltest::AllBytes;
using tooltest::Bytes;
using tooltest::Case;

namespace {

// The Atari characters of 00h-7Fh as they are to be read, in code order.
const std::string kGraphics00 = "♥├⎹┘┤┐╱╲◢▗◣▝▘⎺⎽▖";
// Every character here is several bytes in UTF-8, so an index into this string is a byte offset
// and not a code: the escape sign stands for 1Bh, the twelfth character, but must be looked up
// with find().
const std::string kGraphics10 = "♣┌─┼•▄⎸┬┴▌└␛↑↓←→";
// These 64 codes, 20h to 5Fh, are plain ASCII and come out byte for byte, with the blank first.
const std::string kPrintable20 =
    " !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_";
// The letters a to z sit at 61h-7Ah; around them 60h, 7Bh and 7Dh-7Fh become symbols, while the
// bar at 7Ch stays ASCII.
const std::string kLetters60 = "♦abcdefghijklmnopqrstuvwxyz♠|🢰◀▶";

// 00h-7Fh, then 80h-FFh as the same characters, with 9Bh a line feed.
std::string allBytesOutput() {
  // The four tables cover 16 + 16 + 64 + 32 codes, which makes the 128 of one half.
  const std::string normal = kGraphics00 + kGraphics10 + kPrintable20 + kLetters60;
  // 9Bh is 1Bh with the inverse bit set, so the escape sign is cut out here and a line feed put in
  // its place. The cut skips the sign's whole UTF-8 size; skipping one byte would leave broken
  // text behind.
  const std::string inverse = kGraphics00 + kGraphics10.substr(0, kGraphics10.find("␛")) + "\n" +
                              kGraphics10.substr(kGraphics10.find("␛") + std::string("␛").size()) +
                              kPrintable20 + kLetters60;
  // The order must follow AllBytes(), whose output is compared as one string.
  return normal + inverse;
}

// A row for a conversion that succeeds: no outfile beforehand, nothing on either standard stream,
// status 0, and the outfile's exact bytes last.
Case converts(std::string name, std::string in, std::string out) {
  return {std::move(name), {"{in}", "{out}"}, std::move(in), {}, "", "", 0, std::move(out)};
}

// The failure rows pin the exit statuses apart: 1 for missing arguments or an infile that cannot
// be opened, 2 for an outfile that cannot be opened, 3 when reading or writing fails after both
// are open.
std::vector<Case> cases() {
  // As kvdisk says it: the program's name, what is missing, where the help is.
  const std::string tryHelp = "Try 'atascii-utf8 --help'.\n";
  return {
      converts("EveryByteConverts", AllBytes(), allBytesOutput()),
      converts("EndOfLineBecomesLineFeed", Bytes({0x9B, 0x41, 0x9B}), "\nA\n"),
      converts("InverseLetterBecomesNormal", Bytes({0xC1, 0xE1}), "Aa"),
      converts("InverseGraphicsBecomeTheirNormalCharacters", Bytes({0x80, 0x92, 0x9C, 0xFD}),
               "♥─↑🢰"),
      converts("EscapeIsNoEndOfLine", Bytes({0x1B}), "␛"),
      converts("ClearScreenArrowTakesFourBytes", Bytes({0x7D}), Bytes({0xF0, 0x9F, 0xA2, 0xB0})),
      converts("BackslashCaretUnderscoreAndBarStayAscii", "\\^_|", "\\^_|"),
      converts("PlainTextIsCopied", "Hello, Atari!", "Hello, Atari!"),
      converts("EmptyInputGivesEmptyOutput", std::string(), std::string()),
      {"ExistingOutfileIsTruncated",
       {"{in}", "{out}"},
       "AB",
       std::string(50, 'z'),
       "",
       "",
       0,
       std::string("AB")},
      {"FurtherArgumentsAreIgnored",
       {"{in}", "{out}", "more"},
       "A\x9B",
       {},
       "",
       "",
       0,
       std::string("A\n")},
      {"NoArgumentGivesUsage", {}, {}, {}, "", "atascii-utf8: missing infile and outfile\n" + tryHelp, 1},
      {"OneArgumentGivesUsage", {"{in}"}, "AB", {}, "", "atascii-utf8: missing outfile\n" + tryHelp, 1, {}, true},
      {"MissingInfileCannotBeRead",
       {"{missing}", "{out}"},
       {},
       {},
       "",
       "atascii-utf8: Could not open {missing} for read.\n",
       1,
       {},
       true},
      {"UnopenableOutfileCannotBeWritten",
       {"{in}", "{missing}"},
       "AB",
       {},
       "",
       "atascii-utf8: Could not open {missing} for write.\n",
       2},
      // The infile named as outfile too is kept, not emptied.
      {"OutfileThatIsInfileIsNotOpenedAndKept",
       {"{out}", "{out}"},
       {},
       "A\x9B",
       "",
       "atascii-utf8: Could not open {out} for write.\n",
       2,
       std::string("A\x9B")},
      {"DirectoryAsInfileCannotBeReadAndLeavesTheOutfile",
       {"{subdir}", "{out}"},
       {},
       "A\x9B",
       "",
       "atascii-utf8: Could not open {subdir} for read.\n",
       1,
       std::string("A\x9B")},
      {"FullDiskEndsWithStatus3",
       {"{in}", "/dev/full"},
       "AB",
       {},
       "",
       "atascii-utf8: Could not write /dev/full.\n",
       3},
      // The file opens, but its first read fails.
      {"ReadErrorEndsWithStatus3",
       {"/proc/self/mem", "{out}"},
       {},
       {},
       "",
       "atascii-utf8: Could not read /proc/self/mem.\n",
       3,
       std::string()},
  };
}

class AtasciiUtf8 : public testing::TestWithParam<Case> {};

TEST_P(AtasciiUtf8, Behaves) { tooltest::RunCase(ATASCII_UTF8_PATH, GetParam()); }

// GoogleTest builds the test's name from the row's, so row names must be unique and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, AtasciiUtf8, testing::ValuesIn(cases()),
                         [](const auto &row) { return row.param.name; });

}  // namespace
