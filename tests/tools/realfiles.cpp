/*
 * Gathers test data by running kvdisk on the fixture images: ls lists a directory, subdirectories
 * are walked in turn, and cat fetches each file's bytes. The result is built on the first call and
 * kept, so later calls return the same vector whatever kvdisk path they pass. A file whose cat
 * fails is left out without an error.
 */
#include "realfiles.h"

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "run_program.h"
#include "tests/support/fixtures.h"

namespace tooltest {
namespace {

namespace fs = std::filesystem;

// Ignores case, so DISK.ATR counts too. The unsigned char matters: tolower is undefined for
// negative values.
bool isImage(const fs::path &p) {
  std::string ext = p.extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  return ext == ".atr" || ext == ".xfd";
}

// The entries of one directory of the image (kvdisk ls --json, one object a line):
// files are read, subdirectories walked.
void walk(const std::string &kvdisk, const std::string &image, const std::string &dir,
          std::vector<RealFile> &files) {
  std::vector<std::string> argv{kvdisk, "ls", image};
  // An empty dir means the image's top directory, listed without a directory argument.
  if (!dir.empty()) argv.push_back(dir);
  argv.push_back("--json");
  const RunResult ls = RunProgram(kvdisk, argv);
  const std::string key = "\"path\":\"";
  std::istringstream lines(ls.out);
  std::string entry;
  while (std::getline(lines, entry)) {
    const std::size_t at = entry.find(key);
    if (at == std::string::npos) continue;
    const std::size_t from = at + key.size();
    const std::string path = entry.substr(from, entry.find('"', from) - from);
    if (entry.find("\"subdir\":true") != std::string::npos) {
      walk(kvdisk, image, path, files);
      continue;
    }
    const RunResult cat = RunProgram(kvdisk, {kvdisk, "cat", image, path});
    if (cat.status == 0) files.push_back({fs::path(image).filename().string(), path, cat.out});
  }
}

}  // namespace

const std::vector<RealFile> &filesOnRealImages(const std::string &kvdisk) {
  static const std::vector<RealFile> files = [&kvdisk] {
    std::vector<RealFile> all;
    std::vector<fs::path> images;
    for (const auto &e : fs::directory_iterator(kvtest::sharedFixturesDir())) {
      if (e.is_regular_file() && isImage(e.path())) images.push_back(e.path());
    }
    // directory_iterator has no fixed order; sorting gives each run the same sequence of files.
    std::sort(images.begin(), images.end());
    for (const fs::path &image : images) walk(kvdisk, image.string(), "", all);
    return all;
  }();
  return files;
}

}  // namespace tooltest
