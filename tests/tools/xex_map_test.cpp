// xex-map end to end: a binary load file in, its map out: the segments, the init
// and run vectors, and Brakken's findings, which must be Brakken's own on the same
// file (the real ones too).
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

#include "realfiles.h"
#include "tests/support/files.h"
#include "tests/support/fixtures.h"
#include "tests/support/tempdir.h"
#include "tool_case.h"

using tooltest::Bytes;
using tooltest::Case;
using tooltest::Pattern;

namespace {

// Opens a load file, and may stand again before a later block, where Brakken reports it as a
// second header.
const std::string kFF = Bytes({0xFF, 0xFF});
const std::string kNotLoadFile = "Not an Atari 8-bit binary load format file\n";
const std::string kTableHead = "Segment  Offset  Start  End    Length\n";
const std::string kNothingWrong = "Brakken finds nothing wrong with it.\n";

// Low byte first: 0x2E2 becomes E2 02. w must fit in 16 bits, as higher bits are lost in the cast
// to char.
std::string le(unsigned w) { return Bytes({static_cast<int>(w & 0xFF), static_cast<int>(w >> 8)}); }
// Start, end, then the data. The end address is inclusive and nothing here checks that data has
// end - start + 1 bytes.
std::string block(unsigned start, unsigned end, const std::string &data) { return le(start) + le(end) + data; }
// The filler has exactly the length of the range, 4 bytes for 2000-2003, and the start as its
// seed, so blocks at different addresses get different bytes.
std::string block(unsigned start, unsigned end) { return block(start, end, Pattern(end - start + 1, start)); }

// A conversion that must succeed: status 0, nothing printed, and map as the exact content of the
// outfile.
Case maps(std::string name, std::string file, std::string map) {
  return {std::move(name), {"{in}", "{out}"}, std::move(file), {}, "", "", 0, std::move(map)};
}

std::vector<Case> cases() {
  // The size is 2 for the header and 4 + length for each block: 2 + 8 + 6 + 260 + 6 = 282. The
  // map's Offset is where a segment's own 4-byte header begins, hence 2, 10, 16 and 276.
  const std::string clean = kFF + block(0x2000, 0x2003) + block(0x2E2, 0x2E3, le(0x2000)) + block(0x3000, 0x30FF) +
                            block(0x2E0, 0x2E1, le(0x3000));
  const std::string cleanMap = "Binary load file, 282 bytes, 4 segments\n\n" + kTableHead +
                               "      1       2  $2000  $2003       4\n"
                               "      2      10  $02E2  $02E3       2  INIT $2000\n"
                               "      3      16  $3000  $30FF     256\n"
                               "      4     276  $02E0  $02E1       2  RUN $3000\n"
                               "\nRUN   $3000\nINIT  $2000\n\n" +
                               kNothingWrong;
  // xex-map also keeps the converter contract, with this file and its map as the sample
  // conversion.
  std::vector<Case> t = tooltest::ConverterContractCases(clean, cleanMap);
  // Offsets in the findings follow from the block sizes. In FindingsNameTheirSegmentOrTheirPlace
  // the first block ends at 2 + 12 = 14, where the second header stands; the next block runs from
  // 16 to 28. The last range, 3000-3063, asks for 100 bytes and gets 60, so 40 are missing. In
  // PartialVectorsAndAnEndInsideAHeader 11 lands on 02DF and 22 on 02E0, the low byte of the run
  // vector; its high byte is not loaded and counts as 0, giving $0022.
  const std::vector<Case> more = {
      maps("SegmentsWithInitAndRun", clean, cleanMap),
      maps("OneSegmentHoldingBothVectors", kFF + block(0x2E0, 0x2E3, le(0x4000) + le(0x5000)),
           "Binary load file, 10 bytes, 1 segment\n\n" + kTableHead +
               "      1       2  $02E0  $02E3       4  RUN $4000, INIT $5000\n"
               "\nRUN   $4000\nINIT  $5000\n\n" +
               kNothingWrong),
      maps("FindingsNameTheirSegmentOrTheirPlace",
           kFF + block(0x2000, 0x2007) + kFF + block(0x2004, 0x200B) + le(0x3000) + le(0x3063) + Pattern(60),
           "Binary load file, 92 bytes, 2 segments\n\n" + kTableHead +
               "      1       2  $2000  $2007       8\n"
               "      2      16  $2004  $200B       8\n"
               "\nRUN   none\nINIT  none\n\n"
               "Brakken finds:\n"
               "  offset 14: Unexpected second 0xffff format header\n"
               "  segment 2, $2004-$200B: Warning:  Partially overlaps a previous block--merged\n"
               "  offset 28, $3000-$3063: Truncated file:  missing data in load block (40 bytes missing)\n"),
      maps("SecondRunAndGarbageFill",
           kFF + block(0x2E0, 0x2E1, le(0x2000)) + block(0x2E0, 0x2E1, le(0x2100)) + Bytes({0, 0, 0, 0, 0}),
           "Binary load file, 19 bytes, 2 segments\n\n" + kTableHead +
               "      1       2  $02E0  $02E1       2  RUN $2000\n"
               "      2       8  $02E0  $02E1       2  RUN $2100\n"
               "\nRUN   $2100\nINIT  none\n\n"
               "Brakken finds:\n"
               "  segment 2: Unexpected second run address\n"
               "  offset 14: Apparent garbage fill at end of file (5 bytes)\n"),
      maps("PartialVectorsAndAnEndInsideAHeader", kFF + block(0x2DF, 0x2E0, "\x11\x22") + le(0x2000) + "\x01",
           "Binary load file, 11 bytes, 1 segment\n\n" + kTableHead +
               "      1       2  $02DF  $02E0       2  RUN $0022\n"
               "\nRUN   $0022\nINIT  none\n\n"
               "Brakken finds:\n"
               "  segment 1: Warning:  Partial run address\n"
               "  offset 8: Unexpected end of file in load range end address\n"
               // The run vector goes last into Brakken's copy, after 02DF.
               "  offset 8, $02E0-$02E1: Block merges with a previous block\n"),
      maps("EndBelowStart", kFF + block(0x2000, 0x2001) + le(0x3000) + le(0x2FFF) + "xyz",
           "Binary load file, 15 bytes, 1 segment\n\n" + kTableHead +
               "      1       2  $2000  $2001       2\n"
               "\nRUN   none\nINIT  none\n\n"
               "Brakken finds:\n"
               "  offset 8, $3000-$2FFF: Error:  3 bytes in file after invalid load range\n"),
      maps("TheHeaderAloneHasNoSegment", kFF,
           "Binary load file, 2 bytes, 0 segments\n\nRUN   none\nINIT  none\n\n" + kNothingWrong),
      {"ABasicProgramIsNoLoadFile", {"{in}", "{out}"}, Bytes({0, 0, 0, 1, 0, 1, 1, 1}), {}, "",
       "{self}: {in}: " + kNotLoadFile, 4, kNotLoadFile},
      {"AnEmptyFileIsNoLoadFile", {"{in}", "{out}"}, std::string(), {}, "", "{self}: {in}: " + kNotLoadFile, 4,
       kNotLoadFile},
      {"VersionIsTheSuites", {"--version"}, {}, {}, "xex-map (Korvan) " KORVAN_VERSION "\n", "", 0},
  };
  t.insert(t.end(), more.begin(), more.end());
  return t;
}

class XexMap : public testing::TestWithParam<Case> {};

TEST_P(XexMap, Behaves) { tooltest::RunCase(XEX_MAP_PATH, GetParam()); }

// The row names become test names, so they must be unique across the contract rows and the rows
// added here, and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, XexMap, testing::ValuesIn(cases()), [](const auto &row) { return row.param.name; });

TEST(XexMapTool, HelpGoesToStandardOutput) {
  const tooltest::RunResult r = tooltest::RunProgram(XEX_MAP_PATH, {XEX_MAP_PATH, "--help"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  // rfind with position 0 tests for a beginning. The help names the plain program, although
  // argument 0 is its full path; the usage error of the contract rows prints argument 0 instead.
  EXPECT_EQ(r.out.rfind("Usage: xex-map infile outfile\n", 0), 0u) << r.out;
}

TEST(XexMapReal, AirDefenseHasItsRunVectorFirst) {
  KORVAN_SKIP_WITHOUT_FIXTURES();
  // The name stays empty because this row is run directly and names no test. The sizes add up: 2 +
  // 6 puts the second segment at offset 8, and 8 + 4 + 3028 = 3040.
  Case c = maps("", kvtest::readFile(kvtest::sharedFixture("air_defense_v18.xex")),
                "Binary load file, 3040 bytes, 2 segments\n\n" + kTableHead +
                    "      1       2  $02E0  $02E1       2  RUN $6000\n"
                    "      2       8  $6000  $6BD3    3028\n"
                    "\nRUN   $6000\nINIT  none\n\n" +
                    kNothingWrong);
  tooltest::RunCase(XEX_MAP_PATH, c);
}

// What Brakken and xex-map say of one file, side by side.
struct Views {
  // Brakken's addresses are kept as the decimal text it prints; the map's are already in $ hex,
  // with the init addresses in one comma-separated string.
  std::vector<std::string> brakkenRuns, brakkenInits, brakkenFindings;
  std::string mapRun, mapInits;
  std::vector<std::string> mapFindings;
  std::vector<unsigned long> segmentLengths;
  int secondHeaders = 0;
};

// A final newline adds no empty line, and a last line without one still counts.
std::vector<std::string> linesOf(const std::string &text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Runs both programs on the same bytes and sorts each line of their reports into the matching
// field. Brakken gets no outfile here, so its report is read from standard output.
Views viewsOf(const std::string &bytes) {
  kvtest::TempDir dir("korvan-xexmap");
  const std::string in = dir.file("in.xex"), out = dir.file("map.txt");
  kvtest::writeFile(in, bytes);
  Views v;
  const tooltest::RunResult brakken = tooltest::RunProgram(BRAKKEN_PATH, {BRAKKEN_PATH, in});
  const std::string named = in + ":  ";
  for (const std::string &line : linesOf(brakken.out)) {
    if (line.rfind("Binary file:", 0) == 0) continue;
    // A line may carry the file name or two tabs in front; both are taken off so that the words
    // can be compared with the map's.
    const std::string words = line.rfind(named, 0) == 0 ? line.substr(named.size())
                              : line.rfind("\t\t", 0) == 0 ? line.substr(2)
                                                           : line;
    // Block ranges are no findings, so they are left out of the comparison.
    if (words.rfind("Start:", 0) == 0) continue;
    if (words.rfind("Run at:  ", 0) == 0) {
      v.brakkenRuns.push_back(words.substr(9));
    } else if (words.rfind("Init at:  ", 0) == 0) {
      v.brakkenInits.push_back(words.substr(10));
    } else {
      v.brakkenFindings.push_back(words);
      if (words == "Unexpected second 0xffff format header") ++v.secondHeaders;
    }
  }
  tooltest::RunProgram(XEX_MAP_PATH, {XEX_MAP_PATH, in, out});
  bool findings = false;
  for (const std::string &line : linesOf(kvtest::readFile(out))) {
    unsigned n, start, end;
    long offset;
    unsigned long length;
    // This test comes first because everything after the heading is a finding, whatever it looks
    // like.
    if (findings) {
      // Cuts off the place, which ends at the first colon and blank: "  segment 2: Unexpected
      // second run address" leaves "Unexpected second run address". Later colons belong to the
      // finding.
      v.mapFindings.push_back(line.substr(line.find(": ") + 2));
    } else if (line == "Brakken finds:") {
      findings = true;
    } else if (line.rfind("RUN   ", 0) == 0) {
      v.mapRun = line.substr(6);
    } else if (line.rfind("INIT  ", 0) == 0) {
      v.mapInits = line.substr(6);
    } else if (std::sscanf(line.c_str(), "%u %ld $%4X $%4X %lu", &n, &offset, &start, &end, &length) == 5) {
      v.segmentLengths.push_back(length);
    }
  }
  return v;
}

// Turns Brakken's decimal address into the map's form: "12288" gives "$3000".
std::string hexOf(const std::string &decimal) {
  char text[8];
  std::snprintf(text, sizeof text, "$%04lX", std::stoul(decimal));
  return text;
}

// Every binary load file of the real fixtures: the map's vectors and findings are
// Brakken's, and when the file is whole its segments cover it byte for byte.
TEST(XexMapReal, EveryRealLoadFileAgreesWithBrakken) {
  KORVAN_SKIP_WITHOUT_FIXTURES();
  std::vector<tooltest::RealFile> files = tooltest::filesOnRealImages(KVDISK_PATH);
  files.push_back({"", "air_defense_v18.xex", kvtest::readFile(kvtest::sharedFixture("air_defense_v18.xex"))});
  int loadFiles = 0;
  for (const tooltest::RealFile &f : files) {
    // Anything shorter than the header or beginning differently is not a load file and is passed
    // over.
    if (f.bytes.size() < 2 || f.bytes.compare(0, 2, kFF) != 0) continue;
    ++loadFiles;
    const std::string where = f.image + ":" + f.path;
    const Views v = viewsOf(f.bytes);
    // The last run address is the one that counts, as in the row SecondRunAndGarbageFill; init
    // addresses all count, in file order.
    EXPECT_EQ(v.mapRun, v.brakkenRuns.empty() ? "none" : hexOf(v.brakkenRuns.back())) << where;
    std::string inits;
    for (const std::string &a : v.brakkenInits) inits += (inits.empty() ? "" : ", ") + hexOf(a);
    EXPECT_EQ(v.mapInits, inits.empty() ? "none" : inits) << where;
    EXPECT_EQ(v.mapFindings, v.brakkenFindings) << where;
    // These findings leave each byte inside a header or a segment. With any other, such as missing
    // data or garbage fill, the sum below need not match the file size, so it is not tried.
    bool whole = true;
    for (const std::string &finding : v.brakkenFindings) {
      whole = whole && (finding == "Unexpected second 0xffff format header" ||
                        finding.find("Block merges") != std::string::npos ||
                        finding.find("overlaps") != std::string::npos || finding.find("second run") != std::string::npos);
    }
    if (!whole) continue;
    // Two bytes for each FF FF, then 4 + length for each segment.
    unsigned long covered = 2 + 2ul * static_cast<unsigned long>(v.secondHeaders);
    for (unsigned long length : v.segmentLengths) covered += 4 + length;
    EXPECT_EQ(covered, f.bytes.size()) << where;
  }
  // Without this the test would pass even if no load file had been found.
  EXPECT_GT(loadFiles, 100) << "the real images hold many binary load files";
}

}  // namespace
