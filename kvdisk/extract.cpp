/*
 * Turns an operand into directory entries, reads the file of an entry into a string, and passes
 * such a string to a converter program or to standard output. The steps are separate calls that
 * the caller chains: namedFiles enters the directory on the disk, readAtariFile fills the string
 * from an entry found there, and runConverter or sendBytes takes the string from it. When a
 * converter's output has to reach standard output, sendFile reads the finished file back. The int
 * results are 1 for success and 0 for failure.
 */
#include "kvdisk/extract.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "convert/exepath.h"
#include "convert/launch.h"
#include "convert/pcfile.h"
#include "convert/tempfile.h"
#include "kvdisk/fdio.h"
#include "kvdisk/messages.h"

namespace {

const char* const inputPrefix = "~kvd";

// The bytes of a file as the volume reads them, into memory.
class TStringSink final : public TByteSink {
public:
    explicit TStringSink(std::string& s) : out(s) {}
    bool write(const uchar* b, std::size_t n) override {
        out.append(reinterpret_cast<const char*>(b), n);
        return true;
    }

private:
    std::string& out;
};

}  // namespace

std::vector<TNamed> namedFiles(TAtariDisk& disk, const std::string& image, const std::string& operand,
                               TDirPlace& place, bool* allFound) {
    std::string dir, mask;
    splitName(operand, dir, mask);
    std::vector<TNamed> files;
    if (!enterDirectory(disk, image, dir, 0, place)) {
        *allFound = false;
        return files;
    }
    for (TFile* f : matchingEntries(disk, mask)) {
        if (f->State & fsSubDir) {
            // A mask passes directories by; a name that means one is an error.
            if (!hasWildcards(mask)) {
                tell("%s: %s is a directory", image.c_str(), entryPath(place, *f).c_str());
                *allFound = false;
            }
            continue;
        }
        if (disk.Volume().IsTitle(*f)) {
            // A title line that a disk menu wrote holds no file.
            if (!hasWildcards(mask)) {
                tell("%s: %s is a title line, not a file", image.c_str(), entryPath(place, *f).c_str());
                *allFound = false;
            }
            continue;
        }
        files.push_back({f, entryPath(place, *f)});
    }
    // A lone directory or title line has cleared *allFound above, so the operand is not told
    // twice. The flag is never set to true here: the caller does that before the call, and one
    // that comes in false silences this message.
    if (files.empty() && *allFound) {
        tell("%s: no file %s", image.c_str(), operand.c_str());
        *allFound = false;
    }
    return files;
}

int readAtariFile(TAtariDisk& disk, const std::string& image, const TFile& f, const std::string& shown,
                  std::string& bytes, bool* whole, bool quiet) {
    TStringSink sink(bytes);
    // The sink only appends, so a string used for an earlier file has to be emptied first.
    bytes.clear();
    const TFileRead r = disk.Volume().ReadFile(f, sink, nullptr);
    if (r.end != TReadEnd::done) {
        if (!quiet) {
            tell("%s: %s cannot be read whole: a sector of it cannot be read, or its chain leads nowhere",
                 image.c_str(), shown.c_str());
        }
        // *whole is not set on this path, so the result has to be tested before it.
        return 0;
    }
    *whole = disk.Volume().Has(vfByteLengths) || r.count == f.Length;
    // Without byte lengths the sector counts decide: 10 sectors read against an entry of 12 clear
    // *whole, yet the bytes stay and the result is still 1.
    if (!*whole && !quiet) {
        tell("%s: %s: its chain holds %u sectors, its entry says %u", image.c_str(), shown.c_str(),
             static_cast<unsigned>(r.count), static_cast<unsigned>(f.Length));
    }
    return 1;
}

bool converterPath(const std::string& given, std::string& path) {
    // A slash anywhere makes it a path, so ./conv is taken as it stands, while conv becomes
    // CONVERT/conv behind _exePath, which has to end in a slash itself.
    path = given.find('/') != std::string::npos ? given : _exePath + "CONVERT/" + given;
    struct stat st;
    // A directory can pass the X_OK test too, hence the test for a regular file.
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || access(path.c_str(), X_OK) != 0) {
        tell("%s: no converter program there", path.c_str());
        return false;
    }
    return true;
}

int runConverter(const std::string& converter, const std::string& bytes, const std::string& outName) {
    TTempFile in(inputPrefix);
    if (!in.ok()) {
        tell("no temporary file can be made: %s", std::strerror(in.error()));
        return 0;
    }
    if (!writeAll(in.fd(), bytes)) {
        tell("%s: %s", in.path().c_str(), std::strerror(errno));
        return 0;
    }
    // The temporary file's object is still in scope while the converter runs, so its path stays
    // good until the wait is over.
    int status = spawnAndWait(converter, {converter, in.path(), outName});
    if (status < 0) {
        tell("%s cannot be started: %s", converter.c_str(), std::strerror(errno));
        return 0;
    }
    if (status != 0) {
        tell("%s ended with status %d", converter.c_str(), status);
        return 0;
    }
    // Status 0 alone does not prove an output. This test means something only if outName was
    // absent before the run, which is why toFile unlinks it first.
    if (!pathExists(outName)) {
        tell("%s made no %s", converter.c_str(), outName.c_str());
        return 0;
    }
    return 1;
}

int sendBytes(const std::string& bytes) {
    // writeAll goes past stdio's buffer: without the flush, text printed earlier could come out
    // after these bytes.
    std::fflush(stdout);
    if (!writeAll(STDOUT_FILENO, bytes)) {
        tell("standard output: %s", std::strerror(errno));
        return 0;
    }
    return 1;
}

int sendFile(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) {
        tell("%s: %s", path.c_str(), std::strerror(errno));
        return 0;
    }
    std::string bytes;
    // Nothing has been read through f, so reading its descriptor directly misses no buffered
    // bytes.
    const bool read = readBack(fileno(f), bytes);
    std::fclose(f);
    if (!read) {
        tell("%s: cannot be read", path.c_str());
        return 0;
    }
    return sendBytes(bytes);
}
