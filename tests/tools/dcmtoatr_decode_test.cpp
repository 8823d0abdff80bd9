// The DCM decoder in-process: hand-written archives, archives from the test encoder
// decoded back to the exact image, damaged and truncated archives, and random damage.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "dcmarchives.h"
#include "dcmtoatr_encoder.h"
#include "tests/support/testname.h"
#include "tool_case.h"
#include "tools/dcmtoatr/dcmdecode.h"

using dcmtest::Blank;
using dcmtest::Disk;
using dcmtest::EncodeOptions;
using dcmtest::Ending;
using dcmtest::Example;
using dcmtest::Examples;
using dcmtest::Fill;
using dcmtest::H;
using dcmtest::kExampleOne;
using dcmtest::Mixed;
using dcmtest::RoundTrip;
using dcmtest::RoundTrips;
using dcmtest::Set;

namespace {

// The archive is passed as one block, so the parts of a split archive must be joined before they
// come here; DcmRoundTrip and DcmParts use dcm::Decoder for parts.
dcm::Result Decode(const std::string &archive) {
  return dcm::decodeDcm(reinterpret_cast<const uint8_t *>(archive.data()), archive.size());
}

std::string AsString(const std::vector<uint8_t> &v) { return std::string(v.begin(), v.end()); }

// Compares images by sector, so that a failure names the first wrong sector.
void ExpectImage(const std::string &got, const std::string &want) {
  // An ASSERT in a helper returns from the helper only, so the caller's later checks still run. It
  // has to come first, because the sector loop steps through both images with the same offsets.
  ASSERT_EQ(got.size(), want.size()) << "image size";
  EXPECT_EQ(tooltest::Hex(got.substr(0, 16)), tooltest::Hex(want.substr(0, 16))) << "ATR header";
  // Bytes 4 and 5 hold the sector size, low byte first. The casts matter where char is signed: 80
  // 00 would otherwise give -128 instead of 128.
  const size_t s = static_cast<unsigned char>(want[4]) | static_cast<unsigned char>(want[5]) << 8;
  size_t at = 16;
  for (int n = 1; at < want.size(); ++n) {
    // The first three sectors take 128 bytes at either density, so with 256-byte sectors sector 4
    // starts at 16 + 3 * 128 = 400.
    const size_t len = n <= 3 ? 128 : s;
    if (got.compare(at, len, want, at, len) != 0) {
      ADD_FAILURE() << "sector " << n << " differs:\n got  " << tooltest::Hex(got.substr(at, len))
                    << "\n want " << tooltest::Hex(want.substr(at, len));
      // One wrong length or offset usually spoils everything behind it, so only the first
      // difference is reported.
      return;
    }
    at += len;
  }
}

// ---- Hand-written archives ----

class DcmExample : public testing::TestWithParam<Example> {};

TEST_P(DcmExample, DecodesToTheImage) {
  const Example &e = GetParam();
  const dcm::Result r = Decode(e.archive);
  ASSERT_TRUE(r.ok) << r.error;
  ExpectImage(AsString(r.atr), dcmtest::ExpectedAtr(e.disk()));
  EXPECT_EQ(r.warnings, e.warnings);
}

// gtest accepts only letters, digits and underscores in these names and wants them unique within
// the suite, hence the pass through testName. Two rows whose names come out equal would clash.
INSTANTIATE_TEST_SUITE_P(Archive, DcmExample, testing::ValuesIn(Examples()),
                         [](const auto &row) { return testName(row.param.name.c_str()); });

// ---- Header sizes ----

struct HeaderRow {
  std::string name;
  dcmtest::Density density;
  int highestSector;
  std::string header;  // bytes 0-6
  size_t size;
};

TEST(DcmHeader, CountsTheSectorsOfEachDensity) {
  // Size and header follow from the same sum. Double density with 720 sectors takes 3 * 128 + 717
  // * 256 = 183936 bytes, 183952 with the header; 183936 / 16 = 11496 = 2CE8, written as E8 2C.
  // With 9999 sectors the count is 270D8, so D8 70 goes into bytes 2-3 and the high byte 02 into
  // byte 6.
  const HeaderRow rows[] = {
      {"single density 720", dcmtest::kSingle, 5, H("96 02 80 16 80 00 00"), 92176},
      {"enhanced density 1040", dcmtest::kEnhanced, 5, H("96 02 80 20 80 00 00"), 133136},
      {"double density 720", dcmtest::kDouble, 5, H("96 02 E8 2C 00 01 00"), 183952},
      {"double density 9999", dcmtest::kDouble, 9999, H("96 02 D8 70 00 01 02"), 16 + 2559360},
      {"single density 9999", dcmtest::kSingle, 9999, H("96 02 78 38 80 00 01"), 16 + 1279872},
  };
  for (const HeaderRow &row : rows) {
    SCOPED_TRACE(row.name);
    Disk d = Blank(row.density, row.highestSector);
    // The encoder leaves out sectors that hold only zeros, so this byte is what gets the highest
    // sector a record. In the rows with 9999 sectors that record alone makes the image larger than
    // 720 sectors.
    Set(d, row.highestSector, "\x01");
    const dcm::Result r = Decode(dcmtest::Encode(d).Joined());
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.atr.size(), row.size);
    // The seven bytes of the row and nine zeros make up the 16-byte header, so bytes 7-15 are
    // checked to be zero as well.
    EXPECT_EQ(tooltest::Hex(AsString(r.atr).substr(0, 16)), tooltest::Hex(row.header + Fill(9, 0)));
  }
}

