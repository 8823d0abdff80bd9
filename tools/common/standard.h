// --help and --version, as every program of Korvan answers them: the text on
// standard output and status 0. They are answered only as the first argument,
// so that the designed arguments keep their designed meaning. Header-only.
#pragma once

#include <cstdio>
#include <cstring>

// The suite's one version, given by the build (KORVAN_TOOLS_VERSION).
#ifndef KORVAN_TOOLS_VERSION
#error "the build gives the suite's version as KORVAN_TOOLS_VERSION"
#endif

namespace tools {

constexpr int kStatusAnswered = 0;

// Which standard option argument 1 asks for. With shortHelp, "-h" asks for the
// help too (the tools that follow kvdisk's conventions).
enum class Asked { nothing, help, version };

inline Asked standardOption(int argc, char **argv, bool shortHelp = false) {
  if (argc < 2 || argv[1] == nullptr) return Asked::nothing;
  const char *a = argv[1];
  if (std::strcmp(a, "--help") == 0 || (shortHelp && std::strcmp(a, "-h") == 0)) return Asked::help;
  if (std::strcmp(a, "--version") == 0) return Asked::version;
  return Asked::nothing;
}

// The exit statuses of the converters that Mildrun's design fixes, for their help.
constexpr const char *kConverterStatuses =
    "Exit status: 0 after a conversion, 1 for too few arguments or an infile that\n"
    "cannot be opened, 2 for an outfile that cannot be opened, 3 when a read or\n"
    "write fails.\n";

// Prints the help (then tail, when given) or "NAME (Korvan) VERSION"; returns the
// status to end with.
inline int answer(Asked asked, const char *name, const char *help, const char *tail = nullptr) {
  if (asked == Asked::help) {
    std::fputs(help, stdout);
    if (tail != nullptr) std::fputs(tail, stdout);
  } else {
    std::printf("%s (Korvan) %s\n", name, KORVAN_TOOLS_VERSION);
  }
  return std::fflush(stdout) == 0 ? kStatusAnswered : 1;
}

}  // namespace tools
