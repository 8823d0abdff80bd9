/*
 * Supplies two tables of test cases: archives spelled out in hex, each with a function that makes
 * the disk it should decode to, and disks with the options to encode them. Disks start as zeros
 * from Blank, and Set then replaces single sectors by their number, counted from 1. The disks are
 * made by functions, so each is built only when a test calls for it.
 */
#include "dcmarchives.h"

#include <cstdio>

#include "tool_case.h"

namespace dcmtest {

// "FA 81 01 00" -> those bytes.
std::string H(const char *hex) {
  std::string out;
  unsigned b;
  int used;
  // %2x skips blanks and takes at most two digits, and %n, which sscanf leaves out of its count,
  // tells how far to move on. The loop stops at the end of the text or at a character that is no
  // hex digit.
  while (sscanf(hex, " %2x%n", &b, &used) == 1) {
    out += static_cast<char>(b);
    hex += used;
  }
  return out;
}

std::string Fill(size_t n, int b) { return std::string(n, static_cast<char>(b)); }

Disk Blank(dcmtest::Density d, int sectors) {
  Disk disk;
  disk.density = d;
  for (int n = 1; n <= sectors; ++n)
    disk.sectors.push_back(std::string(n <= 3 ? 128 : dcmtest::SectorSize(d), '\0'));
  return disk;
}

// Pads with zeros or cuts bytes to the sector's size, so callers may pass more than fits. When n
// lies past the end the disk grows, and sectors in the gap before n stay empty strings rather than
// zeros.
void Set(Disk &disk, int n, std::string bytes) {
  if (static_cast<int>(disk.sectors.size()) < n) disk.sectors.resize(n);
  bytes.resize(n <= 3 ? 128 : dcmtest::SectorSize(disk.density), '\0');
  disk.sectors[n - 1] = bytes;
}

// GoogleTest finds this overload through the namespace of Example and uses it to show a case in
// its messages.
void PrintTo(const Example &e, std::ostream *os) {
  *os << e.name << ": " << tooltest::Hex(e.archive);
}

void PrintTo(const RoundTrip &r, std::ostream *os) { *os << r.name; }

namespace {

Disk ExampleOneDisk() {
  Disk d = Blank(dcmtest::kSingle, 720);
  Set(d, 1, H("00 03 00 07"));
  Set(d, 2, H("AA BB CC 07"));
  std::string s3 = d.sectors[1];
  s3[125] = 1, s3[126] = 2, s3[127] = 3;
  Set(d, 3, s3);
  Set(d, 360, Fill(125, 0x20) + H("04 05 7D"));
  Set(d, 361, Fill(125, 0x20) + H("04 05 7D"));
  Set(d, 720, Fill(127, 0x55) + H("01"));
  return d;
}

Disk E5Disk(dcmtest::Density density, std::vector<int> sectors) {
  Disk d = Blank(density, density == dcmtest::kEnhanced ? 1040 : 720);
  for (int n : sectors) Set(d, n, Fill(256, 0xE5));
  return d;
}

}  // namespace

// A code with its high bit set goes on to the next sector; without it a sector number follows, low
// byte first, as in 68 01 for 360. C3 alternates literal bytes and runs, each up to a given
// offset: 04, then four bytes, then 80 00 for zeros up to 128. C1 02 CC BB AA writes backwards
// from offset 2, making sector 2 start AA BB CC and keep its 07. 44 7D replaces the bytes from 125
// on, and 46 repeats the sector before.
const char kExampleOne[] =
    "FA 81 01 00  C3 04 00 03 00 07 80 00  C1 02 CC BB AA  44 7D 01 02 03 68 01"
    "  C2 20 20 04 05 7D  46 D0 02  C3 00 7F 55 80 01  45";

std::vector<Example> Examples() {
  // Each pass opens with FA or F9, a flag byte and its first sector number. The flag byte holds
  // 80h in the last pass, 20h for double or 40h for enhanced density, and the pass number below
  // these: A1 is pass 1, last, double density.
  return {
      {"every method but 47 on a single density disk", H(kExampleOne), ExampleOneDisk},
      {"a double density boot sector and both meanings of 00 in a compressed record",
       H("FA A1 01 00  43 03 00 03 00 00 00 04 00  C3 00 80 FF 80 00 00  45"),
       [] {
         // In the second record the first 00 ends a literal stretch at offset 0, so it is empty,
         // while the last pair, 00 00, is a run of zeros up to offset 256.
         Disk d = Blank(dcmtest::kDouble, 720);
         Set(d, 1, H("00 03 00"));
         Set(d, 4, Fill(128, 0xFF));
         return d;
       }},
      {"the two parts of an enhanced density archive joined",
       H("F9 41 01 00 C3 00 80 E5 45  F9 C2 10 04 C3 00 80 E5 45"),
       [] {
         return E5Disk(dcmtest::kEnhanced, {1, 1040});
       }},
      {"a last record with the number 0000 before the end",
       H("FA 81 01 00 C3 00 80 E5 46 00 00 45"),
       [] {
         return E5Disk(dcmtest::kSingle, {1, 2});
       }},
      {"a last record without its number before the end", H("FA 81 01 00 C3 00 80 E5 46 45"),
       [] {
         return E5Disk(dcmtest::kSingle, {1, 2});
       }},
      {"a missing number with one byte after the end leaves that byte as trailing data",
       H("FA 81 01 00 C3 00 80 E5 46 45 00"),
       [] {
         // The 46 has no high bit, so a number should follow. Here 45 00 is the end code and a
         // stray byte; in the next case another 45 comes after them, and the same two bytes are a
         // number.
         return E5Disk(dcmtest::kSingle, {1, 2});
       },
       {"1 bytes after the end of the archive ignored"}},
      {"the number 45 00 before the end, as real archives write it",
       H("FA 81 01 00 C3 00 80 E5 46 45 00 45"),
       [] {
         return E5Disk(dcmtest::kSingle, {1, 2});
       }},
      {"an explicit number naming the next sector", H("FA 81 01 00 43 00 80 E5 02 00 C6 45"),
       [] {
         return E5Disk(dcmtest::kSingle, {1, 2});
       }},
      {"empty passes before between and after records",
       H("FA 01 00 00 45  FA 02 05 00 C3 00 80 E5 45  FA 03 00 00 45  FA 84 07 00 C3 00 80 E5 45"),
       [] {
         return E5Disk(dcmtest::kSingle, {5, 7});
       }},
      {"an archive of one empty pass is a zero disk", H("FA 81 00 00 45"),
       [] { return Blank(dcmtest::kSingle, 720); }},
      {"a sector above 720 makes the disk larger", H("FA 81 E8 03 C3 00 80 E5 45"),
       [] { return E5Disk(dcmtest::kSingle, {1000}); }},
      {"a sequential flag past sector 1040 at the end of the archive",
       H("FA C1 10 04 C3 00 80 E5 45"), [] { return E5Disk(dcmtest::kEnhanced, {1040}); }},
      {"trailing bytes after the last pass are ignored",
       H("FA 81 01 00 C3 00 80 E5 45 1A 1A 1A"),
       [] { return E5Disk(dcmtest::kSingle, {1}); },
       {"3 bytes after the end of the archive ignored"}},
      {"the upper half of a double density boot sector is dropped",
       H("FA A1 01 00 C3 00 00 77 45"),
       [] {
         // The run of 77 goes up to offset 256, but a boot sector keeps 128 bytes, hence the
         // warning.
         Disk d = Blank(dcmtest::kDouble, 720);
         Set(d, 1, Fill(128, 0x77));
         return d;
       },
       {"bytes 128-255 of sector 1 are not zero; the image holds bytes 0-127 only"}},
      {"a later pass may build on the sector before it",
       H("FA 01 01 00 C3 00 80 E5 45  FA 82 02 00 C6 45"),
       [] {
         return E5Disk(dcmtest::kSingle, {1, 2});
       },
       {"pass 2 begins with a record that builds on the previous pass's last sector (code C6); "
        "that sector was kept"}},
      {"a DOS sector record on 256-byte sectors keeps the upper half",
       H("FA A1 04 00 C3 00 00 11 C2 22 33 44 55 66 45"),
       [] {
         Disk d = Blank(dcmtest::kDouble, 720);
         Set(d, 4, Fill(256, 0x11));
         // A 42 record sets bytes 0-123 to its first value and 124-127 to the other four. Bytes
         // 128-255 keep the 11 of sector 4.
         Set(d, 5, Fill(124, 0x22) + H("33 44 55 66") + Fill(128, 0x11));
         return d;
       }},
      {"a modify begin record keeps the bytes after its offset",
       H("FA 81 01 00 C7") + std::string(tooltest::Pattern(128, 3)) + H("C1 00 AA 45"),
       [] {
         Disk d = E5Disk(dcmtest::kSingle, {});
         const std::string p = tooltest::Pattern(128, 3);
         Set(d, 1, p);
         Set(d, 2, "\xAA" + p.substr(1));
         return d;
       }},
      {"an uncompressed double density boot sector takes 256 bytes",
       H("FA A1 01 00 C7") + tooltest::Pattern(128, 4) + Fill(128, 0) + H("C6 45"),
       [] {
         // The upper 128 bytes in the archive are zeros, so nothing is lost and no warning is
         // expected.
         Disk d = Blank(dcmtest::kDouble, 720);
         Set(d, 1, tooltest::Pattern(128, 4));
         Set(d, 2, tooltest::Pattern(128, 4));
         return d;
       }},
  };
}

// A disk on which the shortest method picks each of them: a random sector (47), a change
// at its start (41) and at its end (44), a repeat (46), a DOS data sector (42 on 128-byte
// sectors), sectors of runs (43), a gap, one uniform sector and a random last sector.
Disk Mixed(dcmtest::Density d) {
  const int count = d == dcmtest::kEnhanced ? 1040 : 720;
  const int s = dcmtest::SectorSize(d);
  Disk disk = Blank(d, count);
  Set(disk, 1, tooltest::Pattern(128, 1));
  std::string boot = disk.sectors[0];
  boot[0] = 'B';
  Set(disk, 2, boot);
  std::string random = tooltest::Pattern(s, 2);
  Set(disk, 4, random);
  // Sector 5 differs from 4 only in bytes 0 and 2, which suits a change at the start; sector 6
  // differs from 5 only in the last three bytes, which suits one at the end.
  random[0] ^= 1, random[2] ^= 1;
  Set(disk, 5, random);
  random[s - 1] ^= 1, random[s - 3] ^= 1;
  Set(disk, 6, random);
  Set(disk, 7, random);
  Set(disk, 8, Fill(s - 4, 0x20) + H("01 02 03 7D"));
  Set(disk, 9, tooltest::Pattern(32, 4) + Fill(s - 32, 0));
  std::string runs;
  // Runs of 3, 9 and 9 bytes take 21 together, so on 128-byte sectors the loop stops at 129 and
  // Set cuts the surplus byte.
  for (int i = 0; runs.size() < static_cast<size_t>(s); ++i) runs += Fill(i % 3 == 0 ? 3 : 9, i);
  Set(disk, 13, runs);
  Set(disk, 14, Fill(s, 0xE5));
  Set(disk, 100, tooltest::Pattern(s, 5));
  Set(disk, count, tooltest::Pattern(s, 6));
  return disk;
}

// Sectors 1..count all different and random.
Disk Random(dcmtest::Density d, int count) {
  Disk disk = Blank(d, count);
  for (int n = 1; n <= count; ++n) Set(disk, n, tooltest::Pattern(256, 100 + n));
  return disk;
}

// Mixed fills twelve sectors: 1, 2, 4 to 9, 13, 14, 100 and the last. The least pass counts below
// follow from that: three to a pass gives 4, two gives 6, and four gives 3, or 5 with the two
// empty passes between. Changing which sectors Mixed sets means working these out again.
std::vector<RoundTrip> RoundTrips() {
  using dcmtest::kDouble;
  using dcmtest::kEnhanced;
  using dcmtest::kSingle;
  const std::vector<int> all = {0x41, 0x42, 0x43, 0x44, 0x46, 0x47};
  // On 256-byte sectors a 42 record describes only the first half, so double density cases don't
  // ask for it.
  const std::vector<int> noDos = {0x41, 0x43, 0x44, 0x46, 0x47};
  EncodeOptions passesOf3;
  passesOf3.sectorsPerPass = 3;
  EncodeOptions splitOf2;
  // Pairs up sectors 1 and 2, 4 and 5, 6 and 7, which keeps a start change (41) and a repeat (46)
  // within a pass, while the end change from 5 to 6 crosses into another.
  splitOf2.sectorsPerPass = 2;
  splitOf2.split = true;
  EncodeOptions explicitNumbers;
  explicitNumbers.explicitNumbers = true;
  EncodeOptions numberZero;
  numberZero.ending = Ending::kNumber;
  EncodeOptions number45;
  number45.ending = Ending::kNumber;
  number45.endNumber = 0x0045;
  number45.sectorsPerPass = 4;
  EncodeOptions numberMissing;
  numberMissing.ending = Ending::kNumberMissing;
  EncodeOptions emptyBetween;
  emptyBetween.sectorsPerPass = 4;
  emptyBetween.emptyPassBetween = true;
  EncodeOptions onePerPass;
  // With the 40 sectors of Random this makes forty passes, more than the five bits below the
  // density flags can number.
  onePerPass.sectorsPerPass = 1;
  return {
      {"single density in one pass uses every method", [] { return Mixed(kSingle); }, {}, all, 1},
      {"enhanced density in one pass uses every method",
       [] { return Mixed(kEnhanced); },
       {},
       all,
       1},
      {"double density in one pass uses every method but the DOS sector",
       [] { return Mixed(kDouble); },
       {},
       noDos,
       1},
      {"single density in passes of three sectors",
       [] { return Mixed(kSingle); },
       passesOf3,
       {0x42, 0x43, 0x47},
       4},
      {"double density in passes of three sectors",
       [] { return Mixed(kDouble); },
       passesOf3,
       {0x43, 0x47},
       4},
      {"enhanced density split into files of two sectors",
       [] { return Mixed(kEnhanced); },
       splitOf2,
       {0x41, 0x46},
       6},
      {"double density split into files of two sectors",
       [] { return Mixed(kDouble); },
       splitOf2,
       {0x41, 0x46},
       6},
      {"every next sector named by its number", [] { return Mixed(kEnhanced); }, explicitNumbers,
       all, 1},
      {"the last record ends with the number 0000", [] { return Mixed(kSingle); }, numberZero, all,
       1},
      {"every pass ends with the number 45 00", [] { return Mixed(kDouble); }, number45, {0x43}, 3},
      {"the last record ends without its number", [] { return Mixed(kSingle); }, numberMissing, all,
       1},
      {"empty passes between the passes of records",
       [] { return Mixed(kSingle); },
       emptyBetween,
       {0x43},
       5},
      {"forty passes of one sector count past 31",
       [] { return Random(kSingle, 40); },
       onePerPass,
       {0x47},
       40},
      {"forty passes of one double density sector",
       [] { return Random(kDouble, 40); },
       onePerPass,
       {0x47},
       40},
      {"a disk of zero sectors", [] { return Blank(kDouble, 720); }, {}, {}, 1},
  };
}

}  // namespace dcmtest
