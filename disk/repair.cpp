// The steps that every file system's repair shares (repair.h).
#include "disk/repair.h"

#include "disk/fscheck.h"
#include "tv/strformat.h"

#include <algorithm>

// The list is built on the first call and lives until exit, so the reference stays valid.
// repairFromFindings makes the steps lost-freed, marked-in-use and free-count-set itself;
// tools.salvage and tools.setLength append their own.
const std::vector<TRepairCode>& repairCodes() {
    static const std::vector<TRepairCode> codes{
        {"lost-freed", "sectors marked in use that belonged to nothing are marked free"},
        {"marked-in-use", "sectors of a file or directory that were marked free are marked in use"},
        {"free-count-set", "the free count is set to the sectors that the bitmap marks free"},
        {"length-set", "a file's length in sectors is set to the sectors of its chain"},
        {"chain-salvaged", "a chain of sectors that belonged to nothing and looks like a file is kept as a file"},
    };
    return codes;
}

bool mendedByRepair(const std::string& code) {
    return code == "sectors-lost" || code == "sector-marked-free" || code == "free-count-mismatch";
}

// Adds length-mismatch, on volumes with vfFileLinks only, to the codes that mendedByRepair accepts
// everywhere.
bool mendableOn(const TVolume& volume, const std::string& code) {
    return mendedByRepair(code) || (code == "length-mismatch" && volume.Has(vfFileLinks));
}

namespace {

// "Sector 5", "Sectors 600 to 610", "Sectors 4 to 6, 9": ascending sectors.
std::string runText(const std::vector<unsigned>& sectors) {
    std::string runs;
    // Each pass takes one run, i its first index and j its last: 4, 5, 6, 9 gives "4 to 6" with j
    // = 2, then "9" from i = 3.
    for (std::size_t i = 0; i < sectors.size();) {
        std::size_t j = i;
        while (j + 1 < sectors.size() && sectors[j + 1] == sectors[j] + 1) ++j;
        runs += (runs.empty() ? "" : ", ") +
                (i == j ? formatted("%u", sectors[i]) : formatted("%u to %u", sectors[i], sectors[j]));
        i = j + 1;
    }
    return (sectors.size() == 1 ? "Sector " : "Sectors ") + runs;
}

}  // namespace

int repairFromFindings(const std::vector<TFinding>& findings, const TRepairTools& tools, bool salvage, TRepair& out) {
    for (const TFinding& f : findings) {
        // All findings are looked at before anything changes: with an incomplete census, a sector
        // that a file holds could pass for lost and be freed.
        if (leavesCensusIncomplete(f)) {
            out.why = f.text + ": what belongs to nothing cannot be told";
            return 0;
        }
    }
    std::vector<unsigned> kept;
    if (salvage && tools.salvage) {
        std::vector<unsigned> lost;
        for (const TFinding& f : findings) {
            if (f.code == "sectors-lost") lost.insert(lost.end(), f.sectors.begin(), f.sectors.end());
        }
        // Several findings can add to the list, and tools.salvage expects it ascending.
        std::sort(lost.begin(), lost.end());
        int ok = 1;
        kept = tools.salvage(lost, out.steps, &ok);
        if (!ok) {
            return 0;
        }
        // The binary search below needs this order.
        std::sort(kept.begin(), kept.end());
    }
    bool recount = false;
    for (const TFinding& f : findings) {
        // This case does not set recount, so a repair that sets only lengths returns 1 without
        // reaching tools.write. Without setLength or sectors, the finding falls through and is
        // skipped.
        if (f.code == "length-mismatch" && tools.setLength && !f.sectors.empty()) {
            if (!tools.setLength(f, out.steps)) {
                return 0;
            }
            continue;
        }
        if (f.code == "free-count-mismatch") {
            // Only noted here, because the count must be taken once, after the last mark.
            recount = true;
            continue;
        }
        const bool lost = f.code == "sectors-lost";
        if ((!lost && f.code != "sector-marked-free") || f.sectors.empty()) {
            continue;
        }
        std::vector<unsigned> sectors;
        // Salvage holds back lost sectors only: with 10, 11, 12 lost and 10, 11 kept, just 12 is
        // freed.
        for (unsigned s : f.sectors) {
            if (!lost || !std::binary_search(kept.begin(), kept.end(), s)) sectors.push_back(s);
        }
        if (sectors.empty()) {
            continue;
        }
        std::sort(sectors.begin(), sectors.end());
        for (unsigned s : sectors) {
            // lost doubles as the free argument: lost sectors become free, the others in use.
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
    // Recounting comes after every mark and before the write, so the stored count matches the new
    // bitmap. The step is added before the write, so out.steps has it even when 0 is returned.
    tools.recount();
    out.steps.push_back({"free-count-set", "The free count set to the sectors marked free", {}, ""});
    return tools.write();
}
