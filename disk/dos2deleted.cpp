// What the DOS 2 family's deleted entries still have of their files: each
// chain followed from the entry's first sector through the sectors that are
// still its own (layouts in adoslayout.h). Sectors are read aside (PeekSect):
// the buffer and the current sector stay as they were.
#include "disk/recovery.h"

#include "disk/adoslayout.h"
#include "disk/recoverysteps.h"

namespace {

// The chain of d's entry in form: through sectors that the census finds free
// and no one's, each carrying the entry's slot where the form has file
// numbers, up to its end or to the first that is not its own. True when the
// chain ends (a next link of 0) in one of its own sectors.
bool followChain(TSectorIO& io, const TSectorCensus& census, TDeletedFile& d, dos2::LinkForm form) {
    const uchar* e = d.entry.bytes.data();
    const unsigned bps = io.GetBPS();
    std::vector<bool> met(census.last + 1u, false);
    uchar b[maxBPS];
    d.sectors.clear();
    d.form = form;
    for (unsigned s = readLe16(e + ados::entStartOfs); census.unclaimed(s) && !met[s];) {
        if (!io.PeekSect(static_cast<ushort>(s), b)) {
            break;
        }
        TSectInfo link{};
        dos2::decodeLinks(b, bps, form, link);
        if (form == dos2::LinkForm::fileNumbers && link.FileNo != d.entry.slot) {
            break;
        }
        met[s] = true;
        d.sectors.push_back(s);
        if (link.Next == 0) {
            d.cut = false;
            return true;
        }
        s = link.Next;
    }
    d.cut = !d.sectors.empty();
    return false;
}

// The sectors of d that its chain keeps, as the entry's count asks for them.
void assess(TSectorIO& io, const TSectorCensus& census, TDeletedFile& d, const std::vector<dos2::LinkForm>& forms) {
    const uchar* e = d.entry.bytes.data();
    const unsigned count = readLe16(e + ados::entCountOfs);
    d.directory = (e[ados::entFlagsOfs] & ados::flagSubDir) != 0;
    TDeletedFile best = d;
    bool bestWhole = false;
    bool first = true;
    for (dos2::LinkForm form : forms) {
        TDeletedFile tried = d;
        const bool ended = followChain(io, census, tried, form);
        const bool whole = ended && tried.sectors.size() == count;
        if (first || (whole && !bestWhole) || (whole == bestWhole && tried.sectors.size() > best.sectors.size())) {
            best = tried;
            bestWhole = whole;
            first = false;
        }
    }
    d = best;
    if (d.directory) {
        d.sectors.clear();
    }
    const auto length = static_cast<std::uint32_t>(d.sectors.size());
    recovery::settle(d, bestWhole, count, length);
}

}  // namespace

std::vector<TDeletedFile> findDeletedChains(TSectorIO& io, const TSectorCensus& census,
                                            const std::function<std::vector<dos2::LinkForm>(uchar flags)>& forms) {
    std::vector<TDeletedFile> found;
    for (const TDeletedEntry& entry : census.deleted) {
        if (entry.bytes.size() < ados::entryLen) {
            continue;
        }
        TDeletedFile d;
        d.entry = entry;
        assess(io, census, d, forms(entry.bytes[ados::entFlagsOfs]));
        found.push_back(std::move(d));
    }
    recovery::shareClaims(found, census.last, 0, [](TDeletedFile& d, std::size_t keep) {
        d.sectors.resize(keep);
        d.cut = !d.sectors.empty();
        const auto length = static_cast<std::uint32_t>(d.sectors.size());
        recovery::settle(d, false, length, length);
    });
    return found;
}
