// Files that Atari DOS 2.x deleted but did not overwrite, read back from a
// single-density image for tests that want more real data than the live files give.
#pragma once

#include <string>
#include <vector>

namespace tooltest {

struct DeletedFile {
  std::string name;  // NAME.EXT
  std::string bytes;
};

// The deleted entries of the image's directory (sectors 361-368) whose sector chain
// still belongs to them whole: every sector carries the entry's file number and the
// chain ends. Pre: an ATR image of 128-byte sectors.
std::vector<DeletedFile> deletedDos2Files(const std::string &imageBytes);

}  // namespace tooltest
