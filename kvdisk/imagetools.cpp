/*
 * Finds a file by name in any letter case, copies a file into an output being built, and measures
 * a file. The copy reports its own failures through tell and does not commit the output, which is
 * left to the caller.
 */
#include "kvdisk/imagetools.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "kvdisk/messages.h"

std::string findInDirectory(const std::string& dir, const char* name) {
    std::string found;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d)) {
            // An exact match replaces an earlier one that differs in case, and nothing replaces an
            // exact match: for DOS.ATR, dos.atr is taken if read first, then gives way to DOS.ATR.
            if (strcasecmp(e->d_name, name) == 0 && (found.empty() || std::strcmp(e->d_name, name) == 0)) {
                found = dir + "/" + e->d_name;
            }
        }
        closedir(d);
    }
    return found;
}

int copyFile(const std::string& from, TOutputFile& out) {
    std::FILE* in = std::fopen(from.c_str(), "rb");
    if (in == nullptr) {
        tell("%s: %s", from.c_str(), std::strerror(errno));
        return 0;
    }
    unsigned char buf[1 << 16];
    std::size_t n;
    bool written = true;
    while (written && (n = std::fread(buf, 1, sizeof buf, in)) > 0) written = out.writer().write(buf, n);
    // fread gives 0 both at the end and on an error, so the stream is asked which it was, before
    // fclose ends it.
    bool readFailed = std::ferror(in) != 0;
    std::fclose(in);
    if (readFailed) {
        tell("%s: cannot be read", from.c_str());
        return 0;
    }
    if (!written) {
        tell("%s: %s", out.writer().path().c_str(), std::strerror(out.writer().error()));
        return 0;
    }
    return 1;
}

std::uint64_t fileSize(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
}
