// The file that every output of Korvan and kvdisk is written into (a new image,
// a disk's copy, an extracted file): a new file beside its target, in the
// target's directory under a hidden temporary name so that no file list offers
// it while it is being written, renamed over the target only when it is complete
// and on the disk. Whatever fails, the target is as it was and the temporary file
// is gone. A symbolic link at the target is replaced itself, never written
// through: what it leads to is left as it was. Only a regular file (or a link)
// is ever replaced: mayReplaceTarget is the one policy of every output.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// Whether an output may be put where target names: nothing is there, or a
// regular file, or a symbolic link (replaced itself). A directory, a device, a
// FIFO or a socket of that name never is replaced.
bool mayReplaceTarget(const std::string& target);
// Makes every file written on the file system that holds dir reach the disk,
// with one sync; 1 on success, 0 with errno.
int syncFileSystemOf(const std::string& dir);
// What the refusal says after the target's name.
extern const char* const notRegularFileText;

class TSideFile {
public:
    // The permissions that the file has once it is in place.
    enum class Permissions {
        keep,     // an existing file's; a new file's where there is none or a link
        newFile,  // those that the umask leaves of 0666, whatever was there before
    };

    // Makes the temporary file beside target; see ok() and error(). A target
    // that mayReplaceTarget refuses gets none (error() EISDIR for a directory,
    // else EEXIST).
    TSideFile(const std::string& target, Permissions permissions);
    // Removes the temporary file unless it was put in place.
    ~TSideFile();
    TSideFile(const TSideFile&) = delete;
    TSideFile& operator=(const TSideFile&) = delete;

    // True while there is a temporary file: made, and not yet put in place.
    bool ok() const { return !path_.empty(); }
    // errno of the first failure; 0 while nothing has failed.
    int error() const { return error_; }
    // The temporary file; empty when none was made or once it is in place.
    const std::string& path() const { return path_; }
    // The temporary file's descriptor, for a writer of the caller's own; -1 when
    // it is not open.
    int descriptor() const { return fd_; }
    // Hands the descriptor to a writer of the caller's own, which writes, syncs
    // and closes it; Place then renames the file. -1 when it is not open.
    int release();

    // Appends n bytes through a buffer; false once a write has failed.
    bool write(const void* data, std::size_t n);
    // Writes what is buffered, makes the file reach the disk, closes it and
    // renames it over the target. False, the target as it was, when any of it or
    // an earlier write failed.
    bool commit();
    // The same in two halves, for a command that makes many files and syncs
    // them all at once (syncFileSystemOf): Close writes what is buffered and
    // closes the file, not synced; Place renames it over the target. False, the
    // target as it was, when any of it or an earlier write failed.
    bool close();
    bool place();

private:
    bool flush();
    bool fail(int err);

    std::string target_;
    std::string path_;
    int fd_ = -1;
    int error_ = 0;
    std::vector<unsigned char> buffer_;
};
