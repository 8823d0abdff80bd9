// Defined here, below the application, so that the choosers, the temporary files
// and kvdisk find the program's directories without reaching up to the application.
#include "convert/exepath.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <vector>

std::string _exePath;
std::string _dataPath;

namespace {

const char* const dataMark = "KORVAN.INI";
const char* const sharedData = "../../share/korvan/";

// The current directory with a '/' at its end, allocated to fit: a directory may
// lie deeper than PATH_MAX characters.
std::string workingDirectory() {
    char* cwd = getcwd(nullptr, 0);
    if (cwd == nullptr) {
        return "./";
    }
    std::string dir(cwd);
    std::free(cwd);
    return dir.back() == '/' ? dir : dir + "/";
}

bool isDirectory(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// dir without its last component: "/usr/lib/korvan/" gives "/usr/lib/".
std::string parentOf(const std::string& dir) {
    std::string d = dir;
    while (d.size() > 1 && d.back() == '/') d.pop_back();
    std::size_t slash = d.rfind('/');
    return slash == std::string::npos ? std::string() : d.substr(0, slash + 1);
}

}  // namespace

const std::string& dataDirectory() {
    return _dataPath.empty() ? _exePath : _dataPath;
}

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
        return workingDirectory();
    }
    return exe.substr(0, slash + 1);
}

std::string dataDirectoryFor(const std::string& exePath) {
    if (exePath.empty() || exists(exePath + dataMark)) {
        return exePath;
    }
    // PREFIX/lib/korvan/ -> PREFIX/lib/ -> PREFIX/share/korvan/, in the form
    // PREFIX/lib/korvan/../../share/korvan/ made plain.
    const std::string prefix = parentOf(parentOf(exePath));
    const std::string shared = prefix.empty() ? exePath + sharedData : prefix + "share/korvan/";
    return isDirectory(shared) ? shared : exePath;
}

void findProgramDirectories(const char* argv0) {
    _exePath = programDirectory(argv0);
    _dataPath = dataDirectoryFor(_exePath);
}
