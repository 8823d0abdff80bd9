// The crash shim: the C library's file functions that change files (open with
// O_CREAT, write, pwrite, writev, pwritev, fsync, fdatasync, sync_file_range,
// ftruncate, unlink, unlinkat, rename, renameat, renameat2), close, and time
// (which a plan may stop), defined here so that every call of the program
// reaches them first; each passes the
// call on to the library (dlsym RTLD_NEXT) after counting it when it touches a
// watched file. Built twice from this one source: an object linked into a test
// program, and a library preloaded into a program under test (armed from its
// environment, see planVariables).
//
// Power loss is a model: every write to a watched file is preceded by a copy of
// the bytes it replaces, every creation, removal and rename in a watched
// directory by what undoes it; a sync of the file (of the directory) makes them
// final. When the power goes, the changes not made final are undone, newest
// first (all of them, or each by chance), as if they had never left the cache.
#include "tests/support/crashpoint.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <functional>
#include <cstring>
#include <random>
#include <string>
#include <vector>

extern "C" {
// glibc sends open calls without a mode to these entry points when the caller is built with
// _FORTIFY_SOURCE, so such calls would bypass open below. They are declared here because REAL
// takes its type from a visible declaration.
int __open_2(const char* path, int flags);
int __open64_2(const char* path, int flags);
int __openat_2(int dirfd, const char* path, int flags);
int __openat64_2(int dirfd, const char* path, int flags);
}

