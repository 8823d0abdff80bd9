/*
 * Makes a set of sector changes happen wholly or not at all, by saving the old contents in a
 * journal before the medium is touched. Commit journals the sectors that differ, syncs, writes
 * them, syncs the medium and removes the journal; a failure on the way plays the journal back.
 * Recover does the same for journals that an earlier run left behind. Recover must have succeeded
 * before Commit will write, and the state keeps track of that: a journal that could not be undone
 * or removed sets Pending, which blocks commits until a later Recover succeeds.
 */
#include "disk/journal.h"

#include "disk/journalparts.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <utility>
#include <vector>

using namespace journalparts;

namespace {

std::string reason(int err) {
    return std::strerror(err != 0 ? err : EIO);
}

// Wall-clock time, because a journal can outlive a restart of the machine, and Recover compares
// these stamps to order journals of different runs.
std::uint64_t nowNanoseconds() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return static_cast<std::uint64_t>(ts.tv_sec) * 1000000000u + static_cast<std::uint64_t>(ts.tv_nsec);
}

std::string unchangedText(const std::string& name, int err) {
    return "Writing " + name + " failed (" + reason(err) + "); it was not changed.";
}

std::string restoredText(const std::string& name, int err) {
    return "Writing " + name + " failed (" + reason(err) + "); it is as it was before the command.";
}

std::string pendingText(const std::string& name, int err) {
    return "Writing " + name + " failed (" + reason(err) +
           ") and it could not be restored; it will be when it is opened again.";
}

std::string busyText(const std::string& name) {
    return "Another program is writing " + name + ".";
}

// restored stays true for failures that leave the medium with its old contents; only a failed
// roll-back passes false.
TCommitReport failure(int err, std::string text, bool restored = true) {
    TCommitReport r;
    r.ok = 0;
    r.restored = restored;
    r.error = err != 0 ? err : EIO;
    r.text = std::move(text);
    return r;
}

// The end of the run of adjacent changes that begins at i, at most journalRunSectors long.
std::size_t runEnd(const TSectorChanges& changes, std::size_t i) {
    std::size_t j = i + 1;
    // Sectors 4, 5, 6, 9 give a run of three from index 0, then one of its own for 9. A repeated
    // or descending number ends the run too, so unsorted changes only make runs shorter.
    while (j < changes.size() && j - i < journalRunSectors && changes[j].sector == changes[j - 1].sector + 1) {
        ++j;
    }
    return j;
}

// The old contents of count sectors from first; a sector that cannot be read is
// marked (its bytes are then of no use).
void readOld(TSectorDevice& medium, ushort first, unsigned count, uchar* buf, std::vector<char>& unreadable) {
    // The caller uses one vector for all its runs, so the marks of the run before must go.
    std::fill(unreadable.begin(), unreadable.begin() + count, 0);
    if (medium.ReadSectors(first, count, buf)) {
        return;
    }
    const std::size_t bps = medium.BytesPerSector();
    for (unsigned k = 0; k < count; ++k) {
        // The call for the whole run does not tell which sector failed, so each is read again
        // alone, and one bad sector does not cost the others their old contents.
        unreadable[k] = medium.ReadSector(static_cast<ushort>(first + k), buf + k * bps) ? 0 : 1;
    }
}

TRecoveryReport recovery(TRecoveryReport::Kind kind, std::string text, int err = 0) {
    TRecoveryReport r;
    r.kind = kind;
    r.text = std::move(text);
    r.error = err;
    return r;
}

}  // namespace

TRollbackJournal::TRollbackJournal(TJournalPlace p)
    : place(std::move(p)), mediumFd(-1), openError(0), state(State::Unchecked) {
    if (!place.mediumFile.empty()) {
        // Without waiting: a FIFO put at the medium's name answers no open.
        mediumFd = openAtRetrying(AT_FDCWD, place.mediumFile.c_str(), O_RDONLY | O_NONBLOCK);
        // The constructor cannot report a failure, so the error waits here for Recover to tell. A
        // place without a medium file leaves mediumFd at -1 with no error.
        openError = mediumFd < 0 ? errno : 0;
    }
}

TRollbackJournal::~TRollbackJournal() {
    closeQuietly(mediumFd);
}

std::string TRollbackJournal::BesidePath() const {
    return place.besideDir.empty() ? std::string() : place.besideDir + "/" + place.besideName;
}

std::string TRollbackJournal::StatePath() const {
    const std::string dir = journalStateDirectory();
    return dir.empty() ? std::string() : dir + "/" + stateJournalName(place.identity);
}

