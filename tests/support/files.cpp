/*
 * Reads and writes whole files as raw bytes and lists directories. The public readers and writers
 * only pick a buffer type and leave the work to readAll and writeAll. When a file cannot be read
 * or written, or a directory cannot be opened, fail throws with the path and the text for errno.
 */
#include "tests/support/files.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace kvtest {
namespace {

// Reads errno, so call it before anything else can change that value.
[[noreturn]] void fail(const char* what, const std::string& path) {
    throw std::runtime_error(std::string(what) + " " + path + ": " + std::strerror(errno));
}

// A directory opens for reading but gives no bytes: it is no file to read.
std::FILE* openForReading(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) fail("cannot read", path);
    struct stat st;
    if (fstat(fileno(f), &st) == 0 && S_ISDIR(st.st_mode)) {
        std::fclose(f);
        // Set after fclose, which may itself change errno, so that the message gives the directory
        // as the reason.
        errno = EISDIR;
        fail("cannot read", path);
    }
    return f;
}

template <class Buffer>
Buffer readAll(const std::string& path) {
    std::FILE* f = openForReading(path);
    Buffer out;
    char buf[65536];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + n);
    // fread gives 0 both at the end of the file and on an error. Only ferror tells them apart, and
    // it must be asked while the stream is still open.
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed) fail("cannot read", path);
    return out;
}

void writeAll(const std::string& path, const void* data, std::size_t size) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) fail("cannot write", path);
    // No data pointer is handed over for no bytes: an empty vector may have none.
    bool ok = size == 0 || std::fwrite(data, 1, size, f) == size;
    // Buffered bytes may reach the disk only here, so a full disk can show up as a failing fclose
    // after a successful fwrite.
    if (std::fclose(f) != 0) ok = false;
    if (!ok) fail("cannot write", path);
}

}  // namespace

std::string readFile(const std::string& path) {
    return readAll<std::string>(path);
}

std::vector<std::uint8_t> readBytes(const std::string& path) {
    return readAll<std::vector<std::uint8_t>>(path);
}

void writeFile(const std::string& path, const std::string& bytes) {
    writeAll(path, bytes.data(), bytes.size());
}

void writeBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    writeAll(path, bytes.data(), bytes.size());
}

bool fileExists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

std::vector<std::string> namesIn(const std::string& dir) {
    DIR* d = opendir(dir.c_str());
    if (d == nullptr) fail("cannot list", dir);
    std::vector<std::string> names;
    while (const dirent* e = readdir(d)) {
        const std::string n = e->d_name;
        if (n != "." && n != "..") names.push_back(n);
    }
    closedir(d);
    // readdir gives names in no fixed order; sorting makes the result repeatable.
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> temporariesIn(const std::string& dir) {
    std::vector<std::string> names = namesIn(dir);
    // rfind with position 0 can match only at the start: "~kv1" gives 0 and stays, "a~kv" gives
    // npos and goes.
    names.erase(std::remove_if(names.begin(), names.end(), [](const std::string& n) { return n.rfind("~kv", 0) != 0; }),
                names.end());
    return names;
}

}  // namespace kvtest
