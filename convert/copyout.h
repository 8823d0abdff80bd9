// Reading the bytes of one Atari file into a PC file, for TConv::Convert.
#pragma once

#include <cstdint>
#include <functional>

#include "disk/bytes.h"

class TAtariDisk;
class TFile;
class TPcFileWriter;

enum class CopyEnd {
    done,         // the file's end was reached
    readFailed,   // a sector could not be read, or the chain came back on itself
    writeFailed,  // the PC file refused a write (see the writer's error)
};

struct TCopyOut {
    std::uint32_t count;  // Atari DOS 2.x: sectors read; SpartaDOS: bytes copied
    CopyEnd end;
};

// The bytes of a file of the disk's listing, as its volume reads them; count
// as the volume's lengths go (sectors or bytes). progress(count) is called as
// the copy goes on.
TCopyOut copyFile(TAtariDisk& disk, const TFile& file, TPcFileWriter& out,
                  const std::function<void(std::uint32_t)>& progress);

// Atari DOS 2.x: reads the chain from sector first and appends each sector's data
// bytes to out, as many as its link bytes declare but never more than the sector's
// data area (BPS - 3 bytes). The chain ends at a next link of 0 or above the last
// sector; a sector met a second time means a chain that would never end, which is
// a failed read. progress(count) is called after every sector read.
TCopyOut copyAdosChain(TAtariDisk& disk, ushort first, TPcFileWriter& out,
                       const std::function<void(std::uint32_t)>& progress);

// SpartaDOS: copies length bytes of the file whose first sector map is map.
TCopyOut copySpartaFile(TAtariDisk& disk, ushort map, std::uint32_t length, TPcFileWriter& out);
