// Deleting files of the listing: the parameter record and the callback that the
// collection's iteration calls for every entry, in listing order.
#pragma once

#include <cstdint>

#include "disk/disk.h"

struct SDelPrms {
    TAtariDisk* AtariDisk;
    std::int16_t chkMark;  // 1: only the marked entries
    std::int16_t result;   // starts at 1; 0 once any entry was not deleted
};

// Deletes the entry from the record's disk. Entries already deleted, and unmarked
// ones when chkMark is 1, are skipped; a protected entry is not deleted. Every
// entry that stays is told to the user and sets result to 0.
void deleteFile(void* entry, void* prms);

// Reads the current sector of before again when a command has left the buffer
// other than it found it; an edit made before the command is then gone, and
// the write command goes off.
void putCurrentSectorBack(TAtariDisk& disk, const TAtariDisk::TSectorState& before);
