#include "kvdisk/outfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "kvdisk/messages.h"

namespace {

std::string resolved(const std::string& path) {
    struct stat st;
    char real[PATH_MAX];
    if (lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode) && realpath(path.c_str(), real) != nullptr) {
        return real;
    }
    return path;
}

mode_t modeFor(const std::string& target) {
    struct stat st;
    if (stat(target.c_str(), &st) == 0) return st.st_mode & 07777;
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

}  // namespace

bool mayWrite(const std::string& path, const TArgs& args) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) return true;
    if (S_ISDIR(st.st_mode) || (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))) {
        tell("%s is a directory", path.c_str());
        return false;
    }
    if (args.has("force") || args.has("yes")) return true;
    tell("%s already exists (-f replaces it)", path.c_str());
    return false;
}

TOutputFile::TOutputFile(const std::string& given) : target(resolved(given)) {
    std::size_t slash = target.rfind('/');
    std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : target.substr(0, slash));
    std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    std::string name = dir + "/." + base + ".XXXXXX";
    int fd = mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
        err = errno;
        return;
    }
    fchmod(fd, modeFor(target));
    temp = name;
    out.adopt(fd, target);
}

TOutputFile::~TOutputFile() {
    if (!temp.empty()) {
        out.close();
        unlink(temp.c_str());
    }
}

bool TOutputFile::commit() {
    if (!out.close()) {
        err = out.error();
        return false;
    }
    if (rename(temp.c_str(), target.c_str()) != 0) {
        err = errno;
        return false;
    }
    temp.clear();
    return true;
}
