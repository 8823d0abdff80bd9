// The file-system checker: proves that a disk is consistent, for Atari DOS 2.x
// and SpartaDOS. It reads the disk through TAtariDisk::ReadSect and leaves the
// current sector, the sector buffer and the listing as they were.
//
// Findings are sentences in plain words, one per fault ("Sector 45 belongs to
// README.TXT and to GAME.COM"); an empty list means the disk is consistent.
// Each also carries what a script needs: a stable code for the kind of fault
// (the same code on both file systems where the fault is the same), the sectors
// it concerns and the file or directory it concerns.
#pragma once

#include <string>
#include <vector>

class TAtariDisk;

// Sectors first to last, both included.
struct TSectorRun {
    unsigned first;
    unsigned last;
};

struct TFinding {
    std::string code;                 // "sector-shared", "chain-loop", ...: see checkerCodes()
    std::string text;                 // the sentence
    std::vector<TSectorRun> sectors;  // the sectors concerned, in the order met; may be none
    std::string file;                 // the file or directory, its path on the disk with '/'
                                      // between directories, as stored; "" for none
};

// Every code a finding can carry, with what it means.
struct TCheckerCode {
    const char* code;
    const char* meaning;
};
const std::vector<TCheckerCode>& checkerCodes();

// By the disk's DOS type.
std::vector<TFinding> CheckFileSystemFindings(TAtariDisk& disk);
std::vector<TFinding> CheckAdosFindings(TAtariDisk& disk);
std::vector<TFinding> CheckSpartaFindings(TAtariDisk& disk);

// The findings' sentences alone.
std::vector<std::string> CheckFileSystem(TAtariDisk& disk);
std::vector<std::string> CheckAdosFileSystem(TAtariDisk& disk);
std::vector<std::string> CheckSpartaFileSystem(TAtariDisk& disk);