// ---- Round trips through the test encoder ----

class DcmRoundTrip : public testing::TestWithParam<RoundTrip> {};

TEST_P(DcmRoundTrip, DecodesToTheSourceImage) {
  const RoundTrip &row = GetParam();
  const Disk disk = row.disk();
  const dcmtest::Archive archive = dcmtest::Encode(disk, row.options);
  // The encoder picks the shortest method by itself, so a row states which methods its disk is
  // meant to bring out. Without this check a changed disk could stop exercising a method and the
  // test would still pass.
  for (int m : row.methods)
    EXPECT_GT(archive.methods.count(m), 0u) << "method " << std::hex << m << " unused";
  EXPECT_GE(archive.passes, row.minPasses);
  const std::string want = dcmtest::ExpectedAtr(disk);

  const dcm::Result joined = Decode(archive.Joined());
  ASSERT_TRUE(joined.ok) << joined.error;
  ExpectImage(AsString(joined.atr), want);
  EXPECT_TRUE(joined.warnings.empty()) << joined.warnings[0];

  // Part by part, as the program decodes the files of a split archive.
  dcm::Decoder decoder;
  // One decoder takes the parts in order and keeps its state between calls. It must ask for more
  // after each part but the last; an archive that is not split has a single part and finishes at
  // once.
  for (size_t i = 0; i < archive.parts.size(); ++i) {
    const auto state = decoder.decodePart(
        reinterpret_cast<const uint8_t *>(archive.parts[i].data()), archive.parts[i].size());
    const bool last = i + 1 == archive.parts.size();
    ASSERT_EQ(state, last ? dcm::Decoder::State::kFinished : dcm::Decoder::State::kNeedPart)
        << "part " << i + 1 << ": " << decoder.error();
  }
  EXPECT_EQ(AsString(decoder.atr()), want);
}

INSTANTIATE_TEST_SUITE_P(Encoder, DcmRoundTrip, testing::ValuesIn(RoundTrips()),
                         [](const auto &row) { return testName(row.param.name.c_str()); });

// ---- Split archives given part by part ----

class DcmParts : public testing::Test {
 protected:
  // With split set each pass becomes a part of its own, so index 0 holds pass 1. Three parts are
  // the least these tests need, since one of them feeds index 2 and expects it to be refused as
  // pass 3.
  void SetUp() override {
    EncodeOptions o;
    o.sectorsPerPass = 3;
    o.split = true;
    archive_ = dcmtest::Encode(Mixed(dcmtest::kSingle), o);
    ASSERT_GE(archive_.parts.size(), 3u);
  }
  // Returns the state without checking it, so that tests can feed parts in a wrong order and judge
  // the outcome themselves.
  dcm::Decoder::State Feed(dcm::Decoder &d, size_t part) {
    const std::string &p = archive_.parts[part];
    return d.decodePart(reinterpret_cast<const uint8_t *>(p.data()), p.size());
  }
  dcmtest::Archive archive_;
};

