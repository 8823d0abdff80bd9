// Starting a child program (a converter, the DCM tool) and waiting for it.
//
// A child is started without a shell, with exactly the argument vector given:
// argument 0 included, nothing added, nothing interpreted. It inherits the
// environment, the current directory and the terminal.
#pragma once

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

// The same with the screen given to the child: Korvan's screen is suspended before
// the start and restored and redrawn when the child has ended (also when it could
// not be started), so that what the child writes to the terminal is seen. It is
// part of the library with the screen (childscreen.cpp), spawnAndWait of the one
// without.
int runChildProgram(const std::string& path, const std::vector<std::string>& args);
