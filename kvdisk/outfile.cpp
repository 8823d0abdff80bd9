#include "kvdisk/outfile.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "disk/sidefile.h"
#include "kvdisk/messages.h"

bool mayWrite(const std::string& path, const TArgs& args) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) return true;
    if (S_ISDIR(st.st_mode) || (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))) {
        tell("%s is a directory", path.c_str());
        return false;
    }
    if (!mayReplaceTarget(path)) {
        tell("%s %s", path.c_str(), notRegularFileText);
        return false;
    }
    if (args.has("force") || args.has("yes")) return true;
    tell("%s already exists (-f replaces it)", path.c_str());
    return false;
}

TOutputFile::TOutputFile(const std::string& target) : file(target, TSideFile::Permissions::keep) {
    if (!file.ok()) return;
    // The writer closes a descriptor of its own, so that the file is synced and
    // renamed through the side file's.
    int fd = fcntl(file.descriptor(), F_DUPFD_CLOEXEC, 0);
    if (fd < 0) {
        err = errno;
        return;
    }
    out.adopt(fd, target);
}

bool TOutputFile::commit() {
    if (!ok()) return false;
    if (!out.close()) {
        err = out.error();
        return false;
    }
    if (!file.commit()) {
        err = file.error();
        return false;
    }
    return true;
}
