/*
 * Finds PC files by pattern, turns their names into Atari names and reads their contents or size.
 * A search splits the pattern at its last slash, and the part before it, slash included, is kept
 * so that prefix plus name opens the file. The readers return 1 or 0 and hand the errno value back
 * through a pointer. No state is shared between calls.
 */
#include "disk/pcfiles.h"

#include "tv/wildmatch.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

bool isRegularFile(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool keptInName(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Copies the characters that an Atari name keeps, upper-cased, up to limit.
void keepChars(const char* from, const char* to, char* out, int limit) {
    int n = 0;
    // The limit counts characters kept, not characters read: "my-long_name" gives MYLONGNA, the
    // dash and underscore taking no room.
    for (const char* p = from; p < to && n < limit; ++p) {
        char c = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
        if (keptInName(c)) out[n++] = c;
    }
    out[n] = '\0';
}

std::string padded(const char* s, std::size_t width) {
    std::string out(s);
    // The width is a minimum: without max, resize would cut a longer string, such as ".SYS" in a
    // field of 3.
    out.resize(std::max(width, out.size()), ' ');
    return out;
}

}  // namespace

// The framework's matching, with the rule for a mask that ends in ".*".
bool pcWildMatch(const char* name, const char* mask) {
    if (wildMatch(name, mask)) return true;
    std::size_t len = std::strlen(mask);
    // With "*.*" and "README" the first match fails for want of a dot; the mask is then cut to
    // "*", which matches.
    if (len >= 2 && std::strcmp(mask + len - 2, ".*") == 0 && std::strchr(name, '.') == nullptr) {
        return wildMatch(name, std::string(mask, len - 2).c_str());
    }
    return false;
}

TPcFiles searchPcFiles(const char* pattern) {
    TPcFiles found;
    const char* slash = std::strrchr(pattern, '/');
    const char* mask = slash != nullptr ? slash + 1 : pattern;
    found.prefix.assign(pattern, static_cast<std::size_t>(mask - pattern));
    // An empty prefix means that the pattern had no slash, and opendir needs a real path.
    DIR* d = opendir(found.prefix.empty() ? "." : found.prefix.c_str());
    if (d == nullptr) {
        return found;
    }
    while (dirent* e = readdir(d)) {
        // The file type is asked for last, so stat runs only on names that already match.
        if (e->d_name[0] != '.' && pcWildMatch(e->d_name, mask) && isRegularFile(found.prefix + e->d_name)) {
            found.names.push_back(e->d_name);
        }
    }
    closedir(d);
    // readdir promises no order, so the names are sorted.
    std::sort(found.names.begin(), found.names.end());
    return found;
}

TAtariName atariNameOf(const char* pcName) {
    TAtariName a;
    const char* end = pcName + std::strlen(pcName);
    // Only the last dot divides: "a.tar.gz" becomes ATAR.GZ, the earlier dot dropped by keepChars.
    const char* dot = std::strrchr(pcName, '.');
    keepChars(pcName, dot != nullptr ? dot : end, a.name, nameFieldLen);
    if (dot != nullptr) {
        keepChars(dot + 1, end, a.ext, extFieldLen);
    } else {
        a.ext[0] = '\0';
    }
    return a;
}

std::string TAtariName::compact() const {
    return ext[0] != '\0' ? std::string(name) + "." + ext : std::string(name);
}

std::string TAtariName::padded() const {
    return ::padded(name, nameFieldLen) + ::padded(ext[0] != '\0' ? (std::string(".") + ext).c_str() : "", extFieldLen);
}

std::string TAtariName::nameField() const {
    return ::padded(name, nameFieldLen);
}

std::string TAtariName::extField() const {
    return ::padded(ext, extFieldLen);
}

int readPcFile(const char* path, std::size_t limit, std::vector<uchar>& bytes, bool* more, int* err) {
    bytes.clear();
    *more = false;
    std::FILE* f = std::fopen(path, "rb");
    if (f == nullptr) {
        *err = errno != 0 ? errno : EIO;
        return 0;
    }
    // Read straight into bytes, in steps that grow with it: a file of megabytes
    // in few calls. One byte past limit tells that the file is longer.
    std::size_t step = 64 * 1024;
    for (;;) {
        const std::size_t held = bytes.size();
        // The extra byte tells a file of exactly limit bytes from a longer one: with a limit of
        // 100 it asks for 101, and getting 100 means the end. Here held is at most limit, as a
        // larger count has left the loop.
        const std::size_t want = std::min(step, limit + 1 - held);
        bytes.resize(held + want);
        const std::size_t n = std::fread(bytes.data() + held, 1, want, f);
        bytes.resize(held + n);
        if (bytes.size() > limit) {
            bytes.resize(limit);
            *more = true;
            break;
        }
        // A short read means either the end of the file or an error; ferror tells them apart after
        // the loop.
        if (n < want) break;
        step = std::min<std::size_t>(step * 2, 8 * 1024 * 1024);
    }
    bool failed = std::ferror(f) != 0;
    // Saved before fclose, which may change errno.
    int readErr = errno;
    std::fclose(f);
    if (failed) {
        *err = readErr != 0 ? readErr : EIO;
        return 0;
    }
    return 1;
}

int pcFileSize(const char* path, std::uint64_t* size, int* err) {
    std::FILE* f = std::fopen(path, "rb");
    if (f == nullptr) {
        *err = errno != 0 ? errno : EIO;
        return 0;
    }
    struct stat st;
    // The open descriptor is asked, not the path, so the size belongs to the very file that was
    // opened.
    int ok = fstat(fileno(f), &st) == 0;
    *err = ok ? 0 : errno;
    *size = ok ? static_cast<std::uint64_t>(st.st_size) : 0;
    std::fclose(f);
    return ok;
}
