// A disk written as an image file of the kind that the output's name asks for:
// ATR (".atr", and any other name), XFD (".xfd") or a DCM archive (".dcm"), in
// any letter case. The sectors are read as the windows show them: one that fails
// to read by its status (an ATX or PRO image's missing, bad or weak sectors) is
// written as the medium holds it, and every sector that the new image cannot
// hold as the disk has it is listed (losses). A geometry that the kind cannot
// hold (XFD of 256-byte sectors, DCM of 512-byte sectors or of more than 9999)
// is refused before anything is written. The output replaces its target only
// once it is whole (TSideFile).
#pragma once

#include "disk/atrwrite.h"

#include <functional>
#include <string>
#include <vector>

enum class TOutputKind { atr, xfd, dcm };

// The kind that an output's name asks for.
TOutputKind outputKindOf(const std::string& path);
// "ATR", "XFD", "DCM".
const char* outputKindName(TOutputKind kind);

struct TImageConvert {
    TAtrWrite written;                  // how the writing ended, and the losses
    std::string refused;                // the geometry the kind cannot hold; nothing written
    std::vector<std::string> warnings;  // what the archive will not give back as it was (DCM)
};

TImageConvert convertDisk(TAtariDisk& disk, const std::string& path,
                          const std::function<void(ushort)>& progress = nullptr);
// The same without writing anything: the refusal of the geometry, the sector
// that cannot be read, or the losses that converting would give.
TImageConvert checkConversion(TAtariDisk& disk, const std::string& path);
