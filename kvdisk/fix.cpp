// kvdisk fix: the disk layer's repair (TAtariDisk::RepairDisk) of each image,
// one command each, kept only when the checker proves it: what it mended, then
// what the checker still finds and cannot be mended.
#include <cstdio>
#include <string>
#include <vector>

#include "kvdisk/commands.h"
#include "kvdisk/diskpath.h"
#include "kvdisk/json.h"
#include "kvdisk/messages.h"
#include "kvdisk/session.h"
#include "kvdisk/text.h"

namespace {

// A JSON array with one record for each step, in the order of the list; no steps give []. The file
// key is set only for a step that names a file.
std::string jsonSteps(const std::vector<TRepairStep>& steps) {
    static const std::vector<const char*> keys{"code", "text", "sectors", "file"};
    std::string out = "[";
    for (std::size_t i = 0; i < steps.size(); ++i) {
        TJsonRecord r(keys);
        r.str("code", steps[i].code).str("text", screenText(steps[i].text));
        r.raw("sectors", jsonRuns(runsOf(steps[i].sectors)));
        if (!steps[i].file.empty()) r.str("file", screenText(steps[i].file));
        out += (i > 0 ? "," : "") + r.text();
    }
    return out + "]";
}

// No short letter and no value; runFix asks for it by this same long name.
const TOptionSpec optSalvage{0, "salvage", false};

// Repairs one image and reports it, as a JSON record or as lines of text. The status follows the
// errors that are left, not the number of changes: an image with nothing mended and only warnings
// left gives exitOk, one with ten steps and one error left gives exitFailed.
int fixOne(const std::string& image, bool salvage, bool dryRun, bool json) {
    setSubject(image);
    TDiskSession session(image, dryRun);
    TAtariDisk* disk = session.disk();
    if (disk == nullptr) return exitFailed;
    TRepair repair;
    if (!disk->RepairDisk(salvage, repair)) {
        // The list is taken and dropped here, so a repair that failed reports no sectors as
        // written.
        session.takeWritten();
        // With repair.told set the reason has been given already, and a second message would
        // repeat it.
        if (!repair.told) tell("%s: not repaired: %s", image.c_str(), screenText(repair.why).c_str());
        return exitFailed;
    }
    // Taken once and kept, because the progress line, the JSON record and the dry run's last line
    // all show the same list.
    const std::vector<TSectorRun> written = session.takeWritten();
    std::size_t errors = 0;
    // The findings are changed in place, so this loop has to run before both the JSON and the text
    // output below. The steps are left as they are and go through screenText where they are put
    // out.
    for (TFinding& f : repair.left) {
        f.text = screenText(f.text);
        f.file = screenText(f.file);
        // Warnings do not count: two warnings and one error make errors 1.
        errors += f.severity == TSeverity::error ? 1 : 0;
    }
    step("%s: %zu changes; %s sectors %s", image.c_str(), repair.steps.size(), dryRun ? "would write" : "wrote",
         runsText(written).c_str());
    // The JSON branch returns before the printf calls, so the record does not get mixed with the
    // text lines.
    if (json) {
        TJsonRecord r(jsonKeys());
        r.str("image", image).boolean("clean", errors == 0).raw("steps", jsonSteps(repair.steps));
        r.raw("left", jsonFindings(repair.left)).raw("sectors", jsonRuns(written)).boolean("dry_run", dryRun);
        r.print();
        return errors == 0 ? exitOk : exitFailed;
    }
    for (const TRepairStep& s : repair.steps) {
        std::printf("%s: %s%s\n", image.c_str(), dryRun ? "would be: " : "", screenText(s.text).c_str());
    }
    // Nothing mended does not mean nothing wrong: the findings that are left still follow, and an
    // error among them still fails the image.
    if (repair.steps.empty()) std::printf("%s: nothing to mend\n", image.c_str());
    for (const TFinding& f : repair.left) {
        std::printf("%s: left: %s%s\n", image.c_str(), f.severity == TSeverity::error ? "" : "warning: ", f.text.c_str());
    }
    if (dryRun && !repair.steps.empty()) std::printf("%s: would write sectors %s\n", image.c_str(), runsText(written).c_str());
    return errors == 0 ? exitOk : exitFailed;
}

// A failed image does not stop the others: if the second of three fails, the third is still
// repaired, and the status stays exitFailed whatever comes after.
int runFix(const TArgs& args) {
    int status = exitOk;
    for (const std::string& image : args.operands) {
        if (fixOne(image, args.has("salvage"), args.has("dry-run"), args.has("json")) != exitOk) status = exitFailed;
    }
    return status;
}

}  // namespace

// Built at the first call and kept until the program ends, so the reference stays good for the
// caller.
const TCommand& fixCommand() {
    static const TCommand c{"fix",
                            "IMAGE... [--salvage] [-n] [--json]",
                            "mend what the checker finds",
                            "  Sectors in use that belong to nothing are marked free, sectors of files\n"
                            "  marked free are marked in use, the free counts are counted again, a DOS\n"
                            "  2.x or MyDOS file's length in sectors is set to its chain's; no file's\n"
                            "  data changes. What cannot be mended (sectors two files hold, a\n"
                            "  chain that loops, what cannot be read) is told and left. The repair is\n"
                            "  kept only when the checker then finds none of what it mends and nothing\n"
                            "  new. Status 0 when no error is left, else 1.\n"
                            "  --salvage    keep the chains of lost sectors (or of SpartaDOS sector maps)\n"
                            "               that look like files as files FOUND001.DAT and on, in the\n"
                            "               main directory\n"
                            "  -n, --dry-run\n"
                            "               say what it would mend, and write nothing\n"
                            "  --json       one JSON record per image\n",
                            {optSalvage, optDryRun, optJson},
                            1,
                            unlimitedOperands,
                            {TWordKind::pcFile},
                            {"image", "clean", "steps", "left", "sectors", "dry_run", "error"},
                            runFix};
    return c;
}