namespace {

// The variables of a preloaded shim.
constexpr const char* varMode = "KORVAN_CRASH_MODE";
constexpr const char* varAt = "KORVAN_CRASH_AT";
constexpr const char* varErrno = "KORVAN_CRASH_ERRNO";
// For this variable, varLoseAll and varRealSyncs, being set is what counts: armFromEnvironment
// does not look at the value, so even "0" turns them on. planVariables therefore leaves them out
// when the field is false.
constexpr const char* varAfter = "KORVAN_CRASH_AFTER";
constexpr const char* varLoseAll = "KORVAN_CRASH_LOSE_ALL";
constexpr const char* varSeed = "KORVAN_CRASH_SEED";
// A list joined with colons, which split() takes apart again, so a watched path must not contain a
// colon itself.
constexpr const char* varWatch = "KORVAN_CRASH_WATCH";
constexpr const char* varLog = "KORVAN_CRASH_LOG";
constexpr const char* varRealSyncs = "KORVAN_CRASH_REAL_SYNCS";
constexpr const char* varClock = "KORVAN_CRASH_CLOCK";

// Same order as crashtest::Mode: planVariables indexes it with the mode and armFromEnvironment
// casts the index back. "torn" at index 2, for example, is Mode::Torn.
const char* const modeNames[] = {"count", "kill", "torn", "powerloss", "fail", "short"};

template <class F>
F next(const char* name) {
    // RTLD_NEXT finds the definition that comes after this object in the search order, which is
    // the library's. A plain call by name would come back to the replacement in this source.
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

// A lambda called on the spot, whose static keeps the address: each place of use looks its
// function up once. The shim does its own file work through this so that it does not re-enter its
// replacements.
#define REAL(fn) (*[] { static auto f = next<decltype(&::fn)>(#fn); return f; }())

// Must stay in step with opNames, which logLine indexes by value. Device is an operation on a
// medium in memory; Flush is sync_file_range, kept apart from Sync because it makes nothing final.
enum class Op { Create, Write, Sync, Truncate, Remove, Rename, Device, Flush };
const char* const opNames[] = {"create", "write", "sync", "truncate", "remove", "rename", "device", "flush"};

// What undoes one change that is not yet final.
struct Undo {
    enum class Kind { Bytes, Created, Removed, Renamed } kind = Kind::Bytes;
    // Device and inode together are the key by which noteSync finds the changes that a sync
    // covers, whatever path the descriptor was opened by.
    dev_t dev = 0;  // of the file (Bytes) or of the directory (the others)
    ino_t ino = 0;
    std::string path;     // the file; Renamed: its new name
    std::string other;    // Renamed: its old name
    off_t offset = 0;     // Bytes
    // Lets an undone append disappear: for 20 bytes written at the end of a 100-byte file nothing
    // is replaced, so bytes is empty and the cut back to 100 does the work.
    off_t sizeBefore = 0; // Bytes
    std::string bytes;    // Bytes: those replaced; Removed, Renamed: the file's (or the replaced file's) contents
    bool hadBytes = false;  // Renamed: a file was replaced
    mode_t mode = 0600;
};

// The state of the whole process, shared by the replaced functions and the crashtest interface.
// arm() resets the count, the undo list and the descriptor cache together, since they belong to
// one plan.
struct Shim {
    bool armed = false;
    crashtest::Plan plan;
    std::vector<std::string> watched;
    unsigned long count = 0;
    int logFd = -1;
    // Set once the process is on its way out, so that the file calls made by last and by its
    // helpers are no longer counted.
    bool dying = false;
    std::function<void()> last;
    // Descriptors: 0 not yet known, 1 watched, 2 not watched.
    std::vector<char> fds = std::vector<char>(1 << 16, 0);
    // Oldest change first. loseUnsynced walks it backwards, so code that filters it has to keep
    // the order.
    std::vector<Undo> undo;
};

Shim& shim() {
    // Built at first use, because a replaced function can be called before this source's own
    // statics are set up, and never deleted, because calls still arrive while the process exits.
    static Shim* s = new Shim;
    return *s;
}

// Per thread, so that the shim working in one thread does not hide another thread's operations.
thread_local bool inside = false;

// Counting stays out of the shim's own calls.
struct Inside {
    // The earlier value is put back instead of false because guards nest: armFromEnvironment holds
    // one while arm() takes another, and the inner one must not switch counting on again.
    bool was;
    Inside() : was(inside) { inside = true; }
    ~Inside() { inside = was; }
};

bool active() {
    return shim().armed && !inside && !shim().dying;
}

std::string fdPath(int fd) {
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char buf[PATH_MAX];
    // readlink does not terminate the string, so the length it returns is used. A failure gives an
    // empty path, which isWatched rejects.
    ssize_t n = readlink(link, buf, sizeof buf - 1);
    return n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string();
}

bool isWatched(const std::string& path) {
    // Descriptors of pipes and sockets have link texts such as "pipe:[123]", which do not start
    // with a slash and so are not watched.
    if (path.empty() || path[0] != '/') {
        return false;
    }
    for (const std::string& w : shim().watched) {
        // The match must end at a whole name: with /tmp/a watched, /tmp/a and /tmp/a/x match, but
        // /tmp/ab does not.
        if (path.compare(0, w.size(), w) == 0 && (path.size() == w.size() || path[w.size()] == '/')) {
            return true;
        }
    }
    return false;
}

// The path is looked up at the first use of a descriptor and the answer kept in fds. It holds
// until open or close passes the same number or arm() clears the table. Numbers beyond the table
// count as not watched.
bool watchedFd(int fd) {
    Shim& s = shim();
    if (fd < 0 || static_cast<std::size_t>(fd) >= s.fds.size()) {
        return false;
    }
    if (s.fds[fd] == 0) {
        s.fds[fd] = isWatched(fdPath(fd)) ? 1 : 2;
    }
    return s.fds[fd] == 1;
}

// The absolute path of name taken from dirfd, its directory resolved (the name
// itself may not exist, or be a link that is the object of the call).
std::string pathAt(int dirfd, const char* name) {
    std::string full;
    if (name[0] == '/') {
        full = name;
    } else if (dirfd == AT_FDCWD) {
        char cwd[PATH_MAX];
        full = std::string(getcwd(cwd, sizeof cwd) ? cwd : "") + "/" + name;
    } else {
        full = fdPath(dirfd) + "/" + name;
    }
    // Only the directory goes through realpath, because unlink and rename act on a link itself and
    // not on its target. arm() resolves the watched paths too, so both sides of the comparison
    // have the same form.
    std::size_t slash = full.rfind('/');
    std::string dir = slash == 0 ? "/" : full.substr(0, slash);
    char real[PATH_MAX];
    if (realpath(dir.c_str(), real) != nullptr) {
        dir = real;
    }
    // The root is turned into an empty string so that a file in it becomes "/name" and not
    // "//name".
    return (dir == "/" ? "" : dir) + "/" + full.substr(slash + 1);
}

std::string directoryPart(const std::string& path) {
    std::size_t slash = path.rfind('/');
    return slash == 0 ? "/" : path.substr(0, slash);
}

void logLine(unsigned long k, Op op, const std::string& what, std::size_t bytes) {
    Shim& s = shim();
    if (s.logFd < 0) {
        return;
    }
    char line[PATH_MAX + 64];
    int n = std::snprintf(line, sizeof line, "%lu %s %s %zu\n", k, opNames[static_cast<int>(op)], what.c_str(), bytes);
    if (n > 0) {
        // snprintf returns the length the whole line would have had, which can exceed the buffer.
        // The minimum keeps the write within what was really stored.
        REAL(write)(s.logFd, line, static_cast<std::size_t>(std::min(n, static_cast<int>(sizeof line) - 1)));
    }
}

// --- the power-loss model ---

std::string contentsOf(const std::string& path, mode_t* mode) {
    std::string out;
    // O_NOFOLLOW keeps a symbolic link from being read as the file it points to. When the open
    // fails the result is empty and *mode keeps the caller's value, 0600 in a fresh Undo.
    int fd = REAL(open)(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        return out;
    }
    struct stat st;
    if (fstat(fd, &st) == 0) {
        *mode = st.st_mode & 07777;
    }
    char buf[65536];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0) {
        out.append(buf, static_cast<std::size_t>(n));
    }
    REAL(close)(fd);
    return out;
}

bool keyOf(const std::string& path, dev_t* dev, ino_t* ino) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) {
        return false;
    }
    *dev = st.st_dev;
    *ino = st.st_ino;
    return true;
}

