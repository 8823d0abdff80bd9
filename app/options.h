// The user's options and the settings entries that hold them.
//
// SparamsData is also the data record of the options dialog: its fields follow
// the order of the dialog's controls (two check-box clusters, an input line of
// outputDirSize bytes with the terminator, a radio-button cluster).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Window bits: the set of open disk windows and the option showOnOpen.
enum : std::uint16_t { wpDirWin = 1, wpVTOCWin = 2, wpSectWin = 4 };

// Room for any path the system can name, with the terminator.
constexpr std::size_t outputDirSize = 4096;

struct SparamsData {
    std::uint16_t showOnOpen = wpDirWin | wpVTOCWin | wpSectWin;  // windows opened with a disk
    std::uint16_t showDeleted = 0;  // 1: directory listings include deleted entries
    char outputDir[outputDirSize] = {};  // default directory for extracted files and new images
    std::uint16_t driveNo = 0;  // diskette drive: 0 = A:, 1 = B:
};

// The printer when the settings file names none: the system's print command.
constexpr const char* defaultPrinter = "|lpr";

// Fills every field from the settings file iniName. An entry that is missing or
// empty gives 0 for the numbers and defaultDir (ending in "/": the program
// directory, or where an installed copy was started) for outputDir. Returns 1.
int loadOptions(SparamsData& params, const std::string& iniName, const std::string& defaultDir);

// Writes the four entries into iniName, each a rewrite of the file. Entries that
// are not in the file are not added. Returns 1 when all four were written, 0
// otherwise (no file, a missing entry, a value that cannot be stored).
int saveOptions(const SparamsData& params, const std::string& iniName);
