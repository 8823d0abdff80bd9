// The DCM encoder: the sectors of a disk in, a single-file DCM archive out, one
// that the decoder (dcmdecode.h) turns back into the same sectors. Like the decoder
// it reads nothing but what it is given and touches no file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace dcm {

struct Encoded {
  bool ok = false;
  std::string error;                  // one line, when not ok
  std::vector<std::string> warnings;  // what the decoded image will not give back as it was
  std::vector<uint8_t> archive;
};

// Encodes sectors 1..sectorCount, sectorSize bytes each, held one after another in
// sectors (sectors 1-3 of 256-byte disks too, of which the first 128 bytes count:
// the archive holds the 128 bytes that an ATR image keeps of them). 128-byte disks
// of 1040 sectors are archived as enhanced density, other 128-byte disks as single
// density and 256-byte disks as double density; disks of fewer than 720 sectors
// come back padded to 720 (a warning says so); a disk larger than 9999 sectors, or
// of another sector size, is refused.
Encoded encodeSectors(int sectorSize, int sectorCount, const uint8_t *sectors);

// Why no archive holds a disk of that geometry; "" when one does.
std::string geometryRefusal(int sectorSize, int sectorCount);

// Encodes the sectors of an ATR image in the usual layout (a 16-byte header, then
// the sectors, the first three of a 256-byte disk stored with 128 bytes). Header
// bytes that the decoder does not write as they are (a size that disagrees with
// the file, bytes 7-15 not zero) give a warning.
Encoded encodeAtr(const uint8_t *atr, size_t size);

}  // namespace dcm
