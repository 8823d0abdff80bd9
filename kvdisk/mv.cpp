// kvdisk mv: renaming a file or a directory within its directory through the
// disk layer's directory command (TAtariDisk::RenameEntry), on every file
// system: the new name by the disk's rules, refused when another entry has it.
#include <string>

#include "kvdisk/commands.h"
#include "kvdisk/dirchange.h"
#include "kvdisk/messages.h"

namespace {

int runMv(const TArgs& args) {
    const std::string& image = args.operands[0];
    const std::string& from = args.operands[1];
    const std::string& to = args.operands[2];
    // Tested before the session opens the image, so a wildcard costs no access to the disk and
    // ends as a usage error.
    if (hasWildcards(from) || hasWildcards(to)) {
        tell("mv: %s: one file is renamed, named without wildcards", hasWildcards(from) ? from.c_str() : to.c_str());
        return exitUsage;
    }
    TDiskSession session(image, args.has("dry-run"));
    TAtariDisk* disk = session.disk();
    if (disk == nullptr) return exitFailed;
    // A new name with a directory in front must name the file's own directory.
    std::string toDir, toName;
    splitName(to, toDir, toName);
    std::string fromDir, fromName;
    splitName(from, fromDir, fromName);
    TDirPlace place;
    // With GAMES/PAC.COM and GAMES/PACMAN.COM both directories are entered and compared. With
    // PACMAN.COM alone toDir is empty, and the new name belongs to the file's own directory
    // without a check.
    if (!toDir.empty()) {
        TDirPlace target;
        if (!enterDirectory(*disk, image, toDir, 0, target)) return exitFailed;
        if (!enterDirectory(*disk, image, fromDir, 0, place)) return exitFailed;
        // The directories are compared by where they lie on the disk, not by their text, so two
        // spellings that lead to one directory pass.
        if (target.first != place.first) {
            tell("%s: mv renames within a directory: %s and %s lie in different ones", image.c_str(), from.c_str(),
                 to.c_str());
            return exitFailed;
        }
    }
    // Fills place as well as finding the entry; place is needed below for both shown paths, also
    // when the block above was skipped.
    const std::vector<TFile*> found = namedEntries(*disk, image, from, place);
    if (found.empty()) return exitFailed;
    // Built before the rename, while the entry still carries its old name; the report needs both.
    const std::string path = entryPath(place, *found.front());
    // Only toName goes to the disk layer: the directory part has done its work in the comparison
    // above.
    if (!disk->RenameEntry(found.front(), toName.c_str())) return exitFailed;
    const std::string newPath = shownPath(place, toName);
    // One change in the forms that reportChange needs: the path, a sentence for what was done, one
    // for what would be done, and the extra JSON field. The lambda refers to newPath, which lives
    // until this function returns.
    reportChange(session, image,
                 {path, path + " renamed " + newPath, "rename " + path + " to " + newPath,
                  [&](TJsonRecord& r) { r.str("new_path", newPath); }},
                 args.has("json"));
    return exitOk;
}

}  // namespace

// The command is built at the first call and lives to the end of the program, so the reference
// stays valid. The two 3s are the least and the most operands, which is what lets runMv read
// operands[0] to operands[2] unchecked.
const TCommand& mvCommand() {
    static const TCommand c{"mv",
                            "IMAGE NAME NEWNAME [-n] [--json]",
                            "rename a file or a directory",
                            "  NAME         a file or directory, with its directory in front: GAMES/PAC.COM\n"
                            "  NEWNAME      its new name in the same directory (PACMAN.COM, or\n"
                            "               GAMES/PACMAN.COM): 1 to 8 letters or digits, the first a letter\n"
                            "               (on SpartaDOS a digit or _ too), and an extension of up to 3;\n"
                            "               a name that another entry has is refused, as is a locked NAME\n"
                            "  -n, --dry-run\n"
                            "               say which sectors would be written, and write none\n"
                            "  --json       one JSON record of the renaming\n",
                            {optDryRun, optJson},
                            3,
                            3,
                            {TWordKind::pcFile, TWordKind::diskName, TWordKind::none},
                            {"image", "path", "new_path", "sectors", "dry_run", "error"},
                            runMv};
    return c;
}
