// sorvek end to end (with the mend: 0 after "Done.", 1 after usage and errors).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "tests/support/files.h"
#include "tests/support/fixtures.h"
#include "tests/support/tempdir.h"
#include "tool_case.h"

using tooltest::Case;
using tooltest::Pattern;

namespace {

const std::string kBanner = "\n\nAtari disk image converter 1.0 (ATR->XFD)\n";
const std::string kUsage = "\nUsage: sorvek file1.atr file2.xfd\n";
const std::string kHeader = Pattern(16, 99);

std::string counter(unsigned blocks) {
  std::string s;
  char line[32];
  for (unsigned i = 1; i <= blocks; ++i) {
    snprintf(line, sizeof line, "\rCopying sector:%X", i);
    s += line;
  }
  return s;
}

std::vector<Case> cases() {
  const std::string sd = Pattern(720 * 128, 1);
  const std::string block = Pattern(256, 2);
  const std::string keep = "an existing file2 stays as it is";
  return {
      {"SingleDensityCountsTo168AndEndsDone", {"{in}", "{out}"}, kHeader + sd, {},
       kBanner + counter(360) + "\nDone.\n", "", 0, sd},
      {"HeaderOnlyGivesEmptyFileWithoutCounter", {"{in}", "{out}"}, kHeader, {},
       kBanner + "\nDone.\n", "", 0, std::string()},
      {"ShortFileIsReadError", {"{in}", "{out}"}, kHeader.substr(0, 10), {},
       kBanner + "\nError reading {in}\n", "", 1, std::string()},
      {"EmptyFileIsReadError", {"{in}", "{out}"}, std::string(), {},
       kBanner + "\nError reading {in}\n", "", 1, std::string()},
      {"ShortRemainderIsReadErrorAfterFullBlocks", {"{in}", "{out}"},
       kHeader + block + block + block.substr(0, 128), {},
       kBanner + counter(2) + "\nError reading {in}\n", "", 1, block + block},
      {"NonAtrInputIsCopiedLessSixteenBytes", {"{in}", "{out}"}, "NOT AN ATR FILE!" + block, {},
       kBanner + counter(1) + "\nDone.\n", "", 0, block},
      {"ExistingFile2IsNotChanged", {"{in}", "{out}"}, kHeader + block, keep,
       kBanner + "\nError writing {out}\n", "", 1, keep},
      {"ExistingFile2WithHeaderOnlyInputIsDone", {"{in}", "{out}"}, kHeader, keep,
       kBanner + "\nDone.\n", "", 0, keep},
      {"OneArgumentGivesUsage", {"{in}"}, kHeader, {}, kBanner + kUsage, "", 1, {}, true},
      {"NoArgumentGivesUsage", {}, {}, {}, kBanner + kUsage, "", 1, {}, true},
      {"FurtherArgumentsAreIgnored", {"{in}", "{out}", "extra"}, kHeader + block, {},
       kBanner + counter(1) + "\nDone.\n", "", 0, block},
      {"MissingFile1CannotBeOpened", {"{missing}", "{out}"}, {}, {},
       kBanner + "\nCannot open {missing}\n", "", 1, {}, true},
      {"File2InMissingDirectoryCannotBeOpened", {"{in}", "{missing}"}, kHeader, {},
       kBanner + "\nCannot open {missing}\n", "", 1},
      {"DirectoryAsFile2CannotBeOpened", {"{in}", "{subdir}"}, kHeader, {},
       kBanner + "\nCannot open {subdir}\n", "", 1},
      // The file opens, but its first read fails.
      {"UnreadableFile1IsReadError", {"/proc/self/mem", "{out}"}, {}, {},
       kBanner + "\nError reading /proc/self/mem\n", "", 1, std::string()},
      // A directory opens but gives no byte: it is refused before file2 is made.
      {"DirectoryAsFile1CannotBeOpenedAndMakesNoFile2", {"{subdir}", "{out}"}, {}, {},
       kBanner + "\nCannot open {subdir}\n", "", 1, {}, true},
      {"DirectoryAsFile1LeavesAnExistingFile2AsItIs", {"{subdir}", "{out}"}, {}, keep,
       kBanner + "\nCannot open {subdir}\n", "", 1, keep},
  };
}

class Sorvek : public testing::TestWithParam<Case> {};

TEST_P(Sorvek, Behaves) { tooltest::RunCase(SORVEK_PATH, GetParam()); }

INSTANTIATE_TEST_SUITE_P(Table, Sorvek, testing::ValuesIn(cases()),
                         [](const auto &row) { return row.param.name; });

// A real double-density image whose first three sectors are 128 bytes long: the
// remainder after the full blocks is shorter than a block.
TEST(SorvekReal, DoubleDensityWithShortBootSectorsStopsAfterFullBlocks) {
  KORVAN_SKIP_WITHOUT_FIXTURES();
  const std::string image = kvtest::readFile(kvtest::sharedFixture("dos_dd_test1.atr"));
  ASSERT_EQ(image.size(), 16u + 3 * 128 + 717 * 256);
  const std::string body = image.substr(16);
  Case c{"", {"{in}", "{out}"}, image, {},
         kBanner + counter(718) + "\nError reading {in}\n", "", 1,
         body.substr(0, 718 * 256)};
  tooltest::RunCase(SORVEK_PATH, c);
}

TEST(SorvekReal, SingleDensityImageBecomesItsSectors) {
  KORVAN_SKIP_WITHOUT_FIXTURES();
  const std::string image = kvtest::readFile(kvtest::sharedFixture("dos_sd_test1.atr"));
  ASSERT_EQ(image.size(), 16u + 720 * 128);
  Case c{"", {"{in}", "{out}"}, image, {}, kBanner + counter(0x168) + "\nDone.\n", "", 0,
         image.substr(16)};
  tooltest::RunCase(SORVEK_PATH, c);
}

// The full disk: /dev/full exists, so it is opened without write access and the
// first write fails, as for every existing file2.
TEST(SorvekDevices, ExistingDeviceIsNeverWritten) {
  Case c{"", {"{in}", "/dev/full"}, kHeader + Pattern(256), {},
         kBanner + "\nError writing /dev/full\n", "", 1};
  tooltest::RunCase(SORVEK_PATH, c);
}

// An existing FIFO is an existing file2 too: it is not waited on for a writer,
// and the first write fails.
TEST(SorvekDevices, ExistingFifoIsNeitherWaitedOnNorWritten) {
  kvtest::TempDir dir("korvan-tools");
  const std::string in = dir.file("in.atr"), fifo = dir.file("fifo");
  kvtest::writeFile(in, kHeader + Pattern(256));
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  const tooltest::RunResult r = tooltest::RunProgram(SORVEK_PATH, {SORVEK_PATH, in, fifo});
  EXPECT_EQ(r.out, kBanner + "\nError writing " + fifo + "\n");
  EXPECT_EQ(r.status, 1);
}

}  // namespace
