// Mending what the checker finds, without changing any file's data: the
// steps that every file system's repair shares. A repair starts from the
// checker's findings: sectors in use that belong to nothing are marked free,
// sectors of a file or directory marked free are marked in use, and the free
// counts are counted again from the bitmap. What else the checker finds is
// left as it is (sectors shared, loops, what cannot be read).
#pragma once

#include "disk/volume.h"

#include <functional>
#include <vector>

// What a volume does of its own in a repair: marks sector s free or in use in
// its bitmap in memory; counts its free sectors again from the bitmap in
// memory; writes what it changed.
// A file's length in sectors that its chain does not have is set to the
// chain's where setLength is given. With salvage: keeps the chains of lost sectors (ascending) that look like
// files as files, telling each in steps; the sectors kept, *ok 0 when a write
// failed. Null where the file system has no salvage.
struct TRepairTools {
    std::function<void(unsigned s, bool free)> mark;
    std::function<void()> recount;
    std::function<int()> write;
    std::function<std::vector<unsigned>(const std::vector<unsigned>& lost, std::vector<TRepairStep>& steps, int* ok)>
        salvage;
    // Sets the length of the file of a length-mismatch finding to that of its
    // chain, telling it in steps; 0 when it cannot. Null where lengths are not
    // mended.
    std::function<int(const TFinding& f, std::vector<TRepairStep>& steps)> setLength;
};

// The kinds of a repair's steps (TRepairStep::code), with a sentence each.
struct TRepairCode {
    const char* code;
    const char* meaning;
};
const std::vector<TRepairCode>& repairCodes();

// Whether a repair mends findings of this code on every file system: none of
// them is left after one.
bool mendedByRepair(const std::string& code);
// Whether a repair of this volume mends some findings of this code (on the DOS
// 2 family also a file's length in sectors).
bool mendableOn(const TVolume& volume, const std::string& code);

// Mends what findings tell by tools, out.steps telling each change; with
// salvage the lost sectors that tools.salvage keeps stay in use. A disk
// whose checker could not read all it needed has nothing given back as free
// (what no one holds cannot be told): 0 then, out.why saying why. 1 when done
// (nothing to mend is done too); 0 when a write failed.
int repairFromFindings(const std::vector<TFinding>& findings, const TRepairTools& tools, bool salvage, TRepair& out);
