// How programs that share an image file keep out of each other's way: flocks
// on the image file itself.
//
//   shared     A program that has the image open (Korvan, kvdisk: the facade's
//              open, through openContainer) holds one for as long as it keeps
//              it open; so does a commit or a recovery of the rollback journal
//              while it runs (journal.h). Shared locks never stand in each
//              other's way: two programs may have one image open, and their
//              commits keep apart through the journal's own lock on the
//              image's directory.
//   exclusive  A program that holds the image for itself (kvdisk mount, for
//              writing) holds one for as long as it does (TImageHold). Nobody
//              else opens the image, commits to it or recovers it meanwhile,
//              and the hold is refused while another program has the image
//              open for writing or is writing it.
//
// A program never stands in its own way: where it holds an image exclusively,
// its own opens and commits of that image take no lock of their own. A file
// system that has no locks (flock answers neither yes nor "busy") locks
// nothing, as before locks were taken.
#pragma once

#include <string>

// flock(fd, op | LOCK_NB), tried again for about a second (10 ms apart; or for
// tries times 10 ms) while another program stands in the way, and at once
// after a signal. 1 when taken; 0 with errno (EWOULDBLOCK: still in the way).
constexpr int lockTries = 100;
int flockRetrying(int fd, int op, int tries = lockTries);

// A shared lock on the open image file fd, which lasts as long as the file
// stays open (the lock belongs to the open file, not to fd's number); taken
// where the image is open for writing, only looked for where it is open for
// reading. 1 when the image may be used; 0 with errno EWOULDBLOCK when another
// program holds it exclusively.
int shareImage(int fd, bool forWriting);

// Whether this program holds the file that fd is open on exclusively.
bool heldHere(int fd);

// The shared lock of a commit or recovery on the image file fd: 1 when taken
// (with *taken true) or when none is needed (held here exclusively, or a file
// system without locks: *taken false); 0 with errno EWOULDBLOCK when another
// program holds the image exclusively. Tried for about a second.
int shareForCommit(int fd, bool* taken);

// "The image NAME is held by another program (mounted for writing): ..."
std::string heldElsewhereText(const std::string& name);

// The image held by this program alone for as long as the object lives.
class TImageHold {
public:
    // Tries for about a second, so that a commit of another program under way
    // can end first.
    explicit TImageHold(const std::string& path);
    ~TImageHold();
    TImageHold(const TImageHold&) = delete;
    TImageHold& operator=(const TImageHold&) = delete;

    bool ok() const { return fd >= 0; }
    // Whether the path now names another file than the one held: an image
    // written whole anew (a compressed one) is a new file, to be held again.
    bool Stale() const;
    // Why not: EWOULDBLOCK when another program has the image open for writing,
    // writes it or holds it; else the system's reason for the failed open.
    int error() const { return err; }

private:
    std::string path;
    int fd;
    int err;
};
