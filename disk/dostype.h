// Which file system a disk holds, told from its sector 1 when it is opened.
#pragma once

#include "disk/bytes.h"

// 'S' for SpartaDOS, 'A' for Atari DOS 2.x. sector1 holds at least 128 bytes;
// imageSectors is the number of sectors that the medium really holds.
//
// SpartaDOS when either rule holds:
//  - byte 0 is 0 and the low byte of the sector count (byte 11) is a nonzero
//    multiple of 16, as on the usual 720- and 1040-sector volumes;
//  - byte 7 is 0x80, the revision is 0x11, 0x20 or 0x21, the sector count is
//    not above imageSectors, and the bitmap and the main directory's first map
//    lie inside the volume: a SpartaDOS volume of any size.
char dosTypeOf(const uchar* sector1, unsigned imageSectors);
