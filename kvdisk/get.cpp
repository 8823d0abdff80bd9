// kvdisk get and kvdisk cat: files of the disk out into PC files or to standard
// output, straight or through a converter program by the converter contract
// (convert/convert.h): the converter gets its own path, a temporary file that
// holds the Atari file's bytes and the output file, which does not exist yet.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "convert/copyout.h"
#include "convert/exepath.h"
#include "convert/launch.h"
#include "convert/pcfile.h"
#include "convert/privatedir.h"
#include "convert/tempfile.h"
#include "kvdisk/commands.h"
#include "kvdisk/diskpath.h"
#include "kvdisk/messages.h"
#include "kvdisk/outfile.h"

namespace {

const char* const inputPrefix = "~kvd";
const char* const outputPrefix = "~kvv";

// One file of the disk as the operands named it.
struct TNamed {
    TFile* entry;
    std::string shown;  // its path on the disk
};

// The converter's path: as given when it holds a '/', else the program of that
// name in the CONVERT directory beside kvdisk. Tells when there is no such program.
bool converterPath(const std::string& given, std::string& path) {
    path = given.find('/') != std::string::npos ? given : _exePath + "CONVERT/" + given;
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || access(path.c_str(), X_OK) != 0) {
        tell("%s: no converter program there", path.c_str());
        return false;
    }
    return true;
}

// Writes the bytes of file into out (not closed). 0 once told why not; 1 when
// they were all read, but told when an Atari DOS 2.x chain holds another number
// of sectors than the entry says (the bytes read are kept).
int copyOut(TAtariDisk& disk, const std::string& image, const TNamed& n, TPcFileWriter& out, bool* whole) {
    const TFile& f = *n.entry;
    const bool bytes = disk.Volume().Has(vfByteLengths);
    TCopyOut r = copyFile(disk, f, out, nullptr);
    if (r.end == CopyEnd::readFailed) {
        tell("%s: %s cannot be read whole: a sector of it cannot be read, or its chain leads nowhere", image.c_str(),
             n.shown.c_str());
        return 0;
    }
    if (r.end == CopyEnd::writeFailed) {
        tell("%s: %s", out.path().c_str(), std::strerror(out.error()));
        return 0;
    }
    *whole = bytes || r.count == f.Length;
    if (!*whole) {
        tell("%s: %s: its chain holds %u sectors, its entry says %u", image.c_str(), n.shown.c_str(),
             static_cast<unsigned>(r.count), static_cast<unsigned>(f.Length));
    }
    return 1;
}

// The Atari file's bytes in a new temporary file for a converter.
bool converterInput(TAtariDisk& disk, const std::string& image, const TNamed& n, TTempFile& in, bool* whole) {
    if (!in.ok()) {
        tell("no temporary file can be made: %s", std::strerror(in.error()));
        return false;
    }
    TPcFileWriter w;
    const std::string path = in.path();
    w.adopt(in.release(), path);
    if (!copyOut(disk, image, n, w, whole)) return false;
    if (!w.close()) {
        tell("%s: %s", path.c_str(), std::strerror(w.error()));
        return false;
    }
    return true;
}

// Runs the converter on in, making outName; 1 when it ended well and made it.
int convert(const std::string& converter, const std::string& in, const std::string& outName) {
    int status = spawnAndWait(converter, {converter, in, outName});
    if (status < 0) {
        tell("%s cannot be started: %s", converter.c_str(), std::strerror(errno));
        return 0;
    }
    if (status != 0) {
        tell("%s ended with status %d", converter.c_str(), status);
        return 0;
    }
    if (!pathExists(outName)) {
        tell("%s made no %s", converter.c_str(), outName.c_str());
        return 0;
    }
    return 1;
}

int extractToFile(TAtariDisk& disk, const std::string& image, const TNamed& n, const std::string& outName,
                  const std::string& converter, const TArgs& args, TOutputBatch& batch) {
    if (!mayWrite(outName, args)) return 0;
    bool whole = false;
    if (!converter.empty()) {
        TTempFile in(inputPrefix, _exePath);
        if (!converterInput(disk, image, n, in, &whole)) return 0;
        unlink(outName.c_str());  // the converter makes it; mayWrite has allowed that
        return convert(converter, in.path(), outName) && whole;
    }
    auto out = std::make_unique<TOutputFile>(outName);
    if (!out->ok()) {
        tell("%s: %s", outName.c_str(), std::strerror(out->error()));
        return 0;
    }
    if (!copyOut(disk, image, n, out->writer(), &whole)) return 0;
    if (!out->close()) {
        tell("%s: %s", outName.c_str(), std::strerror(out->error()));
        return 0;
    }
    batch.add(std::move(out));
    return whole;
}

