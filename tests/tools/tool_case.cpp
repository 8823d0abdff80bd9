/*
 * Runs one table row against a real program and compares what comes back. RunCase makes a
 * temporary directory for the row, lays out the files it asks for, swaps the placeholders for real
 * paths, runs the program and then checks its output, status and outfile. Arguments and expected
 * texts go through the same expansion, so a row can be written before its directory exists. The
 * rest supplies rows that several converters share and builders of repeatable byte strings.
 */
#include "tool_case.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tests/support/files.h"
#include "tests/support/tempdir.h"

namespace tooltest {
namespace {

// The search goes on behind the inserted text, so a replacement that contains from is not replaced
// again. from must not be empty: an empty string is found at every position and the loop would not
// end.
std::string replaceAll(std::string s, const std::string &from, const std::string &to) {
  for (size_t at = 0; (at = s.find(from, at)) != std::string::npos; at += to.size())
    s.replace(at, from.size(), to);
  return s;
}

// The placeholders are replaced one after another, so a path put in early is searched for the
// later ones; no path may contain a placeholder's text.
struct Places {
  std::string self, in, out, subdir, missing;
  std::string expand(std::string s) const {
    s = replaceAll(s, "{self}", self);
    s = replaceAll(s, "{in}", in);
    s = replaceAll(s, "{out}", out);
    s = replaceAll(s, "{subdir}", subdir);
    return replaceAll(s, "{missing}", missing);
  }
};

}  // namespace

void RunCase(const std::string &program, const Case &c) {
  kvtest::TempDir dir("korvan-tools");
  const Places p{program, dir.file("in"), dir.file("out"), dir.file("subdir"),
                 dir.file("nosuch/file")};
  ASSERT_EQ(mkdir(p.subdir.c_str(), 0755), 0);
  if (c.input) kvtest::writeFile(p.in, *c.input);
  if (c.existingOut) kvtest::writeFile(p.out, *c.existingOut);

  // Argument 0 is the program path itself, the same text {self} expands to, so messages that begin
  // with it can be compared.
  std::vector<std::string> argv{program};
  for (const std::string &a : c.args) argv.push_back(p.expand(a));
  const RunResult r = RunProgram(program, argv);

  EXPECT_EQ(r.out, p.expand(c.expectStdout)) << "standard output";
  EXPECT_EQ(r.err, p.expand(c.expectStderr)) << "standard error";
  EXPECT_EQ(r.status, c.expectStatus) << "exit status";
  if (c.expectOutFile) {
    // The ASSERT leaves RunCase here, since a missing file has no bytes to compare.
    ASSERT_TRUE(kvtest::fileExists(p.out)) << "output file missing";
    const std::string got = kvtest::readFile(p.out);
    EXPECT_EQ(got.size(), c.expectOutFile->size()) << "output size";
    // Hex shows which bytes differ; for more than 4096 bytes the failure just says that they do.
    if (got.size() <= 4096) {
      EXPECT_EQ(Hex(got), Hex(*c.expectOutFile)) << "output bytes";
    } else {
      EXPECT_TRUE(got == *c.expectOutFile) << "output bytes differ";
    }
  }
  if (c.expectNoOutFile) {
    EXPECT_FALSE(kvtest::fileExists(p.out)) << "output file was created";
  }
}

// As expected outfile, {} asks for no check, while std::string() demands a file that exists and is
// empty: in the read error row the outfile has been opened by the time the read fails.
std::vector<Case> ConverterContractCases(const std::string &input, const std::string &output) {
  const std::string usage = "Usage: {self} infile outfile\n";
  return {
      {"NoArgumentGivesUsage", {}, {}, {}, "", usage, 1},
      {"OneArgumentGivesUsage", {"{in}"}, input, {}, "", usage, 1, {}, true},
      {"MissingInfileCannotBeRead", {"{missing}", "{out}"}, {}, {}, "",
       "{self}: Could not open {missing} for read.\n", 1, {}, true},
      {"UnopenableOutfileCannotBeWritten", {"{in}", "{missing}"}, input, {}, "",
       "{self}: Could not open {missing} for write.\n", 2},
      // The infile named as outfile too is kept, not emptied.
      {"OutfileThatIsInfileIsNotOpenedAndKept", {"{out}", "{out}"}, {}, input, "",
       "{self}: Could not open {out} for write.\n", 2, input},
      {"DirectoryAsInfileCannotBeReadAndLeavesTheOutfile", {"{subdir}", "{out}"}, {}, std::string("kept"), "",
       "{self}: Could not open {subdir} for read.\n", 1, std::string("kept")},
      {"ExistingOutfileIsReplaced", {"{in}", "{out}"}, input, std::string(100, 'x'), "", "", 0, output},
      {"FurtherArgumentsAreIgnored", {"{in}", "{out}", "more"}, input, {}, "", "", 0, output},
      {"FullDiskEndsWithStatus3", {"{in}", "/dev/full"}, input, {}, "", "{self}: Could not write /dev/full.\n", 3},
      // The file opens, but its first read fails.
      {"ReadErrorEndsWithStatus3", {"/proc/self/mem", "{out}"}, {}, {}, "",
       "{self}: Could not read /proc/self/mem.\n", 3, std::string()},
  };
}

std::string Bytes(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s += static_cast<char>(b);
  return s;
}

std::string AllBytes() {
  std::string s;
  // The counter is an int because a char could not reach 256 and the loop would not end.
  for (int b = 0; b < 256; ++b) s += static_cast<char>(b);
  return s;
}

// The same size and seed give the same bytes, and a longer pattern begins with the shorter one.
// Unsigned arithmetic wraps at 32 bits; bits 16 to 23 are taken because the low bits of such a
// generator repeat after a few steps.
std::string Pattern(size_t size, unsigned seed) {
  std::string s(size, '\0');
  unsigned x = seed * 2654435761u + 12345u;
  for (size_t i = 0; i < size; ++i) {
    x = x * 1103515245u + 12345u;
    s[i] = static_cast<char>(x >> 16);
  }
  return s;
}

}  // namespace tooltest
