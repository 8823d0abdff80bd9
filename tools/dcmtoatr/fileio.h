// dcmtoatr's files: the archive read whole into memory, the image put in place of the
// output only once it is complete.
#pragma once

#include <sys/types.h>
#include <cstdint>
#include <string>
#include <vector>

namespace dcmfile {

// No DCM archive comes near this size (9999 sectors of 256 bytes stored plainly take
// about 2.6 MB); a larger input is refused rather than read without end.
constexpr size_t kMaxInputSize = 16u << 20;

// An input file as read, with its identity for the same-file test.
struct Input {
  std::vector<uint8_t> bytes;
  dev_t device = 0;
  ino_t inode = 0;
};

// Reads the whole file. False with a reason in error (an errno text, or the size limit).
bool readInput(const std::string &path, Input &in, std::string &error);

// The file that writing to path would change: the target of a symbolic link (so that
// the link stays a link), else path itself.
std::string outputTarget(const std::string &path);

// True when target exists and is the file the input was read from.
bool isSameFile(const Input &in, const std::string &target);

// Replaces (or creates) target with bytes: they go to a temporary file in target's
// directory, are flushed to the disk and renamed over target; target keeps its
// permissions. On failure target is as it was, the temporary file is gone and error
// says why. Refuses a target that is a directory, another non-regular file, or a file
// its owner made read-only. The temporary file is removed when the program is ended by
// SIGINT, SIGTERM, SIGHUP, SIGQUIT or SIGPIPE while it exists;
// SIGXFSZ is ignored, so that a file size limit is an error like a full disk.
bool replaceOutput(const std::string &target, const std::vector<uint8_t> &bytes,
                   std::string &error);

}  // namespace dcmfile
