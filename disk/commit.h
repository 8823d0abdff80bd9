// How a transaction's sector writes reach the medium as one step: all of them or
// none, whatever stops the program or the machine on the way.
//
// TWriteBack (writeback.h) collects a transaction's writes in memory and hands
// them, when the transaction commits, to a TCommitStep. A step makes them the
// medium's contents in a way that survives a kill or a power loss at any
// instant, with what it leaves for the next open to finish: the rollback journal
// (journal.h) writes the old contents aside, then the new ones in place; an image
// that is stored packed (a compressed one) would write a whole new file beside
// the old and rename it over. The open that follows such an interruption calls
// Recover before anything reads the medium.
#pragma once

#include "disk/sectordev.h"

#include <string>
#include <vector>

// The sectors that a transaction changes, in ascending order, each with its new
// contents (BytesPerSector() bytes of the medium, valid while the commit runs).
struct TSectorChange {
    ushort sector;
    const uchar* data;
};
using TSectorChanges = std::vector<TSectorChange>;

// What a commit did.
struct TCommitReport {
    // 1: every change is on the medium and will stay there. 0: none of them is,
    // or (restored false) the medium is between and the next open restores it.
    int ok = 1;
    // After a failure: the medium is as it was before the transaction.
    bool restored = true;
    // The errno of the step that failed; 0 on success.
    int error = 0;
    // One line for the user after a failure; empty on success.
    std::string text;
};

// What an open found of a commit that had not finished.
struct TRecoveryReport {
    enum class Kind {
        None,        // nothing to do: the medium is whole
        RolledBack,  // a commit had begun writing: the medium is as before it again
        Discarded,   // a commit stopped before it wrote to the medium: its leftovers are gone
        Foreign,     // what lies at the medium's place belongs to another medium: left alone
        Failed,      // the medium could not be restored: it must not be written
    };
    Kind kind = Kind::None;
    int error = 0;     // the errno that made it fail
    std::string text;  // one line for the user; empty for None
};

class TCommitStep {
public:
    virtual ~TCommitStep() = default;

    // Makes changes the contents of medium, all or none of them. Pre: Recover
    // was called on this medium since it was opened and did not fail; changes
    // are ascending, each sector within the medium.
    virtual TCommitReport Commit(TSectorDevice& medium, const TSectorChanges& changes) = 0;
    // Finishes what an interrupted commit left, so that the medium is as before
    // it (or as after it). To be called when the medium is opened, before it is
    // read.
    virtual TRecoveryReport Recover(TSectorDevice& medium) = 0;
};
