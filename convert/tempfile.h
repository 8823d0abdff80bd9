// Temporary files of the extraction and view commands.
//
// Each is a fresh file made by mkstemp, named <directory>/<prefix>XXXXXX, empty and
// readable and writable by its owner only. The directory is the first of these in
// which one can be made: $TMPDIR, then $TMP, the program's directory, the current
// directory, each only when it is a writable directory.
#pragma once

#include <string>
#include <vector>

// The directories tried for a temporary file, in order: $TMPDIR and $TMP when set
// and a writable directory, then exePath and "." when writable. Empty when none is.
std::vector<std::string> tempDirectories(const std::string& exePath);

// A temporary file that belongs to the object: the destructor closes it and removes
// it, on every path. The descriptor is closed on exec, so a child program started
// meanwhile does not hold it open.
class TTempFile {
public:
    // Makes the file in the first of tempDirectories(exePath) that allows it; see
    // ok() and error().
    TTempFile(const char* prefix, const std::string& exePath);
    ~TTempFile();
    TTempFile(const TTempFile&) = delete;
    TTempFile& operator=(const TTempFile&) = delete;

    bool ok() const { return !path_.empty(); }
    // errno of the last directory tried, when no file could be made (EACCES when
    // there was no writable directory to try).
    int error() const { return error_; }
    // Empty when no file could be made.
    const std::string& path() const { return path_; }
    // The open descriptor, -1 after release() or when no file could be made.
    int fd() const { return fd_; }
    // Hands the descriptor to the caller, who closes it; the file is still removed
    // by the destructor.
    int release();
    // Removes the file now (closing the descriptor if still held); path() is empty
    // afterwards.
    void remove();

private:
    std::string path_;
    int fd_ = -1;
    int error_ = 0;
};
