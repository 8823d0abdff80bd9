// kvdisk undelete: deleted files given back through the disk layer's undelete
// (TAtariDisk::UndeleteFile), each kept only when the checker finds nothing
// new afterwards. The files given back are one command: they reach the image
// together at its end, or none of them; a file that cannot come back is told
// and passed over.
#include <cstdio>
#include <string>
#include <vector>

#include "disk/recovery.h"
#include "kvdisk/commands.h"
#include "kvdisk/diskpath.h"
#include "kvdisk/json.h"
#include "kvdisk/messages.h"
#include "kvdisk/session.h"

namespace {

const TOptionSpec optPartial{0, "partial", false};

// "GAME.COM", "GAME1.COM" in the directory of place.
std::string placed(const TDirPlace& place, const std::string& name) {
    // With path "DOS" and name "GAME1.COM" this gives "DOS/GAME1.COM"; an empty path gives the
    // bare name, without a leading slash.
    return place.path.empty() ? name : place.path + "/" + name;
}

// Tells of one file given back. shown is the path the deleted entry had, and the name in back is
// the one it has now; the two differ when back.renamed is set. written must already be this file's
// sectors alone, since nothing here filters them.
void report(const TDiskSession& session, const std::string& image, const std::string& shown, const TDirPlace& place,
            const TUndeleted& back, const std::vector<TSectorRun>& written, bool json) {
    const std::string as = placed(place, back.name);
    const bool part = back.recovery.state == TRecoveryState::partial;
    step("%s: %s given back as %s; %s sectors %s", image.c_str(), shown.c_str(), as.c_str(),
         session.dryRun() ? "would write" : "wrote", runsText(written).c_str());
    if (json) {
        TJsonRecord r(jsonKeys());
        r.str("image", image).str("path", shown).str("name", as).boolean("renamed", back.renamed);
        r.raw("recovery", recoveryJson(back.recovery)).raw("sectors", jsonRuns(written));
        r.boolean("dry_run", session.dryRun()).print();
        return;
    }
    // A real run that gave back the whole file under its own name prints nothing on standard
    // output; a rename or a partial return is told even without a dry run.
    if (!session.dryRun() && !back.renamed && !part) {
        return;
    }
    // Put together from optional parts. A renamed file in a dry run reads: would give back
    // GAME.COM as GAME1.COM (its name is another file's) (sectors 4-13).
    std::string line = std::string(session.dryRun() ? "would give back " : "gave back ") + shown;
    if (back.renamed) line += " as " + as + " (its name is another file's)";
    if (part) line += ", partly: " + recoveryText(back.recovery);
    if (session.dryRun()) line += " (sectors " + runsText(written) + ")";
    std::printf("%s\n", line.c_str());
}

int runUndelete(const TArgs& args) {
    const std::string& image = args.operands[0];
    TDiskSession session(image, args.has("dry-run"));
    TAtariDisk* disk = session.disk();
    if (disk == nullptr) return exitFailed;
    const bool partial = args.has("partial");
    int status = exitOk;
    TWriteCommand command(*disk);
    // Asked once, before an operand is looked at. Nothing has been given back yet, so the command
    // is ended with 0 here and not with the 1 of the normal end.
    if (!disk->MayWriteFiles()) {
        command.Finish(0);
        return exitFailed;
    }
    for (std::size_t i = 1; i < args.operands.size(); ++i) {
        std::string dir, mask;
        splitName(args.operands[i], dir, mask);
        TDirPlace place;
        // Only this operand is given up; the others are still tried, and the command ends with
        // exitFailed.
        if (!enterDirectory(*disk, image, dir, 1, place)) {
            status = exitFailed;
            continue;
        }
        // A return changes its own entry, not the others: they stay valid.
        std::vector<TFile*> files = matchingDeletedEntries(*disk, mask);
        if (files.empty()) {
            tell("%s: no deleted file %s", image.c_str(), args.operands[i].c_str());
            status = exitFailed;
        }
        for (TFile* f : files) {
            // Must come before UndeleteFile, which changes the entry: afterwards the path could
            // show the new name instead of the one asked for.
            const std::string shown = entryPath(place, *f);
            // A new one for each file, so that no name or reason is carried over from the file
            // before. It is read on both outcomes: by report after a success, for told and why
            // after a failure.
            TUndeleted back;
            if (!disk->UndeleteFile(*f, partial, back)) {
                // Called only to empty the record: sectors written by an attempt that failed would
                // otherwise be listed with the next file given back.
                session.takeWritten();
                if (!back.told) {
                    // The hint is added only where the option could change the outcome: --partial
                    // was not given and the entry's recovery state is partial. With told set the
                    // whole message is left out, but the file still counts as a failure.
                    tell("%s: %s cannot come back: %s%s", image.c_str(), shown.c_str(), back.why.c_str(),
                         !partial && f->Recovery.state == TRecoveryState::partial ? " (--partial gives that back)"
                                                                                   : "");
                }
                status = exitFailed;
            } else {
                report(session, image, shown, place, back, session.takeWritten(), args.has("json"));
            }
        }
    }
    // Files that could not come back do not stop this: those given back are still finished with 1,
    // while status keeps the earlier failure.
    if (!command.Finish(1)) {
        disk->ReportFailedWrite();
        status = exitFailed;
    }
    return status;
}

}  // namespace

// At least 2 operands are asked for, the image and one name, which runUndelete relies on when it
// reads operands[0].
const TCommand& undeleteCommand() {
    static const TCommand c{"undelete",
                            "IMAGE NAME... [--partial] [-n] [--json]",
                            "give deleted files back",
                            "  NAME         a deleted file, as for get (ls -a lists them and what each has left);\n"
                            "               it comes back under its name, or with a number when a file has it\n"
                            "  --partial    give back what is left of a file that a later one partly took\n"
                            "  -n, --dry-run\n"
                            "               say which sectors would be written, and write none\n"
                            "  --json       one JSON record per file given back\n",
                            {optPartial, optDryRun, optJson},
                            2,
                            unlimitedOperands,
                            {TWordKind::pcFile, TWordKind::diskName},
                            {"image", "path", "name", "renamed", "recovery", "sectors", "dry_run", "error"},
                            runUndelete};
    return c;
}