// Has to run before the write, while the old bytes are still in the file. The entry is keyed by
// the file's own inode, so a sync of that file drops it.
void noteBytes(int fd, off_t offset, std::size_t len) {
    struct stat st;
    if (fstat(fd, &st) != 0) {
        return;
    }
    Undo u;
    u.dev = st.st_dev;
    u.ino = st.st_ino;
    u.path = fdPath(fd);
    u.offset = offset;
    u.sizeBefore = st.st_size;
    if (offset < st.st_size) {
        // Only bytes that exist can be replaced: a write of 40 bytes at offset 80 of a 100-byte
        // file keeps 20. A write at or past the end keeps none.
        std::size_t keep = std::min<std::size_t>(len, static_cast<std::size_t>(st.st_size - offset));
        u.bytes.resize(keep);
        // The file is opened again by its path because the caller's descriptor may be write-only.
        // pread on a second descriptor also leaves the caller's position alone.
        int rd = REAL(open)(u.path.c_str(), O_RDONLY | O_CLOEXEC);
        ssize_t got = rd >= 0 ? pread(rd, &u.bytes[0], keep, offset) : -1;
        u.bytes.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
        if (rd >= 0) {
            REAL(close)(rd);
        }
    }
    u.hadBytes = true;
    shim().undo.push_back(std::move(u));
}

// Keys the change by the directory that holds path, so a sync of that directory makes it final.
// For Removed and Renamed it must run before the call, while the contents can still be read;
// nothing is noted when the directory cannot be looked up.
void noteNamespace(Undo::Kind kind, const std::string& path, const std::string& other) {
    dev_t dev;
    ino_t ino;
    if (!keyOf(directoryPart(path), &dev, &ino)) {
        return;
    }
    Undo u;
    u.kind = kind;
    u.dev = dev;
    u.ino = ino;
    u.path = path;
    u.other = other;
    if (kind == Undo::Kind::Removed) {
        u.bytes = contentsOf(path, &u.mode);
    } else if (kind == Undo::Kind::Renamed) {
        struct stat st;
        // At this moment path is still the target's old entry, so this tells whether the rename is
        // about to replace a file whose contents must be kept.
        u.hadBytes = lstat(path.c_str(), &st) == 0;
        if (u.hadBytes) {
            u.bytes = contentsOf(path, &u.mode);
        }
    }
    shim().undo.push_back(std::move(u));
}

// A sync makes final what it covers: a file's bytes, or a directory's entries.
void noteSync(int fd) {
    struct stat st;
    if (fstat(fd, &st) != 0) {
        return;
    }
    const bool dir = S_ISDIR(st.st_mode);
    auto& list = shim().undo;
    std::vector<Undo> kept;
    for (Undo& u : list) {
        // A file's sync covers its Bytes entries and a directory's sync the other kinds. After
        // creating, writing and syncing a file, its Created entry is still in the list, so a power
        // loss removes the file until its directory is synced as well.
        const bool covered = u.dev == st.st_dev && u.ino == st.st_ino && (u.kind == Undo::Kind::Bytes) != dir;
        if (!covered) {
            kept.push_back(std::move(u));
        }
    }
    list.swap(kept);
}

