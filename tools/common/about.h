// --help and --version of a tool, both on standard output with status 0. Header-only;
// the version is the suite's (korvan_version.h, target korvan_version).
#pragma once

#include <cstdio>
#include <cstring>

#include "korvan_version.h"

namespace tools {

// True when the first argument is --help or --version, after printing the help text
// or "NAME (Korvan) VERSION".
inline bool answeredAbout(int argc, char **argv, const char *name, const char *help) {
  if (argc < 2 || argv[1] == nullptr) return false;
  if (std::strcmp(argv[1], "--help") == 0) {
    std::fputs(help, stdout);
    return true;
  }
  if (std::strcmp(argv[1], "--version") == 0) {
    std::printf("%s (Korvan) %s\n", name, KORVAN_VERSION);
    return true;
  }
  return false;
}

}  // namespace tools