TEST_F(DcmParts, AMissingPartIsReportedAtTheEnd) {
  dcm::Decoder d;
  ASSERT_EQ(Feed(d, 0), dcm::Decoder::State::kNeedPart);
  ASSERT_EQ(Feed(d, 1), dcm::Decoder::State::kNeedPart);
  // Needing a part is no fault while more input may come. Only finish() says that nothing follows
  // and turns the waiting state into a failure. The part last fed has index 1, so the message
  // speaks of pass 2.
  EXPECT_EQ(d.finish(), dcm::Decoder::State::kFailed);
  EXPECT_EQ(d.fault(), dcm::Fault::kDamaged);
  EXPECT_EQ(d.error(),
            "the next part of the archive is missing: pass 2 is not the last, and no further part "
            "was given");
  EXPECT_TRUE(d.atr().empty());
}

TEST_F(DcmParts, ASkippedPartIsTheWrongOrder) {
  dcm::Decoder d;
  ASSERT_EQ(Feed(d, 0), dcm::Decoder::State::kNeedPart);
  EXPECT_EQ(Feed(d, 2), dcm::Decoder::State::kFailed);
  // Offset 0x1 is the byte behind the archive type; its low five bits carry the pass number.
  EXPECT_EQ(d.error(),
            "pass number 3 where pass 2 belongs (parts in the wrong order?) at offset 0x1");
}

TEST_F(DcmParts, ALaterPartFirstIsNotTheFirstPart) {
  dcm::Decoder d;
  EXPECT_EQ(Feed(d, 1), dcm::Decoder::State::kFailed);
  EXPECT_EQ(d.error(), "not the first part of the archive: it begins with pass 2 at offset 0x1");
}

TEST_F(DcmParts, APartAfterTheLastIsRefused) {
  dcm::Decoder d;
  // The states returned on the way are ignored here; the ASSERT below makes sure that the archive
  // was complete before the extra part is given.
  for (size_t i = 0; i < archive_.parts.size(); ++i) Feed(d, i);
  ASSERT_EQ(d.state(), dcm::Decoder::State::kFinished);
  EXPECT_EQ(Feed(d, 0), dcm::Decoder::State::kFailed);
  // The failure also takes back the image that was already finished, so a caller must not count on
  // atr() after feeding too much.
  EXPECT_TRUE(d.atr().empty());
}

TEST_F(DcmParts, AnEmptyFileIsNoPart) {
  dcm::Decoder d;
  ASSERT_EQ(Feed(d, 0), dcm::Decoder::State::kNeedPart);
  // The first part has been accepted by now, so an empty input counts as damage to a known
  // archive. As the very first input of decodeDcm it is kNotDcm instead.
  EXPECT_EQ(d.decodePart(nullptr, 0), dcm::Decoder::State::kFailed);
  EXPECT_EQ(d.fault(), dcm::Fault::kDamaged);
  EXPECT_EQ(d.error(), "empty file where the next part of the archive (pass 2) belongs");
}

// ---- Damaged archives ----

struct Damaged {
  std::string name;
  std::string archive;
  dcm::Fault fault;
  std::string error;
};

// gtest finds this function by argument-dependent lookup, so it must stay in the namespace of
// Damaged. It shows a failing row by name and bytes.
void PrintTo(const Damaged &d, std::ostream *os) {
  *os << d.name << ": " << tooltest::Hex(d.archive);
}

// Each pass takes five bytes: type, flags, sector number 0 and the closing 45. The flags hold
// density 2 (40) and the pass number modulo 32, so pass 32 is written as 0 and pass 33 as 1; bit 7
// stays clear, so no pass is the last. Behind 1040 passes the next header starts at 5200 = 0x1450,
// the offset in the expected message.
std::string ManyEmptyPasses(int count) {
  std::string s;
  for (int k = 1; k <= count; ++k)
    s += H("FA") + static_cast<char>(0x40 | (k & 0x1F)) + H("00 00 45");
  return s;
}

