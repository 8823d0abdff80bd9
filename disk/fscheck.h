// The file-system checkers: each proves that a volume of its kind is
// consistent, reading the disk through the sector access and nothing of the
// volume's own reading code, so that it stands as an independent witness of
// what the volume wrote. Findings are sentences in plain words, one per fault
// ("Sector 45 belongs to README.TXT and to GAME.COM"), each an error or a
// warning; an empty list means the disk is consistent. Each also carries what
// a script needs: a stable code for the kind of fault (the same code on every
// file system where the fault is the same), the sectors it concerns and the
// file or directory it concerns.
#pragma once

#include "disk/volume.h"

#include <string>
#include <vector>

class TAtariDisk;

// Every code a finding can carry, with what it means.
struct TCheckerCode {
    const char* code;
    const char* meaning;
};
const std::vector<TCheckerCode>& checkerCodes();

// One volume kind each; they leave the current sector and the buffer as the
// last read left them (the facade's CheckVolume puts them back).
std::vector<TFinding> CheckAdosVolume(TSectorIO& io);
std::vector<TFinding> CheckMydosVolume(TSectorIO& io);
std::vector<TFinding> CheckSpartaVolume(TSectorIO& io);

// The disk's volume, by its own checker; the disk's sector buffer, current
// sector and link information are put back as they were.
std::vector<TFinding> CheckDisk(TAtariDisk& disk);
// The texts of every finding, errors and warnings alike.
std::vector<std::string> FindingTexts(const std::vector<TFinding>& findings);
// The texts by the disk's volume, and as the checker of each kind finds them.
std::vector<std::string> CheckFileSystem(TAtariDisk& disk);
std::vector<std::string> CheckAdosFileSystem(TAtariDisk& disk);
std::vector<std::string> CheckSpartaFileSystem(TAtariDisk& disk);
