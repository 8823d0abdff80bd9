// ATX images: a floppy recorded track by track with every sector header as the
// drive's controller found it, made to keep copy-protected disks (missing,
// duplicate, bad, deleted and weak sectors). Read as the sector array the file
// systems see (TProtectedImage): sector v lies on track (v - 1) / T with the
// number (v - 1) mod T + 1, T being 18 (single and double density) or 26
// (enhanced); 40 tracks, so 720 or 1040 sectors of 128 or 256 bytes.
//
// For each sector number the copy read is the first in the track's list that has
// data and no error, else the first with data; the others are kept as its further
// copies. A sector the track lacks, or whose copies all lack data, is missing.
//
// Content probe: bytes 0-3 are "AT8X" (41 54 38 58); at least 48 bytes (the file
// header). The signature alone is sure: no ATR (96 02) or DCM (F9/FA) image and
// no PRO image (P2/P3 at offset 2) begins with it, and an XFD image's boot sector
// would have to begin with it by chance.
#pragma once

#include "disk/protimage.h"

#include <cstddef>

constexpr std::size_t atxHeaderLen = 48;

// True when the bytes begin with the ATX signature.
bool isAtxImage(const uchar* bytes, std::size_t size);

// Parses the whole file. Refused (error set, no image) when the bytes are no ATX
// image or its header is unusable; damage past the header (a broken record or
// chunk chain, a track out of range, a sector whose data leave the track) is read
// past with a warning, its sectors missing.
TProtectedParse parseAtx(std::vector<uchar> bytes);