std::vector<Damaged> DamagedArchives() {
  using dcm::Fault;
  // C3 is method 43 with bit 7 set, so no sector number follows. 00 ends an empty literal at
  // position 0, 80 ends the run at 128 and E5 is the byte repeated.
  const std::string e5 = H("C3 00 80 E5");  // a whole 128-byte sector of E5
  // Offsets in the messages count from the start of the input and point at the byte that is
  // refused. In the row with the run end before the position, the header takes 0-3, the code 43 is
  // at 4, the literal end 05 at 5 and its five bytes at 6-10, so the run end 03 is at 0xB. A
  // header byte 81 means last pass, density 0, pass 1; inserting a byte into a row moves all
  // offsets behind it.
  return {
      {"an empty file is no archive", "", Fault::kNotDcm, "empty file, not a DCM archive"},
      {"an ATR image given by mistake is no archive", H("96 02 80 16 80 00"), Fault::kNotDcm,
       "not a DCM archive: it begins with 96, not with F9 or FA"},
      {"a file shorter than a header is truncated", H("FA 81 01"), Fault::kDamaged,
       "truncated: the input ends inside the header of pass 1 at offset 0x3"},
      {"density 3 is invalid", H("FA E1 01 00 45"), Fault::kDamaged,
       "the header of pass 1 gives the invalid density 3 at offset 0x1"},
      {"a first pass numbered 2 is not the first part", H("FA 82 01 00") + e5 + H("45"),
       Fault::kDamaged, "not the first part of the archive: it begins with pass 2 at offset 0x1"},
      {"a later header of another archive type",
       H("FA 01 01 00") + e5 + H("45 F9 82 02 00") + e5 + H("45"), Fault::kDamaged,
       "pass 2 has the archive type F9, the archive began with FA at offset 0x9"},
      {"a later header of another density",
       H("FA 01 01 00") + e5 + H("45 FA C2 02 00") + e5 + H("45"), Fault::kDamaged,
       "pass 2 is of enhanced density, the archive of single density at offset 0xA"},
      {"a later header with the wrong pass number",
       H("FA 01 01 00") + e5 + H("45 FA 83 02 00") + e5 + H("45"), Fault::kDamaged,
       "pass number 3 where pass 2 belongs (parts in the wrong order?) at offset 0xA"},
      {"a later pass that does not begin with a header",
       H("FA 01 01 00") + e5 + H("45 43 00 80 E5 45"), Fault::kDamaged,
       "byte 43 where the header of pass 2 belongs at offset 0x9"},
      {"a header byte where a record code belongs", H("FA 81 01 00") + e5 + H("FA 81 02 00 45"),
       Fault::kDamaged,
       "pass 1 has not ended: header byte FA where a record code belongs at offset 0x8"},
      {"record code 48 is unknown", H("FA 81 01 00 48 45"), Fault::kDamaged,
       "unknown record code 48 at offset 0x4"},
      {"record code C5 is unknown", H("FA 81 01 00") + e5 + H("C5 45"), Fault::kDamaged,
       "unknown record code C5 at offset 0x8"},
      {"record code 00 is unknown", H("FA 81 01 00 00 45"), Fault::kDamaged,
       "unknown record code 00 at offset 0x4"},
      {"sector 0 is out of range", H("FA 81 00 00") + e5 + H("45"), Fault::kDamaged,
       "record for sector 0, outside 1-9999 at offset 0x4"},
      {"sector 1041 is out of range on enhanced density", H("FA C1 10 04") + e5 + H("C6 45"),
       Fault::kDamaged, "record for sector 1041, outside 1-1040 at offset 0x8"},
      {"sector 10000 is out of range on single density", H("FA 81 10 27 46 45"), Fault::kDamaged,
       "record for sector 10000, outside 1-9999 at offset 0x4"},
      {"a sector below the one before", H("FA 81 05 00 43 00 80 E5 03 00 46 45"), Fault::kDamaged,
       "record for sector 3 after sector 5: sectors must ascend at offset 0xA"},
      {"the same sector twice", H("FA 81 05 00 43 00 80 E5 05 00 46 45"), Fault::kDamaged,
       "record for sector 5 after sector 5: sectors must ascend at offset 0xA"},
      {"a sector of an earlier pass again",
       H("FA 01 05 00") + e5 + H("45 FA 82 04 00") + e5 + H("45"), Fault::kDamaged,
       "record for sector 4 after sector 5: sectors must ascend at offset 0xD"},
      {"a modify begin offset of 128 on 128-byte sectors",
       H("FA 81 01 00 41 80") + Fill(129, 1) + H("45"), Fault::kDamaged,
       "record of sector 1: offset 80 lies past the sector end at offset 0x5"},
      {"a modify end offset of 128 on 128-byte sectors", H("FA 81 01 00 44 80 45"), Fault::kDamaged,
       "record of sector 1: offset 80 lies past the sector end at offset 0x5"},
      {"a run end before the position", H("FA 81 01 00 43 05 01 02 03 04 05 03 77 45"),
       Fault::kDamaged,
       "compressed record of sector 1: run end 03 lies before position 5 at offset 0xB"},
      {"a literal end before the position", H("FA 81 01 00 43 00 10 77 08 45"), Fault::kDamaged,
       "compressed record of sector 1: literal end 08 lies before position 16 at offset 0x8"},
      {"a literal end past 128-byte sectors", H("FA 81 01 00 43 81 45"), Fault::kDamaged,
       "compressed record of sector 1: literal end 81 lies past the sector end 128 at offset 0x5"},
      {"a literal end 00 after position 0 on 128-byte sectors", H("FA 81 01 00 43 00 40 77 00 45"),
       Fault::kDamaged,
       "compressed record of sector 1: literal end 00 lies past the sector end 128 at offset 0x8"},
      {"a run end 00 on 128-byte sectors", H("FA 81 01 00 43 00 00 77 45"), Fault::kDamaged,
       "compressed record of sector 1: run end 00 lies past the sector end 128 at offset 0x6"},
      {"a literal and a run of no bytes",
       H("FA 81 01 00 43 10") + Fill(16, 1) + H("10 77 10 10 77 45"), Fault::kDamaged,
       "compressed record of sector 1: a literal and a run of no bytes at offset 0x19"},
      {"the input ends inside a payload", H("FA 81 01 00 47") + Fill(100, 1), Fault::kDamaged,
       "truncated: the input ends inside the record of sector 1 at offset 0x69"},
      {"the input ends inside a compressed record", H("FA 81 01 00 43 00 40"), Fault::kDamaged,
       "truncated: the input ends inside the record of sector 1 at offset 0x7"},
      {"the input ends inside a sector number", H("FA 81 01 00 43 00 80 E5 02"), Fault::kDamaged,
       "truncated: the input ends inside the number of the sector after sector 1 at offset 0x9"},
      {"a missing number is tolerated in the last pass only", H("FA 01 01 00 43 00 80 E5 45"),
       Fault::kDamaged,
       "truncated: the input ends inside the number of the sector after sector 1 at offset 0x9"},
      {"the input ends before the final 45", H("FA 81 01 00 C3 00 80 E5"), Fault::kDamaged,
       "truncated: the input ends before the end of pass 1 at offset 0x8"},
      {"a single-file archive ending after a pass that is not the last",
       H("FA 01 01 00") + H("C3 00 80 E5 45"), Fault::kDamaged,
       "truncated: the archive ends after pass 1, which is not the last"},
      {"the first part of a split archive alone", H("F9 41 01 00 C3 00 80 E5 45"), Fault::kDamaged,
       "the next part of the archive is missing: pass 1 is not the last, and no further part was "
       "given"},
      {"more passes than enhanced density has sectors", ManyEmptyPasses(1041), Fault::kDamaged,
       "more than 1040 passes at offset 0x1450"},
  };
}

