// Writing an image onto the diskette in the drive, the reverse of Copy disk: the
// open disk's sectors, read as the windows show them (a sector that fails to
// read by its status is written as the image holds it), go onto the diskette
// one by one and are read back to be compared. The drive takes double-density
// disks of 720 sectors of 256 bytes only; any other geometry is refused before
// the drive is asked anything.
//
// Before it writes, the writer asks (putMessage, OK or Cancel): whether to go on
// when the image has sectors that the diskette cannot hold as the image has them
// (missing, bad, weak or duplicate sectors); whether to format a diskette that
// is not formatted for an Atari, when the drive can format (a drive that cannot
// refuses it); whether to write over a diskette that holds something (a file
// system, a boot sector). Every failure is told the same way, in one message;
// success is the caller's to tell.
#pragma once

#include "disk/atrwrite.h"
#include "disk/floppy.h"

#include <functional>
#include <memory>
#include <vector>

class TAtariDisk;

enum class TDisketteWriteEnd {
    written,    // every sector is on the diskette and reads back as it should
    refused,    // the image's geometry is not the diskette's, or the image is the diskette
    cancelled,  // a question was answered Cancel: the diskette is as it was
    failed,     // the image, the drive or the check failed; sector tells where
};

struct TDisketteWrite {
    TDisketteWriteEnd end = TDisketteWriteEnd::refused;
    ushort sector = 0;                // failed: the sector (or, formatting, the track) where
    bool formatted = false;           // the diskette was formatted first
    std::vector<TSectorLoss> losses;  // the sectors written as they could be
};

// Writes the sectors of image onto the diskette of drive, which is set to the
// Atari format for the while and given its table back after. progress(done,
// total) follows the tracks formatted and the sectors written and read back.
TDisketteWrite writeImageToDiskette(TAtariDisk& image, std::unique_ptr<TDisketteService> drive,
                                    const std::function<void(unsigned, unsigned)>& progress = nullptr);
