// How a transaction's sector writes reach the medium as one step: all of them or
// none, whatever stops the program or the machine on the way.
//
// TWriteBack (writeback.h) collects a transaction's writes in memory and hands
// them, when the transaction commits, to a TCommitStep, which makes them the
// medium's contents, all or none:
//   - TRollbackJournal (journal.h), for media that outlive the program (image
//     files, diskettes): the old contents aside in a journal, then the new ones
//     in place; a kill or a power loss at any instant leaves what the next open's
//     Recover finishes.
//   - TInPlaceCommit (below), for a medium that does not outlive the program (a
//     test medium in memory): the new contents in place, the old ones written
//     back from memory when a write fails.
//   - TPackedCommit (below), for an image kept packed (a compressed one:
//     TGzipImage of gzimage.h holds its sectors in memory and writes the whole
//     file anew, beside the old one, then renamed over it): the changes into
//     the container's memory, then the container's Flush writes the file; when
//     that fails, the old contents go back into memory. Recover has nothing to
//     roll back (the rename is the instant the change happens: before it the
//     old file is whole, after it the new one).
#pragma once

#include "disk/sectordev.h"

#include <cstddef>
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

// The changes written in place, adjacent sectors in one call; only those whose
// indexes chosen lists (ascending), or all when chosen is null. 1 on success; 0
// with *err set to the medium's error and, when reached is given, *reached the
// number of changes (of those chosen) that the writes may have touched: the
// ones before the call that failed and those of that call.
int writeChanges(TSectorDevice& medium, const TSectorChanges& changes, const std::vector<std::size_t>* chosen,
                 int* err, std::size_t* reached = nullptr);

class TPackedCommit final : public TCommitStep {
public:
    // name: the image as the texts name it.
    explicit TPackedCommit(std::string name) : shown(std::move(name)) {}
    TCommitReport Commit(TSectorDevice& medium, const TSectorChanges& changes) override;
    TRecoveryReport Recover(TSectorDevice&) override { return TRecoveryReport{}; }

private:
    std::string shown;
};

class TInPlaceCommit final : public TCommitStep {
public:
    // sectorAtomic: the medium writes whole sectors or none (a diskette), so a
    // sector that a failed commit put back is read first and written only when
    // it lost its contents: a sector that never changed is not asked of it again.
    explicit TInPlaceCommit(bool sectorAtomic = false) : atomic(sectorAtomic) {}
    TCommitReport Commit(TSectorDevice& medium, const TSectorChanges& changes) override;
    TRecoveryReport Recover(TSectorDevice&) override { return TRecoveryReport{}; }

private:
    bool atomic;
};
