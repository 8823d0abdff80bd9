// The PC side of copying files onto an Atari disk: the directory search for the
// files that a pattern names, the Atari name that a PC file gets, and reading a
// PC file.
#pragma once

#include "disk/atarinames.h"
#include "disk/bytes.h"

#include <cstddef>
#include <string>
#include <vector>

// The files of one directory that a pattern names.
struct TPcFiles {
    std::string prefix;              // the pattern up to its last '/', put before each name
    std::vector<std::string> names;  // in byte order
};

// The regular files (symbolic links followed) whose names do not begin with a
// dot and match the pattern's last component, in the directory before it (the
// current directory when there is none).
TPcFiles searchPcFiles(const char* pattern);

// '*' matches any run of characters, '?' any one; letters match either case. A
// mask that ends in ".*" also matches a name without a dot, as "*.*" names every file.
bool pcWildMatch(const char* name, const char* mask);

// The Atari name of a PC file name, in the field form: upper case, the extension
// taken from after the last dot, only the letters A-Z and digits kept, cut to
// 8 + 3. The name field is empty when nothing of the name part can be kept.
struct TAtariName {
    char name[nameFieldLen + 1];  // without padding, zero-terminated
    char ext[extFieldLen + 1];

    bool empty() const { return name[0] == '\0'; }
    // NAME.EXT, or NAME when there is no extension.
    std::string compact() const;
    // The name left-justified in 8 columns and the extension with its dot in 3
    // more or less ("%-8s%-3s"): DOS.SYS gives "DOS     .SYS".
    std::string padded() const;
    // The two fields padded with spaces, as directory entries hold them.
    std::string nameField() const;
    std::string extField() const;
};
TAtariName atariNameOf(const char* pcName);

// Reads the file, at most limit bytes of it; *more tells whether bytes are left
// after those. 0 with the errno value in *err when it cannot be opened or read.
int readPcFile(const char* path, std::size_t limit, std::vector<uchar>& bytes, bool* more, int* err);
// The size of the file that path names, after opening it for reading as a copy
// would; 0 with the errno value in *err when it cannot be opened.
int pcFileSize(const char* path, std::uint64_t* size, int* err);
