// The flocks on image files (imagelock.h), and what this program holds.
#include "disk/imagelock.h"

#include "disk/fileops.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <mutex>
#include <utility>
#include <vector>

namespace {

constexpr long lockPause = 10L * 1000 * 1000;  // nanoseconds

using FileId = std::pair<dev_t, ino_t>;

// The image files this program holds exclusively.
std::mutex heldLock;
// A file is known by device and inode, so it is found again through another path or descriptor. On
// a file system without locks two holds can enter the same file twice; each destructor takes out
// one entry.
std::vector<FileId> held;

bool idOf(int fd, FileId* id) {
    struct stat st;
    if (fstat(fd, &st) != 0) {
        return false;
    }
    *id = FileId(st.st_dev, st.st_ino);
    return true;
}

// A file system that answers a lock with neither yes nor "busy" has no locks.
bool noLocks(int err) {
    return err == ENOLCK || err == EOPNOTSUPP || err == ENOSYS || err == EINVAL;
}

}  // namespace

int flockRetrying(int fd, int op, int most) {
    for (int tries = 0;;) {
        if (flock(fd, op | LOCK_NB) == 0) {
            return 1;
        }
        if (errno == EINTR) {
            continue;
        }
        // Only busy answers count as tries, signals do not. The last try returns without a pause,
        // so errno is still flock's.
        if (errno != EWOULDBLOCK || ++tries >= most) {
            return 0;
        }
        timespec pause{0, lockPause};
        nanosleep(&pause, nullptr);
    }
}

bool heldHere(int fd) {
    FileId id;
    if (!idOf(fd, &id)) {
        return false;
    }
    std::lock_guard<std::mutex> guard(heldLock);
    return std::find(held.begin(), held.end(), id) != held.end();
}

int shareImage(int fd, bool forWriting) {
    // A lock belongs to one open of the file, so this program's own exclusive hold would refuse a
    // second open of its own.
    if (heldHere(fd)) {
        return 1;
    }
    if (!flockRetrying(fd, LOCK_SH)) {
        // Any error but "busy" lets the image be used without a lock.
        return errno == EWOULDBLOCK ? 0 : 1;
    }
    if (!forWriting) {
        flock(fd, LOCK_UN);
    }
    return 1;
}

int shareForCommit(int fd, bool* taken) {
    *taken = false;
    if (heldHere(fd)) {
        return 1;
    }
    if (!flockRetrying(fd, LOCK_SH)) {
        // Stricter than shareImage: only the errors that noLocks names let the commit go on
        // unlocked.
        return noLocks(errno) ? 1 : 0;
    }
    *taken = true;
    return 1;
}

std::string heldElsewhereText(const std::string& name) {
    return "The image " + name + " is held by another program (mounted for writing): unmount it first.";
}

TImageHold::TImageHold(const std::string& image) : path(image), fd(-1), err(0) {
    const int f = openAtRetrying(AT_FDCWD, path.c_str(), O_RDONLY | O_NONBLOCK);
    FileId id;
    if (f < 0 || !idOf(f, &id)) {
        err = errno;
        closeQuietly(f);
        return;
    }
    // Without locks on the file system the hold still succeeds and is entered in the list, but
    // other programs are not kept out.
    if (!flockRetrying(f, LOCK_EX) && !noLocks(errno)) {
        err = errno;
        closeQuietly(f);
        return;
    }
    fd = f;
    std::lock_guard<std::mutex> guard(heldLock);
    held.push_back(id);
}

bool TImageHold::Stale() const {
    struct stat st;
    FileId id;
    // False when nothing is held or the path cannot be looked up.
    return fd >= 0 && idOf(fd, &id) && stat(path.c_str(), &st) == 0 && FileId(st.st_dev, st.st_ino) != id;
}

TImageHold::~TImageHold() {
    if (fd < 0) {
        return;
    }
    FileId id;
    if (idOf(fd, &id)) {
        // The entry goes before the lock does. The other way round, heldHere could still answer
        // yes after the lock was gone, and an open in between would go without one.
        std::lock_guard<std::mutex> guard(heldLock);
        auto at = std::find(held.begin(), held.end(), id);
        if (at != held.end()) {
            held.erase(at);
        }
    }
    closeQuietly(fd);
}
