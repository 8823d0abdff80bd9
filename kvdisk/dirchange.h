// The directory commands of kvdisk (mkdir, rmdir, mv, lock, unlock): each
// operand is one change through the disk layer's directory commands, told as
// the writing commands tell theirs: with -v the step and its sectors, with
// --json a record, in a dry run a line of what would be done.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "kvdisk/args.h"
#include "kvdisk/diskpath.h"
#include "kvdisk/json.h"
#include "kvdisk/session.h"

// One change made.
struct TDirChange {
    std::string path;  // the entry's path on the disk, as the record's "path"
    std::string done;  // "GAMES made", for -v
    std::string would; // "make GAMES", for a dry run
    // The command's own fields of the record, between "path" and "sectors".
    std::function<void(TJsonRecord&)> fields;
};

// Tells the change, with the sectors written since the last one.
void reportChange(TDiskSession& session, const std::string& image, const TDirChange& change, bool json);

// The entries of the image that operand names (a name or mask, its directory in
// front), the listing being their directory's; none once told why.
std::vector<TFile*> namedEntries(TAtariDisk& disk, const std::string& image, const std::string& operand,
                                 TDirPlace& place);

// A name as the disk shows it: the typed one in upper case, its directory in front.
std::string shownPath(const TDirPlace& place, const std::string& name);

// Runs one change for each operand after the image, in one command of the disk:
// change gives 1 when it was made (and told); the exit status.
int eachOperand(const TArgs& args, const std::function<int(TDiskSession&, const std::string& operand)>& change);
