// Where Korvan lives and works.
#pragma once

#include <string>

// _exePath, the directory of the running program, lives with the converters and
// choosers that need it.
#include "convert/exepath.h"

// The working directory: the directory of the image opened last, without a
// trailing '/', kept in the settings file.
extern std::string curDir;
// The settings file: _exePath followed by "KORVAN.INI".
extern std::string IniName;

// The directory of the running executable, ending in '/' (from /proc/self/exe,
// else from argv0, else the current directory).
std::string programDirectory(const char* argv0);
// The directory part of path made absolute, without a trailing '/' (except "/").
std::string directoryOf(const std::string& path);
