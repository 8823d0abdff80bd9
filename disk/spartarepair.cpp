// SpartaDOS: mending what the checker finds (repair.h; layouts in
// spartalayout.h). The bitmap and the boot sector's free count are written
// once, at the operation's end.
#include "disk/spartavolume.h"

#include "disk/fscheck.h"
#include "tv/strformat.h"
#include "disk/repair.h"
#include "disk/spartalayout.h"
#include "disk/spartamap.h"
#include "disk/spartatables.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <string>

namespace {

// A sector map as found among the lost sectors.
struct FoundMap {
    unsigned next = 0;
    unsigned prev = 0;
    std::vector<unsigned> data;
};

}  // namespace

// A chain of maps looks like a file when its first map has no previous one,
// each next map names the one before it as its previous, and every map lists
// lost sectors only, with no gap before its last. The file is as long as its
// data sectors are: the bytes of its last sector that it used are not known.
std::vector<unsigned> SpartaVolume::salvageMaps(const std::vector<unsigned>& lost, std::vector<TRepairStep>& steps,
                                                int* ok) {
    *ok = 1;
    std::vector<unsigned> kept;
    const std::set<unsigned> pool(lost.begin(), lost.end());
    const unsigned perMap = sparta::entriesPerMap(bps);
    std::map<unsigned, FoundMap> maps;
    uchar b[maxBPS];
    for (unsigned s : lost) {
        if (!io.PeekSect(static_cast<ushort>(s), b)) continue;
        FoundMap m;
        m.next = readLe16(b + 2 * sparta::mapNextWord);
        m.prev = readLe16(b + 2 * sparta::mapPrevWord);
        bool valid = true;
        bool ended = false;
        for (unsigned e = 0; e < perMap && valid; ++e) {
            const unsigned d = readLe16(b + 2 * (sparta::mapFirstEntryWord + e));
            if (d == 0) {
                ended = true;
            } else {
                valid = !ended && pool.count(d) != 0;
                m.data.push_back(d);
            }
        }
        if (valid && !m.data.empty()) maps[s] = m;
    }
    std::vector<uchar> dir;
    if (!readDirectory(listing.first, sparta.dl, &dir)) {
        return kept;
    }
    std::set<std::string> names = namesInUse(dir);
    std::set<unsigned> taken;
    MapCursor cur = spartaWriteCursor(listing.first, sparta.dl);
    for (const auto& [head, first] : maps) {
        if (first.prev != 0) continue;
        std::vector<unsigned> chain{head};
        std::vector<unsigned> data = first.data;
        bool whole = true;
        for (unsigned at = head; maps.at(at).next != 0;) {
            const auto next = maps.find(maps.at(at).next);
            if (next == maps.end() || next->second.prev != at || chain.size() > maps.size()) {
                whole = false;
                break;
            }
            at = next->first;
            chain.push_back(at);
            data.insert(data.end(), next->second.data.begin(), next->second.data.end());
        }
        std::vector<unsigned> all = chain;
        all.insert(all.end(), data.begin(), data.end());
        std::set<unsigned> unique(all.begin(), all.end());
        const std::uint64_t length = std::uint64_t{bps} * data.size();
        if (!whole || unique.size() != all.size() || length > sparta::maxFileLength ||
            std::any_of(all.begin(), all.end(), [&](unsigned s) { return taken.count(s) != 0; })) {
            continue;
        }
        std::string full;
        for (unsigned n = 1; n <= 999 && full.empty(); ++n) {
            const std::string name = formatted("FOUND%03u", n) + "DAT";
            if (names.insert(name).second) full = name;
        }
        if (full.empty()) break;
        const std::uint32_t slot = spartaTakeSlot(cur);
        if (slot == 0) break;
        uchar entry[sparta::entryLen] = {};
        entry[sparta::entStatusOfs] = sparta::stInUse;
        writeLe16(entry + sparta::entMapOfs, head);
        writeLe24(entry + sparta::entLengthOfs, static_cast<std::uint32_t>(length));
        std::memcpy(entry + sparta::entNameOfs, full.data(), full.size());
        UpdateTime(entry);
        if (!spartaWriteChunk(cur, sparta.dl, slot, sparta::entryLen, entry)) {
            *ok = 0;
            return kept;
        }
        sparta.firstfree = 0;
        taken.insert(all.begin(), all.end());
        kept.insert(kept.end(), all.begin(), all.end());
        std::sort(all.begin(), all.end());
        const std::string shown = full.substr(0, 8) + "." + full.substr(8);
        steps.push_back({"chain-salvaged",
                         formatted("A file of %zu sectors that belonged to nothing, from its map in sector %u, kept as %s",
                                   data.size(), head, shown.c_str()),
                         all, shown});
    }
    return kept;
}

// With salvage the main directory is listed first: the files kept go there.
int SpartaVolume::Repair(bool salvage, TRepair& out) {
    if (salvage) {
        ReadDir(0, 0);
    }
    const std::vector<TFinding> findings = CheckSpartaVolume(io);
    Operation op(*this);
    if (!op.Ready()) {
        out.why = op.Why().empty() ? "the bitmap cannot be read" : op.Why();
        return op.Done(0);
    }
    const unsigned covered = static_cast<unsigned>(tables->bitmap.size()) * 8 - 1;
    const unsigned last = std::min(covered, maxSect);
    TRepairTools tools;
    tools.mark = [this, last](unsigned s, bool free) {
        if (s >= 1 && s <= last) setBit(s, free);
    };
    tools.recount = [this, last] {
        unsigned free = 0;
        for (unsigned s = 1; s <= last; ++s) free += bitFree(s) ? 1 : 0;
        freeSect = free;
        tables->bootDirty = true;
    };
    tools.write = [] { return 1; };
    tools.salvage = [this](const std::vector<unsigned>& lost, std::vector<TRepairStep>& steps, int* ok) {
        return salvageMaps(lost, steps, ok);
    };
    const int done = repairFromFindings(findings, tools, salvage, out);
    return op.Done(done);
}
