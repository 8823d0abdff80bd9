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

// A deleted entry that a checker met in a directory: where it is and its
// bytes as stored (16 of a DOS 2 family's entry, 23 of a SpartaDOS one).
struct TDeletedEntry {
    unsigned dir = 0;   // the directory's identity: its first sector, or first sector map
    unsigned slot = 0;  // in the directory, from 0
    std::string path;   // the entry's path, as a finding's file
    std::vector<uchar> bytes;
};

// What a checker learnt of the disk besides its findings: who holds each
// sector, what the bitmap marks, which sectors it found lost and the deleted
// entries it met. A repair and the recovery of deleted files start from it.
struct TSectorCensus {
    static constexpr int nobody = -1;
    static constexpr int dos = -2;  // the DOS's own sectors: boot, VTOC or bitmap, main directory
    unsigned last = 0;              // the highest sector that the file system has
    std::vector<int> owner;         // by sector, 0 to last: nobody, dos, or an index of owners
    std::vector<std::string> owners;  // each owner's path, as a finding's file ("" the main directory)
    std::vector<signed char> marked;  // by sector: 1 marked free, 0 in use, -1 not described
    std::vector<unsigned> lost;       // marked in use and owned by nothing, as the findings tell
    // Every directory, file and the bitmap could be read and found: a sector
    // that no one was found to hold is no one's.
    bool complete = true;
    std::vector<TDeletedEntry> deleted;

    // Sector s is free, held by nothing, and the file system's.
    bool unclaimed(unsigned s) const { return s >= 1 && s <= last && owner[s] == nobody && marked[s] == 1; }
};

// One volume kind each; they leave the current sector and the buffer as the
// last read left them (the facade's CheckVolume puts them back). census, when
// given, receives what the check learnt.
std::vector<TFinding> CheckAdosVolume(TSectorIO& io, TSectorCensus* census = nullptr);
std::vector<TFinding> CheckMydosVolume(TSectorIO& io, TSectorCensus* census = nullptr);
std::vector<TFinding> CheckSpartaVolume(TSectorIO& io, TSectorCensus* census = nullptr);
// Whether a finding tells that something the check needed could not be read
// or found: then the census cannot say that a sector is no one's.
bool leavesCensusIncomplete(const TFinding& f);

// The disk's volume, by its own checker; the disk's sector buffer, current
// sector and link information are put back as they were.
std::vector<TFinding> CheckDisk(TAtariDisk& disk);
// The texts of every finding, errors and warnings alike.
std::vector<std::string> FindingTexts(const std::vector<TFinding>& findings);
// The texts by the disk's volume, and as the checker of each kind finds them.
std::vector<std::string> CheckFileSystem(TAtariDisk& disk);
std::vector<std::string> CheckAdosFileSystem(TAtariDisk& disk);
std::vector<std::string> CheckSpartaFileSystem(TAtariDisk& disk);