void writeFileBytes(const std::string& path, const std::string& bytes, mode_t mode) {
    int fd = REAL(open)(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (fd >= 0) {
        REAL(write)(fd, bytes.data(), bytes.size());
        REAL(close)(fd);
    }
}

void loseUnsynced() {
    Shim& s = shim();
    // The fixed seed makes a run with partial losses repeatable: the same seed and the same list
    // of changes lose the same entries.
    std::mt19937 chance(s.plan.seed);
    // Each entry holds the state just before its own change, so newest first is required. If a
    // byte went from A to B to C, the list holds A then B; going backwards writes B and then A,
    // the state before both.
    for (auto it = s.undo.rbegin(); it != s.undo.rend(); ++it) {
        if (!s.plan.loseAll && (chance() & 1) == 0) {
            continue;
        }
        const Undo& u = *it;
        switch (u.kind) {
            case Undo::Kind::Bytes: {
                int fd = REAL(open)(u.path.c_str(), O_WRONLY | O_CLOEXEC);
                if (fd < 0) {
                    break;
                }
                REAL(pwrite)(fd, u.bytes.data(), u.bytes.size(), u.offset);
                // When changes are lost by chance, a later write may have been kept, and cutting
                // the file to the size before this one would take that later write away too.
                if (s.plan.loseAll) {
                    REAL(ftruncate)(fd, u.sizeBefore);
                }
                REAL(close)(fd);
                break;
            }
            case Undo::Kind::Created:
                REAL(unlink)(u.path.c_str());
                break;
            case Undo::Kind::Removed:
                writeFileBytes(u.path, u.bytes, u.mode);
                break;
            case Undo::Kind::Renamed:
                // The file moves back to its old name first. Writing the replaced contents first
                // would overwrite the very file that has to be moved.
                REAL(rename)(u.path.c_str(), u.other.c_str());
                if (u.hadBytes) {
                    writeFileBytes(u.path, u.bytes, u.mode);
                }
                break;
        }
    }
    s.undo.clear();
}

// --- the plan ---

[[noreturn]] void endProcess() {
    Shim& s = shim();
    // Comes before last, which may write files to save the medium in memory; those writes must not
    // be counted or hit by the plan.
    s.dying = true;
    if (s.last) {
        s.last();
    }
    if (s.plan.mode == crashtest::Mode::PowerLoss) {
        loseUnsynced();
    }
    // SIGKILL cannot be caught, so no exit handlers run and no stdio buffers are flushed. The loop
    // below keeps the promise not to return.
    kill(getpid(), SIGKILL);
    for (;;) {
        pause();
    }
}

// What the plan makes of the operation that is counted now.
crashtest::Verdict decide(Op op, const std::string& what, std::size_t bytes) {
    Shim& s = shim();
    // Counted before the plan is looked at, so the first operation is 1 and an at of 0 hits
    // nothing. The line is logged next, which means the log also names the operation that ended
    // the process.
    const unsigned long k = ++s.count;
    logLine(k, op, what, bytes);
    const crashtest::Plan& p = s.plan;
    // With at = 3, only operation 3 is hit; with andAfter in Mode::Fail, operations 4, 5 and so on
    // are hit too.
    const bool hit = p.at != 0 && (k == p.at || (p.andAfter && p.mode == crashtest::Mode::Fail && k > p.at));
    if (!hit) {
        return crashtest::Verdict::Go;
    }
    const bool isWrite = op == Op::Write || op == Op::Device;
    switch (p.mode) {
        case crashtest::Mode::Count:
            return crashtest::Verdict::Go;
        case crashtest::Mode::Kill:
        case crashtest::Mode::PowerLoss:
            endProcess();
        case crashtest::Mode::Torn:
            // Something that is not a write, or a write of fewer than 2 bytes, has no half to
            // make, so the process ends before it as with Kill.
            if (!isWrite || bytes < 2) {
                endProcess();
            }
            return crashtest::Verdict::Part;
        case crashtest::Mode::Short:
            errno = p.error;
            // Half of a 1-byte write would be 0 bytes, so such a write fails outright, as do
            // operations that are not writes. errno is set for both answers; a file write cut
            // short reports its byte count instead.
            return isWrite && bytes >= 2 ? crashtest::Verdict::Short : crashtest::Verdict::Fail;
        case crashtest::Mode::Fail:
            errno = p.error;
            return crashtest::Verdict::Fail;
    }
    return crashtest::Verdict::Go;
}

// Copies of replaced data are taken only under this mode, so the others do not pay for reading
// files back.
bool modelsPower() {
    return shim().plan.mode == crashtest::Mode::PowerLoss;
}

// A write of len bytes at offset (-1: the descriptor's position) on fd.
template <class Full>
ssize_t countedWrite(int fd, std::size_t len, off_t offset, Full full) {
    if (!active() || !watchedFd(fd)) {
        return full(len);
    }
    Inside in;
    const std::string path = fdPath(fd);
    crashtest::Verdict v = decide(Op::Write, path, len);
    if (v == crashtest::Verdict::Fail) {
        return -1;
    }
    if (modelsPower()) {
        off_t at = offset;
        if (at < 0) {
            int fl = fcntl(fd, F_GETFL);
            struct stat st;
            // With O_APPEND the kernel writes at the end of the file whatever the position is, so
            // the copy must be taken there.
            at = (fl >= 0 && (fl & O_APPEND) && fstat(fd, &st) == 0) ? st.st_size : lseek(fd, 0, SEEK_CUR);
        }
        noteBytes(fd, at, len);
    }
    if (v == crashtest::Verdict::Part || v == crashtest::Verdict::Short) {
        // Of 10 bytes 5 are written. Part then ends the process, while Short returns the 5 as a
        // partial success, which the caller has to notice and continue from.
        ssize_t done = full(len / 2);
        if (v == crashtest::Verdict::Part) {
            endProcess();
        }
        return done;
    }
    return full(len);
}

std::size_t iovLength(const struct iovec* iov, int n) {
    std::size_t len = 0;
    for (int i = 0; i < n; ++i) {
        len += iov[i].iov_len;
    }
    return len;
}

// -1 (errno set) when the sync is to fail, 1 when it is to be made, 0 when it
// is only counted.
int countedSync(int fd, Op op) {
    if (!active() || !watchedFd(fd)) {
        return 1;
    }
    Inside in;
    if (decide(op, fdPath(fd), 0) == crashtest::Verdict::Fail) {
        return -1;
    }
    // Entries become final here although the real sync is normally skipped below: the model, not
    // the disk, decides what a power loss takes.
    if (modelsPower() && op == Op::Sync) {
        noteSync(fd);
    }
    return shim().plan.realSyncs ? 1 : 0;
}

template <class Call>
int syncCall(int fd, Op op, Call call) {
    const int how = countedSync(fd, op);
    // Turns the three answers into what the caller sees: -1 fails with errno set, 0 reports
    // success without a call, 1 makes the library's call.
    return how < 0 ? -1 : how == 0 ? 0 : call();
}

// Before a call that changes a directory entry: -1 (errno set) when it is to fail.
int countedEntry(Op op, const std::string& path, const std::string& other = std::string()) {
    Inside in;
    // A rename is logged as "old -> new", other entry changes by their path alone.
    if (decide(op, other.empty() ? path : other + " -> " + path, 0) == crashtest::Verdict::Fail) {
        return -1;
    }
    return 0;
}

// An open that may create a watched file: counted when it would create one.
template <class Call>
int countedOpen(int dirfd, const char* path, int flags, Call call) {
    if (!active() || (flags & O_CREAT) == 0) {
        int fd = call();
        if (fd >= 0 && static_cast<std::size_t>(fd) < shim().fds.size()) {
            // The kernel reuses descriptor numbers, so what was known about this one may belong to
            // an earlier file. Clearing it makes watchedFd look again.
            shim().fds[fd] = 0;
        }
        return fd;
    }
    std::string full;
    bool existed = true;
    {
        Inside in;
        full = pathAt(dirfd, path);
        struct stat st;
        // Must be asked before the call, since afterwards the file exists either way. lstat also
        // counts a dangling link as existing.
        existed = lstat(full.c_str(), &st) == 0;
    }
    if (!existed && isWatched(full)) {
        if (countedEntry(Op::Create, full) != 0) {
            return -1;
        }
    }
    int fd = call();
    if (fd >= 0) {
        if (static_cast<std::size_t>(fd) < shim().fds.size()) {
            shim().fds[fd] = 0;
        }
        // Noted after the open, unlike removals and renames: a failed open leaves nothing to undo,
        // and undoing a creation needs no old contents.
        if (!existed && modelsPower() && isWatched(full)) {
            Inside in;
            noteNamespace(Undo::Kind::Created, full, std::string());
        }
    }
    return fd;
}

// Returns 0 when the caller is to go on with the real removal, counted or not, and -1 with errno
// set when the plan fails it.
int countedRemove(int dirfd, const char* path) {
    if (!active()) {
        return 0;
    }
    std::string full;
    {
        Inside in;
        full = pathAt(dirfd, path);
    }
    if (!isWatched(full)) {
        return 0;
    }
    if (countedEntry(Op::Remove, full) != 0) {
        return -1;
    }
    if (modelsPower()) {
        Inside in;
        noteNamespace(Undo::Kind::Removed, full, std::string());
    }
    return 0;
}

int countedRename(int olddir, const char* from, int newdir, const char* to) {
    if (!active()) {
        return 0;
    }
    std::string src, dst;
    {
        Inside in;
        src = pathAt(olddir, from);
        dst = pathAt(newdir, to);
    }
    // One watched end is enough, so moving a file into or out of a watched directory counts, as a
    // single operation.
    if (!isWatched(src) && !isWatched(dst)) {
        return 0;
    }
    if (countedEntry(Op::Rename, dst, src) != 0) {
        return -1;
    }
    if (modelsPower()) {
        Inside in;
        noteNamespace(Undo::Kind::Renamed, dst, src);
    }
    return 0;
}

mode_t modeArg(int flags, va_list ap) {
    return (flags & (O_CREAT | O_TMPFILE)) ? static_cast<mode_t>(va_arg(ap, int)) : 0;
}

std::vector<std::string> split(const char* list) {
    std::vector<std::string> out;
    std::string cur;
    for (const char* p = list; p != nullptr && *p != '\0'; ++p) {
        // Empty pieces are dropped: "/a::/b:" gives /a and /b. A null list gives an empty result,
        // with which nothing is watched.
        if (*p == ':') {
            if (!cur.empty()) {
                out.push_back(cur);
            }
            cur.clear();
        } else {
            cur += *p;
        }
    }
    if (!cur.empty()) {
        out.push_back(cur);
    }
    return out;
}

// A preloaded shim arms itself from the environment.
__attribute__((constructor)) void armFromEnvironment() {
    const char* mode = std::getenv(varMode);
    // Without the variable the shim stays unarmed, as in a test program that calls arm() itself.
    if (mode == nullptr) {
        return;
    }
    Inside in;
    crashtest::Plan p;
    // An unknown name matches none of the entries and leaves Mode::Count.
    for (int i = 0; i < 6; ++i) {
        if (std::strcmp(mode, modeNames[i]) == 0) {
            p.mode = static_cast<crashtest::Mode>(i);
        }
    }
    const char* at = std::getenv(varAt);
    p.at = at != nullptr ? std::strtoul(at, nullptr, 10) : 0;
    const char* err = std::getenv(varErrno);
    p.error = err != nullptr ? std::atoi(err) : EIO;
    p.andAfter = std::getenv(varAfter) != nullptr;
    // Plan starts with loseAll true, but here absence means false, matching planVariables, which
    // writes the variable only when it is true.
    p.loseAll = std::getenv(varLoseAll) != nullptr;
    const char* seed = std::getenv(varSeed);
    p.seed = seed != nullptr ? static_cast<unsigned>(std::strtoul(seed, nullptr, 10)) : 1;
    p.realSyncs = std::getenv(varRealSyncs) != nullptr;
    const char* clock = std::getenv(varClock);
    p.clock = clock != nullptr ? std::strtoll(clock, nullptr, 10) : 0;
    const char* log = std::getenv(varLog);
    p.log = log != nullptr ? log : "";
    crashtest::arm(p, split(std::getenv(varWatch)));
}

// A program that exits: the power may still go before what it left unsynced is on the disk.
__attribute__((destructor)) void finishAtExit() {
    // Runs at a normal exit, not after _exit or a signal. finish() checks for itself whether a
    // power loss is due.
    crashtest::finish();
}

}  // namespace

