// What SpartaDOS's deleted entries still have of their files: each file's
// sector maps followed from the entry's first map through the maps and data
// sectors that are still its own (layouts in spartalayout.h). SpartaDOS keeps
// a deleted entry's name, first map and length, and frees the maps with the
// data sectors; their bytes stay until another file takes them. Sectors are
// read aside (PeekSect): the buffer and the current sector stay as they were.
#include "disk/recovery.h"

#include "disk/recoverysteps.h"
#include "disk/spartalayout.h"

#include <algorithm>

namespace {

struct Walk {
    bool whole = true;
    std::vector<unsigned> maps;
};

// The maps of d from its first while they are its own, and the data sectors
// that its length needs while they are; whole when every one of them is, the
// maps list no sector past the length and end with the map of the last.
Walk followMaps(TSectorIO& io, const TSectorCensus& census, TDeletedFile& d, std::size_t need) {
    const unsigned bps = io.GetBPS();
    const unsigned perMap = sparta::entriesPerMap(bps);
    std::vector<bool> met(census.last + 1u, false);
    uchar b[maxBPS];
    Walk w;
    for (unsigned map = readLe16(d.entry.bytes.data() + sparta::entMapOfs);;) {
        if (!census.unclaimed(map) || met[map] || !io.PeekSect(static_cast<ushort>(map), b)) {
            w.whole = false;
            return w;
        }
        met[map] = true;
        w.maps.push_back(map);
        for (unsigned e = 0; e < perMap; ++e) {
            const unsigned s = readLe16(b + 2 * (sparta::mapFirstEntryWord + e));
            if (d.sectors.size() >= need) {
                w.whole = w.whole && s == 0;
            } else if (!census.unclaimed(s) || met[s]) {
                w.whole = false;
                return w;
            } else {
                met[s] = true;
                d.sectors.push_back(s);
            }
        }
        const unsigned next = readLe16(b + 2 * sparta::mapNextWord);
        if (d.sectors.size() >= need || next == 0) {
            w.whole = w.whole && next == 0 && d.sectors.size() == need;
            return w;
        }
        map = next;
    }
}

// The maps that list the first n data sectors (the first map alone for none).
std::size_t mapsFor(std::size_t n, unsigned perMap) {
    return n == 0 ? 1 : (n + perMap - 1) / perMap;
}

void assess(TSectorIO& io, const TSectorCensus& census, TDeletedFile& d) {
    const uchar* e = d.entry.bytes.data();
    const unsigned bps = io.GetBPS();
    const std::uint32_t length = readLe24(e + sparta::entLengthOfs);
    d.directory = (e[sparta::entStatusOfs] & sparta::stSubDir) != 0;
    if (d.directory) {
        recovery::settle(d, false, 0, 0);
        return;
    }
    const std::size_t need = (std::size_t{length} + bps - 1) / bps;
    Walk w = followMaps(io, census, d, need);
    const bool whole = w.whole && !w.maps.empty();
    // Nothing of a file of some length is left where none of its data is.
    if (!whole && d.sectors.empty()) {
        w.maps.clear();
    }
    w.maps.resize(std::min(w.maps.size(), mapsFor(d.sectors.size(), sparta::entriesPerMap(bps))));
    d.maps = std::move(w.maps);
    const auto part = static_cast<std::uint32_t>(std::min<std::uint64_t>(length, std::uint64_t{bps} * d.sectors.size()));
    recovery::settle(d, whole, length, part);
}

}  // namespace

std::vector<TDeletedFile> findDeletedMaps(TSectorIO& io, const TSectorCensus& census) {
    const unsigned bps = io.GetBPS();
    const unsigned perMap = sparta::entriesPerMap(bps);
    std::vector<TDeletedFile> found;
    for (const TDeletedEntry& entry : census.deleted) {
        if (entry.bytes.size() < sparta::entryLen) {
            continue;
        }
        TDeletedFile d;
        d.entry = entry;
        assess(io, census, d);
        found.push_back(std::move(d));
    }
    recovery::shareClaims(found, census.last, perMap, [&](TDeletedFile& d, std::size_t keep) {
        const std::uint32_t length = readLe24(d.entry.bytes.data() + sparta::entLengthOfs);
        d.sectors.resize(keep);
        d.maps.resize(keep == 0 ? 0 : std::min(d.maps.size(), mapsFor(keep, perMap)));
        const auto part = static_cast<std::uint32_t>(std::min<std::uint64_t>(length, std::uint64_t{bps} * keep));
        recovery::settle(d, false, length, part);
    });
    return found;
}
