#include "disk/journal.h"

#include "disk/fileops.h"
#include "disk/journalfile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <utility>
#include <vector>

namespace {

constexpr int lockTries = 100;                  // a second at most, 10 ms apart
constexpr long lockPause = 10L * 1000 * 1000;  // nanoseconds

// A descriptor closed when it goes.
class Fd {
public:
    explicit Fd(int f = -1) : fd(f) {}
    ~Fd() { closeQuietly(fd); }
    Fd(Fd&& o) noexcept : fd(o.fd) { o.fd = -1; }
    Fd& operator=(Fd&& o) noexcept {
        std::swap(fd, o.fd);
        return *this;
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;

    int get() const { return fd; }
    bool ok() const { return fd >= 0; }

private:
    int fd;
};

std::string reason(int err) {
    return std::strerror(err != 0 ? err : EIO);
}

int openDirectory(const std::string& path) {
    return openAtRetrying(AT_FDCWD, path.c_str(), O_RDONLY | O_DIRECTORY);
}

std::uint64_t nowNanoseconds() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return static_cast<std::uint64_t>(ts.tv_sec) * 1000000000u + static_cast<std::uint64_t>(ts.tv_nsec);
}

bool uniform(const uchar* p, std::size_t n) {
    return n < 2 || std::memcmp(p, p + 1, n - 1) == 0;
}

// An exclusive flock held for a scope: on the medium file, or on the state
// directory for a medium without one.
class Lock {
public:
    Lock() = default;
    ~Lock() {
        if (fd >= 0) {
            flock(fd, LOCK_UN);
        }
    }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

    // 1 when held (or when, makeState false, there is no state directory and so
    // nothing to guard); 0 with errno (EWOULDBLOCK: another program holds it).
    int take(int mediumFd, bool makeState) {
        int target = mediumFd;
        if (target < 0) {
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
            target = owned.get();
        }
        for (int tries = 0;;) {
            if (flock(target, LOCK_EX | LOCK_NB) == 0) {
                fd = target;
                return 1;
            }
            if (errno == EINTR) {
                continue;
            }
            if (errno != EWOULDBLOCK || ++tries >= lockTries) {
                return 0;
            }
            timespec pause{0, lockPause};
            nanosleep(&pause, nullptr);
        }
    }

private:
    int fd = -1;
    Fd owned;
};

// A directory where a journal of the medium may lie.
struct Location {
    std::string dir;
    std::string name;
    bool state = false;  // the state directory (else beside the image)
    Fd dirFd;

    std::string path() const { return dir + "/" + name; }
};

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

// The journal file of one commit, made at its first byte: beside the image when
// that directory takes it, else under the state directory.
class JournalOut {
public:
    JournalOut(const TJournalPlace& p, mode_t mode) : place(p), besideMode(mode) {}
    JournalOut(const JournalOut&) = delete;
    JournalOut& operator=(const JournalOut&) = delete;