TRecoveryReport TRollbackJournal::Recover(TSectorDevice& medium) {
    using Kind = TRecoveryReport::Kind;
    using Verdict = Examined::Verdict;
    if (!place.mediumFile.empty() && mediumFd < 0) {
        return recovery(Kind::Failed,
                        "Cannot check " + place.name + " for a command that did not finish: " + reason(openError) + ".",
                        openError);
    }
    // Held until the function returns, so no other holder of this lock can commit while journals
    // are examined, played back and removed. A failure to take it leaves the state as it was.
    Lock lock;
    if (!lock.Take(mediumFd, place.besideDir, false)) {
        const int err = errno;
        return recovery(Kind::Failed, err == EWOULDBLOCK ? busyText(place.name)
                                                         : "Cannot lock " + place.name + ": " + reason(err) + ".",
                        err);
    }
    std::vector<Location> at = locationsOf(place);
    // Points into at, which must therefore neither grow nor go away while ours is in use.
    std::vector<std::pair<Examined, Location*>> ours;
    std::string foreignText;
    bool discarded = false;
    for (Location& loc : at) {
        if (!loc.dirFd.ok()) {
            continue;
        }
        Examined e = examine(medium, place, mediumFd, loc);
        switch (e.verdict) {
            case Verdict::Absent:
                break;
            case Verdict::Torn:
                // Cut short before its sync: nothing of that commit reached the medium.
                if (unlinkat(loc.dirFd.get(), loc.name.c_str(), 0) == 0) {
                    // Makes the removal itself last, so that the journal does not come back after
                    // a power cut.
                    syncDirectory(loc.dirFd.get());
                }
                discarded = true;
                break;
            case Verdict::Foreign:
                // A foreign journal is neither played back nor removed, and does not stop the
                // recovery: the state still becomes Clean. Its text is reported only when no
                // journal of ours was restored.
                foreignText = loc.Path() + " was left as it is: " + e.why + ".";
                break;
            case Verdict::Unreadable:
                // Ends before any journal is played back, since the unreadable one might belong
                // between the others in time.
                state = State::Pending;
                return recovery(Kind::Failed, loc.Path() + " cannot be read: " + reason(e.error) + ".", e.error);
            case Verdict::Ours:
                ours.emplace_back(std::move(e), &loc);
                break;
        }
    }
    // The newest first, so that the oldest one's contents are the last written.
    std::sort(ours.begin(), ours.end(), [](const auto& a, const auto& b) {
        // If sector 7 went from A to B at 100 and from B to C at 200, the journal of 200 holds B
        // and that of 100 holds A. Played back in this order, the sector ends as A.
        return a.first.contents.header.created > b.first.contents.header.created;
    });
    // All journals are played back before the first is removed, so a failure here leaves every one
    // of them for the next try.
    for (const auto& journal : ours) {
        int err = 0;
        if (!restore(medium, mediumFd, journal.first.contents, &err, place.sectorAtomic)) {
            state = State::Pending;
            return recovery(Kind::Failed,
                            "Could not restore " + place.name + " after its last command, which did not finish: " +
                                reason(err) + ".",
                            err);
        }
    }
    // Removal also goes from newest to oldest. If it stops halfway, the older journals remain, and
    // playing them back again gives the same result; a newer one left alone would bring back a
    // state between two commits.
    for (const auto& journal : ours) {
        Location& loc = *journal.second;
        if (unlinkat(loc.dirFd.get(), loc.name.c_str(), 0) != 0) {
            const int err = errno;
            state = State::Pending;
            return recovery(Kind::Failed,
                            "Restored " + place.name + " as it was before its last command, but could not remove " +
                                loc.Path() + ": " + reason(err) + ".",
                            err);
        }
        syncDirectory(loc.dirFd.get());
    }
    // Reached only when every journal of ours has been restored and removed; from here on Commit
    // may write.
    state = State::Clean;
    if (!ours.empty()) {
        return recovery(Kind::RolledBack,
                        "Restored " + place.name + " as it was before its last command, which did not finish.");
    }
    if (!foreignText.empty()) {
        return recovery(Kind::Foreign, foreignText);
    }
    if (discarded) {
        return recovery(Kind::Discarded,
                        "The last command on " + place.name + " stopped before it changed anything.");
    }
    return TRecoveryReport{};
}

TRecoveryReport recoverJournal(const TJournalPlace& place, TSectorDevice& medium) {
    // The journal object ends with this call and its state with it, so an object that is to commit
    // needs a Recover of its own.
    TRollbackJournal journal(place);
    return journal.Recover(medium);
}

TCommitReport TRollbackJournal::Commit(TSectorDevice& medium, const TSectorChanges& changes) {
    // Nothing to write counts as success even before Recover has run.
    if (changes.empty()) {
        return TCommitReport{};
    }
    if (state == State::Unchecked) {
        return failure(EINVAL, "Nothing was written to " + place.name +
                                   ": it was not checked for a command that did not finish.");
    }
    if (state == State::Pending) {
        return failure(EBUSY, "Nothing was written to " + place.name +
                                  ": it waits to be restored after a command that did not finish; open it again.");
    }
    if (!place.mediumFile.empty() && mediumFd < 0) {
        return failure(openError, unchangedText(place.name, openError));
    }
    if (medium.IsReadOnly()) {
        return failure(EACCES, unchangedText(place.name, EACCES));
    }
    // Covers the reading of the old contents as well as the writing, so that what the journal
    // saves is still what the medium holds when the changes go in.
    Lock lock;
    if (!lock.Take(mediumFd, place.besideDir, true)) {
        const int err = errno;
        return failure(err, err == EWOULDBLOCK ? busyText(place.name) : unchangedText(place.name, err));
    }
    return commitLocked(medium, changes);
}

