// Where Korvan lives and works.
#pragma once

#include <string>

// The directory of the running program, ending in '/'; everything that ships beside
// Korvan (KORVAN.INI, CONVERT/, TEMPLATE/, UTILS/, the font files) is found there.
extern std::string _exePath;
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