// The PC name of the command's outputs that nothing else has: outName, or,
// when an earlier file of the command took it, outName with ~2, ~3, ... before
// its extension, that no file has yet; said on standard error.
std::string distinctOutput(const std::string& image, const TNamed& n, const std::string& outName,
                           std::map<std::string, std::string>& taken) {
    auto earlier = taken.find(outName);
    std::string chosen = outName;
    if (earlier != taken.end()) {
        const std::size_t slash = outName.rfind('/');
        const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
        std::size_t dot = outName.rfind('.');
        if (dot == std::string::npos || dot <= start) dot = outName.size();
        for (unsigned k = 2;; ++k) {
            chosen = outName.substr(0, dot) + "~" + std::to_string(k) + outName.substr(dot);
            if (taken.count(chosen) == 0 && !pathExists(chosen)) break;
        }
        tell("%s: %s has the PC name of %s, written already: written as %s", image.c_str(), n.shown.c_str(),
             earlier->second.c_str(), chosen.c_str());
    }
    taken[chosen] = n.shown;
    return chosen;
}

// Copies the file at path to standard output.
int sendFile(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) {
        tell("%s: %s", path.c_str(), std::strerror(errno));
        return 0;
    }
    char buf[1 << 16];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) std::fwrite(buf, 1, n, stdout);
    bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed) tell("%s: cannot be read", path.c_str());
    return failed ? 0 : 1;
}

int extractToOutput(TAtariDisk& disk, const std::string& image, const TNamed& n, const std::string& converter) {
    bool whole = false;
    if (!converter.empty()) {
        TTempFile in(inputPrefix, _exePath);
        if (!converterInput(disk, image, n, in, &whole)) return 0;
        // The converter makes its output by name: in a directory of kvdisk's own,
        // where nobody else can put a link at that name first.
        TPrivateDir result(outputPrefix, _exePath);
        if (!result.ok()) {
            tell("no temporary file can be made: %s", std::strerror(result.error()));
            return 0;
        }
        const std::string outName = result.file(std::string(outputPrefix) + "out");
        return convert(converter, in.path(), outName) && sendFile(outName) && whole;
    }
    std::fflush(stdout);
    TPcFileWriter out;
    out.adopt(dup(STDOUT_FILENO), "standard output");
    if (!copyOut(disk, image, n, out, &whole)) return 0;
    if (!out.close()) {
        tell("standard output: %s", std::strerror(out.error()));
        return 0;
    }
    return whole;
}

// The files that the operands after the image name, in their order; each
// operand that names none is told, and clears *allFound.
std::vector<TNamed> namedFiles(TAtariDisk& disk, const std::string& image, const std::string& operand, TDirPlace& place,
                               bool* allFound) {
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
    if (files.empty() && *allFound) {
        tell("%s: no file %s", image.c_str(), operand.c_str());
        *allFound = false;
    }
    return files;
}

int extract(const TArgs& args, bool toOutput) {
    const std::string& image = args.operands[0];
    std::string converter;
    if (args.has("convert") && !converterPath(args.value("convert"), converter)) return exitFailed;
    const std::string outDir = args.value("directory", "");
    struct stat st;
    if (!outDir.empty() && (stat(outDir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))) {
        tell("%s: no such directory", outDir.c_str());
        return exitFailed;
    }
    auto disk = openImage(image);
    if (disk == nullptr) return exitFailed;
    int status = exitOk;
    // Every file written waits for the one sync of them all at the end.
    TOutputBatch batch;
    std::map<std::string, std::string> taken;  // outputs of the command, with the file each holds
    for (std::size_t i = 1; i < args.operands.size(); ++i) {
        bool allFound = true;
        TDirPlace place;
        for (const TNamed& n : namedFiles(*disk, image, args.operands[i], place, &allFound)) {
            int ok = 0;
            if (toOutput) {
                ok = extractToOutput(*disk, image, n, converter);
            } else {
                const std::string out =
                    distinctOutput(image, n, extractPath(outDir, n.entry->Name, n.entry->Extn), taken);
                ok = extractToFile(*disk, image, n, out, converter, args, batch);
            }
            if (!ok) status = exitFailed;
        }
        if (!allFound) status = exitFailed;
    }
    if (!batch.placeAll(outDir)) status = exitFailed;
    return status;
}

}  // namespace

int runGet(const TArgs& args) {
    return extract(args, false);
}

int runCat(const TArgs& args) {
    return extract(args, true);
}
