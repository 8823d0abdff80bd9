// The DCM archives that the tests share: archives written by hand, each with the
// disk it holds, and disks with the encoder options that make their archives use
// every record method, several passes and split files. The decoder's tests decode
// them; the disk layer's tests open them as disks and compare with dcmtoatr.
#pragma once

#include <cstddef>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "dcmtoatr_encoder.h"

namespace dcmtest {

// "FA 81 01 00" -> those bytes.
std::string H(const char *hex);
std::string Fill(size_t n, int b);
// A disk of zero sectors; a sector set to bytes (zeros after them).
Disk Blank(Density d, int sectors);
void Set(Disk &disk, int n, std::string bytes);

// ---- Hand-written archives ----

// Every method but 47 on a single density disk.
extern const char kExampleOne[];

struct Example {
  std::string name;
  std::string archive;
  std::function<Disk()> disk;
  std::vector<std::string> warnings;
};

void PrintTo(const Example &e, std::ostream *os);
std::vector<Example> Examples();

// ---- Round trips through the test encoder ----

// A disk on which the shortest method picks each method; sectors 1..count all
// different and random.
Disk Mixed(Density d);
Disk Random(Density d, int count);

struct RoundTrip {
  std::string name;
  std::function<Disk()> disk;
  EncodeOptions options;
  std::vector<int> methods;  // the encoder must have used each of these
  int minPasses;
};

void PrintTo(const RoundTrip &r, std::ostream *os);
std::vector<RoundTrip> RoundTrips();

}  // namespace dcmtest
