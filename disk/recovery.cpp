// What every file system's recovery shares: the claims of two deleted entries
// on one sector, the listing told of the states, their words.
#include "disk/recovery.h"

#include "disk/recoverysteps.h"
#include "tv/strformat.h"

#include <algorithm>

namespace recovery {

void settle(TDeletedFile& d, bool whole, std::uint32_t wholeLength, std::uint32_t partLength) {
    d.recovery = TRecovery{};
    d.recovery.sectors = static_cast<std::uint32_t>(d.sectors.size());
    if (d.directory) {
        return;
    }
    if (whole) {
        d.recovery.state = TRecoveryState::whole;
        d.recovery.length = wholeLength;
    } else if (d.sectors.empty()) {
        d.recovery.state = TRecoveryState::lost;
    } else {
        d.recovery.state = TRecoveryState::partial;
        d.recovery.length = partLength;
    }
}

// A sector that two entries claim is neither's, unless one of them alone is
// whole. Each entry loses its file from the first sector that it may not keep
// on (a SpartaDOS map that it may not keep takes every sector it lists).
void shareClaims(std::vector<TDeletedFile>& found, unsigned last, unsigned perMap,
                 const std::function<void(TDeletedFile&, std::size_t keep)>& cutAt) {
    std::vector<unsigned> claims(last + 1u, 0);
    std::vector<unsigned> wholeClaims(last + 1u, 0);
    for (const TDeletedFile& d : found) {
        const bool whole = d.recovery.state == TRecoveryState::whole;
        for (const std::vector<unsigned>* list : {&d.sectors, &d.maps}) {
            for (unsigned s : *list) {
                ++claims[s];
                wholeClaims[s] += whole ? 1 : 0;
            }
        }
    }
    for (TDeletedFile& d : found) {
        const bool whole = d.recovery.state == TRecoveryState::whole;
        auto mayKeep = [&](unsigned s) { return claims[s] == 1 || (whole && wholeClaims[s] == 1); };
        std::size_t keep = d.sectors.size();
        for (std::size_t i = 0; i < d.sectors.size(); ++i) {
            if (!mayKeep(d.sectors[i])) {
                keep = i;
                break;
            }
        }
        for (std::size_t m = 0; m < d.maps.size() && perMap > 0; ++m) {
            if (!mayKeep(d.maps[m])) {
                keep = std::min(keep, m * perMap);
                break;
            }
        }
        if (keep < d.sectors.size() || (keep == 0 && !d.maps.empty() && !mayKeep(d.maps.front()))) {
            cutAt(d, keep);
        }
    }
}

}  // namespace recovery

void tellRecovery(TDirColl& listing, unsigned dir, const std::vector<TDeletedFile>& found) {
    for (ccIndex i = 0; i < listing.getCount(); ++i) {
        TFile* f = listing.at(i);
        if (!(static_cast<uchar>(f->State) & fsDeleted)) {
            continue;
        }
        const TDeletedFile* d = deletedFileAt(found, dir, f->Num);
        f->Recovery = d != nullptr ? d->recovery : TRecovery{};
    }
}

const TDeletedFile* deletedFileAt(const std::vector<TDeletedFile>& found, unsigned dir, unsigned slot) {
    for (const TDeletedFile& d : found) {
        if (d.entry.dir == dir && d.entry.slot == slot) {
            return &d;
        }
    }
    return nullptr;
}

const char* recoveryStateName(TRecoveryState state) {
    switch (state) {
        case TRecoveryState::whole: return "whole";
        case TRecoveryState::partial: return "partial";
        case TRecoveryState::lost: return "lost";
        case TRecoveryState::unknown: break;
    }
    return "";
}

std::string recoveryText(const TRecovery& r) {
    if (r.state == TRecoveryState::partial) {
        return formatted("%u left", static_cast<unsigned>(r.sectors));
    }
    return recoveryStateName(r.state);
}
