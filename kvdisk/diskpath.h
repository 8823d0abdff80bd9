// Images, directories and names as the command line gives them: an image path,
// a directory path on the disk (UTILS/TOOLS, SpartaDOS subdirectories and the
// subdirectories of Atari DOS 2.x disks that have them) and Atari names with the
// Atari wildcards (*.COM). Letters match in either case.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "disk/disk.h"

// The image at path, or null once the disk layer has said why it cannot be opened.
std::unique_ptr<TAtariDisk> openImage(const std::string& path);

// The disk's file system by name, as its volume gives it: "Atari DOS 2.x",
// "SpartaDOS", "No DOS file system".
const char* dosName(const TAtariDisk& disk);

// A directory of the disk as found: enough to list it again.
struct TDirPlace {
    int first = 0;     // 0 for the main directory, else what ReadDir takes
    std::string name;  // the directory's own name, compact form as stored
    std::string path;  // as given, without slashes at its ends; "" for the main one
};

// Lists the main directory, then each directory of path in turn, with deleted
// entries when showDeleted is 1. False, once told why, when a part of path names
// no directory or a directory cannot be read.
bool enterDirectory(TAtariDisk& disk, const std::string& imageName, const std::string& path, int showDeleted,
                    TDirPlace& place);
// Lists place again (the listing changes with every write).
bool relist(TAtariDisk& disk, const TDirPlace& place, int showDeleted);

// NAME and the directory before its last '/': "UTILS/X.COM" gives "UTILS" and "X.COM".
void splitName(const std::string& given, std::string& dir, std::string& name);

bool hasWildcards(const std::string& name);

// The entries of the listing that mask names, in directory order (deleted ones
// are not named: they are listed with -a only to be seen). mask is an Atari name
// or mask compared field by field as Atari DOS compares them (fieldsMatchMask),
// letters in either case: "*.COM" names every file with the extension COM, "*.*"
// every entry.
std::vector<TFile*> matchingEntries(TAtariDisk& disk, const std::string& mask);
// The same for the deleted entries of a listing with deleted entries.
std::vector<TFile*> matchingDeletedEntries(TAtariDisk& disk, const std::string& mask);

// The compact name of f (NAME.EXT) as stored, in UTF-8, and in UTF-8 with its
// directory in front.
std::string compactName(const TFile& f);
std::string entryName(const TFile& f);
std::string entryPath(const TDirPlace& place, const TFile& f);
