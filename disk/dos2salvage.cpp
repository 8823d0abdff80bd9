// The DOS 2 family's repair besides its VTOC (dos2salvage.h).
#include "disk/dos2salvage.h"

#include "disk/adoslayout.h"
#include "disk/atarinames.h"
#include "tv/strformat.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <string>

namespace dos2 {

namespace {

// The length of both name fields together, which are read and written as one run of bytes.
constexpr std::size_t fieldsLen = static_cast<std::size_t>(nameFieldLen) + extFieldLen;
// The highest number that fits the three digits of the name; a fourth would push the name past its
// field.
constexpr unsigned mostFound = 999;

struct Link {
    unsigned fileNo;
    unsigned next;
    unsigned used;
};

// The slots that a file kept may take: the never used ones, from the
// directory's end on (a deleted entry keeps what may still come back); and
// the names of the entries in use. 0 when a directory sector cannot be read.
int freeSlots(TSectorIO& io, std::vector<int>& slots, std::set<std::string>& names) {
    // Peeked into a buffer of its own, so the sector buffer is not used.
    uchar b[maxBPS];
    bool ended = false;
    for (unsigned i = 0; i < ados::dirSectorCount; ++i) {
        if (!io.PeekSect(static_cast<ushort>(ados::mainDirSector + i), b)) {
            return 0;
        }
        for (unsigned e = 0; e < ados::entriesPerDirSector; ++e) {
            const uchar* entry = b + e * ados::entryLen;
            const int slot = static_cast<int>(i * ados::entriesPerDirSector + e);
            const uchar f = entry[ados::entFlagsOfs];
            // Once set it stays set across sectors: every slot from the first never used one on
            // counts as free, whatever its own flags say.
            ended = ended || f == 0;
            if (ended) {
                slots.push_back(slot);
            } else if (!(f & ados::flagDeleted)) {
                // The raw 11 bytes, padding included, in the same form in which foundName builds
                // its candidates.
                names.insert(std::string(reinterpret_cast<const char*>(entry + ados::entNameOfs), fieldsLen));
            }
        }
    }
    return 1;
}

// FOUNDnnn.DAT, the lowest that no file has; "" when every number is taken.
std::string foundName(std::set<std::string>& names) {
    for (unsigned n = 1; n <= mostFound; ++n) {
        std::string full = formatted("FOUND%03u", n) + "DAT";
        // The insert both tests and reserves the name, so the next chain of the same run gets the
        // next number: with FOUND001 on the disk, the first two chains become FOUND002 and
        // FOUND003.
        if (names.insert(full).second) {
            return full;
        }
    }
    return "";
}

// Gives the chain's sectors the file number fileNo. The buffer keeps what it held.
int renumber(TSectorIO& io, const std::vector<unsigned>& chain, LinkForm form, unsigned fileNo) {
    // The long form has no file number in its links, so there is nothing to change.
    if (form != LinkForm::fileNumbers) {
        return 1;
    }
    const unsigned bps = io.GetBPS();
    uchar kept[maxBPS];
    std::memcpy(kept, io.SectorBuffer(), bps);
    int ok = 1;
    for (std::size_t i = 0; i < chain.size() && ok; ++i) {
        ok = io.ReadSect(static_cast<ushort>(chain[i]));
        if (!ok) break;
        TSectInfo link{};
        decodeLinks(io.SectorBuffer(), bps, form, link);
        // A sector that already carries the number is not written again.
        if (link.FileNo == fileNo) continue;
        // Next sector and used bytes go back as they were read; only the file number changes.
        encodeLinks(io.SectorBuffer(), bps, form, fileNo, link.Next, link.UsedBytes);
        ok = io.WriteSect(static_cast<ushort>(chain[i]));
    }
    std::memcpy(io.SectorBuffer(), kept, bps);
    return ok;
}

}  // namespace

// Works in three steps: decode the links of the lost sectors, note which of them another one links
// to, then follow each chain from the sectors that none links to. The map is ordered, so the
// chains come out by ascending first sector.
std::vector<std::vector<unsigned>> lostChains(TSectorIO& io, const std::vector<unsigned>& lost, LinkForm form) {
    const unsigned bps = io.GetBPS();
    std::map<unsigned, Link> links;
    uchar b[maxBPS];
    for (unsigned s : lost) {
        // A sector that cannot be read gets no link, so a chain that leads through it is dropped
        // as broken.
        if (!io.PeekSect(static_cast<ushort>(s), b)) continue;
        TSectInfo link{};
        decodeLinks(b, bps, form, link);
        // A used count larger than the data area cannot come from a data sector of a file, so such
        // a sector is left out.
        if (link.UsedBytes <= bps - ados::linkLen) {
            links[s] = Link{link.FileNo, link.Next, link.UsedBytes};
        }
    }
    // True when the next sector is itself a candidate and, where the form has file numbers, has
    // the same one.
    auto follows = [&](const Link& l) {
        const auto next = links.find(l.next);
        return next != links.end() && (form != LinkForm::fileNumbers || next->second.fileNo == l.fileNo);
    };
    std::set<unsigned> linkedTo;
    for (const auto& [s, l] : links) {
        // A link that does not hold is not counted: if 400 of file 5 points to 401 of file 6, 401
        // can still start a chain of its own, while the chain from 400 is dropped.
        if (l.next != 0 && follows(l)) linkedTo.insert(l.next);
    }
    std::vector<std::vector<unsigned>> chains;
    for (const auto& [head, l] : links) {
        if (linkedTo.count(head) != 0) continue;
        std::vector<unsigned> chain;
        std::set<unsigned> met;
        for (unsigned s = head;;) {
            // A chain can start outside a loop and run into it, as 400, 401, 402, 401 does. A loop
            // that nothing leads into has no first sector and is not tried at all.
            if (!met.insert(s).second) {
                chain.clear();
                break;
            }
            chain.push_back(s);
            const Link& at = links.at(s);
            if (at.next == 0) break;
            if (!follows(at)) {
                chain.clear();
                break;
            }
            s = at.next;
        }
        if (!chain.empty()) chains.push_back(chain);
    }
    return chains;
}

std::vector<unsigned> salvageChains(TSectorIO& io, const std::vector<unsigned>& lost, LinkForm form,
                                    const std::function<uchar(const std::vector<unsigned>&)>& flags,
                                    std::vector<TRepairStep>& steps, int* ok) {
    *ok = 1;
    std::vector<unsigned> kept;
    std::vector<int> slots;
    std::set<std::string> names;
    // Nothing has been written at this point, so *ok stays 1 and no sector is kept.
    if (!freeSlots(io, slots, names)) {
        return kept;
    }
    std::size_t nextSlot = 0;
    for (const std::vector<unsigned>& chain : lostChains(io, lost, form)) {
        const std::string full = foundName(names);
        if (nextSlot >= slots.size() || full.empty()) {
            break;
        }
        // Slots are taken in order without gaps, because a never used slot ends the directory and
        // would hide every file after it.
        const int slot = slots[nextSlot++];
        uchar entry[ados::entryLen] = {};
        entry[ados::entFlagsOfs] = flags(chain);
        writeLe16(entry + ados::entCountOfs, static_cast<unsigned>(chain.size()));
        writeLe16(entry + ados::entStartOfs, chain.front());
        std::memcpy(entry + ados::entNameOfs, full.data(), fieldsLen);
        // The links are renumbered before the entry is written, so the entry appears only once all
        // its sectors carry its slot as their file number.
        if (!renumber(io, chain, form, static_cast<unsigned>(slot)) ||
            !putEntry(io, ados::mainDirSector, slot, entry)) {
            *ok = 0;
            // The chains finished before the failure are still returned; the one that failed is
            // not among them.
            return kept;
        }
        kept.insert(kept.end(), chain.begin(), chain.end());
        // The two extra bytes are for the dot and the closing zero.
        char compact[nameFieldLen + extFieldLen + 2];
        compactFName(compact, full.substr(0, nameFieldLen).c_str(), full.substr(nameFieldLen).c_str());
        // The step lists the sectors in ascending order; a copy is sorted because chain itself is
        // in link order, with the file's first sector in front.
        std::vector<unsigned> sorted = chain;
        std::sort(sorted.begin(), sorted.end());
        steps.push_back({"chain-salvaged",
                         formatted("A chain of %zu sectors that belonged to nothing, from sector %u, kept as %s",
                                   chain.size(), chain.front(), compact),
                         sorted, compact});
    }
    return kept;
}

namespace {

// The slot of the entry in the directory of first whose compact name is name,
// in use, a subdirectory or not as asked; -1 when none. entry receives it.
int slotNamed(TSectorIO& io, unsigned first, const std::string& name, bool subdir, uchar* entry) {
    uchar b[maxBPS];
    for (unsigned i = 0; i < ados::dirSectorCount; ++i) {
        if (!io.PeekSect(static_cast<ushort>(first + i), b)) {
            return -1;
        }
        for (unsigned e = 0; e < ados::entriesPerDirSector; ++e) {
            const uchar* at = b + e * ados::entryLen;
            const uchar f = at[ados::entFlagsOfs];
            // The directory ends here, so whatever lies in later slots is not compared.
            if (f == 0) {
                return -1;
            }
            const std::string fields(reinterpret_cast<const char*>(at + ados::entNameOfs), fieldsLen);
            char compact[nameFieldLen + extFieldLen + 2];
            compactFName(compact, fields.substr(0, nameFieldLen).c_str(), fields.substr(nameFieldLen).c_str());
            // The name alone does not decide: a deleted entry is passed over, and so is a file
            // where a subdirectory is asked for, or the reverse.
            if (!(f & ados::flagDeleted) && ((f & ados::flagSubDir) != 0) == subdir && name == compact) {
                std::memcpy(entry, at, ados::entryLen);
                return static_cast<int>(i * ados::entriesPerDirSector + e);
            }
        }
    }
    return -1;
}

}  // namespace

int setChainCount(TSectorIO& io, const std::string& path, unsigned start,
                  const std::function<LinkForm(uchar flags)>& formOf, std::vector<TRepairStep>& steps) {
    unsigned first = ados::mainDirSector;
    uchar entry[ados::entryLen];
    std::size_t from = 0;
    // Each part before a slash has to be a subdirectory, whose first sector becomes the directory
    // for the next part. For GAMES/CHESS.BAS the loop runs once, and CHESS.BAS is then looked up
    // in the directory of GAMES.
    for (std::size_t slash; (slash = path.find('/', from)) != std::string::npos; from = slash + 1) {
        if (slotNamed(io, first, path.substr(from, slash - from), true, entry) < 0) {
            return 0;
        }
        first = readLe16(entry + ados::entStartOfs);
    }
    const int slot = slotNamed(io, first, path.substr(from), false, entry);
    // The start has to match as well, so that another file that now has the same name is not given
    // this count.
    if (slot < 0 || readLe16(entry + ados::entStartOfs) != start) {
        return 0;
    }
    const unsigned bps = io.GetBPS();
    uchar kept[maxBPS];
    std::memcpy(kept, io.SectorBuffer(), bps);
    unsigned count = 0;
    // The slot is passed as the file number, so where the form has numbers the count stops at the
    // first sector of another file. Every sector may be entered, since walkChain itself ends at
    // loops and at the disk's end.
    const int walked = walkChain(io, start, formOf(entry[ados::entFlagsOfs]), slot, [](unsigned) { return true; },
                                 [&](unsigned) { ++count; });
    std::memcpy(io.SectorBuffer(), kept, bps);
    if (!walked) {
        return 0;
    }
    // Only the count changes in the copy that slotNamed made; flags, first sector and name go back
    // as found.
    writeLe16(entry + ados::entCountOfs, count);
    if (!putEntry(io, first, slot, entry)) {
        return 0;
    }
    steps.push_back({"length-set", formatted("The length of %s set to the %u sectors of its chain", path.c_str(), count),
                     {start}, path});
    return 1;
}

}  // namespace dos2
