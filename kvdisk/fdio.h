// Whole reads and writes of a descriptor, each retried on EINTR.
#pragma once

#include <string>

// Appends what fd gives up to its end; false on a read error.
bool readRest(int fd, std::string& bytes);
// Everything fd holds from its start (a file), in place of bytes' contents.
bool readBack(int fd, std::string& bytes);
// Writes all of bytes; false when a write fails or writes nothing.
bool writeAll(int fd, const std::string& bytes);
