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
#include "kvdisk/manifest.h"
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
    // --manifest: each file written is entered, with its PC path below outDir's
    // top (rel: the PC directory it goes into) and the slots of the directories
    // above it (slots).
    TManifestWriter* manifest = nullptr;
    std::string rel;
    std::vector<unsigned> slots;
};

// What the manifest keeps of the volume: its dates, and its own name once the
// volume has read it (when a directory has been listed).
void keepVolume(TManifestWriter& manifest, const TAtariDisk& disk) {
    manifest.keepDates(disk.Volume().Has(vfDates));
    if (disk.Volume().Has(vfVolumeName)) manifest.keepVolume(disk.Volume().Label());
}

// The slots that put an entry in the disk's order: those above it, then its own.
std::vector<unsigned> slotsWith(std::vector<unsigned> above, unsigned slot) {
    above.push_back(slot);
    return above;
}

// Told once the file is written (or, in a dry run, would be).
void report(const TExtract& x, const TNamed& n, const std::string& output, const std::string& bytes) {
    if (x.manifest != nullptr) {
        // The PC name it was written under, which may be one of its own (distinctOutput).
        const std::size_t slash = output.rfind('/');
        x.manifest->add(*n.entry, false, joinPath(x.rel, slash == std::string::npos ? output : output.substr(slash + 1)),
                        bytes.size(), slotsWith(x.slots, n.entry->Num));
    }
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
    if (x.manifest != nullptr) keepVolume(*x.manifest, *disk);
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
    // Once a directory has been listed, the volume knows its own name.
    if (x.manifest != nullptr) keepVolume(*x.manifest, *disk);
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
    std::string rel;               // pcDir below the top, for the manifest
    std::vector<unsigned> slots;   // its own and those above it
};

// The directory diskPath and those below it, each with its PC directory in
// pcDir's place; false once told why one cannot be read.
bool walkTree(TAtariDisk& disk, const std::string& image, TTreeDir here, unsigned depth, std::vector<TTreeDir>& out,
              TManifestWriter* manifest) {
    const std::string diskPath = here.diskPath;
    TDirPlace place;
    if (depth > deepestTree) {
        tell("%s: %s lies deeper than %u directories: it leads back into itself", image.c_str(), diskPath.c_str(),
             deepestTree);
        return false;
    }
    if (!enterDirectory(disk, image, diskPath, 0, place)) return false;
    std::vector<TTreeDir> below;
    TDirColl* dir = disk.GetDir();
    for (ccIndex i = 0; i < dir->getCount(); ++i) {
        const TFile& f = *dir->at(i);
        if (f.State & fsDeleted) continue;
        if (f.State & fsSubDir) {
            const std::string pcName = pcFileName(f.Name, f.Extn);
            below.push_back({diskPath + "/" + entryName(f), joinPath(here.pcDir, pcName), false,
                             joinPath(here.rel, pcName), slotsWith(here.slots, f.Num)});
            if (manifest != nullptr) manifest->add(f, true, below.back().rel, 0, below.back().slots);
        } else if (!disk.Volume().IsTitle(f)) {
            here.files = true;
        }
    }
    out.push_back(here);
    for (TTreeDir& b : below) {
        if (!walkTree(disk, image, std::move(b), depth + 1, out, manifest)) return false;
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
            if (x.manifest != nullptr) keepVolume(*x.manifest, *disk);
            std::vector<TTreeDir> roots;
            bool files = false;
            for (TFile* f : matchingEntries(*disk, mask)) {
                if (f->State & fsSubDir) {
                    const std::string pcName = pcFileName(f->Name, f->Extn);
                    roots.push_back({entryPath(place, *f), joinPath(x.outDir, pcName), false, pcName, {f->Num}});
                    if (x.manifest != nullptr) x.manifest->add(*f, true, pcName, 0, roots.back().slots);
                } else {
                    files = true;
                }
            }
            if (files || roots.empty()) fileNames.push_back(name);
            for (TTreeDir& r : roots) {
                if (!walkTree(*disk, x.image, std::move(r), 1, trees, x.manifest)) return exitFailed;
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
        into.rel = t.rel;
        into.slots = t.slots;
        if (extract(into, {t.diskPath + "/*.*"}, args) != exitOk) status = exitFailed;
    }
    return status;
}

// The manifest of what was written (in a dry run: would be), as a new file.
bool writeManifest(const TExtract& x, const std::string& path, const TManifestWriter& manifest) {
    const std::string text = manifest.text();
    step("%s: the manifest %s (%zu entries)", x.image.c_str(), path.c_str(), manifest.size());
    if (x.dryRun) {
        if (!x.json) std::printf("would write %s (the manifest of %zu entries)\n", path.c_str(), manifest.size());
        return true;
    }
    TOutputFile out(path);
    if (!out.ok() || !out.writer().write(text.data(), text.size()) || !out.commit()) {
        tell("%s: %s", path.c_str(), std::strerror(out.error() != 0 ? out.error() : out.writer().error()));
        return false;
    }
    return true;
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
    const std::string manifestPath = args.value("manifest");
    if (args.has("manifest") && (x.toOutput || !x.converter.empty() || x.text)) {
        tell("get: --manifest lists the files as they are copied out into PC files, not to standard output, "
             "through a converter or as text");
        return exitUsage;
    }
    TManifestWriter manifest;
    if (args.has("manifest")) {
        if (!mayWrite(manifestPath, args)) return exitFailed;
        x.manifest = &manifest;
    }
    int status = exitOk;
    if (args.has("recursive")) {
        if (x.toOutput || !x.converter.empty()) {
            tell("get: -r copies directories into PC directories, not to standard output or through a converter");
            return exitUsage;
        }
        status = extractTrees(x, names, args);
    } else {
        status = extract(x, names, args);
    }
    if (x.manifest != nullptr && manifest.size() > 0) {
        status = writeManifest(x, manifestPath, manifest) ? status : exitFailed;
    }
    return status;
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
                            "IMAGE NAME... [-] [-C DIR] [-r] [--manifest FILE] [-f] [--text | --convert PROGRAM] [-n] [--json]",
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
                            "  --manifest FILE\n"
                            "                 write FILE, a list of the files and directories copied\n"
                            "                 out (Atari name, PC path below DIR, length, lock, date)\n"
                            "                 in the disk's order, which mkimage --manifest reads back\n"
                            "  -f, --force    replace PC files of the same names\n"
                            "  --text         as PC text: the Atari end of line (9Bh) becomes a line feed,\n"
                            "                 the Atari tab (7Fh) a tab\n"
                            "  --convert PROGRAM\n"
                            "                 run the converter PROGRAM on each file: a path, or the name\n"
                            "                 of a program of the CONVERT directory beside kvdisk\n"
                            "  -n, --dry-run  read the files and say what would be written; write nothing\n"
                            "  --json         one JSON record per file written\n",
                            {{'C', "directory", true, TWordKind::pcDir}, {'r', "recursive", false}, {0, "manifest", true, TWordKind::pcFile}, optForce, optText, optConvert, optDryRun,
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
