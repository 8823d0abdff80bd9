// What the commands that make image files share: the file of a directory in
// any letter case, the copy of a file into an output, a file's size, and the
// tools beside kvdisk run on a private copy of their output.
#pragma once

#include <cstdint>
#include <string>

#include "kvdisk/outfile.h"

// The file of dir whose name is name in any letter case; "" when there is none.
std::string findInDirectory(const std::string& dir, const char* name);

// Copies the file at from into out; 1 when it was read and written whole.
int copyFile(const std::string& from, TOutputFile& out);

// The size of the file at path, or 0 when there is none.
std::uint64_t fileSize(const std::string& path);