namespace crashtest {

void arm(const Plan& plan, const std::vector<std::string>& watched) {
    Inside in;
    Shim& s = shim();
    s.plan = plan;
    s.watched.clear();
    for (const std::string& w : watched) {
        char real[PATH_MAX];
        // /proc/self/fd shows resolved paths, so a watched path that goes through a link would
        // otherwise match nothing. A path that does not exist yet is kept as given.
        s.watched.push_back(realpath(w.c_str(), real) != nullptr ? std::string(real) : w);
    }
    s.count = 0;
    s.undo.clear();
    // The cached answers were given for the previous watch list.
    std::fill(s.fds.begin(), s.fds.end(), 0);
    if (s.logFd >= 0) {
        REAL(close)(s.logFd);
    }
    // Opened for appending, so lines from successive runs with the same log file add up.
    s.logFd = plan.log.empty() ? -1 : REAL(open)(plan.log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    s.armed = true;
}

void disarm() {
    // The count is left alone, so operations() still gives the total after disarming.
    shim().armed = false;
    shim().undo.clear();
}

unsigned long operations() {
    return shim().count;
}

void onDeath(std::function<void()> last) {
    shim().last = std::move(last);
}

Verdict operation(const char* what) {
    if (!active()) {
        return Verdict::Go;
    }
    Inside in;
    // The 2 is no real size: it is the least for which decide() answers Part or Short, so that the
    // medium can make half a write itself.
    return decide(Op::Device, what, 2);
}

void die() {
    endProcess();
}

void finish() {
    Shim& s = shim();
    // After 7 counted operations a plan at 8 strikes here: the command finished, but what it left
    // unsynced is lost. A plan at 7 has already struck during the run.
    if (s.armed && !s.dying && s.plan.mode == Mode::PowerLoss && s.plan.at == s.count + 1) {
        endProcess();
    }
}

std::vector<std::string> planVariables(const Plan& plan, const std::vector<std::string>& watched) {
    std::vector<std::string> v;
    v.push_back(std::string(varMode) + "=" + modeNames[static_cast<int>(plan.mode)]);
    v.push_back(std::string(varAt) + "=" + std::to_string(plan.at));
    v.push_back(std::string(varErrno) + "=" + std::to_string(plan.error));
    if (plan.andAfter) {
        v.push_back(std::string(varAfter) + "=1");
    }
    if (plan.loseAll) {
        v.push_back(std::string(varLoseAll) + "=1");
    }
    v.push_back(std::string(varSeed) + "=" + std::to_string(plan.seed));
    std::string list;
    for (const std::string& w : watched) {
        // Joined with colons for split() to take apart on the other side.
        list += (list.empty() ? "" : ":") + w;
    }
    v.push_back(std::string(varWatch) + "=" + list);
    if (!plan.log.empty()) {
        v.push_back(std::string(varLog) + "=" + plan.log);
    }
    if (plan.realSyncs) {
        v.push_back(std::string(varRealSyncs) + "=1");
    }
    if (plan.clock != 0) {
        v.push_back(std::string(varClock) + "=" + std::to_string(plan.clock));
    }
    return v;
}

}  // namespace crashtest

// --- the library's functions ---

extern "C" {

int open(const char* path, int flags, ...) {
    va_list ap;
    va_start(ap, flags);
    mode_t mode = modeArg(flags, ap);
    va_end(ap);
    // The real call is handed over as a lambda because countedOpen must first check whether the
    // file exists and may fail without opening anything.
    return countedOpen(AT_FDCWD, path, flags, [&] { return REAL(open)(path, flags, mode); });
}

int open64(const char* path, int flags, ...) {
    va_list ap;
    va_start(ap, flags);
    mode_t mode = modeArg(flags, ap);
    va_end(ap);
    return countedOpen(AT_FDCWD, path, flags, [&] { return REAL(open64)(path, flags, mode); });
}

int openat(int dirfd, const char* path, int flags, ...) {
    va_list ap;
    va_start(ap, flags);
    mode_t mode = modeArg(flags, ap);
    va_end(ap);
    return countedOpen(dirfd, path, flags, [&] { return REAL(openat)(dirfd, path, flags, mode); });
}

int openat64(int dirfd, const char* path, int flags, ...) {
    va_list ap;
    va_start(ap, flags);
    mode_t mode = modeArg(flags, ap);
    va_end(ap);
    return countedOpen(dirfd, path, flags, [&] { return REAL(openat64)(dirfd, path, flags, mode); });
}

int __open_2(const char* path, int flags) {
    return countedOpen(AT_FDCWD, path, flags, [&] { return REAL(__open_2)(path, flags); });
}

int __open64_2(const char* path, int flags) {
    return countedOpen(AT_FDCWD, path, flags, [&] { return REAL(__open64_2)(path, flags); });
}

int __openat_2(int dirfd, const char* path, int flags) {
    return countedOpen(dirfd, path, flags, [&] { return REAL(__openat_2)(dirfd, path, flags); });
}

int __openat64_2(int dirfd, const char* path, int flags) {
    return countedOpen(dirfd, path, flags, [&] { return REAL(__openat64_2)(dirfd, path, flags); });
}

int close(int fd) {
    if (fd >= 0 && static_cast<std::size_t>(fd) < shim().fds.size()) {
        // Forgotten before the number is given back, so that a later descriptor with the same
        // number is looked up afresh.
        shim().fds[fd] = 0;
    }
    return REAL(close)(fd);
}

ssize_t write(int fd, const void* buf, size_t n) {
    return countedWrite(fd, n, -1, [&](std::size_t len) { return REAL(write)(fd, buf, len); });
}

ssize_t pwrite(int fd, const void* buf, size_t n, off_t offset) {
    return countedWrite(fd, n, offset, [&](std::size_t len) { return REAL(pwrite)(fd, buf, len, offset); });
}

ssize_t pwrite64(int fd, const void* buf, size_t n, off64_t offset) {
    return countedWrite(fd, n, offset, [&](std::size_t len) { return REAL(pwrite64)(fd, buf, len, offset); });
}

// A vector write made in part writes the start of its first piece.
ssize_t writev(int fd, const struct iovec* iov, int n) {
    return countedWrite(fd, iovLength(iov, n), -1, [&](std::size_t len) {
        // For pieces of 10 and 20 bytes half is 15, but the first piece limits the partial write
        // to 10. iov[0] exists in that branch, since a length differing from the total means the
        // total is not 0.
        return len == iovLength(iov, n) ? REAL(writev)(fd, iov, n)
                                        : REAL(write)(fd, iov[0].iov_base, std::min(len, iov[0].iov_len));
    });
}

ssize_t pwritev(int fd, const struct iovec* iov, int n, off_t offset) {
    return countedWrite(fd, iovLength(iov, n), offset, [&](std::size_t len) {
        return len == iovLength(iov, n) ? REAL(pwritev)(fd, iov, n, offset)
                                        : REAL(pwrite)(fd, iov[0].iov_base, std::min(len, iov[0].iov_len), offset);
    });
}

ssize_t pwritev64(int fd, const struct iovec* iov, int n, off64_t offset) {
    // Goes through pwritev above, which does the counting, so the call is counted once.
    return pwritev(fd, iov, n, offset);
}

ssize_t pwritev2(int fd, const struct iovec* iov, int n, off_t offset, int flags) {
    return countedWrite(fd, iovLength(iov, n), offset, [&](std::size_t len) {
        return len == iovLength(iov, n) ? REAL(pwritev2)(fd, iov, n, offset, flags)
                                        : REAL(pwrite)(fd, iov[0].iov_base, std::min(len, iov[0].iov_len), offset);
    });
}

int fsync(int fd) {
    return syncCall(fd, Op::Sync, [&] { return REAL(fsync)(fd); });
}

int fdatasync(int fd) {
    return syncCall(fd, Op::Sync, [&] { return REAL(fdatasync)(fd); });
}

int sync_file_range(int fd, off64_t offset, off64_t count, unsigned int flags) {
    // Starts or waits for writing, but makes nothing final: counted, not a sync.
    return syncCall(fd, Op::Flush, [&] { return REAL(sync_file_range)(fd, offset, count, flags); });
}

int ftruncate(int fd, off_t length) noexcept {
    // A truncation has no half: Torn ends the process before it and Short makes it fail.
    if (active() && watchedFd(fd)) {
        Inside in;
        if (decide(Op::Truncate, fdPath(fd), 0) == crashtest::Verdict::Fail) {
            return -1;
        }
    }
    return REAL(ftruncate)(fd, length);
}

int ftruncate64(int fd, off64_t length) noexcept {
    return ftruncate(fd, length);
}

int unlink(const char* path) noexcept {
    return countedRemove(AT_FDCWD, path) != 0 ? -1 : REAL(unlink)(path);
}

int unlinkat(int dirfd, const char* path, int flags) noexcept {
    return countedRemove(dirfd, path) != 0 ? -1 : REAL(unlinkat)(dirfd, path, flags);
}

int rename(const char* from, const char* to) noexcept {
    return countedRename(AT_FDCWD, from, AT_FDCWD, to) != 0 ? -1 : REAL(rename)(from, to);
}

int renameat(int olddir, const char* from, int newdir, const char* to) noexcept {
    return countedRename(olddir, from, newdir, to) != 0 ? -1 : REAL(renameat)(olddir, from, newdir, to);
}

time_t time(time_t* out) noexcept {
    const Shim& s = shim();
    // Depends on armed alone, not on active(), so the stopped clock holds even while the shim is
    // at work. clock_gettime and gettimeofday are not replaced here and keep running.
    const time_t now = s.armed && s.plan.clock != 0 ? static_cast<time_t>(s.plan.clock) : REAL(time)(nullptr);
    if (out != nullptr) {
        *out = now;
    }
    return now;
}

int renameat2(int olddir, const char* from, int newdir, const char* to, unsigned int flags) noexcept {
    return countedRename(olddir, from, newdir, to) != 0 ? -1 : REAL(renameat2)(olddir, from, newdir, to, flags);
}

}  // extern "C"
