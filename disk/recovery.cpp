// What every file system's recovery shares: the claims of two deleted entries
// on one sector, the listing told of the states, their words.
#include "disk/recovery.h"

#include "disk/recoverysteps.h"
#include "tv/strformat.h"

#include "disk/atarinames.h"

#include <algorithm>
#include <cstring>

namespace recovery {

// Sets the entry's recovery afresh from its sector list. A directory gets the count alone. Whole
// is tested before the empty list, so that an entry with no sectors that is whole is not called
// lost.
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
    // One slot more than last, so that a sector number is its own index; every listed sector must
    // therefore be at most last.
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
    // A second pass, because the counts must be complete before any entry is cut. They are not
    // lowered after a cut, so the order of the entries does not change who keeps what.
    for (TDeletedFile& d : found) {
        const bool whole = d.recovery.state == TRecoveryState::whole;
        // When a whole and a partial entry both list sector 40, claims is 2 and wholeClaims 1: the
        // whole one keeps it, the other loses it. Two whole entries make wholeClaims 2, and
        // neither keeps it.
        auto mayKeep = [&](unsigned s) { return claims[s] == 1 || (whole && wholeClaims[s] == 1); };
        std::size_t keep = d.sectors.size();
        for (std::size_t i = 0; i < d.sectors.size(); ++i) {
            if (!mayKeep(d.sectors[i])) {
                keep = i;
                break;
            }
        }
        // Map m lists the data sectors from index m * perMap on. With perMap 60, losing map 1
        // leaves at most the first 60 sectors, fewer if a data sector was lost earlier. A perMap
        // of 0 skips the maps.
        for (std::size_t m = 0; m < d.maps.size() && perMap > 0; ++m) {
            if (!mayKeep(d.maps[m])) {
                keep = std::min(keep, m * perMap);
                break;
            }
        }
        // The second test is for an entry that has maps but no data sectors: keep equals the size,
        // 0, yet its first map is lost and it must still be cut.
        if (keep < d.sectors.size() || (keep == 0 && !d.maps.empty() && !mayKeep(d.maps.front()))) {
            cutAt(d, keep);
        }
    }
}

}  // namespace recovery

// Gives the DOS every unowned sector that mayHold refuses, so that it no longer counts as
// nobody's. Sectors that already have an owner are not asked about.
void keepFromFiles(TSectorCensus& census, const std::function<bool(unsigned s)>& mayHold) {
    for (unsigned s = 1; s <= census.last; ++s) {
        if (census.owner[s] == TSectorCensus::nobody && !mayHold(s)) {
            census.owner[s] = TSectorCensus::dos;
        }
    }
    // The lost list must agree with owner, so sectors that now belong to the DOS leave it.
    census.lost.erase(std::remove_if(census.lost.begin(), census.lost.end(),
                                     [&](unsigned s) { return census.owner[s] == TSectorCensus::dos; }),
                      census.lost.end());
}

// Copies the findings to the deleted entries of the listing, matched by directory and slot. One
// without a finding is reset, so that no earlier state lingers.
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

// The result points into found, so it holds only while that vector is unchanged.
const TDeletedFile* deletedFileAt(const std::vector<TDeletedFile>& found, unsigned dir, unsigned slot) {
    for (const TDeletedFile& d : found) {
        if (d.entry.dir == dir && d.entry.slot == slot) {
            return &d;
        }
    }
    return nullptr;
}

// Tries the old name first, then numbered ones until taken refuses none. out receives the
// blank-padded name and extension fields without a terminating zero, and must not overlap full,
// which is read again in each round.
bool nameForReturn(const char* full, const std::function<bool(const char* full)>& taken, char* out,
                   bool* renamed) {
    constexpr auto nameLen = static_cast<std::size_t>(nameFieldLen);
    constexpr std::size_t fieldsLen = nameLen + extFieldLen;
    constexpr unsigned mostNumbers = 99999;
    std::memcpy(out, full, fieldsLen);
    *renamed = false;
    if (!taken(out)) {
        return true;
    }
    // Length without the padding, so that the number follows the name directly: GAME becomes
    // GAME1.
    std::size_t used = nameLen;
    while (used > 0 && full[used - 1] == ' ') --used;
    for (unsigned n = 1; n <= mostNumbers; ++n) {
        const std::string digits = std::to_string(n);
        // A long name gives up its end to the digits: in a field of eight, GAMEFILE becomes
        // GAMEFIL1, and from 10 on GAMEFI10. Only the name field is rewritten; the extension stays
        // as first copied.
        const std::size_t keep = std::min(used, nameLen - digits.size());
        std::memset(out, ' ', nameLen);
        std::memcpy(out, full, keep);
        std::memcpy(out + keep, digits.data(), digits.size());
        if (!taken(out)) {
            *renamed = true;
            return true;
        }
    }
    // With every number taken, out holds the last name tried and is not to be used.
    return false;
}

// Brings the listing entry in line with a file that was returned. Its own recovery is cleared, as
// it is no longer deleted; out keeps what the recovery was. The new name must be set before
// compactFName reads it back.
void tellReturned(TFile& file, const TDeletedFile& d, char state, std::uint32_t length, const char* full,
                  TUndeleted& out) {
    file.State = static_cast<signed char>(state);
    file.Length = length;
    file.Recovery = TRecovery{};
    file.SetNameFields(full);
    out.recovery = d.recovery;
    char compact[nameFieldLen + extFieldLen + 2];
    compactFName(compact, file.Name, file.Extn);
    out.name = compact;
}

// An empty result means that the entry may come back; a partial one does so only when the caller
// accepts a part.
std::string whyNotBack(const TDeletedFile* d, bool partial) {
    if (d == nullptr) {
        return "the disk has no such deleted entry";
    }
    if (d->directory) {
        return "it was a directory: only files come back";
    }
    switch (d->recovery.state) {
        case TRecoveryState::whole: return "";
        case TRecoveryState::partial:
            return partial ? ""
                           : formatted("later files took some of its sectors; only its first %u are still its own",
                                       static_cast<unsigned>(d->recovery.sectors));
        case TRecoveryState::lost: return "a later file took its first sector: nothing of it is left";
        case TRecoveryState::unknown: break;
    }
    return "what is left of it cannot be told";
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

// Only a partial file shows a count; the others show their word, which is empty for an unknown
// state.
std::string recoveryText(const TRecovery& r) {
    if (r.state == TRecoveryState::partial) {
        return formatted("%u left", static_cast<unsigned>(r.sectors));
    }
    return recoveryStateName(r.state);
}
