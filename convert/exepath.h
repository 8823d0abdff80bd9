// The program's own directory, as the application found it at start.
#pragma once

#include <string>

// The directory of the running program, ending in '/'; everything that ships beside
// Korvan (KORVAN.INI, CONVERT/, TEMPLATE/, UTILS/, the font files) is found there.
// Set once by main before anything else runs; empty means the current directory.
extern std::string _exePath;
