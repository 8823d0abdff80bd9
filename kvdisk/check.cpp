// kvdisk check: the disk layer's checker over each image. Errors put data at
// risk and fail the check; warnings are told, marked so, and fail it only with
// --strict.
#include <cstdio>
#include <string>
#include <vector>

#include "disk/fscheck.h"
#include "kvdisk/commands.h"
#include "kvdisk/diskpath.h"
#include "kvdisk/json.h"
#include "kvdisk/messages.h"
#include "kvdisk/session.h"
#include "kvdisk/text.h"

namespace {

// Takes the images one after another. The status starts at exitOk and can only change to
// exitFailed, so one bad image marks the whole run while the rest are still checked.
int runCheck(const TArgs& args) {
    const bool json = args.has("json");
    const bool strict = args.has("strict");
    int status = exitOk;
    for (const std::string& image : args.operands) {
        setSubject(image);
        auto disk = openImage(image);
        if (disk == nullptr) {
            status = exitFailed;
            continue;
        }
        // Findings name files as the disk stores them; they are shown as the windows show names.
        std::vector<TFinding> findings = CheckDisk(*disk);
        std::size_t errors = 0;
        // Both fields are converted in place, so the text lines and the JSON records show the same
        // names.
        for (TFinding& f : findings) {
            f.text = screenText(f.text);
            f.file = screenText(f.file);
            if (f.severity == TSeverity::error) ++errors;
        }
        // Whatever is not an error counts as a warning: five findings with two errors give three
        // warnings.
        const std::size_t warnings = findings.size() - errors;
        // No errors and two warnings pass, but fail under --strict; a single error fails either
        // way.
        const bool failed = errors > 0 || (strict && warnings > 0);
        if (failed) status = exitFailed;
        const std::string found = disk->Volume().Found();
        step("%s: %zu errors, %zu warnings", image.c_str(), errors, warnings);
        if (json) {
            TJsonRecord r(jsonKeys());
            // Here clean means that the check passed, not that there are no findings: two warnings
            // without --strict give true, and the findings still list them.
            r.str("image", image).str("dos", dosName(*disk)).boolean("clean", !failed);
            r.raw("findings", jsonFindings(findings));
            if (!found.empty()) r.str("found", found);
            r.print();
            continue;
        }
        if (!found.empty()) std::printf("%s: %s\n", image.c_str(), found.c_str());
        // Two passes over one list put the errors first and keep the checker's order within each
        // kind.
        for (const TFinding& f : findings) {
            if (f.severity == TSeverity::error) std::printf("%s: %s\n", image.c_str(), f.text.c_str());
        }
        for (const TFinding& f : findings) {
            if (f.severity == TSeverity::warning) std::printf("%s: warning: %s\n", image.c_str(), f.text.c_str());
        }
        // The clean line needs both no findings and an empty found. Warnings alone give the "no
        // errors" line even under --strict, where the status is still exitFailed.
        if (findings.empty()) {
            if (found.empty()) std::printf("%s: clean\n", image.c_str());
        } else if (errors == 0) {
            std::printf("%s: no errors\n", image.c_str());
        }
    }
    return status;
}

}  // namespace

const TCommand& checkCommand() {
    // A key added to the record in runCheck belongs in the list of keys here too.
    static const TCommand c{"check",
                            "IMAGE... [--strict] [--json]",
                            "the file-system checker",
                            "  One line per finding, warnings marked so; status 0 when no image has an\n"
                            "  error (a fault that puts data at risk), else 1.\n"
                            "  --strict    warnings count as errors\n"
                            "  --json      one JSON record per image, one a line, its findings with a\n"
                            "              stable code, their severity, the sectors and the file they\n"
                            "              concern\n",
                            {{0, "strict", false}, optJson},
                            1,
                            unlimitedOperands,
                            {TWordKind::pcFile},
                            {"image", "dos", "clean", "findings", "found", "error"},
                            runCheck};
    return c;
}
