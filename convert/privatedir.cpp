#include "convert/privatedir.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "convert/pcfile.h"
#include "convert/tempfile.h"

TPrivateDir TPrivateDir::in(const std::string& parent, const char* prefix) {
    return TPrivateDir(prefix, std::vector<std::string>{parent});
}

TPrivateDir::TPrivateDir(const char* prefix, const std::vector<std::string>& dirs) {
    // With no directory to try, none can be made for want of permission.
    error_ = EACCES;
    for (const std::string& dir : dirs) {
        std::string name = joinPath(dir, std::string(prefix != nullptr ? prefix : "") + "XXXXXX");
        // mkdtemp replaces the X's inside name itself, so name holds the real path afterwards.
        if (mkdtemp(name.data()) != nullptr) {
            path_ = name;
            error_ = 0;
            return;
        }
        error_ = errno;
    }
}

TPrivateDir::~TPrivateDir() {
    if (path_.empty()) {
        return;
    }
    if (DIR* d = opendir(path_.c_str())) {
        const int fd = dirfd(d);
        while (dirent* e = readdir(d)) {
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) {
                // The name is resolved relative to the open directory, and a link is removed
                // itself, not its target.
                unlinkat(fd, e->d_name, 0);
            }
        }
        closedir(d);
    }
    rmdir(path_.c_str());
}
