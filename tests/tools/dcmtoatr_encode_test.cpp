// The DCM encoder: the archive of the worked example byte for byte, every disk of
// the decoder's tests and of every size and density back through the decoder, and
// each template and real ATR image back through dcmtoatr to the same bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

#include "dcmarchives.h"
#include "dcmtoatr_encoder.h"
#include "run_program.h"
#include "tool_case.h"
#include "tests/support/files.h"
#include "tests/support/fixtures.h"
#include "tests/support/korvantree.h"
#include "tests/support/tempdir.h"
#include "tools/dcmtoatr/dcmdecode.h"
#include "tools/dcmtoatr/dcmencode.h"

namespace {

using dcmtest::Disk;

std::string AsString(const std::vector<uint8_t> &v) { return std::string(v.begin(), v.end()); }

dcm::Encoded EncodeAtr(const std::string &atr) {
  return dcm::encodeAtr(reinterpret_cast<const uint8_t *>(atr.data()), atr.size());
}

dcm::Result Decode(const std::vector<uint8_t> &archive) {
  return dcm::decodeDcm(archive.data(), archive.size());
}

// The sectors of a disk as the encoder takes them: each of the disk's sector size.
std::vector<uint8_t> SectorsOf(const Disk &disk) {
  const size_t s = dcmtest::SectorSize(disk.density);
  std::vector<uint8_t> out;
  for (const std::string &sector : disk.sectors) {
    std::string padded = sector;
    padded.resize(s, '\0');
    out.insert(out.end(), padded.begin(), padded.end());
  }
  return out;
}

// The ATR image of a disk as the decoder sizes it: 1040 sectors for enhanced
// density, else at least 720; the sectors past the disk's own are zeros.
std::string AtrOf(const Disk &disk) {
  const int count = disk.density == dcmtest::kEnhanced ? 1040 : std::max<int>(720, static_cast<int>(disk.sectors.size()));
  return dcmtest::AtrImage(disk, count);
}

TEST(DcmEncode, TheWorkedExampleIsWrittenByteForByte) {
  const dcmtest::Example e = dcmtest::Examples().front();
  const Disk disk = e.disk();
  const std::vector<uint8_t> sectors = SectorsOf(disk);
  const dcm::Encoded r = dcm::encodeSectors(128, 720, sectors.data());
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(tooltest::Hex(AsString(r.archive)), tooltest::Hex(e.archive));
  EXPECT_TRUE(r.warnings.empty());
}

// Every disk of the decoder's tests, encoded and decoded, is the image it was.
TEST(DcmEncode, EveryTestDiskComesBack) {
  std::vector<std::pair<std::string, Disk>> disks;
  for (const dcmtest::Example &e : dcmtest::Examples()) disks.emplace_back(e.name, e.disk());
  for (const dcmtest::RoundTrip &r : dcmtest::RoundTrips()) disks.emplace_back(r.name, r.disk());
  for (const auto &named : disks) {
    SCOPED_TRACE(named.first);
    const std::string atr = dcmtest::ExpectedAtr(named.second);
    const dcm::Encoded e = EncodeAtr(atr);
    ASSERT_TRUE(e.ok) << e.error;
    EXPECT_TRUE(e.warnings.empty()) << e.warnings.front();
    const dcm::Result back = Decode(e.archive);
    ASSERT_TRUE(back.ok) << back.error;
    EXPECT_TRUE(AsString(back.atr) == atr);
    EXPECT_TRUE(back.warnings.empty()) << back.warnings.front();
    // No longer than the test encoder's archive, which also takes the shortest method.
    EXPECT_LE(e.archive.size(), dcmtest::Encode(dcmtest::DiskFromAtr(atr)).Joined().size());
  }
}

TEST(DcmEncode, EverySizeAndDensityComesBack) {
  struct Row {
    const char *what;
    dcmtest::Density density;
    int sectors;
    bool lastZero;  // the last sector holds zeros: only its record sizes the disk
    std::string warning;
  } rows[] = {
      {"single density 720", dcmtest::kSingle, 720, false, ""},
      {"single density 721 with a zero last sector", dcmtest::kSingle, 721, true, ""},
      {"single density 9999", dcmtest::kSingle, 9999, true, ""},
      {"enhanced density 1040", dcmtest::kEnhanced, 1040, true, ""},
      {"double density 720", dcmtest::kDouble, 720, false, ""},
      {"double density 3132 with a zero last sector", dcmtest::kDouble, 3132, true, ""},
      {"single density 4 comes back with 720", dcmtest::kSingle, 4, false,
       "the disk has 4 sectors; its archive gives it back with 720, the others zero"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.what);
    Disk disk;
    disk.density = row.density;
    const int s = dcmtest::SectorSize(row.density);
    for (int n = 1; n <= row.sectors; ++n) {
      std::string sector = n % 5 == 0 ? std::string(s, static_cast<char>(n)) : tooltest::Pattern(s, n);
      if (n <= 3) sector.resize(128);
      if (n == row.sectors && row.lastZero) sector.assign(s, '\0');
      disk.sectors.push_back(sector);
    }
    const std::vector<uint8_t> sectors = SectorsOf(disk);
    const dcm::Encoded e = dcm::encodeSectors(s, row.sectors, sectors.data());
    ASSERT_TRUE(e.ok) << e.error;
    EXPECT_EQ(e.warnings, row.warning.empty() ? std::vector<std::string>{} : std::vector<std::string>{row.warning});
    const dcm::Result back = Decode(e.archive);
    ASSERT_TRUE(back.ok) << back.error;
    EXPECT_TRUE(AsString(back.atr) == AtrOf(disk));
  }
}

TEST(DcmEncode, DisksThatNoArchiveHoldsAreRefused) {
  const std::vector<uint8_t> sectors(512 * 720, 1);
  struct Row {
    const char *what;
    int size;
    int count;
    std::string error;
  } rows[] = {
      {"512-byte sectors", 512, 720, "a disk of 512-byte sectors: DCM archives hold sectors of 128 or 256 bytes"},
      {"no sectors", 128, 0, "a disk of 0 sectors: DCM archives hold 1 to 9999 sectors"},
      {"10000 sectors", 128, 10000, "a disk of 10000 sectors: DCM archives hold 1 to 9999 sectors"},
  };
  for (const Row &row : rows) {
    const dcm::Encoded e = dcm::encodeSectors(row.size, row.count, sectors.data());
    EXPECT_FALSE(e.ok) << row.what;
    EXPECT_EQ(e.error, row.error) << row.what;
    EXPECT_TRUE(e.archive.empty()) << row.what;
  }
  EXPECT_EQ(EncodeAtr("not an image at all").error, "not an ATR image: it does not begin with 96 02");
}

TEST(DcmEncode, AtrHeadersThatDoNotComeBackAreNamed) {
  Disk disk;
  disk.density = dcmtest::kSingle;
  for (int n = 1; n <= 720; ++n) disk.sectors.push_back(tooltest::Pattern(128, n));
  const std::string atr = dcmtest::ExpectedAtr(disk);
  std::string flagged = atr;
  flagged[15] = 1;
  std::string wrongSize = atr;
  wrongSize[6] = 0x12;
  std::string tail = atr + "xyz";
  struct Row {
    const char *what;
    std::string atr;
    std::vector<std::string> warnings;
  } rows[] = {
      {"a flag in the header's last byte", flagged, {"header bytes 7-15 are not kept"}},
      {"a stray high size byte", wrongSize,
       {"the header gives an image size of " + std::to_string((0x12 << 16 | 5760) * 16) +
        " bytes, its sectors take 92160; the archive's image gets the size of its sectors"}},
      {"bytes after the last sector", tail,
       {"3 bytes after the last whole sector are not kept"}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.what);
    const dcm::Encoded e = EncodeAtr(row.atr);
    ASSERT_TRUE(e.ok) << e.error;
    EXPECT_EQ(e.warnings, row.warnings);
    const dcm::Result back = Decode(e.archive);
    ASSERT_TRUE(back.ok);
    EXPECT_TRUE(AsString(back.atr) == atr) << "the sectors come back whole";
  }
}

// ---- Templates and real images, through dcmtoatr ----

std::vector<std::string> AtrFilesIn(const std::string &dir) {
  std::vector<std::string> out;
  for (const std::string &name : kvtest::namesIn(dir)) {
    std::string lower = name;
    for (char &c : lower) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    if (lower.size() > 4 && lower.compare(lower.size() - 4, 4, ".atr") == 0) out.push_back(dir + "/" + name);
  }
  return out;
}

// The image through an archive and dcmtoatr; "" when the encoder refuses it.
std::string ThroughDcmtoatr(const std::string &image, std::vector<std::string> &warnings, std::string &error) {
  const dcm::Encoded e = EncodeAtr(image);
  warnings = e.warnings;
  error = e.error;
  if (!e.ok) return "";
  kvtest::TempDir dir;
  kvtest::writeFile(dir.file("in.dcm"), AsString(e.archive));
  const tooltest::RunResult r =
      tooltest::RunProgram(DCMTOATR_PATH, {DCMTOATR_PATH, "-q", dir.file("in.dcm"), dir.file("out.atr")});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  return r.status == 0 ? kvtest::readFile(dir.file("out.atr")) : "";
}

// The hard disk template has more sectors than an archive holds, and one of
// SpartaDOS X sectors of 512 bytes no archive can hold.
TEST(DcmEncodeFiles, EveryTemplateComesBackByteForByte) {
  const std::vector<std::string> templates = AtrFilesIn(kvtest::korvanTree() + "/TEMPLATE");
  ASSERT_FALSE(templates.empty());
  for (const std::string &path : templates) {
    SCOPED_TRACE(path);
    const std::string image = kvtest::readFile(path);
    std::vector<std::string> warnings;
    std::string error;
    const std::string back = ThroughDcmtoatr(image, warnings, error);
    if (path.substr(path.rfind('/') + 1) == "SPARTAHD.ATR") {
      EXPECT_EQ(error, "a disk of 65535 sectors: DCM archives hold 1 to 9999 sectors");
      continue;
    }
    if (path.substr(path.rfind('/') + 1) == "SDX720.ATR") {
      EXPECT_EQ(error, "an ATR image of 512-byte sectors: DCM archives hold sectors of 128 or 256 bytes");
      continue;
    }
    EXPECT_EQ(error, "");
    EXPECT_TRUE(warnings.empty()) << warnings.front();
    EXPECT_TRUE(back == image);
  }
}

// Each real ATR image comes back byte for byte, or, where the archive cannot hold
// it as it is, the encoder says why.
TEST(DcmEncodeFiles, EveryRealImageComesBackOrIsNamed) {
  KORVAN_SKIP_WITHOUT_FIXTURES();
  struct Expected {
    const char *name;
    std::string error;
    std::vector<std::string> warnings;
  } named[] = {
      {"epi_512.atr", "an ATR image of 512-byte sectors: DCM archives hold sectors of 128 or 256 bytes"},
      {"noheader.atr", "not an ATR image: it does not begin with 96 02"},
      {"boot_4sect.atr", "",
       {"the header gives an image size of 92160 bytes, its sectors take 512; the archive's image gets the size of "
        "its sectors",
        "the disk has 4 sectors; its archive gives it back with 720, the others zero"}},
      {"basic_bad_header.atr", "",
       {"the header gives an image size of 23160832 bytes, its sectors take 92160; the archive's image gets the "
        "size of its sectors"}},
  };
  int exact = 0;
  for (const std::string &path : AtrFilesIn(kvtest::sharedFixturesDir())) {
    SCOPED_TRACE(path);
    const std::string name = path.substr(path.rfind('/') + 1);
    const std::string image = kvtest::readFile(path);
    std::vector<std::string> warnings;
    std::string error;
    const std::string back = ThroughDcmtoatr(image, warnings, error);
    const Expected *row = nullptr;
    for (const Expected &e : named)
      if (name == e.name) row = &e;
    if (row != nullptr) {
      EXPECT_EQ(error, row->error);
      EXPECT_EQ(warnings, row->warnings);
      continue;
    }
    // The packed double-density layout is not the usual one; its reading is the
    // containers' (the sectors then go through encodeSectors).
    if (name == "FA_with_Docs.ATR") {
      EXPECT_FALSE(warnings.empty());
      continue;
    }
    EXPECT_EQ(error, "");
    EXPECT_TRUE(warnings.empty()) << warnings.front();
    EXPECT_TRUE(back == image);
    ++exact;
  }
  EXPECT_GE(exact, 15);
}

}  // namespace