TCommitReport TRollbackJournal::commitLocked(TSectorDevice& medium, const TSectorChanges& changes) {
    const std::size_t bps = medium.BytesPerSector();
    TJournalHeader header;
    header.bps = static_cast<ushort>(bps);
    header.sectors = medium.SectorCount();
    // The flag and the sums go together: newSum below is computed only for a sectorAtomic place
    // and is 0 otherwise.
    header.flags = place.sectorAtomic ? journalNewSums : 0;
    header.created = nowNanoseconds();
    header.identity = place.identity;
    mode_t mode = 0600;
    if (mediumFd >= 0) {
        struct stat st;
        if (fstat(mediumFd, &st) != 0) {
            return failure(errno, unchangedText(place.name, errno));
        }
        header.device = static_cast<std::uint64_t>(st.st_dev);
        header.inode = static_cast<std::uint64_t>(st.st_ino);
        header.size = static_cast<std::uint64_t>(st.st_size);
        // The medium's permissions without the execute bits, and always read and write for the
        // owner: 0440 gives 0640, 0755 gives 0644.
        mode = (st.st_mode & 0666) | 0600;
    }

    // 1-2: the old contents of what changes, to a journal on the disk.
    JournalOut out(place, mode);
    TJournalWriter writer(header, [&out](const uchar* p, std::size_t n) { return out.Append(p, n); });
    // Indexes into changes of the sectors that are journaled. writeChanges gets the same list, so
    // no sector is written without its old contents on record.
    std::vector<std::size_t> chosen;
    const std::size_t longest = std::min<std::size_t>(changes.size(), journalRunSectors);
    std::vector<uchar> old(longest * bps);
    std::vector<char> unread(longest);
    for (std::size_t i = 0; i < changes.size();) {
        const std::size_t j = runEnd(changes, i);
        readOld(medium, changes[i].sector, static_cast<unsigned>(j - i), old.data(), unread);
        for (std::size_t k = i; k < j; ++k) {
            const TSectorChange& change = changes[k];
            const uchar* was = old.data() + (k - i) * bps;
            TJournalRunKind kind = TJournalRunKind::Contents;
            if (unread[k - i]) {
                // An unreadable sector cannot be compared, so it is always written; the journal
                // records only that there were no contents to save.
                kind = TJournalRunKind::Unreadable;
            } else if (std::memcmp(was, change.data, bps) == 0) {
                // Already as wanted: left out of the journal and of the writing.
                continue;
            } else if (uniform(was, bps)) {
                kind = TJournalRunKind::Fill;
            }
            const std::uint64_t newSum = place.sectorAtomic ? journalSum(change.data, bps) : 0;
            // A failure here comes before the first write to the medium, so dropping the journal
            // is all the undoing needed.
            if (!writer.Add(change.sector, kind, was, was[0], newSum)) {
                out.Discard();
                return failure(out.Error(), unchangedText(place.name, out.Error()));
            }
            chosen.push_back(k);
        }
        i = j;
    }
    // Every sector already held its new contents, so the commit succeeds without a write.
    if (chosen.empty()) {
        return TCommitReport{};
    }
    // The journal must be complete and on the disk before the first sector changes. Otherwise a
    // power cut could leave new contents in place with no record of the old ones.
    if (!writer.Finish() || !out.Sync()) {
        out.Discard();
        return failure(out.Error(), unchangedText(place.name, out.Error()));
    }

    // 3-5: the new contents in place, on the disk, and the journal gone.
    int err = 0;
    bool done = writeChanges(medium, changes, &chosen, &err);
    // The new contents must be on the disk before the journal goes, or a power cut could lose
    // both. Without a descriptor for the medium there is no sync at this point.
    if (done && mediumFd >= 0 && !syncData(mediumFd)) {
        err = errno;
        done = false;
    }
    // The removal is what completes the commit: a journal still there would be rolled back by the
    // next Recover. A failed removal therefore counts as a failed commit, and the new contents are
    // undone below.
    if (done && !out.Remove()) {
        err = out.Error();
        done = false;
    }
    if (done) {
        return TCommitReport{};
    }
    // The journal says what the medium held: it goes back, whatever stopped the
    // commit, to the sectors that lost it.
    std::vector<uchar> bytes;
    TJournalContents contents;
    int restoreErr = 0;
    // The old contents come from the journal as read back and parsed, not from the buffers above,
    // which hold only the last run. If any step fails the journal stays for a later Recover, and
    // the report names the first error, not restoreErr.
    if (!out.ReadBack(&bytes) || !parseJournal(bytes, &contents) ||
        !restore(medium, mediumFd, contents, &restoreErr, true)) {
        state = State::Pending;
        return failure(err, pendingText(place.name, err), false);
    }
    if (!out.Remove()) {
        // The medium is restored, but the journal is still there. A commit made now could be
        // undone by the next Recover playing it back, so commits are refused until it is gone.
        state = State::Pending;
    }
    return failure(err, restoredText(place.name, err));
}
