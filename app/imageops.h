// Making images: Create new image (a template copied, then PC files copied in
// when asked), Copy disk (the open disk written into an ATR image) and Convert
// DCM (a DCM archive turned into an ATR image by UTILS/dcmtoatr). The commands
// are TKvApp's; these are the pieces behind them.
//
// No file is lost to a failed creation: a new image is written into a temporary
// file beside its target and takes the target's name only when it is complete;
// on any failure the temporary file goes and a file of that name stays as it was.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "disk/atrwrite.h"
#include "disk/sidefile.h"

constexpr std::size_t copyDiskHeaderLen = atrHeaderSize;

// The ATR header that Copy disk writes (its layout: disk/atrwrite.h).
std::array<std::uint8_t, copyDiskHeaderLen> copyDiskHeader(unsigned bps, unsigned sectors);

// The ATR image that Convert DCM makes of dcmPath: its directory and name with
// the extension "atr" in the letter case of the extension it replaces (upper
// case for an extension of upper-case letters, else lower); a name without an
// extension gets one in the case of its own letters.
std::string atrPathFor(const std::string& dcmPath);

// The DCM tool: UTILS/dcmtoatr below the program's directory.
std::string dcmToolPath();

// After Convert DCM: asks "Press OK to delete DCM." with Cancel as the answer that
// Enter gives; true for OK.
bool deleteDcmAgreed();

// A new image file, written into a temporary file in the target's directory and
// renamed over the target by commit(), with the permissions of a new file (a
// TSideFile). Destroyed uncommitted, it removes the temporary file: the target
// keeps what it held. A directory, or a name that ends in '/', is refused before
// anything is made.
class TNewImageFile {
public:
    // Creates the temporary file; see ok() and error().
    explicit TNewImageFile(const std::string& target);

    bool ok() const { return file_ && file_->ok(); }
    // errno of what failed first; 0 while nothing has.
    int error() const { return file_ ? file_->error() : refused_; }
    const std::string& tempPath() const;

    // Appends n bytes; false once a write has failed.
    bool write(const void* data, std::size_t n) { return file_ && file_->write(data, n); }
    // Writes what is buffered, makes the file reach the disk and gives it the
    // target's name. False, the target untouched, when any of it or an earlier
    // write failed.
    bool commit() { return file_ && file_->commit(); }

private:
    std::optional<TSideFile> file_;
    int refused_ = 0;  // errno of the refusal; 0 when the file was made
};
