/*
 * Does the file work around a journal: locking, creating, syncing and removing it, judging one
 * that was found, and writing old contents back. Lock::Take shares the medium file first and then
 * locks one directory for itself. JournalOut creates its file at the first Append, so Sync,
 * ReadBack and Remove need an Append that succeeded before them. Examine parses a file found at
 * one of the places from locationsOf and compares it with the medium; restore takes such parsed
 * contents and puts them on the medium.
 */
#include "disk/journalparts.h"

#include "disk/imagelock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

namespace journalparts {
namespace {

constexpr int directoryLockTries = 30 * lockTries;  // half a minute

Examined foreign(std::string why) {
    Examined e;
    e.verdict = Examined::Verdict::Foreign;
    e.why = std::move(why);
    return e;
}

Examined unreadable(int err) {
    Examined e;
    e.verdict = Examined::Verdict::Unreadable;
    e.error = err;
    return e;
}

// The largest journal a medium of this geometry can have.
std::uint64_t journalLimit(const TSectorDevice& medium) {
    // The worst case is a run of its own for each sector, with contents and a sum. For 1440
    // sectors of 512 bytes that is 1440 * 528 = 760320, plus 54 + 65535 + 24, in all 825933 bytes.
    return journalHeaderLen + 0xFFFF + std::uint64_t{medium.SectorCount()} * (journalRunLen + medium.BytesPerSector() + 8) +
           journalTrailerLen;
}

bool sameMedium(const TJournalHeader& h, const TSectorDevice& medium, const TJournalPlace& place, int mediumFd,
                bool stateLocation) {
    if (h.bps != medium.BytesPerSector() || h.sectors != medium.SectorCount()) {
        return false;
    }
    // Device and inode tie the journal to this very file, not to its path: an image replaced by
    // another file of the same name does not match, nor does one whose size has changed.
    if (mediumFd >= 0) {
        struct stat st;
        if (fstat(mediumFd, &st) != 0 || h.device != static_cast<std::uint64_t>(st.st_dev) ||
            h.inode != static_cast<std::uint64_t>(st.st_ino) || h.size != static_cast<std::uint64_t>(st.st_size)) {
            return false;
        }
    } else if (h.device != 0 || h.inode != 0) {
        return false;
    }
    // Beside the image the file itself says whose it is (a moved pair stays a
    // pair); under the state directory names are only sums of identities.
    return (!stateLocation && mediumFd >= 0) || h.identity == place.identity;
}

// On a medium that writes whole sectors or none: every sector the journal covers
// holds its old contents, its new ones, or cannot be read (torn by the power loss).
bool holdsOldOrNew(TSectorDevice& medium, const TJournalContents& c) {
    const std::size_t bps = c.header.bps;
    std::vector<uchar> now(bps);
    for (const TJournalRun& run : c.runs) {
        // No old contents were recorded for these, so there is nothing to compare.
        if (run.kind == TJournalRunKind::Unreadable) {
            continue;
        }
        for (unsigned i = 0; i < run.count; ++i) {
            if (!medium.ReadSector(static_cast<ushort>(run.first + i), now.data())) {
                continue;
            }
            const bool old = run.kind == TJournalRunKind::Contents
                                 ? std::memcmp(now.data(), run.data + i * bps, bps) == 0
                                 : now[0] == run.fill && uniform(now.data(), bps);
            // Without sums in the journal, new contents cannot be recognised, and a sector that
            // differs from its old contents settles the matter. The sum is computed only when the
            // old contents do not match.
            if (!old && (run.sums == nullptr || journalSum(now.data(), bps) != journalNewSum(run, i))) {
                return false;
            }
        }
    }
    return true;
}

}  // namespace

int openDirectory(const std::string& path) {
    return openAtRetrying(AT_FDCWD, path.c_str(), O_RDONLY | O_DIRECTORY);
}

// Compares the block with itself shifted by one byte, so every byte must equal its neighbour: 7 7
// 8 compares 7 7 with 7 8 and fails. The test of n also keeps n - 1 from wrapping at 0.
bool uniform(const uchar* p, std::size_t n) {
    return n < 2 || std::memcmp(p, p + 1, n - 1) == 0;
}

// The medium's descriptor is the caller's and stays open, so its share has to be given up here by
// hand.
Lock::~Lock() {
    if (fd >= 0) {
        flock(fd, LOCK_UN);
    }
    if (mediumShared >= 0) {
        flock(mediumShared, LOCK_UN);
    }
}

int Lock::Take(int mediumFd, const std::string& besideDir, bool makeState) {
    if (mediumFd >= 0) {
        bool taken = false;
        if (!shareForCommit(mediumFd, &taken)) {
            return 0;
        }
        // Only a share taken by this call is noted, so the destructor does not drop one that was
        // held before. It is noted before the directory is tried: if that fails, the destructor
        // still gives it up.
        mediumShared = taken ? mediumFd : -1;
    }
    return takeDirectory(besideDir, makeState);
}

// A beside directory that cannot be opened leads to the state directory. With makeState false, a
// state directory that does not exist is a success without a directory lock: no journal can lie
// there.
int Lock::takeDirectory(const std::string& besideDir, bool makeState) {
    if (!besideDir.empty()) {
        owned = Fd(openDirectory(besideDir));
    }
    if (!owned.ok()) {
        const std::string dir = journalStateDirectory();
        if (dir.empty()) {
            errno = ENOENT;
            return makeState ? 0 : 1;
        }
        if (makeState && !makeDirectories(dir)) {
            return 0;
        }
        owned = Fd(openDirectory(dir));
        if (!owned.ok()) {
            return !makeState && errno == ENOENT ? 1 : 0;
        }
    }
    // Its holders are commits of other images too, each of them bounded: they
    // are waited for longer than one that holds the image itself.
    if (!flockRetrying(owned.get(), LOCK_EX, directoryLockTries)) {
        return 0;
    }
    // Set only once the lock is held; the destructor unlocks what fd names.
    fd = owned.get();
    return 1;
}

// Beside the image first, then the state directory, the order in which JournalOut::create tries
// them. A place is listed even when its directory could not be opened.
std::vector<Location> locationsOf(const TJournalPlace& place) {
    std::vector<Location> at;
    if (!place.besideDir.empty()) {
        at.push_back(Location{place.besideDir, place.besideName, false, Fd(openDirectory(place.besideDir))});
    }
    const std::string state = journalStateDirectory();
    if (!state.empty()) {
        at.push_back(Location{state, stateJournalName(place.identity), true, Fd(openDirectory(state))});
    }
    return at;
}

int JournalOut::Append(const uchar* data, std::size_t n) {
    if (!fd.ok() && !create()) {
        return 0;
    }
    if (!writeAll(fd.get(), data, n)) {
        return fail(errno);
    }
    // The system starts writing it now, so that the sync at the end has less to wait for.
    sync_file_range(fd.get(), static_cast<off_t>(length), static_cast<off_t>(n), SYNC_FILE_RANGE_WRITE);
    // Moved on only now, because the call above needs the offset at which this piece began. That
    // call promises nothing about durability; Sync does that part.
    length += n;
    return 1;
}

int JournalOut::Sync() {
    // Both are needed: synced contents are of no use after a power loss if the directory entry
    // that leads to them is lost.
    return syncData(fd.get()) && syncDirectory(dirFd.get()) ? 1 : fail(errno);
}

int JournalOut::Remove() {
    if (unlinkat(dirFd.get(), name.c_str(), 0) != 0) {
        return fail(errno);
    }
    syncDirectory(dirFd.get());
    made = false;
    return 1;
}

void JournalOut::Discard() {
    if (made) {
        // Keeps the error that led here; a failing Remove would put its own in its place.
        int saved = error;
        Remove();
        error = saved;
    }
}

// Reads through the descriptor that wrote the journal, which is why createIn asks for O_RDWR.
int JournalOut::ReadBack(std::vector<uchar>* bytes) {
    struct stat st;
    if (fstat(fd.get(), &st) != 0) {
        return fail(errno);
    }
    bytes->resize(static_cast<std::size_t>(st.st_size));
    return preadAll(fd.get(), bytes->data(), bytes->size(), 0) ? 1 : fail(errno);
}

// Returns 0 so that callers can pass it straight on, and turns an errno of 0 into EIO so that a
// failure never leaves error at 0.
int JournalOut::fail(int err) {
    error = err != 0 ? err : EIO;
    return 0;
}

int JournalOut::create() {
    // Any failure here, a file already at the name included, leads on to the state directory. It
    // leaves its code in error even if the second try succeeds, so error means something only
    // after a 0.
    if (!place.besideDir.empty() && createIn(place.besideDir, place.besideName, besideMode)) {
        return 1;
    }
    const std::string state = journalStateDirectory();
    if (state.empty()) {
        return fail(ENOENT);
    }
    if (!makeDirectories(state)) {
        return fail(errno);
    }
    return createIn(state, stateJournalName(place.identity), 0600);
}

int JournalOut::createIn(const std::string& dir, const std::string& file, mode_t mode) {
    Fd d(openDirectory(dir));
    if (!d.ok()) {
        return fail(errno);
    }
    // O_EXCL: whatever lies at the name (a link, an old journal) is never written.
    Fd f(openAtRetrying(d.get(), file.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW, mode));
    if (!f.ok()) {
        return fail(errno);
    }
    // The members change only after both opens succeeded, so a failed first place leaves nothing
    // behind for the second. The directory stays open for Sync and Remove to work on.
    dirFd = std::move(d);
    fd = std::move(f);
    name = file;
    made = true;
    return 1;
}

// Without compare, a run goes out in one call. With compare, sectors that already hold their old
// contents are skipped and the others written one at a time: in a run of 10 to 13 where only 12
// differs, just 12 is written. A sector that cannot be read is written too.
int restore(TSectorDevice& medium, int mediumFd, const TJournalContents& c, int* err, bool compare) {
    const std::size_t bps = c.header.bps;
    std::vector<uchar> fill;
    std::vector<uchar> now(bps);
    for (const TJournalRun& run : c.runs) {
        const uchar* data = run.data;
        if (run.kind == TJournalRunKind::Unreadable) {
            continue;
        }
        if (run.kind == TJournalRunKind::Fill) {
            fill.assign(run.count * bps, run.fill);
            data = fill.data();
        }
        for (unsigned i = 0; i < run.count;) {
            unsigned j = i;
            while (compare && j < run.count &&
                   medium.ReadSector(static_cast<ushort>(run.first + j), now.data()) &&
                   std::memcmp(now.data(), data + j * bps, bps) == 0) {
                ++j;  // as it was: left alone
            }
            i = j;
            if (i == run.count) {
                break;
            }
            const unsigned n = compare ? 1 : run.count - i;
            if (!medium.WriteSectors(static_cast<ushort>(run.first + i), n, data + i * bps)) {
                // Past a file-size limit no write could have changed a byte:
                // what lies before it is back, and what follows lies past it too.
                if (medium.LastError() == EFBIG) {
                    break;
                }
                *err = medium.LastError();
                return 0;
            }
            i += n;
        }
    }
    // The old contents must be on the disk before a caller may remove the journal that holds them.
    if (mediumFd >= 0 && !syncData(mediumFd)) {
        *err = errno;
        return 0;
    }
    return 1;
}

Examined examine(TSectorDevice& medium, const TJournalPlace& place, int mediumFd, const Location& at) {
    struct stat st;
    if (fstatat(at.dirFd.get(), at.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        return errno == ENOENT ? Examined{} : unreadable(errno);
    }
    if (S_ISLNK(st.st_mode)) {
        return foreign("it is a symbolic link");
    }
    // Never opened: a device or a FIFO could answer an open by itself.
    if (!S_ISREG(st.st_mode)) {
        return foreign("it is not a file");
    }
    struct stat image{};
    // The image's owner is accepted besides the effective user, so that root can recover an image
    // whose journal its owner left behind. Without a medium file only the effective user counts.
    const bool imageOwner = mediumFd >= 0 && fstat(mediumFd, &image) == 0 && st.st_uid == image.st_uid;
    if (st.st_uid != geteuid() && !imageOwner) {
        return foreign("it belongs to another user");
    }
    // Tested before anything is read, so a huge file at this name is not loaded into memory.
    if (static_cast<std::uint64_t>(st.st_size) > journalLimit(medium)) {
        return foreign("it is not a journal of this disk");
    }
    // Should a FIFO have taken the name since the look above, O_NONBLOCK makes the open return
    // instead of waiting for a writer.
    Fd f(openAtRetrying(at.dirFd.get(), at.name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK));
    struct stat opened;
    if (!f.ok() || fstat(f.get(), &opened) != 0) {
        return errno == ELOOP ? foreign("it is a symbolic link") : unreadable(errno);
    }
    if (opened.st_dev != st.st_dev || opened.st_ino != st.st_ino) {
        return unreadable(EAGAIN);  // replaced while being looked at
    }
    Examined e;
    e.bytes.resize(static_cast<std::size_t>(opened.st_size));
    if (!preadAll(f.get(), e.bytes.data(), e.bytes.size(), 0)) {
        return unreadable(errno);
    }
    if (!parseJournal(e.bytes, &e.contents)) {
        if (begunAsJournal(e.bytes.data(), e.bytes.size())) {
            e.verdict = Examined::Verdict::Torn;
            return e;
        }
        return foreign("it is not a journal");
    }
    // The order matters: holdsOldOrNew reads sectors into a buffer of the journal's sector size,
    // which sameMedium has by then found equal to the medium's.
    if (!sameMedium(e.contents.header, medium, place, mediumFd, at.state) ||
        (place.sectorAtomic && !holdsOldOrNew(medium, e.contents))) {
        return foreign("it belongs to another disk");
    }
    // The runs in contents point into bytes, so the two must stay together; moving the vector
    // keeps its buffer.
    e.verdict = Examined::Verdict::Ours;
    return e;
}

}  // namespace journalparts
