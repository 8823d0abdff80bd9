// Blank disks made in memory, for the formats that no template file holds and
// for the generator of those that do: each file system formats its own.
#pragma once

#include "disk/bytes.h"
#include "disk/sectordev.h"

// The start of sector 1 of a blank disk: a boot record of our own that loads
// one sector and returns at once (the disk carries no DOS).
//   offset size  meaning
//   0      1     flags, 0
//   1      1     boot sectors to load, 1
//   2      2     load address, $0700
//   4      2     initialisation address: the RTS below
//   6      2     CLC, RTS: booted
void writeBlankBoot(uchar* sector1);

// Formats dev as an empty MyDOS disk of its geometry (720 to 65535 sectors of
// 128 or 256 bytes) as MyDOS formats one: the format code and VTOC sectors its
// size needs, every sector but the boot sectors, the VTOC and the root
// directory free and counted, and the boot record above. 1 when every sector
// was written.
int formatMydos(TSectorDevice& dev);