class DcmDamaged : public testing::TestWithParam<Damaged> {};

// All four results are checked with EXPECT, so one run shows a wrong fault, a wrong message and a
// leftover image together.
TEST_P(DcmDamaged, IsRefusedWithItsReason) {
  const Damaged &row = GetParam();
  const dcm::Result r = Decode(row.archive);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.fault, row.fault);
  EXPECT_EQ(r.error, row.error);
  EXPECT_TRUE(r.atr.empty());
}

INSTANTIATE_TEST_SUITE_P(Archive, DcmDamaged, testing::ValuesIn(DamagedArchives()),
                         [](const auto &row) { return testName(row.param.name.c_str()); });

// Every cut of an archive whose last record has bit 7 set is seen as truncated.
TEST(DcmTruncated, EveryPrefixOfAnArchiveFails) {
  EncodeOptions o;
  // Small passes spread headers and end marks over the archive, so the cuts also fall on the
  // borders between passes and not just inside records.
  o.sectorsPerPass = 4;
  const std::string archives[] = {H(kExampleOne),
                                  dcmtest::Encode(Mixed(dcmtest::kDouble), o).Joined()};
  for (const std::string &archive : archives) {
    // The loop stops one byte short of the full length, since the whole archive does decode.
    for (size_t len = 0; len < archive.size(); ++len) {
      const dcm::Result r = Decode(archive.substr(0, len));
      EXPECT_FALSE(r.ok) << "prefix of " << len << " bytes decoded";
      // Only the empty prefix is not recognised as an archive. From one byte on the type byte is
      // there, so the input counts as a damaged DCM archive.
      EXPECT_EQ(r.fault, len == 0 ? dcm::Fault::kNotDcm : dcm::Fault::kDamaged)
          << len << ": " << r.error;
      EXPECT_FALSE(r.error.empty());
    }
  }
}

