// DCM archives opened as disks: the archive decoded whole in memory by the
// decoder that dcmtoatr uses (tools/dcmtoatr/dcmdecode.h, the one DCM decoder of
// the project), its sectors then read as the ATR image that dcmtoatr would write.
// Read-only: an archive is not written sector by sector. A split archive is
// opened from all its parts, in order. And a disk written as an archive, by the
// codec's encoder, that decodes back to its sectors.
//
// Content probe: byte 0 is FA (a single-file archive) or F9 (the first part of a
// split one), byte 1 gives pass 1 (bits 4-0) and a density other than 3 (bits
// 6-5); at least 5 bytes (a pass header and its end, 45). Those two bytes are a
// weak sign, so the probe is sure only when the archive decodes; an archive that
// decodes with a failure other than "not a DCM archive" is a damaged DCM archive,
// whose one-line reason the probe reports, unless the size is whole sectors of a
// raw (XFD) geometry, when it is taken as that image.
#pragma once

#include "disk/sectordev.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

constexpr std::size_t dcmMinimumSize = 5;

// The first two bytes look like the first pass header of an archive.
bool isDcmArchive(const uchar* bytes, std::size_t size);

struct TDcmPart {
    const uchar* bytes;
    std::size_t size;
};

struct TDcmOpen {
    std::unique_ptr<TSectorDevice> device;  // null when the archive could not be decoded
    bool notDcm = false;                    // the bytes are no DCM archive at all
    std::string error;                      // one line, why there is no device
    std::vector<std::string> warnings;      // what the decoder read past
    std::vector<std::string> parts;         // openDcmFile: the files read, in order
};

// Decodes the parts of one archive, in order, and opens the image they give
// (kind "DCM", read-only).
TDcmOpen openDcmImage(const std::vector<TDcmPart>& parts);
TDcmOpen openDcmImage(const uchar* bytes, std::size_t size);

// The file that the part after the one at path is looked for in: the name's last
// run of digits before its extension counted up (DISK1.DCM, DISK2.DCM; DISK09.DCM,
// DISK10.DCM), else its last letter (GAMEA.DCM, GAMEB.DCM, in the same case), as
// the program that splits an archive names the parts it writes after the first.
// "" when the name ends in neither, or in z or Z. The name is only where a part
// is looked for: what the file holds decides whether it is the next part.
std::string nextDcmPartName(const std::string& path);

// Opens the archive whose first part was read from path (first: its bytes).
// While the parts so far end with a pass that is not the last, the next part is
// read from the file that nextDcmPartName gives (a regular file, at most limit
// bytes); its pass numbers tell whether it is the next part. An archive whose
// next part is not found fails with the decoder's reason and the name looked for.
TDcmOpen openDcmFile(const std::string& path, std::vector<uchar> first, std::size_t limit);

struct TDcmArchive {
    bool ok = false;
    std::vector<uchar> bytes;           // a single-file archive
    std::string error;                  // one line, when not ok
    std::vector<std::string> warnings;  // what will not come back as it was
};

// Every sector of the device as one archive. A sector that fails to read is
// archived as zeros, and a warning names it; a geometry that no archive holds
// (sectors of 512 bytes, more than 9999 sectors) is refused.
TDcmArchive encodeDcmImage(TSectorDevice& device);
// Why no archive holds a disk of that geometry ("a disk of 512-byte sectors: DCM
// archives hold sectors of 128 or 256 bytes"); "" when one does.
std::string dcmGeometryRefusal(unsigned bps, unsigned sectors);
