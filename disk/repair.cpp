// The steps that every file system's repair shares (repair.h).
#include "disk/repair.h"

#include "disk/fscheck.h"
#include "tv/strformat.h"

#include <algorithm>

const std::vector<TRepairCode>& repairCodes() {
    static const std::vector<TRepairCode> codes{
        {"lost-freed", "sectors marked in use that belonged to nothing are marked free"},
        {"marked-in-use", "sectors of a file or directory that were marked free are marked in use"},
        {"free-count-set", "the free count is set to the sectors that the bitmap marks free"},
    };
    return codes;
}

bool mendedByRepair(const std::string& code) {
    return code == "sectors-lost" || code == "sector-marked-free" || code == "free-count-mismatch";
}

namespace {

std::string runText(const std::vector<unsigned>& sectors) {
    if (sectors.size() == 1) return formatted("Sector %u", sectors.front());
    return formatted("Sectors %u to %u", sectors.front(), sectors.back());
}

}  // namespace

int repairFromFindings(const std::vector<TFinding>& findings, const TRepairTools& tools, TRepair& out) {
    for (const TFinding& f : findings) {
        if (leavesCensusIncomplete(f)) {
            out.why = f.text + ": what belongs to nothing cannot be told";
            return 0;
        }
    }
    bool recount = false;
    for (const TFinding& f : findings) {
        if (f.code == "free-count-mismatch") {
            recount = true;
            continue;
        }
        const bool lost = f.code == "sectors-lost";
        if ((!lost && f.code != "sector-marked-free") || f.sectors.empty()) {
            continue;
        }
        std::vector<unsigned> sectors = f.sectors;
        std::sort(sectors.begin(), sectors.end());
        for (unsigned s : sectors) {
            tools.mark(s, lost);
        }
        recount = true;
        TRepairStep step;
        step.code = lost ? "lost-freed" : "marked-in-use";
        step.text = runText(sectors) + (lost ? ", in use and nobody's, marked free"
                                             : (f.file.empty() ? "" : " of " + f.file) + ", marked in use");
        step.sectors = sectors;
        step.file = f.file;
        out.steps.push_back(step);
    }
    if (!recount) {
        return 1;
    }
    tools.recount();
    out.steps.push_back({"free-count-set", "The free count set to the sectors marked free", {}, ""});
    return tools.write();
}
