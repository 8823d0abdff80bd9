// Runs a built program as a user would, without a shell, and captures what it
// says. Shared by the end-to-end tests of the command-line tools and the benchmark.
#pragma once

#include <string>
#include <vector>

namespace tooltest {

struct RunResult {
  std::string out;  // everything written to standard output
  std::string err;  // everything written to standard error
  int status = -1;  // exit status; 128 + signal number when killed by a signal
};

// Runs path with exactly argv (argv[0] included) and an empty standard input.
// With stdoutFile given, standard output goes to that file instead of being captured.
RunResult RunProgram(const std::string &path, const std::vector<std::string> &argv,
                     const std::string &stdoutFile = "");

// Shows bytes as hex pairs, for readable failure messages.
std::string Hex(const std::string &bytes);

}  // namespace tooltest
