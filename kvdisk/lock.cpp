// kvdisk lock and unlock: the lock flag of files and directories (Atari DOS
// 2.x's and MyDOS's lock, SpartaDOS's protect bit) through the disk layer's
// directory command (TAtariDisk::LockEntry). A locked file is refused by rm
// without -f, by mv and by Korvan's Del.
#include <string>

#include "kvdisk/commands.h"
#include "kvdisk/dirchange.h"
#include "kvdisk/messages.h"

namespace {

// Does the work of both commands, which differ only in the flag and the words of the report.
// eachOperand is given the step for one NAME operand, and that step gives 1 when the operand
// matched something and every match was changed, else 0.
int setLocks(const TArgs& args, bool locked) {
    const std::string& image = args.operands[0];
    const char* verb = locked ? "lock" : "unlock";
    return eachOperand(args, [&](TDiskSession& session, const std::string& operand) {
        TDirPlace place;
        TAtariDisk& disk = *session.disk();
        const std::vector<TFile*> found = namedEntries(disk, image, operand, place);
        // An operand that matches no entry counts as failed, since the loop below would otherwise
        // have nothing to set all to 0.
        int all = found.empty() ? 0 : 1;
        // The entries stay valid: a lock changes the disk, not the listing's slots.
        for (TFile* f : found) {
            // place was filled by namedEntries for this operand, so the path must be built from
            // the same pair of place and entry.
            const std::string path = entryPath(place, *f);
            // One failure does not stop the rest: with three matches of which the second fails,
            // the first and third are still changed and reported, and the operand gives 0. The
            // sectors written for the failed entry are taken from the session here, as no report
            // follows for it.
            if (!disk.LockEntry(f, locked)) {
                session.takeWritten();
                all = 0;
                continue;
            }
            // For an entry A.COM under lock, the three texts are A.COM, A.COM locked and lock
            // A.COM; the function adds the field locked to the JSON record, true here and false
            // under unlock.
            reportChange(session, image,
                         {path, path + (locked ? " locked" : " unlocked"), std::string(verb) + " " + path,
                          [&](TJsonRecord& r) { r.boolean("locked", locked); }},
                         args.has("json"));
        }
        return all;
    });
}

int runLock(const TArgs& args) {
    return setLocks(args, true);
}

int runUnlock(const TArgs& args) {
    return setLocks(args, false);
}

}  // namespace

// At least two operands are required, the image and one name, so operands[0] exists when setLocks
// reads it. The key locked must stay in this list, because the report sets it by that name.
const TCommand& lockCommand() {
    static const TCommand c{"lock",
                            "IMAGE NAME... [-n] [--json]",
                            "lock files and directories",
                            "  NAME         as for get: a name or mask, its directory in front\n"
                            "  -n, --dry-run\n"
                            "               say which sectors would be written, and write none\n"
                            "  --json       one JSON record per entry locked\n",
                            {optDryRun, optJson},
                            2,
                            unlimitedOperands,
                            {TWordKind::pcFile, TWordKind::diskName},
                            {"image", "path", "locked", "sectors", "dry_run", "error"},
                            runLock};
    return c;
}

// Has the same options and JSON keys as lock, so a reader of the records tells the two apart by
// the value of locked.
const TCommand& unlockCommand() {
    static const TCommand c{"unlock",
                            "IMAGE NAME... [-n] [--json]",
                            "unlock files and directories",
                            "  NAME         as for get: a name or mask, its directory in front\n"
                            "  -n, --dry-run\n"
                            "               say which sectors would be written, and write none\n"
                            "  --json       one JSON record per entry unlocked\n",
                            {optDryRun, optJson},
                            2,
                            unlimitedOperands,
                            {TWordKind::pcFile, TWordKind::diskName},
                            {"image", "path", "locked", "sectors", "dry_run", "error"},
                            runUnlock};
    return c;
}
