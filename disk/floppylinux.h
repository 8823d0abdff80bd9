// The Linux floppy driver as a diskette service: raw controller commands through
// the FDRAWCMD request of /dev/fd<driveNo>, one MFM sector each.
#pragma once

#include "disk/floppy.h"

#include <memory>

// Never null; a device that cannot be opened answers every request with bsNotReady.
std::unique_ptr<TDisketteService> openLinuxFloppy(unsigned driveNo);
