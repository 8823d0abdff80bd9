// Temporary files of the extraction and view commands.
//
// Each is a fresh file made by mkstemp, named <directory>/<prefix>XXXXXX, empty and
// readable and writable by its owner only. The directory is the first of these in
// which one can be made: $TMPDIR, then $TMP, each only when it is set and a writable
// directory, then /tmp. Never the program's directory: an installed copy's is a
// system directory, and a runnable tree is no place for stray files either.
#pragma once

#include <string>
#include <vector>

// The system's directory for temporary files, tried after the environment's.
constexpr const char* systemTempDirectory = "/tmp";

// The directories tried for a temporary file, in order: $TMPDIR and $TMP when set
// and a writable directory, then fallback when writable. Empty when none is.
std::vector<std::string> tempDirectories(const std::string& fallback = systemTempDirectory);

// A temporary file that belongs to the object: the destructor closes it and removes
// it, on every path. The descriptor is closed on exec, so a child program started
// meanwhile does not hold it open.
class TTempFile {
public:
    // Makes the file in the first of dirs that allows it; see ok() and error().
    explicit TTempFile(const char* prefix, const std::vector<std::string>& dirs = tempDirectories());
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
