// A fresh directory under the system's temporary directory, for one test.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

// Makes the directory (its name begins with prefix) and returns its path; an empty
// string when it could not be made.
inline std::string makeScratchDirectory(const std::string& prefix) {
    std::string tmpl = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    return ::mkdtemp(buf.data()) != nullptr ? std::string(buf.data()) : std::string();
}
