// Getting files off the disk: the parameter record of an extraction and the
// callback that the collection's iteration calls for every entry, in listing order.
#pragma once

#include <cstdint>
#include <string>

class TAtariDisk;
class TConv;
class TDeskTop;

struct SImportPrms {
    std::string convName;  // the converter's path, empty for no conversion
    std::string outDir;    // the output directory, empty for the current one
    TAtariDisk* AtariDisk = nullptr;
    TDeskTop* deskTop = nullptr;  // where the progress windows appear
    TConv* Conv = nullptr;        // does the work
    std::int16_t result = 1;      // 0 once any entry has failed
    std::int16_t chkMark = 0;     // 1: only the marked entries
    std::int16_t leftBroken = 0;  // 1 once a failed entry has left a PC file behind
};

// Extracts the entry into the record's directory under its PC name (one safe path
// component, whatever the disk holds). An unmarked entry while chkMark is 1 is
// skipped. A subdirectory becomes a PC directory of its name holding its files
// and subdirectories; it lists them through the disk, so the disk's listing is
// another afterwards (pre: entry is not part of the listing being walked).
void importFile(void* entry, void* prms);

// How deep subdirectories are followed when one is extracted; a directory that
// holds itself, or its parents, is never entered again.
constexpr int maxExtractDepth = 64;

// The directory part of an output path as typed: everything up to its last '/'
// (kept), so that a last component without a '/' after it is dropped. Empty when
// there is no '/': the current directory.
std::string outputDirectoryOf(const std::string& typed);
