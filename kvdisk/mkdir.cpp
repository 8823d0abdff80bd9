// kvdisk mkdir and rmdir: directories made and removed through the disk
// layer's directory commands (TAtariDisk::MakeDirectory, RemoveDirectory), on
// the file systems that have subdirectories (SpartaDOS, MyDOS).
#include <string>

#include "kvdisk/commands.h"
#include "kvdisk/dirchange.h"
#include "kvdisk/messages.h"

namespace {

// Each operand is handled on its own: it is split into a parent directory and a bare name, the
// parent is entered, and the directory is made there. For GAMES/NEW the parent is GAMES and the
// name NEW. The callback gives 1 for a directory made and reported, 0 for one that was not.
int runMkdir(const TArgs& args) {
    const std::string& image = args.operands[0];
    return eachOperand(args, [&](TDiskSession& session, const std::string& operand) {
        std::string parent, name;
        splitName(operand, parent, name);
        TDirPlace place;
        TAtariDisk& disk = *session.disk();
        // MakeDirectory gets only the bare name, so the parent has to be entered first; when that
        // fails, the || keeps it from being called in the wrong directory.
        if (!enterDirectory(disk, image, parent, 0, place) || !disk.MakeDirectory(name.c_str())) return 0;
        const std::string path = shownPath(place, name);
        reportChange(session, image, {path, path + " made", "make " + path, nullptr}, args.has("json"));
        return 1;
    });
}

int runRmdir(const TArgs& args) {
    const std::string& image = args.operands[0];
    return eachOperand(args, [&](TDiskSession& session, const std::string& operand) {
        // Only the first match is removed below, so a pattern that fits several directories would
        // remove one of them, chosen by directory order. It is refused before the disk is
        // searched.
        if (hasWildcards(operand)) {
            tell("%s: %s: a directory is named without wildcards", image.c_str(), operand.c_str());
            return 0;
        }
        TDirPlace place;
        TAtariDisk& disk = *session.disk();
        const std::vector<TFile*> found = namedEntries(disk, image, operand, place);
        if (found.empty()) return 0;
        // The path is put together before the removal, because the entry that found points to need
        // not outlive it.
        const std::string path = entryPath(place, *found.front());
        // Nothing here checks that the entry is empty or unlocked, as the help text demands; that
        // is left to RemoveDirectory, and a refusal ends this operand with 0 and no report.
        if (!disk.RemoveDirectory(found.front())) return 0;
        reportChange(session, image, {path, path + " removed", "remove " + path, nullptr}, args.has("json"));
        return 1;
    });
}

}  // namespace

// The command is built on the first call and the same object is returned from then on, so the
// reference stays good. The minimum of 2 operands is what lets runMkdir read operands[0] unchecked
// and still have a directory to make.
const TCommand& mkdirCommand() {
    static const TCommand c{"mkdir",
                            "IMAGE DIR... [-n] [--json]",
                            "make directories",
                            "  DIR          the new directory's name, with the directory it goes into in\n"
                            "               front when that is not the main one: GAMES/NEW; SpartaDOS and\n"
                            "               MyDOS disks have directories, Atari DOS 2.x disks none\n"
                            "  -n, --dry-run\n"
                            "               say which sectors would be written, and write none\n"
                            "  --json       one JSON record per directory made\n",
                            {optDryRun, optJson},
                            2,
                            unlimitedOperands,
                            {TWordKind::pcFile, TWordKind::diskDir},
                            {"image", "path", "sectors", "dry_run", "error"},
                            runMkdir};
    return c;
}

const TCommand& rmdirCommand() {
    static const TCommand c{"rmdir",
                            "IMAGE DIR... [-n] [--json]",
                            "remove empty directories",
                            "  DIR          a directory, with its directory in front: GAMES/OLD; it must\n"
                            "               be empty and not locked\n"
                            "  -n, --dry-run\n"
                            "               say which sectors would be written, and write none\n"
                            "  --json       one JSON record per directory removed\n",
                            {optDryRun, optJson},
                            2,
                            unlimitedOperands,
                            {TWordKind::pcFile, TWordKind::diskDir},
                            {"image", "path", "sectors", "dry_run", "error"},
                            runRmdir};
    return c;
}
