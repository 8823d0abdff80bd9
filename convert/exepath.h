// The program's own directory and the directory of its read-only data, as the
// program found them at start.
//
// The runnable tree keeps everything beside the program. An installed copy keeps
// its programs in PREFIX/lib/korvan/ and its read-only data (KORVAN.INI, the
// fonts, TEMPLATE/, CONVERT/CONVERT.DES, DEMO.ATR) in PREFIX/share/korvan/.
#pragma once

#include <string>

// The directory of the running program, ending in '/'; the programs that ship with
// Korvan (kvdisk, sorvek, CONVERT/, UTILS/) are found there. Set once by main
// before anything else runs; empty means the current directory.
extern std::string _exePath;
// The directory of the shipped read-only data, ending in '/'; empty means
// _exePath (the runnable tree, and every program that does not set it).
extern std::string _dataPath;

// The directory that holds the shipped data: dataPath, or exePath when none is set.
const std::string& dataDirectory();

// The directory of the running executable, ending in '/' (from /proc/self/exe,
// else from argv0, else the current directory).
std::string programDirectory(const char* argv0);
// The data directory of the program directory exePath: exePath itself when the
// data lies beside the program (its KORVAN.INI is there), else ../share/korvan/
// beside the lib directory that holds exePath (PREFIX/lib/korvan/ gives
// PREFIX/share/korvan/) when that is a directory, else exePath.
std::string dataDirectoryFor(const std::string& exePath);
// Sets _exePath and _dataPath for the running program: the one lookup of both.
void findProgramDirectories(const char* argv0);