    int Append(const uchar* data, std::size_t n) {
        if (!fd.ok() && !create()) {
            return 0;
        }
        if (!writeAll(fd.get(), data, n)) {
            return fail(errno);
        }
        // The system starts writing it now, so that the sync at the end has less to wait for.
        sync_file_range(fd.get(), static_cast<off_t>(length), static_cast<off_t>(n), SYNC_FILE_RANGE_WRITE);
        length += n;
        return 1;
    }
    // The journal and its name in its directory on the disk.
    int Sync() { return syncData(fd.get()) && syncDirectory(dirFd.get()) ? 1 : fail(errno); }
    // 1 once the name is gone. A directory that then fails to sync may bring the
    // journal back after a power loss, which rolls back a whole commit: still
    // before or after.
    int Remove() {
        if (unlinkat(dirFd.get(), name.c_str(), 0) != 0) {
            return fail(errno);
        }
        syncDirectory(dirFd.get());
        made = false;
        return 1;
    }
    // After a failure before anything was written in place; what is left of the
    // journal (when it cannot be removed) would only write back what is there.
    void Discard() {
        if (made) {
            int saved = error;
            Remove();
            error = saved;
        }
    }
    int ReadBack(std::vector<uchar>* bytes) {
        struct stat st;
        if (fstat(fd.get(), &st) != 0) {
            return fail(errno);
        }
        bytes->resize(static_cast<std::size_t>(st.st_size));
        return preadAll(fd.get(), bytes->data(), bytes->size(), 0) ? 1 : fail(errno);
    }
    int Error() const { return error; }

private:
    int fail(int err) {
        error = err != 0 ? err : EIO;
        return 0;
    }
    int create() {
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
    int createIn(const std::string& dir, const std::string& file, mode_t mode) {
        Fd d(openDirectory(dir));
        if (!d.ok()) {
            return fail(errno);
        }
        // O_EXCL: whatever lies at the name (a link, an old journal) is never written.
        Fd f(openAtRetrying(d.get(), file.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW, mode));
        if (!f.ok()) {
            return fail(errno);
        }
        dirFd = std::move(d);
        fd = std::move(f);
        name = file;
        made = true;
        return 1;
    }

    const TJournalPlace& place;
    mode_t besideMode;
    Fd dirFd;
    Fd fd;
    std::string name;
    std::uint64_t length = 0;
    bool made = false;
    int error = 0;
};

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
    while (j < changes.size() && j - i < journalRunSectors && changes[j].sector == changes[j - 1].sector + 1) {
        ++j;
    }
    return j;
}

// The old contents of count sectors from first; a sector that cannot be read is
// marked (its bytes are then of no use).
void readOld(TSectorDevice& medium, ushort first, unsigned count, uchar* buf, std::vector<char>& unreadable) {
    std::fill(unreadable.begin(), unreadable.begin() + count, 0);
    if (medium.ReadSectors(first, count, buf)) {
        return;
    }
    const std::size_t bps = medium.BytesPerSector();
    for (unsigned k = 0; k < count; ++k) {
        unreadable[k] = medium.ReadSector(static_cast<ushort>(first + k), buf + k * bps) ? 0 : 1;
    }
}

// Writes a journal's old contents back and makes them last.
int restore(TSectorDevice& medium, int mediumFd, const TJournalContents& c, int* err) {
    const std::size_t bps = c.header.bps;
    std::vector<uchar> fill;
    for (const TJournalRun& run : c.runs) {
        const uchar* data = run.data;
        if (run.kind == TJournalRunKind::Unreadable) {
            continue;
        }
        if (run.kind == TJournalRunKind::Fill) {
            fill.assign(run.count * bps, run.fill);
            data = fill.data();
        }
        if (!medium.WriteSectors(run.first, run.count, data)) {
            *err = medium.LastError();
            return 0;
        }
    }
    if (mediumFd >= 0 && !syncData(mediumFd)) {
        *err = errno;
        return 0;
    }
    return 1;
}

// What a location holds.
struct Examined {
    enum class Verdict { Absent, Ours, Torn, Foreign, Unreadable } verdict = Verdict::Absent;
    std::string why;  // Foreign: why it is not applied
    int error = 0;    // Unreadable
    std::vector<uchar> bytes;
    TJournalContents contents;
};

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
    return journalHeaderLen + 0xFFFF + std::uint64_t{medium.SectorCount()} * (journalRunLen + medium.BytesPerSector() + 8) +
           journalTrailerLen;
}

