// TMountFs: the files of an Atari disk as a tree of PC files, the work behind
// kvdisk mount's file system operations, apart from the FUSE library so that it
// can be tested without a kernel. Every operation returns 0 or a count on
// success and minus an errno on failure, as FUSE's operations do. Not
// thread-safe: the disk layer is not, and the mount runs its operations one at
// a time.
//
// Names are those that copy-out gives an Atari name (pcFileName); a second
// entry of one PC name in a directory is shown with "~2" after it (and so on).
// A name given for a new file must be one that the disk can hold as it is,
// letters in either case: "notes.txt" becomes NOTES.TXT; a name too long for
// 8 + 3 is refused with ENAMETOOLONG, any other that copy-in would change with
// EINVAL.
//
// Reading goes through the volume (TVolume::ReadDir, ReadFile). Sizes are in
// bytes: an Atari DOS 2.x file's are the bytes its chain holds, read once and
// kept until the file changes. A file's bytes are kept in memory while it is
// open and written when it is flushed (each close) or released, as one
// command of the disk that replaces the file whole (TVolume::Delete and CopyInBytes):
// a file that would not fit is refused with ENOSPC before anything is written.
#pragma once

#include <sys/stat.h>
#include <sys/statvfs.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "disk/bytes.h"

class TAtariDisk;
class TFile;

class TMountFs {
public:
    // readOnly: every change is refused with EROFS (as on an image that may not
    // be written, or a volume that cannot write files). imagePath is stat'ed for
    // the times of entries that carry none and to see when another program has
    // changed the image (every table kept is then read again).
    // Each change is one command of the disk (TWriteCommand): committed is
    // called after each one that reached the medium whole.
    TMountFs(TAtariDisk& disk, bool readOnly, const std::string& imagePath, std::function<void()> committed = {});
    ~TMountFs();
    TMountFs(const TMountFs&) = delete;
    TMountFs& operator=(const TMountFs&) = delete;

    int GetAttr(const std::string& path, struct stat* st);
    // The names of a directory with their attributes, "." and ".." left out.
    int ReadDir(const std::string& path, std::vector<std::pair<std::string, struct stat>>* out);
    int StatFs(struct statvfs* st);

    // Opens a file (flags as open(2) gives them; O_TRUNC empties it); *fh
    // receives the handle.
    int Open(const std::string& path, int flags, std::uint64_t* fh);
    int Create(const std::string& path, int flags, std::uint64_t* fh);
    int Read(std::uint64_t fh, char* buf, std::size_t size, std::uint64_t offset);
    int Write(std::uint64_t fh, const char* buf, std::size_t size, std::uint64_t offset);
    // The file's bytes onto the disk when they changed since.
    int Flush(std::uint64_t fh);
    int Release(std::uint64_t fh);
    // By handle when fh is given (not null), else by path, written at once.
    int Truncate(const std::string& path, std::uint64_t size, const std::uint64_t* fh);

    int Unlink(const std::string& path);
    int MakeDir(const std::string& path);
    int RemoveDir(const std::string& path);
    // flags: RENAME_NOREPLACE (RENAME_EXCHANGE is refused).
    int Rename(const std::string& from, const std::string& to, unsigned flags);
    // Locks a file that loses every write bit, unlocks one that gets the
    // owner's; other bits are not kept.
    int Chmod(const std::string& path, mode_t mode);
    int Chown(const std::string& path, uid_t uid, gid_t gid);
    int SetTimes(const std::string& path);

    // Whether a name can be given to a new file: 0, or -ENAMETOOLONG / -EINVAL.
    static int CheckNewName(const std::string& name);

private:
    struct Entry;
    struct Dir;
    struct OpenFile;
    struct Handle;
    struct Place;

    void noticeOtherWriters();
    int takeStamp();
    void forgetTables();
    bool listFor(unsigned first, const std::string& name);
    void reloadTables();
    void forgetOpen(const std::string& key);
    OpenFile* moveOpen(const std::string& key, const std::string& to);
    Dir* listDir(unsigned first, const std::string& name);
    int resolve(const std::string& path, Place* at);
    int resolveParent(const std::string& path, Place* parent, std::string* leaf);
    void fillStat(const Entry& e, unsigned dirFirst, const std::string& dirName, struct stat* st);
    void dirStat(struct stat* st) const;
    std::uint64_t sizeOf(const Entry& e, unsigned dirFirst, const std::string& dirName);
    int readBytes(const Entry& e, unsigned dirFirst, const std::string& dirName, std::vector<uchar>* bytes);
    int refuseWrites() const;
    TFile* listedFile(unsigned dirFirst, const std::string& dirName, const Entry& e);
    int storeFile(OpenFile& f);
    int listedFileEntry(const OpenFile& f, Entry* e);
    int makeRoom(OpenFile& f, std::uint64_t end);
    int runWrite(const std::function<int()>& work);
    int changed(unsigned dirFirst);
    int fits(std::uint64_t size, unsigned dirFirst, const std::string& dirName, const Entry* replaced);
    OpenFile* openFileAt(const std::string& key);
    int deleteEntry(unsigned dirFirst, const std::string& dirName, const Entry& e);

    TAtariDisk& disk;
    bool readOnly;
    std::string imagePath;
    std::function<void()> committed;
    struct timespec imageTime;  // of the image file, for entries without times
    std::uint64_t imageStamp[3];
    std::map<unsigned, std::unique_ptr<Dir>> dirs;
    std::map<std::string, std::uint64_t> sizes;  // Atari DOS 2.x: bytes by the entry's key
    std::map<std::string, std::unique_ptr<OpenFile>> files;  // by their path's key
    std::map<std::uint64_t, Handle> handles;
    std::uint64_t nextHandle = 1;
    static constexpr long noListing = -1;
    long listedDir = noListing;  // the directory that the disk's listing holds, current
};
