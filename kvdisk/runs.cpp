/*
 * Turns sector numbers into runs and runs into text; runsText prints runs as given, without
 * sorting or merging.
 */
#include "kvdisk/runs.h"

#include <algorithm>

std::vector<TSectorRun> runsOf(std::vector<unsigned> sectors) {
    std::sort(sectors.begin(), sectors.end());
    // The loop needs this: a repeated 5 is not last + 1 and would open a second run. 4, 5, 5, 9
    // gives 4-5, 9.
    sectors.erase(std::unique(sectors.begin(), sectors.end()), sectors.end());
    std::vector<TSectorRun> runs;
    for (unsigned s : sectors) {
        if (!runs.empty() && runs.back().last + 1 == s) {
            runs.back().last = s;
        } else {
            runs.push_back({s, s});
        }
    }
    return runs;
}

std::string runsText(const std::vector<TSectorRun>& runs) {
    if (runs.empty()) return "none";
    std::string out;
    for (const TSectorRun& r : runs) {
        if (!out.empty()) out += ", ";
        out += std::to_string(r.first);
        if (r.last != r.first) out += "-" + std::to_string(r.last);
    }
    return out;
}
