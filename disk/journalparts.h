// The pieces that TRollbackJournal (journal.h) puts together: the descriptors
// and the lock it holds, the journal file a commit writes, and what an open
// finds at the journal's places. Internal to the journal.
#pragma once

#include "disk/fileops.h"
#include "disk/journal.h"
#include "disk/journalfile.h"

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace journalparts {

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

int openDirectory(const std::string& path);
// Every byte the same.
bool uniform(const uchar* p, std::size_t n);

// The locks of a commit or a recovery, held for a scope: a shared one on the
// medium file (so that a program that holds the image exclusively is not
// written behind its back: imagelock.h), and an exclusive one that keeps
// commits apart: on the directory of the image (besideDir), or on the state
// directory for a medium without one, or whose directory cannot be opened.
class Lock {
public:
    Lock() = default;
    ~Lock();
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

    // 1 when held (or when, makeState false, there is no state directory and so
    // nothing to guard); 0 with errno (EWOULDBLOCK: another program holds it).
    int Take(int mediumFd, const std::string& besideDir, bool makeState);

private:
    int takeDirectory(const std::string& besideDir, bool makeState);

    int mediumShared = -1;  // the medium file when its shared lock is ours to drop
    int fd = -1;            // the directory locked
    Fd owned;
};

// A directory where a journal of the medium may lie.
struct Location {
    std::string dir;
    std::string name;
    bool state = false;  // the state directory (else beside the image)
    Fd dirFd;            // not ok when the directory cannot be opened

    std::string Path() const { return dir + "/" + name; }
};
// Beside the image (when the place has that), then under the state directory.
std::vector<Location> locationsOf(const TJournalPlace& place);

// The journal file of one commit, made at its first byte: beside the image when
// that directory takes it, else under the state directory.
class JournalOut {
public:
    JournalOut(const TJournalPlace& p, mode_t mode) : place(p), besideMode(mode) {}
    JournalOut(const JournalOut&) = delete;
    JournalOut& operator=(const JournalOut&) = delete;

    int Append(const uchar* data, std::size_t n);
    // The journal and its name in its directory on the disk.
    int Sync();
    // 1 once the name is gone. A directory that then fails to sync may bring the
    // journal back after a power loss, which rolls back a whole commit: still
    // before or after.
    int Remove();
    // After a failure before anything was written in place; what is left of the
    // journal (when it cannot be removed) would only write back what is there.
    void Discard();
    int ReadBack(std::vector<uchar>* bytes);
    int Error() const { return error; }

private:
    int fail(int err);
    int create();
    int createIn(const std::string& dir, const std::string& file, mode_t mode);

    const TJournalPlace& place;
    mode_t besideMode;
    Fd dirFd;
    Fd fd;
    std::string name;
    std::uint64_t length = 0;
    bool made = false;
    int error = 0;
};

// What a location holds.
struct Examined {
    enum class Verdict { Absent, Ours, Torn, Foreign, Unreadable } verdict = Verdict::Absent;
    std::string why;  // Foreign: why it is not applied
    int error = 0;    // Unreadable
    std::vector<uchar> bytes;
    TJournalContents contents;  // Ours: points into bytes
};
Examined examine(TSectorDevice& medium, const TJournalPlace& place, int mediumFd, const Location& at);

// Writes a journal's old contents back and makes them last (mediumFd: -1 for
// none to sync). compare: only to sectors that do not hold them already (a
// diskette that refused the commit's writes is not asked to take them back);
// then, on a medium of whole sectors, one sector at a time. 0 with *err set
// when that fails.
int restore(TSectorDevice& medium, int mediumFd, const TJournalContents& c, int* err, bool compare);

}  // namespace journalparts
