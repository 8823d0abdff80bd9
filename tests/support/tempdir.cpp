/*
 * Makes a uniquely named directory with mkdtemp and removes the whole tree again when the object
 * is destroyed.
 */
#include "tests/support/tempdir.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <vector>

namespace kvtest {

TempDir::TempDir(const std::string& prefix) {
    std::error_code ec;
    const std::filesystem::path base = std::filesystem::temp_directory_path(ec);
    std::string pattern = (ec ? std::filesystem::path("/tmp") : base) / (prefix + "-XXXXXX");
    // mkdtemp fills in the X's in place, so it needs a writable, zero-terminated copy.
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (::mkdtemp(buf.data()) == nullptr) {
        throw std::runtime_error("cannot make a temporary directory " + pattern + ": " + std::strerror(errno));
    }
    path_ = buf.data();
}

// Symbolic links inside are removed, never followed.
TempDir::~TempDir() {
    std::error_code ignored;
    // The error_code form keeps a failed removal from throwing out of a destructor.
    std::filesystem::remove_all(path_, ignored);
}

}  // namespace kvtest
