// Brakken end to end. Every row names the sourcefile {in} and, when it
// asks for a repaired copy, the destfile {out}.
#include <cstdarg>
#include <gtest/gtest.h>

#include "tests/support/files.h"
#include "tests/support/fixtures.h"
#include "tests/support/tempdir.h"
#include "tool_case.h"

using tooltest::Bytes;
using tooltest::Case;
using tooltest::Pattern;

namespace {

// Expected on the error stream, alone when the number of arguments is wrong and after the message
// when a file cannot be opened.
const std::string kUsage =
    "Brakken version 2.2\nAtari binary load file analysis and repair\n"
    "Usage:  brakken sourcefile [destfile]\n";
// The two bytes that open an Atari binary load file. A repaired copy begins with them once,
// however often they occur in the source.
const std::string kFF = Bytes({0xFF, 0xFF});
const std::string kBinary = "Binary file:  {in}\n";
// These four lines follow the Start line of the block they speak of. Which one is expected depends
// on where the new block lies against the data already loaded: directly after it, directly before
// it, within it, or across one of its ends.
const std::string kMerge = "\t\tBlock merges with a previous block\n";
const std::string kMergeBack = "\t\tBlock merges with a previous block (unexpected ordering)\n";
const std::string kComplete = "\t\tWarning:  Completely overlaps a previous block--merged\n";
const std::string kPartial = "\t\tWarning:  Partially overlaps a previous block--merged\n";

// A 16-bit word with the low byte first, as the 6502 stores it: 2E0h becomes E0h 02h. The high
// byte is not masked, so w must not exceed FFFFh.
std::string le(unsigned w) { return Bytes({static_cast<int>(w & 0xFF), static_cast<int>(w >> 8)}); }

// A load block header and its data.
std::string block(unsigned start, unsigned end, const std::string &data) {
  return le(start) + le(end) + data;
}
// Generated data of the length that the range asks for. Both addresses belong to the block, so
// 2000h-2003h takes 4 bytes. The start is added to the seed so that blocks at different addresses
// are generated from different seeds.
std::string block(unsigned start, unsigned end, unsigned seed = 0) {
  return block(start, end, Pattern(end - start + 1, seed + start));
}

// Lets the compiler check the arguments against the format, as it does for printf itself.
__attribute__((format(printf, 1, 2)))
std::string line(const char *fmt, ...) {
  // Longer text would be cut off at 199 characters; the lines built here are far shorter because
  // {in} is still unexpanded.
  char s[200];
  va_list args;
  va_start(args, fmt);
  vsnprintf(s, sizeof s, fmt, args);
  va_end(args);
  return s;
}
// Takes the length separately for ranges where it is not end - start + 1, such as one whose end
// lies below its start. Addresses are printed in decimal: 2000h-2003h gives Start 8192, End 8195,
// Length 4.
std::string startLine(unsigned start, unsigned end, unsigned long length) {
  return line("{in}:  Start:  %lu\tEnd:  %lu\tLength  %lu\n", (unsigned long)start, (unsigned long)end, length);
}
// For ordinary ranges only: end must not be below start, or the unsigned difference wraps round.
std::string startLine(unsigned start, unsigned end) {
  return startLine(start, end, end - start + 1);
}
std::string runAt(unsigned a) { return line("{in}:  Run at:  %u\n", a); }
std::string initAt(unsigned a) { return line("{in}:  Init at:  %u\n", a); }

// A run that writes a copy and ends with status 0 and an empty error stream. Damage found in the
// source is reported on standard output and does not change the status. The first output line is
// added here, so out begins with what follows it.
Case repair(std::string name, std::string input, std::string out, std::string dest) {
  return Case{std::move(name), {"{in}", "{out}"}, std::move(input), {},
              kBinary + out, "", 0, std::move(dest)};
}

std::vector<Case> cases() {
  std::vector<Case> t;
  // Two different four-byte fillings, so that a row shows which block's data went where.
  const std::string a = Pattern(4, 1), b = Pattern(4, 2);

  t.push_back(repair("AdjacentBlocksMerge", kFF + block(0x2000, 0x2003, a) + block(0x2004, 0x2007, b),
                     startLine(0x2000, 0x2003) + startLine(0x2004, 0x2007) + kMerge,
                     kFF + block(0x2000, 0x2007, a + b)));
  // The copy holds the data in address order, although the higher block came first in the file.
  t.push_back(repair("BlockBeforeAnEarlierOneMergesWithUnexpectedOrdering",
                     kFF + block(0x2004, 0x2007, b) + block(0x2000, 0x2003, a),
                     startLine(0x2004, 0x2007) + startLine(0x2000, 0x2003) + kMergeBack,
                     kFF + block(0x2000, 0x2007, a + b)));
  // What is loaded later overwrites what was there, as in the Atari's memory: "xy" replaces "CD"
  // at 2002h-2003h and the outer range stays as it was.
  t.push_back(repair("BlockInsideAnEarlierOneOverlapsCompletelyAndWins",
                     kFF + block(0x2000, 0x2007, "ABCDEFGH") + block(0x2002, 0x2003, "xy"),
                     startLine(0x2000, 0x2007) + startLine(0x2002, 0x2003) + kComplete,
                     kFF + block(0x2000, 0x2007, "ABxyEFGH")));
  // The ranges share 2004h-2005h, where the later "ef" wins over "EF"; the result reaches from the
  // lower start to the higher end.
  t.push_back(repair("BlockOverTheStartOfAnEarlierOneOverlapsPartially",
                     kFF + block(0x2004, 0x2007, "EFGH") + block(0x2002, 0x2005, "cdef"),
                     startLine(0x2004, 0x2007) + startLine(0x2002, 0x2005) + kPartial,
                     kFF + block(0x2002, 0x2007, "cdefGH")));
  // The same from the other side: "cd" of the later block replaces "CD" at 2002h-2003h and the
  // range grows to 2005h.
  t.push_back(repair("BlockOverTheEndOfAnEarlierOneOverlapsPartially",
                     kFF + block(0x2000, 0x2003, "ABCD") + block(0x2002, 0x2005, "cdef"),
                     startLine(0x2000, 0x2003) + startLine(0x2002, 0x2005) + kPartial,
                     kFF + block(0x2000, 0x2005, "ABcdef")));
  // With a gap between them the blocks keep the order of the file; they are not sorted by address.
  t.push_back(repair("SeparateBlocksStaySeparateInOrder",
                     kFF + block(0x3000, 0x3003, a) + block(0x2000, 0x2003, b),
                     startLine(0x3000, 0x3003) + startLine(0x2000, 0x2003),
                     kFF + block(0x3000, 0x3003, a) + block(0x2000, 0x2003, b)));
  // The word at 2E0h is where the Atari starts the program once the whole file is loaded, so its
  // block can move to the end without a change in effect.
  t.push_back(repair("RunAddressEarlyGoesToTheEnd",
                     kFF + block(0x2E0, 0x2E1, le(0x2000)) + block(0x2000, 0x2003, a),
                     runAt(0x2000) + startLine(0x2000, 0x2003),
                     kFF + block(0x2000, 0x2003, a) + block(0x2E0, 0x2E1, le(0x2000))));
  // Loading would leave only the last word in 2E0h, so the copy has a single run block, with
  // 2002h.
  t.push_back(repair("SecondRunAddressIsReportedAndTheLastOneKept",
                     kFF + block(0x2E0, 0x2E1, le(0x2000)) + block(0x2000, 0x2003, a) +
                         block(0x2E0, 0x2E1, le(0x2002)),
                     runAt(0x2000) + startLine(0x2000, 0x2003) +
                         "{in}:  Unexpected second run address\n" + runAt(0x2002),
                     kFF + block(0x2000, 0x2003, a) + block(0x2E0, 0x2E1, le(0x2002))));
  // The word at 2E2h is called as soon as its block is loaded. The code it calls must already be
  // in memory, so this block keeps its place between the others, unlike a run address.
  t.push_back(repair("InitAddressKeepsEarlierBlocksBeforeItAndLaterOnesAfter",
                     kFF + block(0x3000, 0x3001, "AB") + block(0x3100, 0x3101, "CD") +
                         block(0x2E2, 0x2E3, le(0x3000)) + block(0x3200, 0x3201, "EF"),
                     startLine(0x3000, 0x3001) + startLine(0x3100, 0x3101) + initAt(0x3000) +
                         startLine(0x3200, 0x3201),
                     kFF + block(0x3000, 0x3001, "AB") + block(0x3100, 0x3101, "CD") +
                         block(0x2E2, 0x2E3, le(0x3000)) + block(0x3200, 0x3201, "EF")));
  // Both init blocks stay behind the code they call, while the run block between them moves behind
  // everything.
  t.push_back(repair("RunAndInitBeforeTheEndOfOneFileKeepTheirOrder",
                     kFF + block(0x2000, 0x2001, "ab") + block(0x2E2, 0x2E3, le(0x2000)) +
                         block(0x2E0, 0x2E1, le(0x2100)) + block(0x2100, 0x2101, "cd") +
                         block(0x2E2, 0x2E3, le(0x2100)),
                     startLine(0x2000, 0x2001) + initAt(0x2000) + runAt(0x2100) +
                         startLine(0x2100, 0x2101) + initAt(0x2100),
                     kFF + block(0x2000, 0x2001, "ab") + block(0x2E2, 0x2E3, le(0x2000)) +
                         block(0x2100, 0x2101, "cd") + block(0x2E2, 0x2E3, le(0x2100)) +
                         block(0x2E0, 0x2E1, le(0x2100))));
  {
    // 2D0h-2EFh spans both addresses: the part below, the init part with what
    // follows it, and the run address last.
    std::string data = Pattern(32, 7);
    // Offset 10h is address 2E0h in a block that starts at 2D0h: the run address 2000h, then the
    // init address 3000h.
    data.replace(0x10, 4, le(0x2000) + le(0x3000));
    // The copy has three blocks: 16 bytes below 2E0h, 14 bytes from 2E2h (offset 18) to 2EFh, and
    // the two run bytes (offset 16) last. The part from 2E4h on is reported separately but joins
    // the init address in one block.
    t.push_back(repair("BlockSpanningRunAndInitIsSplit", kFF + block(0x2D0, 0x2EF, data),
                       runAt(0x2000) + startLine(0x2D0, 0x2DF) + initAt(0x3000) +
                           startLine(0x2E4, 0x2EF) + kMergeBack,
                       kFF + block(0x2D0, 0x2DF, data.substr(0, 16)) +
                           block(0x2E2, 0x2EF, data.substr(18)) +
                           block(0x2E0, 0x2E1, data.substr(16, 2))));
  }
  // 2DFh is the last address before the run address, so nothing is split off and no run line
  // appears.
  t.push_back(repair("BlockBelowTheRunAddressIsOrdinary", kFF + block(0x2D0, 0x2DF, 3),
                     startLine(0x2D0, 0x2DF), kFF + block(0x2D0, 0x2DF, 3)));
  // Only the low byte 33h is loaded, at 2E0h. The missing high byte counts as 0, which makes the
  // address 0033h, and the copy contains that zero: its block ends at 2E1h and has four bytes.
  t.push_back(repair("PartialRunAddressUsesTheZeroFilledImage",
                     kFF + block(0x2DE, 0x2E0, "\x11\x22\x33"),
                     "{in}:  Warning:  Partial run address\n" + runAt(0x33) +
                         startLine(0x2DE, 0x2DF) + kMerge,
                     kFF + block(0x2DE, 0x2E1, Bytes({0x11, 0x22, 0x33, 0}))));
  // Here only the high byte 44h is present, at 2E3h, so the address reads 4400h. The copy keeps
  // the three bytes as they were and does not add 2E2h.
  t.push_back(repair("PartialInitAddressIsWarned", kFF + block(0x2E3, 0x2E5, "\x44\x55\x66"),
                     "{in}:  Warning:  Partial init address\n" + initAt(0x4400) +
                         startLine(0x2E4, 0x2E5) + kMergeBack,
                     kFF + block(0x2E3, 0x2E5, "\x44\x55\x66")));
  // The four zeros could be taken for the header of a block from 0 to 0; they are counted as fill
  // and left out of the copy.
  t.push_back(repair("GarbageFillOfZerosIsDropped",
                     kFF + block(0x2000, 0x2003, a) + Bytes({0, 0, 0, 0}),
                     startLine(0x2000, 0x2003) +
                         "{in}:  Apparent garbage fill at end of file (4 bytes)\n",
                     kFF + block(0x2000, 0x2003, a)));
  // Nine bytes are more than one block header of four, so the count has to include the rest of the
  // file.
  t.push_back(repair("GarbageFillOfEofBytesCountsToTheEnd",
                     kFF + block(0x2000, 0x2003, a) + std::string(9, '\x1A'),
                     startLine(0x2000, 0x2003) +
                         "{in}:  Apparent garbage fill at end of file (9 bytes)\n",
                     kFF + block(0x2000, 0x2003, a)));
  // 3000h-3063h needs 100 bytes and 60 are there, so 40 are missing. The Start line still shows
  // the full length, but none of the block reaches the copy.
  t.push_back(repair("TruncatedBlockIsDroppedWithItsData",
                     kFF + block(0x2000, 0x2003, a) + le(0x3000) + le(0x3063) + Pattern(60),
                     startLine(0x2000, 0x2003) + startLine(0x3000, 0x3063) +
                         "\t\tTruncated file:  missing data in load block (40 bytes missing)\n",
                     kFF + block(0x2000, 0x2003, a)));
  // 2000h - 2010h + 1 is -15, which is 65521 in 16 bits. No data can be assigned to such a range,
  // so the five bytes after it are only counted and the copy ends with the block before.
  t.push_back(repair("EndBelowStartStopsTheAnalysis",
                     kFF + block(0x2000, 0x2003, a) + le(0x2010) + le(0x2000) + "12345",
                     startLine(0x2000, 0x2003) + startLine(0x2010, 0x2000, 65521) +
                         "{in}:  Error:  5 bytes in file after invalid load range\n",
                     kFF + block(0x2000, 0x2003, a)));
  // Files joined end to end have such a header in the middle. Reading goes on behind it, and the
  // copy leaves it out.
  t.push_back(repair("SecondHeaderIsReportedAndSkipped",
                     kFF + block(0x2000, 0x2003, a) + kFF + block(0x3000, 0x3003, b),
                     startLine(0x2000, 0x2003) + "{in}:  Unexpected second 0xffff format header\n" +
                         startLine(0x3000, 0x3003),
                     kFF + block(0x2000, 0x2003, a) + block(0x3000, 0x3003, b)));
  // One byte is left where a two-byte address should begin; the blocks before it are still
  // written.
  t.push_back(repair("EndOfFileInStartAddress", kFF + block(0x2000, 0x2003, a) + "\x01",
                     startLine(0x2000, 0x2003) +
                         "{in}:  Unexpected end of file in load range start address\n",
                     kFF + block(0x2000, 0x2003, a)));
  // The second header is accepted first, and the missing address after it is then reported on a
  // line of its own.
  t.push_back(repair("EndOfFileAfterSecondHeader", kFF + block(0x2000, 0x2003, a) + kFF,
                     startLine(0x2000, 0x2003) + "{in}:  Unexpected second 0xffff format header\n" +
                         "{in}:  Unexpected end of file in load range start address\n",
                     kFF + block(0x2000, 0x2003, a)));
  // The start address is complete but the end address has one byte only. No block was finished, so
  // the copy is the bare two-byte header.
  t.push_back(repair("EndOfFileInEndAddress", kFF + le(0x2000) + "\x03",
                     "{in}:  Unexpected end of file in load range end address\n", kFF));
  t.push_back(repair("OnlyTheHeaderGivesTheBinaryFileLineOnly", kFF, "", kFF));
  {
    // The whole-memory block (its 16-bit length would be 0) counts 65536 bytes and
    // is split around the run and init addresses like any spanning block.
    std::string mem = Pattern(65536, 5);
    // The block starts at 0, so offsets and addresses are the same here.
    mem.replace(0x2E0, 4, le(0x6000) + le(0x7000));
    // The part below the run address has 2E0h = 736 bytes, and the part from 2E4h to the top has
    // 65536 - 740 = 64796. In the copy the init address and the upper part form one block from
    // 2E2h.
    t.push_back(repair("WholeMemoryBlockIsSixtyFourKilobytes", kFF + block(0, 0xFFFF, mem),
                       runAt(0x6000) + startLine(0, 0x2DF, 736) + initAt(0x7000) +
                           startLine(0x2E4, 0xFFFF, 65536 - 0x2E4) + kMergeBack,
                       kFF + block(0, 0x2DF, mem.substr(0, 0x2E0)) +
                           block(0x2E2, 0xFFFF, mem.substr(0x2E2)) +
                           block(0x2E0, 0x2E1, mem.substr(0x2E0, 2))));
    // 65536 - 10 bytes are missing; a length kept in 16 bits would start from 0 instead.
    t.push_back(repair("TruncatedWholeMemoryBlockMisses65526Bytes",
                       kFF + le(0) + le(0xFFFF) + Pattern(10),
                       startLine(0, 0xFFFF, 65536) +
                           "\t\tTruncated file:  missing data in load block (65526 bytes missing)\n",
                       kFF));
  }
  // Ranges at the two ends of memory do not meet through a 16-bit wrap-around.
  t.push_back(repair("TopOfMemoryDoesNotMergeWithZeroPage",
                     kFF + block(0xFFF0, 0xFFFF, a + a + a + a) + block(0, 3, b),
                     startLine(0xFFF0, 0xFFFF) + startLine(0, 3),
                     kFF + block(0xFFF0, 0xFFFF, a + a + a + a) + block(0, 3, b)));
  // The same two blocks in the other order, so that the test for a block directly before an
  // earlier one is covered as well.
  t.push_back(repair("ZeroPageDoesNotMergeWithTopOfMemory",
                     kFF + block(0, 3, b) + block(0xFFF0, 0xFFFF, a + a + a + a),
                     startLine(0, 3) + startLine(0xFFF0, 0xFFFF),
                     kFF + block(0, 3, b) + block(0xFFF0, 0xFFFF, a + a + a + a)));

  // Analysis without a destfile prints the same and writes nothing.
  t.push_back({"AnalysisOnlyWritesNothing", {"{in}"},
               kFF + block(0x2000, 0x2003, a) + block(0x2004, 0x2007, b), {},
               kBinary + startLine(0x2000, 0x2003) + startLine(0x2004, 0x2007) + kMerge, "", 0,
               {}, true});
  // Errors before the analysis.
  t.push_back({"NotABinaryFile", {"{in}", "{out}"}, "Hello, Atari\n", {},
               "{in}: Not an Atari 8-bit binary load format file\n", "", 1, {}, true});
  // This message goes to standard output, unlike the usage text, and no destfile is expected.
  t.push_back({"EmptyFileIsNotABinaryFile", {"{in}", "{out}"}, std::string(), {},
               "{in}: Not an Atari 8-bit binary load format file\n", "", 1, {}, true});
  // A single FFh is the first half of the header and not enough.
  t.push_back({"HalfAHeaderIsNotABinaryFile", {"{in}"}, "\xFF", {},
               "{in}: Not an Atari 8-bit binary load format file\n", "", 1});
  t.push_back({"NoArgumentGivesUsage", {}, {}, {}, "", kUsage, 1});
  // The source is a proper file here, so it is the surplus argument alone that gives the usage
  // text.
  t.push_back({"ThreeArgumentsGiveUsage", {"{in}", "{out}", "x"}, kFF, {}, "", kUsage, 1, {}, true});
  // The message and the usage text come together on the error stream, with a blank line between
  // them.
  t.push_back({"MissingSourceCannotBeOpened", {"{missing}", "{out}"}, {}, {}, "",
               "{missing}:  Unable to open file\n\n" + kUsage, 1, {}, true});
  t.push_back({"DirectoryAsSourceCannotBeOpened", {"{subdir}"}, {}, {}, "",
               "{subdir}:  Unable to open file\n\n" + kUsage, 1});
  // The "Binary file" line is already out but no Start line follows: the destfile is opened after
  // the header check and before the analysis.
  t.push_back({"UnopenableDestfile", {"{in}", "{missing}"}, kFF + block(0x2000, 0x2003), {},
               kBinary, "{missing}:  Unable to open file\n\n" + kUsage, 1});
  // The output is that of any destfile that cannot be opened. That the bytes stay as they were is
  // checked by SameFileAsDestfileIsLeftUnchanged.
  t.push_back({"DestfileSameAsSourceIsRefusedAndSourceKept", {"{in}", "{in}"},
               kFF + block(0x2000, 0x2003, a), {}, kBinary,
               "{in}:  Unable to open file\n\n" + kUsage, 1});
  // A destfile that cannot be written whole is reported after the analysis: a
  // small copy fails when it is closed, a large one while it is written.
  t.push_back({"FullDiskForDestfileIsReported", {"{in}", "/dev/full"},
               kFF + block(0x2000, 0x2003, a), {}, kBinary + startLine(0x2000, 0x2003),
               "/dev/full:  Unable to write file\n", 1});
  // 2000h-9FFFh is 32768 bytes, and with the adjacent block at A000h the copy has a single block
  // of 32772.
  t.push_back({"FullDiskForALargeDestfileIsReported", {"{in}", "/dev/full"},
               kFF + block(0x2000, 0x9FFF) + block(0xA000, 0xA003, a), {},
               kBinary + startLine(0x2000, 0x9FFF) + startLine(0xA000, 0xA003) + kMerge,
               "/dev/full:  Unable to write file\n", 1});
  // The copy has only 10 bytes (header, two addresses, four data bytes), so anything left of the
  // 100 old ones would show.
  t.push_back({"ExistingDestfileIsReplaced", {"{in}", "{out}"}, kFF + block(0x2000, 0x2003, a),
               std::string(100, 'x'), kBinary + startLine(0x2000, 0x2003), "", 0,
               kFF + block(0x2000, 0x2003, a)});
  return t;
}

class Brakken : public testing::TestWithParam<Case> {};

TEST_P(Brakken, Behaves) { tooltest::RunCase(BRAKKEN_PATH, GetParam()); }

INSTANTIATE_TEST_SUITE_P(Table, Brakken, testing::ValuesIn(cases()),
                         [](const auto &row) { return row.param.name; });

TEST(BrakkenSource, SameFileAsDestfileIsLeftUnchanged) {
  kvtest::TempDir dir("korvan-tools");
  const std::string src = dir.file("game.xex");
  const std::string bytes = kFF + block(0x2000, 0x2003);
  kvtest::writeFile(src, bytes);
  tooltest::RunProgram(BRAKKEN_PATH, {BRAKKEN_PATH, src, src});
  // Compares the file itself, since the program's output cannot show whether the source was
  // changed.
  EXPECT_EQ(kvtest::readFile(src), bytes);
}

// A real game: its run address block comes first; the repaired copy moves it to
// the end and keeps the one code block.
TEST(BrakkenReal, AirDefenseRunAddressMovesToTheEnd) {
  KORVAN_SKIP_WITHOUT_FIXTURES();
  const std::string game = kvtest::readFile(kvtest::sharedFixture("air_defense_v18.xex"));
  ASSERT_EQ(game.size(), 3040u);
  // The six bytes after the header: two addresses and the run address. The assertions on this and
  // on the next block header make sure that the fixture has the layout on which the expected copy
  // is built.
  const std::string runBlock = game.substr(2, 6);
  ASSERT_EQ(runBlock, block(0x2E0, 0x2E1, le(0x6000)));
  const std::string codeBlock = game.substr(8);
  ASSERT_EQ(codeBlock.substr(0, 4), le(0x6000) + le(0x6BD3));
  // 6000h-6BD3h is 24576-27603, 3028 bytes; with 4 address bytes, the 6 bytes of the run block and
  // the header that makes the 3040 of the file. The name stays empty because the row is run
  // directly and names no test.
  Case c = repair("", game, runAt(24576) + startLine(24576, 27603, 3028),
                  kFF + codeBlock + runBlock);
  tooltest::RunCase(BRAKKEN_PATH, c);
}

// A repaired file is a clean file: analysing it again gives no warnings, and
// repairing it again gives the same bytes.
TEST(BrakkenReal, RepairedCopyIsStable) {
  KORVAN_SKIP_WITHOUT_FIXTURES();
  kvtest::TempDir dir("korvan-tools");
  const std::string once = dir.file("once.xex"), twice = dir.file("twice.xex");
  const std::string src = kvtest::sharedFixture("air_defense_v18.xex");
  // The first pass must succeed, or the second would have no file to read.
  ASSERT_EQ(tooltest::RunProgram(BRAKKEN_PATH, {BRAKKEN_PATH, src, once}).status, 0);
  const tooltest::RunResult r = tooltest::RunProgram(BRAKKEN_PATH, {BRAKKEN_PATH, once, twice});
  EXPECT_EQ(r.status, 0);
  // The program is run directly here, so the expected text has the real path instead of {in}. The
  // run address now comes after the block, in the order in which the first pass wrote them.
  EXPECT_EQ(r.out, "Binary file:  " + once + "\n" + once +
                       ":  Start:  24576\tEnd:  27603\tLength  3028\n" + once +
                       ":  Run at:  24576\n");
  EXPECT_EQ(kvtest::readFile(twice), kvtest::readFile(once));
}

}  // namespace