// ---- Random damage ----

// Byte changes, insertions, deletions and cuts of a valid archive never make the decoder
// read or write out of bounds (the sanitizers watch) or claim an image of the wrong shape.
TEST(DcmRandomDamage, NeverCrashesAndOnlyWholeImagesSucceed) {
  EncodeOptions o;
  o.sectorsPerPass = 5;
  const std::string sources[] = {dcmtest::Encode(Mixed(dcmtest::kSingle), o).Joined(),
                                 dcmtest::Encode(Mixed(dcmtest::kDouble), o).Joined(),
                                 dcmtest::Encode(Mixed(dcmtest::kEnhanced)).Joined()};
  // The fixed seed gives the same damage on each run, so a failure can be repeated.
  unsigned x = 12345;
  auto next = [&x](unsigned range) {
    // Unsigned arithmetic wraps by definition, which this generator relies on. The low bits of
    // such a sequence repeat after short periods, so the result is taken from bit 8 upwards.
    x = x * 1103515245u + 12345u;
    return (x >> 8) % range;
  };
  int succeeded = 0;
  for (const std::string &source : sources) {
    for (int round = 0; round < 700; ++round) {
      std::string a = source;
      // One to four edits are made. A cut at offset 0 empties the string, and the loop must end
      // then, because next(0) would divide by zero.
      for (int edits = 1 + next(4); edits > 0 && !a.empty(); --edits) {
        const size_t at = next(static_cast<unsigned>(a.size()));
        switch (next(4)) {
          case 0:
            a[at] = static_cast<char>(next(256));
            break;
          case 1:
            // The new byte goes in front of an existing one, so an insertion never extends the
            // archive at its end.
            a.insert(at, 1, static_cast<char>(next(256)));
            break;
          case 2:
            a.erase(at, 1);
            break;
          default:
            a.resize(at);
            break;
        }
      }
      const dcm::Result r = Decode(a);
      // Refusal is a proper outcome for damaged input, but it must come with a reason and without
      // a partial image.
      if (!r.ok) {
        EXPECT_FALSE(r.error.empty());
        EXPECT_TRUE(r.atr.empty());
        continue;
      }
      ++succeeded;
      // This has to be an ASSERT, because the lines below index into the header.
      ASSERT_GE(r.atr.size(), 16u);
      // The header counts 16-byte units in bytes 2, 3 and 6, leaving out the header itself. For 80
      // 16 and 00 that is 0x1680 = 5760 units, so the image must have 16 + 92160 bytes.
      const size_t paragraphs = r.atr[2] | r.atr[3] << 8 | r.atr[6] << 16;
      EXPECT_EQ(r.atr.size(), 16 + paragraphs * 16) << tooltest::Hex(a);
      const int s = r.atr[4] | r.atr[5] << 8;
      EXPECT_TRUE(s == 128 || s == 256);
    }
  }
  // Some damage lands in sector data, which no decoder can see.
  EXPECT_GT(succeeded, 0);
}

}  // namespace
