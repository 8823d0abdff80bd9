// The PC file that an extraction writes, and the PC name an Atari file gets.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// One path component made from an Atari file's compact name: '/', NUL and the
// other control bytes (below 0x20, and 0x7F: ESC, CR, LF, BEL would be obeyed by
// a terminal that lists the name) become '_', and a name that would be empty,
// "." or ".." gets a leading '_'. No other byte is changed (Atari names keep
// their letters, their case and their graphics characters).
std::string safeFileName(std::string_view compact);

// The PC file name of an Atari name in field form: its compact form (compactFName)
// made safe.
std::string pcFileName(const char* name, const char* ext);

// dir joined with name: dir, a '/' unless dir is empty or already ends in one, name.
std::string joinPath(const std::string& dir, const std::string& name);

// Whether something has the name: a file, a directory, a link (a dangling one too).
bool pathExists(const std::string& path);

// The output path of the Atari file with the name and extension fields given,
// extracted into dir: dir joined with pcFileName(name, ext) and nothing else, so that
// no name on a disk can place a file outside dir.
std::string extractPath(const std::string& dir, const char* name, const char* ext);

// A PC file written through a buffer, every failure kept: a write that fails or
// falls short, and a failed close, leave the errno behind for the message.
class TPcFileWriter {
public:
    TPcFileWriter() = default;
    ~TPcFileWriter();
    TPcFileWriter(const TPcFileWriter&) = delete;
    TPcFileWriter& operator=(const TPcFileWriter&) = delete;

    // Creates path for writing. False (with error()) when it cannot be made, also
    // when a file or link of that name exists: the caller has removed an earlier
    // file with the user's consent, so one that appears since is not written
    // through (a link planted there is never followed).
    bool create(const std::string& path);
    // Writes to an open descriptor that the writer then owns (a temporary file).
    void adopt(int fd, const std::string& path);
    // Appends n bytes; false once any write has failed.
    bool write(const void* data, std::size_t n);
    // Writes what is buffered and makes it reach the disk; false when that or
    // any earlier write failed.
    bool sync();
    // Writes what is buffered and closes the file; false when that or any earlier
    // write failed.
    bool close();

    bool failed() const { return error_ != 0; }
    int error() const { return error_; }
    const std::string& path() const { return path_; }

private:
    bool flush();

    int fd_ = -1;
    int error_ = 0;
    std::string path_;
    std::vector<unsigned char> buffer_;
};
