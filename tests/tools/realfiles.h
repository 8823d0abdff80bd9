// The files on the real fixture images, as the build's kvdisk gives them: every
// file of every directory of every image it reads.
#pragma once

#include <string>
#include <vector>

namespace tooltest {

struct RealFile {
  std::string image;  // the image's file name in the fixtures folder
  std::string path;   // the file's path on the image: DOS/XBW130.COM
  std::string bytes;
};

// Read once per test program. Pre: the real fixtures folder exists.
const std::vector<RealFile> &filesOnRealImages(const std::string &kvdisk);

}  // namespace tooltest
