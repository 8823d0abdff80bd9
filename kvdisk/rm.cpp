// kvdisk rm: deleting files through the disk layer's delete (TAtariDisk::DeleteFile).
// The deletes are one command: they reach the image together at its end, or
// none of them; a file that cannot be deleted is passed over.
#include <cstdio>
#include <string>
#include <vector>

#include "kvdisk/commands.h"
#include "kvdisk/diskpath.h"
#include "kvdisk/json.h"
#include "kvdisk/messages.h"
#include "kvdisk/session.h"

namespace {

// Tells of one deleted entry. step is called in each case; standard output gets a JSON record with
// --json, a "would delete" line in a plain dry run, and nothing from here in a plain real run.
void report(const TDiskSession& session, const std::string& image, const std::string& shown,
            const std::vector<TSectorRun>& written, bool json) {
    step("%s: %s deleted; %s sectors %s", image.c_str(), shown.c_str(), session.dryRun() ? "would write" : "wrote",
         runsText(written).c_str());
    if (json) {
        TJsonRecord r(jsonKeys());
        r.str("image", image).str("path", shown).raw("sectors", jsonRuns(written));
        r.boolean("dry_run", session.dryRun()).print();
    } else if (session.dryRun()) {
        std::printf("would delete %s (sectors %s)\n", shown.c_str(), runsText(written).c_str());
    }
}

int runRm(const TArgs& args) {
    const std::string& image = args.operands[0];
    TDiskSession session(image, args.has("dry-run"));
    TAtariDisk* disk = session.disk();
    if (disk == nullptr) return exitFailed;
    const bool force = args.has("force");
    int status = exitOk;
    TWriteCommand command(*disk);
    for (std::size_t i = 1; i < args.operands.size(); ++i) {
        std::string dir, mask;
        splitName(args.operands[i], dir, mask);
        TDirPlace place;
        // A directory that cannot be entered costs only this operand: the next ones are still
        // tried, and the exit status stays failed.
        if (!enterDirectory(*disk, image, dir, 0, place)) {
            status = exitFailed;
            continue;
        }
        // Deleting changes the disk, not the listing: its entries stay valid.
        std::vector<TFile*> files = matchingEntries(*disk, mask);
        // No match makes the command fail even when other operands delete files; the loop below
        // then has nothing to do.
        if (files.empty()) {
            tell("%s: no file %s", image.c_str(), args.operands[i].c_str());
            status = exitFailed;
        }
        for (TFile* f : files) {
            // Taken before DeleteFile, as the messages after it need the name the entry had.
            const std::string shown = entryPath(place, *f);
            const bool subdir = (f->State & fsSubDir) != 0;
            // The lock is tested before the kind, so a locked directory without -f is told as
            // locked even where the volume lacks vfRemoveDirs. -f lifts this test only, not the
            // next one.
            if ((f->State & fsLocked) && !force) {
                tell("%s: %s is locked (-f deletes it)", image.c_str(), shown.c_str());
                status = exitFailed;
            } else if (subdir && !disk->Volume().Has(vfRemoveDirs)) {
                tell("%s: %s is a directory", image.c_str(), shown.c_str());
                status = exitFailed;
            } else if (!disk->DeleteFile(f)) {
                // The result is dropped: the call empties the record of written sectors, so that
                // those of a failed delete are not counted in the next file's report.
                session.takeWritten();
                tell("%s: %s cannot be deleted%s", image.c_str(), shown.c_str(),
                     subdir ? " (a directory is deleted only when it is empty)" : "");
                status = exitFailed;
            } else {
                report(session, image, shown, session.takeWritten(), args.has("json"));
            }
        }
    }
    // Reached after failures too: the deletes that worked are still finished with 1, and status
    // keeps exitFailed from a file passed over.
    if (!command.Finish(1)) {
        disk->ReportFailedWrite();
        status = exitFailed;
    }
    return status;
}

}  // namespace

// The lower limit of 2 operands, the image and one name, is what lets runRm read operands[0]
// unchecked.
const TCommand& rmCommand() {
    static const TCommand c{"rm",
                            "IMAGE NAME... [-f] [-n] [--json]",
                            "delete files",
                            "  NAME         as for get; an empty SpartaDOS or MyDOS directory is deleted as a file\n"
                            "  -f, --force  delete locked files too\n"
                            "  -n, --dry-run\n"
                            "               say which sectors would be written, and write none\n"
                            "  --json       one JSON record per file deleted\n",
                            {optForce, optDryRun, optJson},
                            2,
                            unlimitedOperands,
                            {TWordKind::pcFile, TWordKind::diskName},
                            {"image", "path", "sectors", "dry_run", "error"},
                            runRm};
    return c;
}
