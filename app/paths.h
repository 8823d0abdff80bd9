// Where Korvan lives and works.
#pragma once

#include <string>

// _exePath and _dataPath, the directories of the running program and of its
// shipped data, live with the converters and choosers that need them.
#include "convert/exepath.h"

// The working directory: the directory of the image opened last, without a
// trailing '/', kept in the settings file.
extern std::string curDir;
// The settings file that is read: the data directory followed by "KORVAN.INI" in the
// runnable tree; in an installed copy the user's own file once it exists, and the
// shipped one until then.
extern std::string IniName;

// dir with one '/' at its end: added unless dir ends in one already.
std::string withSlash(std::string dir);
// The directory part of path made absolute, without a trailing '/' (except "/").
std::string absoluteDirectoryOf(const std::string& path);

// The file that marks an installed copy of the program directory.
constexpr const char* installedMark = "INSTALLED";

// An installed copy keeps each user's settings apart: its data lies apart from
// its programs (PREFIX/share/korvan/), its program directory is not writable, or
// the installation marked it (so that root, who may write anywhere, does not
// rewrite the shipped file either).
bool isInstalledCopy(const std::string& exePath);
// Where the output path and the working directory start when the settings name
// none: the program directory in the runnable tree; in an installed copy, whose
// program directory the user cannot write, the directory Korvan was started in.
// Ends in '/'.
std::string defaultDirectory(const std::string& exePath);
// The user's own settings file, $XDG_CONFIG_HOME/korvan/KORVAN.INI; an unset,
// empty or relative XDG_CONFIG_HOME counts as home/.config. Empty when there is
// no absolute home either.
std::string userSettingsFile(const char* xdgConfigHome, const char* home);

// Sets IniName for the program directory exePath: the shipped file (in the data
// directory of exePath, dataDirectoryFor) in the runnable tree; in an installed copy the user's file when it exists, else the
// shipped file, which is copied to the user's at the first write.
void chooseSettingsFile(const std::string& exePath);
// The file a settings write goes to: IniName, except in an installed copy still
// reading the shipped file, where the user's file is made first as a copy of the
// shipped one (its folders too), and IniName names it from then on. When that
// cannot be made, the name returned is one that every write refuses, so that
// the shipped file is never changed.
const std::string& settingsFileForWriting();
