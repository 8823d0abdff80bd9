// Starting a child program (a converter, the DCM tool) and waiting for it.
//
// A child is started without a shell, with exactly the argument vector given:
// argument 0 included, nothing added, nothing interpreted. It inherits the
// environment and the current directory, and the terminal unless its output is
// collected.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// Exit status of a child that was killed by signal s: 128 + s, as a shell reports it.
constexpr int childSignalBase = 128;

// Starts path with args as its whole argument vector and waits until it ends.
// Returns its exit status (0-255, or childSignalBase + the signal that ended it), or
// -1 when it could not be started (errno tells why). While the child runs, the
// keyboard's interrupt and quit signals go to the child alone, as a shell would have
// it; the caller's own handling of them is restored before the call returns.
int spawnAndWait(const std::string& path, const std::vector<std::string>& args);

// The most bytes of a child's output that are kept: its end, where a program
// says why it gave up.
constexpr std::size_t childOutputKept = 16 * 1024;

// The same, the child's standard input /dev/null and what it writes to its
// standard output and error collected in output (its last childOutputKept bytes)
// instead of reaching the terminal.
int spawnCollecting(const std::string& path, const std::vector<std::string>& args, std::string& output);

// A child program under Korvan's screen (childscreen.cpp, the library with the
// screen; spawnAndWait is of the one without): the screen stays as it is and the
// child's output is collected; a child that fails (a status other than 0) has it
// shown in a box, with its status, before the call returns. The keyboard's
// interrupt key stops the child meanwhile.
int runChildProgram(const std::string& path, const std::vector<std::string>& args);
