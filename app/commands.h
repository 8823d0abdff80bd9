// Korvan's commands and help contexts. The framework's own (cmQuit 1, cmMenu 3,
// cmClose 4, cmZoom 5, cmNext 7, cmOK 10 .. cmNo 13) come from tv/.
#pragma once

#include <cstdint>

enum : std::uint16_t {
    cmInitDisk = 125,
    cmInitImage = 126,
    cmShowDir = 127,
    cmShowVTOC = 128,
    cmShowSect = 129,
    cmPrintDir = 130,
    cmNextSect = 131,
    cmPrevSect = 132,
    cmTraceFil = 133,
    cmGotoSect = 134,
    cmReadSect = 135,
    cmGotoFile = 136,
    cmImpoFile = 137,
    cmHideDir = 138,
    cmHideSect = 139,
    cmHideVTOC = 140,
    cmImpoDisk = 141,
    cmSecChange = 142,
    cmWriteSec = 143,
    cmOptions = 144,
    cmViewFile = 145,
    cmExport = 147,
    cmDeleteFile = 148,
    cmOpenFile = 149,
    cmReadDir = 150,
    cmMarkFile = 152,
    cmMarkWild = 154,
    cmUnmarkWild = 155,
    cmChangeMark = 157,
    cmNewImage = 158,
    cmConvDCM = 159,
    cmViewFileCust = 160,
    cmWriteDisk = 161,
    cmCheckDisk = 175,
    cmRepairDisk = 176,
    cmUndelete = 177,
    // The Directory menu's commands that change the disk.
    cmMakeDir = 170,
    cmRemoveDir = 171,
    cmRenameEntry = 172,
    cmLockEntry = 173,
    cmUnlockEntry = 174,
};

enum : std::uint16_t {
    hcInitDisk = 100,
    hcInitImage = 101,
    hcShowDir = 102,
    hcShowVTOC = 103,
    hcShowSect = 104,
    hcPrintDir = 105,
    hcNextSect = 106,
    hcPrevSect = 107,
    hcTraceFil = 108,
    hcReadSect = 109,
    hcGotoFile = 110,
    hcImpoFile = 111,
    hcQuit = 112,
    hcImpoDisk = 113,
    hcOptions = 114,
    hcWriteSec = 115,
    hcWriteDisk = 117,
    hcCheckDisk = 130,
    hcRepairDisk = 131,
    hcUndelete = 132,
    hcMakeDir = 140,
    hcRemoveDir = 141,
    hcRenameEntry = 142,
    hcLockEntry = 143,
    hcUnlockEntry = 144,
};

// The status-line hint for a help context ("" for every other context).
const char* hintFor(std::uint16_t helpCtx);
// Why Make directory and Remove directory are off for the open disk ("" while
// they are not), said by their hints in place of what they do.
void setDirectoryHint(const char* why);
