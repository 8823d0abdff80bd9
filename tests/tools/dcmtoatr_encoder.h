// A DCM encoder for the tests only: turns a disk into archives that use every record
// method, both ways of naming the next sector, several passes and split files, so that
// the decoder can be checked against the image it came from.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace dcmtest {

enum Density { kSingle = 0, kDouble = 1, kEnhanced = 2 };

// sectors[0] is sector 1. A sector holds the disk's sector size in bytes, except that
// sectors 1-3 of a double-density disk hold 128. Missing sectors are zero.
struct Disk {
  Density density = kSingle;
  std::vector<std::string> sectors;
};

int SectorSize(Density d);

// How the last record of the final pass ends (every other pass ends with bit 7 set, then 45).
enum class Ending {
  kSequential,     // bit 7 set, then 45
  kNumber,         // bit 7 clear, the 2-byte number endNumber, then 45
  kNumberMissing,  // bit 7 clear, then 45 where the number would stand
};

struct EncodeOptions {
  int sectorsPerPass = 0;         // stored sectors per pass; 0: one pass
  bool split = false;             // every pass in a file of its own (type F9)
  bool explicitNumbers = false;   // write the next sector number even when it is current+1
  bool emptyPassBetween = false;  // an empty pass between passes that hold records
  Ending ending = Ending::kSequential;
  int endNumber = 0;
};

struct Archive {
  std::vector<std::string> parts;  // one file unless split
  std::map<int, int> methods;      // record method (41..47) -> times used
  int passes = 0;
  std::string Joined() const;
};

Archive Encode(const Disk &disk, const EncodeOptions &options = {});

// The ATR image a decoder must produce for the disk, built here independently: 720
// sectors at least for single and double density (more when a later sector is not
// zero), always 1040 for enhanced density.
std::string ExpectedAtr(const Disk &disk);
// The ATR image of the disk's first count sectors (zeros past its own).
std::string AtrImage(const Disk &disk, int count);

// The disk held in an ATR image (header and sector layout as Korvan reads them).
Disk DiskFromAtr(const std::string &atr);

}  // namespace dcmtest
