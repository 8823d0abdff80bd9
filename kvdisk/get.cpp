// kvdisk get and kvdisk cat: files of the disk out into PC files or to standard
// output, straight, as PC text (--text) or through a converter program. The
// files of one get reach the disk together, with one sync at the end (the
// batch of outfile.h); no output is written twice: a file whose PC name an
// earlier one of the command took gets a name of its own.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "convert/pcfile.h"
#include "convert/privatedir.h"
#include "kvdisk/checksum.h"
#include "kvdisk/commands.h"
#include "kvdisk/diskpath.h"
#include "kvdisk/extract.h"
#include "kvdisk/json.h"
#include "kvdisk/messages.h"
#include "kvdisk/outfile.h"
#include "tools/common/ataritext.h"

namespace {

const char* const outputPrefix = "~kvv";
const char* const standardOutput = "-";

struct TExtract {
    std::string image;
    std::string converter;  // empty: none
    std::string outDir;     // for files; empty: here
    bool toOutput = false;
    bool text = false;
    bool dryRun = false;
    bool json = false;
};

void report(const TExtract& x, const TNamed& n, const std::string& output, const std::string& bytes) {
    if (x.json) {
        TJsonRecord r(jsonKeys());
        r.str("image", x.image).str("path", n.shown).str("output", output).num("size", bytes.size());
        r.str("crc32", crcText(crc32Of(bytes))).boolean("dry_run", x.dryRun);
        if (!x.converter.empty()) r.str("converter", x.converter);
        r.print();
    } else if (x.dryRun) {
        std::printf("would write %s (%zu bytes of %s%s%s)\n", output.c_str(), bytes.size(), n.shown.c_str(),
                    x.converter.empty() ? "" : ", through ", x.converter.c_str());
    }
}

// The PC name of the command's outputs that nothing else has: outName, or,
// when an earlier file of the command took it, outName with ~2, ~3, ... before
// its extension, that no file has yet; said on standard error.
std::string distinctOutput(const TExtract& x, const TNamed& n, const std::string& outName,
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
        tell("%s: %s has the PC name of %s, written already: written as %s", x.image.c_str(), n.shown.c_str(),
             earlier->second.c_str(), chosen.c_str());
    }
    taken[chosen] = n.shown;
    return chosen;
}

int toFile(const TExtract& x, const TNamed& n, const std::string& bytes, const TArgs& args, TOutputBatch& batch,
           std::map<std::string, std::string>& taken) {
    const std::string outName = distinctOutput(x, n, extractPath(x.outDir, n.entry->Name, n.entry->Extn), taken);
    if (!mayWrite(outName, args)) return 0;
    step("%s: %s into %s (%zu bytes)", x.image.c_str(), n.shown.c_str(), outName.c_str(), bytes.size());
    if (x.dryRun) {
        report(x, n, outName, bytes);
        return 1;
    }
    if (!x.converter.empty()) {
        unlink(outName.c_str());  // the converter makes it; mayWrite has allowed that
        if (!runConverter(x.converter, bytes, outName)) return 0;
        report(x, n, outName, bytes);
        return 1;
    }
    auto out = std::make_unique<TOutputFile>(outName);
    if (!out->ok()) {
        tell("%s: %s", outName.c_str(), std::strerror(out->error()));
        return 0;
    }
    if (!out->writer().write(bytes.data(), bytes.size()) || !out->close()) {
        tell("%s: %s", outName.c_str(), std::strerror(out->error() != 0 ? out->error() : out->writer().error()));
        return 0;
    }
    batch.add(std::move(out));
    report(x, n, outName, bytes);
    return 1;
}

int toOutput(const TExtract& x, const TNamed& n, const std::string& bytes) {
    step("%s: %s to standard output (%zu bytes)", x.image.c_str(), n.shown.c_str(), bytes.size());
    if (x.dryRun) {
        report(x, n, standardOutput, bytes);
        return 1;
    }
    if (x.converter.empty()) return sendBytes(bytes);
    // The converter makes its output by name: in a directory of kvdisk's own,
    // where nobody else can put a link at that name first.
    TPrivateDir result(outputPrefix);
    if (!result.ok()) {
        tell("no temporary file can be made: %s", std::strerror(result.error()));
        return 0;
    }
    const std::string outName = result.file(std::string(outputPrefix) + "out");
    return runConverter(x.converter, bytes, outName) && sendFile(outName);
}

