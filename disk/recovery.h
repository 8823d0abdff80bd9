// Getting deleted files back: what each deleted entry that the checker met can
// still have of its file. A deleted entry keeps where its file began (the DOS 2
// family its first sector and count, SpartaDOS its first sector map and
// length); its sectors were marked free, and a later file may have taken some.
// A sector is still the deleted file's while the checker's census finds it free
// and held by no file (and, where the links carry file numbers, it carries the
// entry's slot); the file is followed from its first sector as far as that
// holds. It is whole when every sector is still its own and its count or length
// is reached, partly there with the sectors still its own from the first on,
// or lost. Two deleted entries that claim one sector (a sector freed, taken by
// a later file, freed again) share it with neither, unless exactly one of them
// is whole.
#pragma once

#include "disk/dos2family.h"
#include "disk/filecoll.h"
#include "disk/fscheck.h"

#include <functional>
#include <string>
#include <vector>

// One deleted entry and what of its file is still there.
struct TDeletedFile {
    TDeletedEntry entry;
    TRecovery recovery;
    std::vector<unsigned> sectors;  // the data sectors still its own, in file order
    std::vector<unsigned> maps;     // SpartaDOS: the sector maps that list them, in chain order
    // The DOS 2 family: the last of sectors links on to a sector that is not
    // the file's (it ends there when the file comes back); the form of its links.
    bool cut = false;
    dos2::LinkForm form = dos2::LinkForm::fileNumbers;
    bool directory = false;  // a deleted directory: told of, not recovered
};

// Sectors that no one holds but that no file may hold (mayHold says no: a
// sector past what the links can name) are the DOS's own in census, and never
// lost.
void keepFromFiles(TSectorCensus& census, const std::function<bool(unsigned s)>& mayHold);

// Every deleted entry that census met, DOS 2 family: its chain followed in each
// of the forms that forms gives for its flags (the form that has the most of
// the file back wins, the first of them on a tie).
std::vector<TDeletedFile> findDeletedChains(TSectorIO& io, const TSectorCensus& census,
                                            const std::function<std::vector<dos2::LinkForm>(uchar flags)>& forms);
// The same, SpartaDOS: its sector maps followed from the first.
std::vector<TDeletedFile> findDeletedMaps(TSectorIO& io, const TSectorCensus& census);

// The entries of the listing of the directory dir that are deleted are told
// what found says of them.
void tellRecovery(TDirColl& listing, unsigned dir, const std::vector<TDeletedFile>& found);
// The deleted file of the directory dir and slot; null when none was found.
const TDeletedFile* deletedFileAt(const std::vector<TDeletedFile>& found, unsigned dir, unsigned slot);

// The name and extension fields (11 bytes, padded) that a file given back takes:
// its own, full, unless taken says that a file of the directory has them; else
// its name with the lowest number that no file has ("GAME1", "GAME12",
// "GAMEPLA1" for GAMEPLAN). false when every number is taken.
bool nameForReturn(const char* full, const std::function<bool(const char* full)>& taken, char* out, bool* renamed);

// The entry file made what came back of d: its State, its Length, its name
// the fields full (11 bytes); out tells the name and what came back.
void tellReturned(TFile& file, const TDeletedFile& d, char state, std::uint32_t length, const char* full,
                  TUndeleted& out);

// Why d cannot come back, "" when it can: a whole file, or with partial one
// partly overwritten.
std::string whyNotBack(const TDeletedFile* d, bool partial);

// The state as one word: "whole", "partial", "lost"; "" when unknown.
const char* recoveryStateName(TRecoveryState state);
// The state for a listing's row: "whole", "12 left" (sectors still its own),
// "lost"; "" when unknown.
std::string recoveryText(const TRecovery& r);