bool sameMedium(const TJournalHeader& h, const TSectorDevice& medium, const TJournalPlace& place, int mediumFd,
                bool stateLocation) {
    if (h.bps != medium.BytesPerSector() || h.sectors != medium.SectorCount()) {
        return false;
    }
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
            if (!old && (run.sums == nullptr || journalSum(now.data(), bps) != journalNewSum(run, i))) {
                return false;
            }
        }
    }
    return true;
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
    const bool imageOwner = mediumFd >= 0 && fstat(mediumFd, &image) == 0 && st.st_uid == image.st_uid;
    if (st.st_uid != geteuid() && !imageOwner) {
        return foreign("it belongs to another user");
    }
    if (static_cast<std::uint64_t>(st.st_size) > journalLimit(medium)) {
        return foreign("it is not a journal of this disk");
    }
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
    if (!sameMedium(e.contents.header, medium, place, mediumFd, at.state) ||
        (place.sectorAtomic && !holdsOldOrNew(medium, e.contents))) {
        return foreign("it belongs to another disk");
    }
    e.verdict = Examined::Verdict::Ours;
    return e;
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
        mediumFd = openAtRetrying(AT_FDCWD, place.mediumFile.c_str(), O_RDONLY);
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
    Lock lock;
    if (!lock.take(mediumFd, false)) {
        const int err = errno;
        return recovery(Kind::Failed, err == EWOULDBLOCK ? busyText(place.name)
                                                         : "Cannot lock " + place.name + ": " + reason(err) + ".",
                        err);
    }
    std::vector<Location> at = locationsOf(place);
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
                    syncDirectory(loc.dirFd.get());
                }
                discarded = true;
                break;
            case Verdict::Foreign:
                foreignText = loc.path() + " was left as it is: " + e.why + ".";
                break;
            case Verdict::Unreadable:
                state = State::Pending;
                return recovery(Kind::Failed, loc.path() + " cannot be read: " + reason(e.error) + ".", e.error);
            case Verdict::Ours:
                ours.emplace_back(std::move(e), &loc);
                break;
        }
    }
    // The newest first, so that the oldest one's contents are the last written.
    std::sort(ours.begin(), ours.end(), [](const auto& a, const auto& b) {
        return a.first.contents.header.created > b.first.contents.header.created;
    });
    for (const auto& journal : ours) {
        int err = 0;
        if (!restore(medium, mediumFd, journal.first.contents, &err)) {
            state = State::Pending;
            return recovery(Kind::Failed,
                            "Could not restore " + place.name + " after its last command, which did not finish: " +
                                reason(err) + ".",
                            err);
        }
    }
    for (const auto& journal : ours) {
        Location& loc = *journal.second;
        if (unlinkat(loc.dirFd.get(), loc.name.c_str(), 0) != 0) {
            const int err = errno;
            state = State::Pending;
            return recovery(Kind::Failed,
                            "Restored " + place.name + " as it was before its last command, but could not remove " +
                                loc.path() + ": " + reason(err) + ".",
                            err);
        }
        syncDirectory(loc.dirFd.get());
    }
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

TCommitReport TRollbackJournal::Commit(TSectorDevice& medium, const TSectorChanges& changes) {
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
    Lock lock;
    if (!lock.take(mediumFd, true)) {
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
        mode = (st.st_mode & 0666) | 0600;
    }

    // 1-2: the old contents of what changes, to a journal on the disk.
    JournalOut out(place, mode);
    TJournalWriter writer(header, [&out](const uchar* p, std::size_t n) { return out.Append(p, n); });
    std::vector<std::size_t> chosen;
    std::vector<uchar> old(std::size_t{journalRunSectors} * bps);
    std::vector<char> unread(journalRunSectors);
    for (std::size_t i = 0; i < changes.size();) {
        const std::size_t j = runEnd(changes, i);
        readOld(medium, changes[i].sector, static_cast<unsigned>(j - i), old.data(), unread);
        for (std::size_t k = i; k < j; ++k) {
            const TSectorChange& change = changes[k];
            const uchar* was = old.data() + (k - i) * bps;
            TJournalRunKind kind = TJournalRunKind::Contents;
            if (unread[k - i]) {
                kind = TJournalRunKind::Unreadable;
            } else if (std::memcmp(was, change.data, bps) == 0) {
                continue;
            } else if (uniform(was, bps)) {
                kind = TJournalRunKind::Fill;
            }
            const std::uint64_t newSum = place.sectorAtomic ? journalSum(change.data, bps) : 0;
            if (!writer.Add(change.sector, kind, was, was[0], newSum)) {
                out.Discard();
                return failure(out.Error(), unchangedText(place.name, out.Error()));
            }
            chosen.push_back(k);
        }
        i = j;
    }
    if (chosen.empty()) {
        return TCommitReport{};
    }
    if (!writer.Finish() || !out.Sync()) {
        out.Discard();
        return failure(out.Error(), unchangedText(place.name, out.Error()));
    }

    // 3-5: the new contents in place, on the disk, and the journal gone.
    int err = 0;
    bool done = writeChanges(medium, changes, &chosen, &err);
    if (done && mediumFd >= 0 && !syncData(mediumFd)) {
        err = errno;
        done = false;
    }
    if (done && !out.Remove()) {
        err = out.Error();
        done = false;
    }
    if (done) {
        return TCommitReport{};
    }
    // The journal says what the medium held: it goes back, whatever stopped the commit.
    std::vector<uchar> bytes;
    TJournalContents contents;
    int restoreErr = 0;
    if (!out.ReadBack(&bytes) || !parseJournal(bytes, &contents) ||
        !restore(medium, mediumFd, contents, &restoreErr)) {
        state = State::Pending;
        return failure(err, pendingText(place.name, err), false);
    }
    if (!out.Remove()) {
        state = State::Pending;
    }
    return failure(err, restoredText(place.name, err));
}