// The files that names name, each out; the exit status.
int extract(const TExtract& x, const std::vector<std::string>& names, const TArgs& args) {
    auto disk = openImage(x.image);
    if (disk == nullptr) return exitFailed;
    int status = exitOk;
    // Every file written waits for the one sync of them all at the end.
    TOutputBatch batch;
    std::map<std::string, std::string> taken;  // outputs of the command, with the file each holds
    for (const std::string& name : names) {
        bool allFound = true;
        TDirPlace place;
        for (const TNamed& n : namedFiles(*disk, x.image, name, place, &allFound)) {
            std::string bytes;
            bool whole = false;
            if (!readAtariFile(*disk, x.image, *n.entry, n.shown, bytes, &whole)) {
                status = exitFailed;
                continue;
            }
            if (x.text) bytes = tools::pcText(bytes);
            const int ok = x.toOutput ? toOutput(x, n, bytes) : toFile(x, n, bytes, args, batch, taken);
            if (!ok || !whole) status = exitFailed;
        }
        if (!allFound) status = exitFailed;
    }
    if (!batch.placeAll(x.outDir)) status = exitFailed;
    return status;
}

// ---- Whole directories (-r) ------------------------------------------------------

// No tree on a disk is deeper: a directory that leads back into itself ends here.
constexpr unsigned deepestTree = 64;

// A directory of the disk and the PC directory it is copied into.
struct TTreeDir {
    std::string diskPath;  // as enterDirectory takes it
    std::string pcDir;
    bool files = false;  // it lists a file
};

// The directory diskPath and those below it, each with its PC directory in
// pcDir's place; false once told why one cannot be read.
bool walkTree(TAtariDisk& disk, const std::string& image, const std::string& diskPath, const std::string& pcDir,
              unsigned depth, std::vector<TTreeDir>& out) {
    TDirPlace place;
    if (depth > deepestTree) {
        tell("%s: %s lies deeper than %u directories: it leads back into itself", image.c_str(), diskPath.c_str(),
             deepestTree);
        return false;
    }
    if (!enterDirectory(disk, image, diskPath, 0, place)) return false;
    TTreeDir here{diskPath, pcDir, false};
    std::vector<std::pair<std::string, std::string>> below;
    TDirColl* dir = disk.GetDir();
    for (ccIndex i = 0; i < dir->getCount(); ++i) {
        const TFile& f = *dir->at(i);
        if (f.State & fsDeleted) continue;
        if (f.State & fsSubDir) {
            below.emplace_back(diskPath + "/" + entryName(f), extractPath(pcDir, f.Name, f.Extn));
        } else if (!disk.Volume().IsTitle(f)) {
            here.files = true;
        }
    }
    out.push_back(here);
    for (const auto& b : below) {
        if (!walkTree(disk, image, b.first, b.second, depth + 1, out)) return false;
    }
    return true;
}

// Each NAME that names directories (its mask matching them) stands for their
// trees; the NAMEs that match files too are kept for the files. Every PC
// directory is made before any file is written, and one that is there already
// is refused (with -f it takes the files): nothing is then written.
int extractTrees(const TExtract& x, const std::vector<std::string>& names, const TArgs& args) {
    std::vector<TTreeDir> trees;
    std::vector<std::string> fileNames;
    {
        auto disk = openImage(x.image);
        if (disk == nullptr) return exitFailed;
        for (const std::string& name : names) {
            std::string dir, mask;
            splitName(name, dir, mask);
            TDirPlace place;
            if (!enterDirectory(*disk, x.image, dir, 0, place)) return exitFailed;
            std::vector<std::pair<std::string, std::string>> roots;
            bool files = false;
            for (TFile* f : matchingEntries(*disk, mask)) {
                if (f->State & fsSubDir) {
                    roots.emplace_back(entryPath(place, *f), extractPath(x.outDir, f->Name, f->Extn));
                } else {
                    files = true;
                }
            }
            if (files || roots.empty()) fileNames.push_back(name);
            for (const auto& r : roots) {
                if (!walkTree(*disk, x.image, r.first, r.second, 1, trees)) return exitFailed;
            }
        }
    }
    for (const TTreeDir& t : trees) {
        struct stat st;
        if (lstat(t.pcDir.c_str(), &st) == 0 && !(S_ISDIR(st.st_mode) && (args.has("force") || args.has("yes")))) {
            tell("%s: %s is there already (-f copies into a directory): nothing is written", t.pcDir.c_str(),
                 S_ISDIR(st.st_mode) ? "a directory" : "a file");
            return exitFailed;
        }
    }
    for (const TTreeDir& t : trees) {
        step("%s: %s into the directory %s", x.image.c_str(), t.diskPath.c_str(), t.pcDir.c_str());
        if (!x.dryRun && mkdir(t.pcDir.c_str(), 0777) != 0 && errno != EEXIST) {
            tell("%s: %s", t.pcDir.c_str(), std::strerror(errno));
            return exitFailed;
        }
    }
    int status = fileNames.empty() ? exitOk : extract(x, fileNames, args);
    for (const TTreeDir& t : trees) {
        if (!t.files) continue;
        TExtract into = x;
        into.outDir = t.pcDir;
        if (extract(into, {t.diskPath + "/*.*"}, args) != exitOk) status = exitFailed;
    }
    return status;
}

