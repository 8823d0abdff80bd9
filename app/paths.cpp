#include "paths.h"

#include <climits>
#include <cstdlib>
#include <unistd.h>

#include <vector>

std::string curDir;
std::string IniName;

namespace {

// Allocated to fit: a directory may lie deeper than PATH_MAX characters.
std::string currentDirectory() {
    char* cwd = getcwd(nullptr, 0);
    if (cwd == nullptr) {
        return ".";
    }
    std::string dir(cwd);
    std::free(cwd);
    return dir;
}

std::string withSlash(std::string dir) {
    if (dir.empty() || dir.back() != '/') {
        dir += '/';
    }
    return dir;
}

}  // namespace

std::string programDirectory(const char* argv0) {
    std::vector<char> buf(PATH_MAX + 1);
    ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size() - 1);
    std::string exe;
    if (n > 0) {
        exe.assign(buf.data(), static_cast<std::size_t>(n));
    } else if (argv0 != nullptr && realpath(argv0, buf.data()) != nullptr) {
        exe = buf.data();
    }
    auto slash = exe.rfind('/');
    if (slash == std::string::npos) {
        return withSlash(currentDirectory());
    }
    return exe.substr(0, slash + 1);
}

std::string directoryOf(const std::string& path) {
    std::string absolute = path;
    if (absolute.empty() || absolute[0] != '/') {
        absolute = withSlash(currentDirectory()) + absolute;
    }
    auto slash = absolute.rfind('/');
    std::string dir = absolute.substr(0, slash);
    return dir.empty() ? "/" : dir;
}
