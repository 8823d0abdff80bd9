// Files of the disk read out whole, for get, cat, ls --json (the checksums) and
// diff, and the converter programs that get and cat run by the converter contract
// (convert/convert.h): the converter gets its own path, a temporary file that
// holds the Atari file's bytes and the output file, which does not exist yet.
#pragma once

#include <string>
#include <vector>

#include "disk/disk.h"
#include "kvdisk/diskpath.h"

// One file of the disk as the operands named it.
struct TNamed {
    TFile* entry;
    std::string shown;  // its path on the disk
};

// The files that operand names (a name or mask, with its directory in front),
// in directory order; each operand that names none is told, and clears *allFound.
std::vector<TNamed> namedFiles(TAtariDisk& disk, const std::string& image, const std::string& operand,
                               TDirPlace& place, bool* allFound);

// The bytes of the file of entry f: 0 once told why they cannot be read. With
// *whole false they were read, but an Atari DOS 2.x chain holds another number of
// sectors than the entry says (told, unless quiet).
int readAtariFile(TAtariDisk& disk, const std::string& image, const TFile& f, const std::string& shown,
                  std::string& bytes, bool* whole, bool quiet = false);

// The converter's path: as given when it holds a '/', else the program of that
// name in the CONVERT directory beside kvdisk. Tells when there is no such program.
bool converterPath(const std::string& given, std::string& path);

// Runs the converter on the bytes; the output file outName, which does not exist
// yet, is made by it. 1 when it ended well and made it; else 0, told.
int runConverter(const std::string& converter, const std::string& bytes, const std::string& outName);

// Writes the bytes to standard output; 0 once told why not.
int sendBytes(const std::string& bytes);
// Writes the file at path to standard output; 0 once told why not.
int sendFile(const std::string& path);
