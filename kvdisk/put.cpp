// kvdisk put and kvdisk rm: copying PC files onto the disk and deleting files,
// through the disk layer's copy-in and delete (TAtariDisk::CopyInFiles,
// TAtariDisk::DeleteFile), which ask before replacing a file. Each command is
// one transaction of the disk: its writes reach the image together at its end,
// or none of them; a file that cannot be copied or deleted is passed over
// whole, and the others go on.
#include <sys/stat.h>

#include <string>
#include <vector>

#include "disk/pcfiles.h"
#include "kvdisk/commands.h"
#include "kvdisk/diskpath.h"
#include "kvdisk/messages.h"

namespace {

using TSource = TPcSource;

std::string baseName(const std::string& path) {
    std::string p = path;
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    std::size_t slash = p.rfind('/');
    return slash == std::string::npos ? p : p.substr(slash + 1);
}

// The files that one FILE operand stands for: itself, or the files of the
// directory it names. Special files (a FIFO would block the copy) are refused.
bool sourcesOf(const std::string& operand, std::vector<TSource>& out) {
    struct stat st;
    if (stat(operand.c_str(), &st) != 0) {
        tell("%s: no such file", operand.c_str());
        return false;
    }
    if (S_ISREG(st.st_mode)) {
        out.push_back({operand, baseName(operand)});
        return true;
    }
    if (!S_ISDIR(st.st_mode)) {
        tell("%s: neither a regular file nor a directory", operand.c_str());
        return false;
    }
    std::string dir = operand.back() == '/' ? operand : operand + "/";
    TPcFiles found = searchPcFiles((dir + "*").c_str());
    for (const std::string& name : found.names) out.push_back({found.prefix + name, name});
    return true;
}

}  // namespace

int runPut(const TArgs& args) {
    const std::string& image = args.operands[0];
    const bool named = args.has("as");
    if (named && args.operands.size() != 2) {
        tell("put: --as names one file, not several");
        return exitUsage;
    }
    std::vector<TSource> sources;
    int status = exitOk;
    for (std::size_t i = 1; i < args.operands.size(); ++i) {
        if (!sourcesOf(args.operands[i], sources)) status = exitFailed;
    }
    if (named && sources.size() > 1) {
        tell("put: --as names one file, not a directory's files");
        return exitUsage;
    }
    auto disk = openImage(image);
    if (disk == nullptr) return exitFailed;
    TDirPlace place;
    if (!enterDirectory(*disk, image, args.value("dir"), 0, place)) return exitFailed;
    if (named) sources[0].name = args.value("as");
    // One listing for the command: the disk layer knows the files it copies in.
    if (!sources.empty() && !disk->CopyInFiles(sources)) status = exitFailed;
    return status;
}

int runRm(const TArgs& args) {
    const std::string& image = args.operands[0];
    auto disk = openImage(image);
    if (disk == nullptr) return exitFailed;
    const bool force = args.has("force");
    int status = exitOk;
    TWriteCommand command(*disk);
    for (std::size_t i = 1; i < args.operands.size(); ++i) {
        std::string dir, mask;
        splitName(args.operands[i], dir, mask);
        TDirPlace place;
        if (!enterDirectory(*disk, image, dir, 0, place)) {
            status = exitFailed;
            continue;
        }
        // Deleting changes the disk, not the listing: its entries stay valid.
        std::vector<TFile*> files = matchingEntries(*disk, mask);
        if (files.empty()) {
            tell("%s: no file %s", image.c_str(), args.operands[i].c_str());
            status = exitFailed;
        }
        for (TFile* f : files) {
            const std::string shown = entryPath(place, *f);
            const bool subdir = (f->State & fsSubDir) != 0;
            if ((f->State & fsLocked) && !force) {
                tell("%s: %s is locked (-f deletes it)", image.c_str(), shown.c_str());
                status = exitFailed;
            } else if (subdir && !disk->Volume().Has(vfRemoveDirs)) {
                tell("%s: %s is a directory", image.c_str(), shown.c_str());
                status = exitFailed;
            } else if (!disk->DeleteFile(f)) {
                tell("%s: %s cannot be deleted%s", image.c_str(), shown.c_str(),
                     subdir ? " (a directory is deleted only when it is empty)" : "");
                status = exitFailed;
            }
        }
    }
    if (!command.Finish(1)) {
        disk->ReportFailedWrite();
        status = exitFailed;
    }
    return status;
}
