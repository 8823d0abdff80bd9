// Whole files read and written byte for byte.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kvtest {

// The file's bytes. Throws std::runtime_error naming the path when it cannot be read.
std::string readFile(const std::string& path);
std::vector<std::uint8_t> readBytes(const std::string& path);

// Creates or empties the file and writes the bytes. Throws std::runtime_error
// naming the path when that fails.
void writeFile(const std::string& path, const std::string& bytes);
void writeBytes(const std::string& path, const std::vector<std::uint8_t>& bytes);

// True when something of that name exists (a symbolic link is followed).
bool fileExists(const std::string& path);

// The names in the directory, "." and ".." left out, sorted. Throws
// std::runtime_error naming the path when it cannot be read.
std::vector<std::string> namesIn(const std::string& dir);
// Those that Korvan gives its temporary files: the names that begin with "~kv".
std::vector<std::string> temporariesIn(const std::string& dir);

}  // namespace kvtest
