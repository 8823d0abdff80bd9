// Writing an open disk, sector by sector, as a new ATR image (the Copy disk
// command and the command line's copy) or XFD image (the command line's convert).
//
// ATR header as written here (16 bytes, little-endian):
//   offset size  field
//   0      2     magic 0x0296
//   2      2     size of the sector data in 16-byte units, bits 0-15
//   4      2     sector size: 128, 256 or 512
//   6      1     size of the sector data in 16-byte units, bits 16-23
//   7      9     zero
// The sector data is sectors 1 to 3 with 128 bytes each (with 512 bytes on a
// disk of 512-byte sectors), then the others with the disk's sector size.
#pragma once

#include "disk/bytes.h"
#include "disk/sectordev.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class TAtariDisk;

constexpr unsigned atrHeaderSize = 16;

// The header of an image of `sectors` sectors of bps bytes; a size other than
// 256 and 512 gets the header of a 128-byte disk.
void atrHeaderFor(uchar* header, unsigned bps, unsigned sectors);
// The bytes of that image: its header and its sectors.
std::uint64_t atrImageSize(unsigned bps, unsigned sectors);

enum class AtrWriteEnd {
    done,          // the image is complete at the path
    cannotCreate,  // no file could be made beside the path (error tells why)
    readFailed,    // a sector of the disk could not be read (sector tells which)
    writeFailed,   // the file refused a write, or it could not be put in place
};

// A sector that an image of sectors alone (ATR, XFD, DCM) cannot hold as the
// disk has it: one that fails to read by its status (missing, a CRC error, weak
// bits...), or one that has more than one copy.
struct TSectorLoss {
    ushort sector;
    TSectorStatus status;
};
// "sector 4 (weak bits, CRC error) is carried over as the bytes that the image
// holds, a sector that reads", and so on for each kind of loss.
std::string sectorLossText(const TSectorLoss& loss);

struct TAtrWrite {
    AtrWriteEnd end;
    ushort sector;  // readFailed: the sector that could not be read; else 0
    int error;      // cannotCreate, writeFailed: the errno value; else 0
    std::vector<TSectorLoss> losses = {};  // the sectors written as they could be, in order
};

struct TImageWriteOptions {
    // An XFD image: no header, the sectors one after another. Pre: 128-byte sectors.
    bool raw = false;
    // A sector that fails to read by its status (GoToSector takes it) is written
    // as the medium holds it (its stored bytes, or zeros), and listed among the
    // losses; without it such a sector ends the copy as readFailed.
    bool carryStatus = false;
};

// Reads sector n of disk for a copy: 1 when the sector buffer holds what is to be
// written; a sector that is not carried over exactly is added to losses (with
// carryStatus only one that fails to read by its status is taken). 0 when the
// sector cannot be read.
int readForCopy(TAtariDisk& disk, ushort n, bool carryStatus, std::vector<TSectorLoss>& losses);

// Writes the header for disk's sector size and GetMaxSector(), then sectors 1 to
// GetMaxSector() as ReadSect gives them, into a new file beside path (in its
// directory), and renames that over path only when it is complete and flushed:
// whatever fails, path is as it was and nothing is left behind. An existing file
// keeps its permissions; a symbolic link at path is replaced itself, never
// followed, and a new file gets the permissions that the umask leaves of 0666. progress(n) is called after
// sector n was written. Asks nothing and shows nothing: the caller has agreed to
// replace an existing file and tells the user the outcome. The disk's current
// sector is the last one read.
TAtrWrite WriteAtrImage(TAtariDisk& disk, const std::string& path,
                        const std::function<void(ushort)>& progress = nullptr);
// The same, as an ATR or XFD image with the options.
TAtrWrite WriteImageFile(TAtariDisk& disk, const std::string& path, const TImageWriteOptions& options,
                         const std::function<void(ushort)>& progress = nullptr);
