// TRollbackJournal: the commit step that changes a medium in place and can undo
// a change that did not finish.
//
// A commit
//   1. reads the old contents of every sector to be changed (sectors whose
//      contents stay the same are left out of everything that follows) and
//      writes them, in one sequential pass, to a new journal file: beside the
//      image as NAME-journal, or, when that cannot be made there, under the
//      state directory (journalStateDirectory) by a name derived from the
//      image's absolute path; a diskette's journal always lies there;
//   2. syncs the journal and its directory;
//   3. writes the new contents in place, adjacent sectors in one call;
//   4. syncs the medium;
//   5. removes the journal and syncs its directory.
// A kill or a power loss before step 3 leaves the medium as it was and a journal
// that is whole or torn (its checksum tells); from step 3 until the journal is
// gone, a whole journal that Recover writes back. Recovery writes old contents
// only, so it can itself be interrupted and run again. A failure at step 3, 4 or
// 5 writes the journal back at once and reports; when even that fails, the
// journal stays for the next open and every commit is refused until then.
//
// The journal belongs to one medium: its sector size and count, its identity
// (absolute path, or the diskette's name) and, for a medium in a file, the
// file's device, inode and size. A journal that is torn is removed; one that
// belongs to another medium, to another user, or that is no journal at all is
// left as it is and never applied. On a medium that writes whole sectors or
// none (a diskette), a journal is applied only when every sector it covers
// holds its old contents, its new ones, or cannot be read: another diskette in
// the drive is left alone.
//
// The journal is created with O_EXCL | O_NOFOLLOW (a link or any file at its
// name is never written through), with the image's permissions (owner read and
// write added, nothing beyond the image's), 0600 under the state directory,
// which is made 0700. A commit and a recovery hold an exclusive flock on the
// image's directory (on the state directory for a medium without one), so that
// two programs never write one image at once, and a shared one on the medium
// file, so that an image that another program holds for itself (imagelock.h)
// is not written; programs that merely have the image open do not stand in
// their way.
#pragma once

#include "disk/commit.h"

#include <string>

// Where a medium's journal lies and whom it belongs to.
struct TJournalPlace {
    std::string name;        // the medium as the texts name it: the image's path, "the diskette in /dev/fd0"
    std::string identity;    // what the journal records: the image's absolute path, or the medium's own name
    std::string besideDir;   // the directory of the journal beside the image; empty for none
    std::string besideName;  // its name there
    std::string mediumFile;  // the file that holds the medium (synced, locked, identified); empty for none
    bool sectorAtomic = false;
};

// An image file: beside it (its real path + "-journal"), else under the state directory.
TJournalPlace imageJournalPlace(const std::string& path);
// A medium known by its name (a diskette: "/dev/fd0", a simulated one, a medium
// in memory): under the state directory only. mediumFile: see TJournalPlace.
TJournalPlace mediumJournalPlace(const std::string& identity, const std::string& name,
                                 const std::string& mediumFile = "", bool sectorAtomic = true);
// $XDG_STATE_HOME/korvan; an unset, empty or relative XDG_STATE_HOME counts as
// ~/.local/state. Empty when there is no absolute home either.
std::string journalStateDirectory();
// The journal's file name under the state directory for a medium of that identity.
std::string stateJournalName(const std::string& identity);

// What an open does first, for a caller that keeps no journal object: the
// journal of the medium at place rolled back onto medium (see Recover).
TRecoveryReport recoverJournal(const TJournalPlace& place, TSectorDevice& medium);

class TRollbackJournal final : public TCommitStep {
public:
    explicit TRollbackJournal(TJournalPlace place);
    ~TRollbackJournal() override;
    TRollbackJournal(const TRollbackJournal&) = delete;
    TRollbackJournal& operator=(const TRollbackJournal&) = delete;

    TCommitReport Commit(TSectorDevice& medium, const TSectorChanges& changes) override;
    TRecoveryReport Recover(TSectorDevice& medium) override;

    const TJournalPlace& Place() const { return place; }
    // The journal's path beside the image (empty for none) and under the state directory.
    std::string BesidePath() const;
    std::string StatePath() const;

private:
    enum class State {
        Unchecked,  // Recover has not run: nothing may be committed yet
        Clean,      // no journal of this medium waits
        Pending,    // one waits to be written back: nothing may be committed
    };

    TCommitReport commitLocked(TSectorDevice& medium, const TSectorChanges& changes);

    TJournalPlace place;
    int mediumFd;  // the medium file opened for reading: its identity, sync and lock; -1 for none
    int openError;
    State state;
};
