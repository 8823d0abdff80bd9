/*
 * Carries out and reports changes to directory entries. eachOperand opens one session for the
 * image and calls the given change once per operand; such a change can find its entries with
 * namedEntries and tell the result through reportChange. The session collects the sectors written,
 * and reportChange takes them, so each change has to be reported before the next one is made.
 */
#include "kvdisk/dirchange.h"

#include <cctype>
#include <cstdio>

#include "kvdisk/messages.h"

void reportChange(TDiskSession& session, const std::string& image, const TDirChange& change, bool json) {
    const std::vector<TSectorRun> written = session.takeWritten();
    step("%s: %s; %s sectors %s", image.c_str(), change.done.c_str(), session.dryRun() ? "would write" : "wrote",
         runsText(written).c_str());
    if (json) {
        TJsonRecord r(jsonKeys());
        r.str("image", image).str("path", change.path);
        // fields may be left empty by a command with nothing to add; calling an empty
        // std::function would throw.
        if (change.fields) change.fields(r);
        r.raw("sectors", jsonRuns(written)).boolean("dry_run", session.dryRun()).print();
    } else if (session.dryRun()) {
        std::printf("would %s (sectors %s)\n", change.would.c_str(), runsText(written).c_str());
    }
}

std::vector<TFile*> namedEntries(TAtariDisk& disk, const std::string& image, const std::string& operand,
                                 TDirPlace& place) {
    std::string dir, mask;
    splitName(operand, dir, mask);
    if (!enterDirectory(disk, image, dir, 0, place)) return {};
    std::vector<TFile*> found = matchingEntries(disk, mask);
    if (found.empty()) tell("%s: no file %s", image.c_str(), operand.c_str());
    return found;
}

std::string shownPath(const TDirPlace& place, const std::string& name) {
    std::string upper = name;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return place.path.empty() ? upper : place.path + "/" + upper;
}

int eachOperand(const TArgs& args, const std::function<int(TDiskSession&, const std::string& operand)>& change) {
    const std::string& image = args.operands[0];
    TDiskSession session(image, args.has("dry-run"));
    if (session.disk() == nullptr) return exitFailed;
    int status = exitOk;
    for (std::size_t i = 1; i < args.operands.size(); ++i) {
        if (!change(session, args.operands[i])) {
            // Drops the sectors of the failed change, so they are not counted in the next report.
            // Later operands still run, but the exit status stays failed.
            session.takeWritten();
            status = exitFailed;
        }
    }
    return status;
}