// The options that get and cat share; false (told) for ones that do not go together.
bool readOptions(const TArgs& args, TExtract& x) {
    x.image = args.operands[0];
    x.text = args.has("text");
    x.dryRun = args.has("dry-run");
    x.json = args.has("json");
    if (x.text && args.has("convert")) {
        tell("--text and --convert do not go together: a converter takes the Atari file's bytes");
        return false;
    }
    return !args.has("convert") || converterPath(args.value("convert"), x.converter);
}

int runGet(const TArgs& args) {
    TExtract x;
    std::vector<std::string> names(args.operands.begin() + 1, args.operands.end());
    x.toOutput = names.back() == standardOutput;
    if (x.toOutput) {
        names.pop_back();
        if (names.empty() || args.has("directory") || args.has("json")) {
            tell("get: - (standard output) follows one NAME or more, and takes neither -C nor --json");
            return exitUsage;
        }
    }
    if (!readOptions(args, x)) return args.has("text") && args.has("convert") ? exitUsage : exitFailed;
    x.outDir = args.value("directory", "");
    struct stat st;
    if (!x.outDir.empty() && (stat(x.outDir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))) {
        tell("%s: no such directory", x.outDir.c_str());
        return exitFailed;
    }
    if (args.has("recursive")) {
        if (x.toOutput || !x.converter.empty()) {
            tell("get: -r copies directories into PC directories, not to standard output or through a converter");
            return exitUsage;
        }
        return extractTrees(x, names, args);
    }
    return extract(x, names, args);
}

int runCat(const TArgs& args) {
    TExtract x;
    x.toOutput = true;
    if (!readOptions(args, x)) return args.has("text") && args.has("convert") ? exitUsage : exitFailed;
    return extract(x, std::vector<std::string>(args.operands.begin() + 1, args.operands.end()), args);
}

const TOptionSpec optConvert{0, "convert", true, TWordKind::program};

}  // namespace

const TCommand& getCommand() {
    static const TCommand c{"get",
                            "IMAGE NAME... [-] [-C DIR] [-r] [-f] [--text | --convert PROGRAM] [-n] [--json]",
                            "copy files out into PC files",
                            "  NAME           an Atari name or mask (*.COM, *.* for every file), with its\n"
                            "                 directory in front when it is not the main one: UTILS/*.*\n"
                            "  -              after the names: the files to standard output, as cat does\n"
                            "  -C, --directory DIR\n"
                            "                 write the files into DIR (an existing directory), not here\n"
                            "  -r, --recursive\n"
                            "                 a NAME that names a directory copies it whole, with its\n"
                            "                 subdirectories, into a new PC directory of its name; one\n"
                            "                 that is there already is refused before anything is\n"
                            "                 written (-f copies into it)\n"
                            "  -f, --force    replace PC files of the same names\n"
                            "  --text         as PC text: the Atari end of line (9Bh) becomes a line feed,\n"
                            "                 the Atari tab (7Fh) a tab\n"
                            "  --convert PROGRAM\n"
                            "                 run the converter PROGRAM on each file: a path, or the name\n"
                            "                 of a program of the CONVERT directory beside kvdisk\n"
                            "  -n, --dry-run  read the files and say what would be written; write nothing\n"
                            "  --json         one JSON record per file written\n",
                            {{'C', "directory", true, TWordKind::pcDir}, {'r', "recursive", false}, optForce, optText, optConvert, optDryRun,
                             optJson},
                            2,
                            unlimitedOperands,
                            {TWordKind::pcFile, TWordKind::diskName},
                            {"image", "path", "output", "size", "crc32", "converter", "dry_run", "error"},
                            runGet};
    return c;
}

const TCommand& catCommand() {
    static const TCommand c{"cat",
                            "IMAGE NAME... [--text | --convert PROGRAM]",
                            "copy files out to standard output",
                            "  NAME           as for get; the files follow one another\n"
                            "  --text         as for get\n"
                            "  --convert PROGRAM\n"
                            "                 as for get\n",
                            {optText, optConvert},
                            2,
                            unlimitedOperands,
                            {TWordKind::pcFile, TWordKind::diskName},
                            {},
                            runCat};
    return c;
}
