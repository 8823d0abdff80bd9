// The checker for SpartaDOS volumes (layouts in spartalayout.h). It walks every
// directory from the main one, subdirectories included, and gives each sector
// the one owner that it may have: the boot sectors, the bitmap, a directory or
// a file. Then it holds the bitmap and the boot sector's free count against
// what it found. The volume's last sector is never handed out, so the bitmap
// may mark it either way. Errors put data at risk (sectors shared, maps that
// leave the disk or loop, free bits on owned sectors, structures that cannot
// be read); warnings are the rest (lengths and maps that disagree, sparse maps,
// sectors in use that belong to nothing, the free count).
#include "disk/fscheck.h"
#include "disk/volume.h"

#include "disk/atarinames.h"
#include "disk/spartalayout.h"
#include "tv/strformat.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

namespace {

// The boot sectors: three, as on every Atari disk, but one alone on a volume
// of 512-byte sectors, which holds the whole loader.
constexpr unsigned bootSectors = 3;
constexpr unsigned bootSectors512 = 1;
constexpr int nobody = -1;


// The sectors of one chain of maps: the maps, and every entry of them in file
// order (0 where a map names no sector).
struct Chain {
    std::vector<unsigned> maps;
    std::vector<unsigned> entries;
    bool whole = true;  // the walk reached a map whose next is 0
};

struct PendingDir {
    unsigned map;
    std::string path;  // "" for the main directory, else "GAMES>SUB"
    int owner;
    std::string file;  // "" for the main directory, else "GAMES/SUB"
};

// A run of sectors, first to last, as a finding lists them.
std::vector<unsigned> sectorsFrom(unsigned first, unsigned last) {
    std::vector<unsigned> out;
    for (unsigned s = first; s <= last && s >= first; ++s) out.push_back(s);
    return out;
}

class SpartaChecker {
public:
    explicit SpartaChecker(TSectorIO& d) : disk(d), bps(d.GetBPS()), perMap(sparta::entriesPerMap(d.GetBPS())) {}

    std::vector<TFinding> run(TSectorCensus* census);

private:
    int readBoot();
    void checkRevision21(const uchar* b);
    void claimSystemAreas();
    int ownerNamed(const std::string& name, const std::string& file = "");
    void claim(unsigned s, int who);
    Chain walk(unsigned firstMap, int who);
    void checkLength(const Chain& chain, std::uint32_t length, int who);
    void checkDirectory(const PendingDir& dir, std::deque<PendingDir>& pending);
    std::vector<uchar> directoryBytes(const Chain& chain, int who);
    void checkEntry(const uchar* entry, unsigned slot, const PendingDir& dir, std::deque<PendingDir>& pending);
    void checkBitmap();
    void takeCensus(TSectorCensus& census) const;
    void tellRuns(const std::vector<unsigned>& sectors, int who);

    // A finding of the kind code (checkerCodes()) about the sectors at and the
    // file or directory of who.
    void error(const char* code, const std::string& text, std::vector<unsigned> at = {}, int who = nobody) {
        findings.push_back({TSeverity::error, code, text, std::move(at), who == nobody ? "" : files[who]});
    }
    void warning(const char* code, const std::string& text, std::vector<unsigned> at = {}, int who = nobody) {
        findings.push_back({TSeverity::warning, code, text, std::move(at), who == nobody ? "" : files[who]});
    }

    TSectorIO& disk;
    unsigned bps;
    unsigned perMap;
    unsigned sectors = 0;  // the volume's sectors that the disk holds
    unsigned mainMap = 0;
    unsigned freeCount = 0;
    unsigned bitmapFirst = 0;
    unsigned bitmapCount = 0;
    bool bitmapInside = false;
    std::vector<int> owner;       // by sector
    std::vector<unsigned> stamp;  // by sector: the walk that met it last
    std::vector<bool> dirWalked;  // by sector: the first map of a directory walked
    unsigned walkNo = 0;
    std::vector<std::string> names;
    std::vector<std::string> files;  // by owner: its path with '/', "" for the DOS's own areas
    std::vector<int> dosOwners;      // the boot sectors and the bitmap
    std::vector<signed char> marked;  // by sector, as the bitmap marks it: 1 free, 0 in use, -1 not read
    std::vector<unsigned> lost;
    std::vector<TDeletedEntry> deleted;
    std::vector<TFinding> findings;
};

std::vector<TFinding> SpartaChecker::run(TSectorCensus* census) {
    if (!readBoot()) {
        if (census != nullptr) {
            *census = TSectorCensus{};
            census->complete = false;
        }
        return findings;
    }
    owner.assign(sectors + 1, nobody);
    stamp.assign(sectors + 1, 0);
    dirWalked.assign(sectors + 1, false);
    claimSystemAreas();
    std::deque<PendingDir> pending;
    if (mainMap == 0 || mainMap > sectors) {
        error("directory-outside",
              formatted("The main directory's first sector map, sector %u, lies outside the disk", mainMap), {mainMap});
    } else {
        dirWalked[mainMap] = true;
        pending.push_back({mainMap, "", ownerNamed("the main directory"), ""});
    }
    while (!pending.empty()) {
        PendingDir dir = pending.front();
        pending.pop_front();
        checkDirectory(dir, pending);
    }
    checkBitmap();
    if (census != nullptr) {
        takeCensus(*census);
    }
    return findings;
}

void SpartaChecker::takeCensus(TSectorCensus& census) const {
    census = TSectorCensus{};
    census.last = sectors;
    census.owner.assign(sectors + 1, TSectorCensus::nobody);
    census.owners = files;
    census.marked = marked;
    census.marked.resize(sectors + 1, -1);
    for (unsigned s = 1; s <= sectors; ++s) {
        const int who = owner[s];
        const bool dos = std::find(dosOwners.begin(), dosOwners.end(), who) != dosOwners.end();
        census.owner[s] = dos ? TSectorCensus::dos : who;
    }
    census.lost = lost;
    census.deleted = deleted;
    for (const TFinding& f : findings) {
        census.complete = census.complete && !leavesCensusIncomplete(f);
    }
}

int SpartaChecker::readBoot() {
    if (!disk.ReadSect(1)) {
        error("boot-unreadable", "The boot sector cannot be read", {1});
        return 0;
    }
    const uchar* b = disk.SectorBuffer();
    unsigned claimed = readLe16(b + sparta::bootSectorsOfs);
    mainMap = readLe16(b + sparta::bootMainMapOfs);
    freeCount = readLe16(b + sparta::bootFreeOfs);
    bitmapFirst = readLe16(b + sparta::bootFirstBitMapOfs);
    bitmapCount = sparta::bitmapSectors(b[sparta::bootBitMapsOfs]);
    sectors = std::min<unsigned>(claimed, disk.GetMaxSector());
    if (claimed > sectors) {
        warning("sector-count-mismatch", formatted("The boot sector gives %u sectors; the disk holds %u", claimed, sectors),
                {1});
    }
    if (b[sparta::bootRevisionOfs] == sparta::revision21) {
        checkRevision21(b);
    }
    return 1;
}

// SpartaDOS X (revision 0x21) repeats the sector size and the entries of a
// map, and gives the sectors of a cluster, which it always makes 1: maps of
// clusters would list other units than sectors.
void SpartaChecker::checkRevision21(const uchar* b) {
    const unsigned size = readLe16(b + sparta::bootBytesPerSectorOfs);
    const unsigned entries = readLe16(b + sparta::bootMapEntriesOfs);
    const unsigned cluster = b[sparta::bootClusterOfs];
    if (size != bps || entries != perMap) {
        warning("volume-fields-mismatch",
                formatted("The boot sector gives sectors of %u bytes and %u entries per map; the disk's are %u and %u",
                          size, entries, bps, perMap),
                {1});
    }
    if (cluster != 1) {
        error("clusters", formatted("The boot sector gives clusters of %u sectors, which no SpartaDOS makes", cluster),
              {1});
    }
}

void SpartaChecker::claimSystemAreas() {
    int boot = ownerNamed("the boot sectors");
    dosOwners.push_back(boot);
    const unsigned count = bps == 512 ? bootSectors512 : bootSectors;
    for (unsigned s = 1; s <= count && s <= sectors; ++s) {
        claim(s, boot);
    }
    bitmapInside = bitmapFirst >= 1 && bitmapFirst + bitmapCount - 1 <= sectors;
    if (!bitmapInside) {
        error("bitmap-outside",
              formatted("The bitmap, sectors %u to %u, lies outside the disk", bitmapFirst, bitmapFirst + bitmapCount - 1),
              sectorsFrom(bitmapFirst, bitmapFirst + bitmapCount - 1));
        return;
    }
    int bitmap = ownerNamed("the bitmap");
    dosOwners.push_back(bitmap);
    for (unsigned s = bitmapFirst; s < bitmapFirst + bitmapCount; ++s) {
        claim(s, bitmap);
    }
}

int SpartaChecker::ownerNamed(const std::string& name, const std::string& file) {
    names.push_back(name);
    files.push_back(file);
    return static_cast<int>(names.size()) - 1;
}

// Pre: 1 <= s <= sectors.
void SpartaChecker::claim(unsigned s, int who) {
    if (owner[s] == nobody) {
        owner[s] = who;
    } else if (owner[s] == who) {
        error("sector-listed-twice", formatted("Sector %u is listed twice by %s", s, names[who].c_str()), {s}, who);
    } else {
        error("sector-shared", formatted("Sector %u belongs to %s and to %s", s, names[owner[s]].c_str(), names[who].c_str()),
              {s}, who);
    }
}

Chain SpartaChecker::walk(unsigned firstMap, int who) {
    Chain chain;
    const char* name = names[who].c_str();
    ++walkNo;
    for (unsigned map = firstMap; map != 0;) {
        if (map > sectors) {
            error("map-outside", formatted("The sector maps of %s lead to sector %u, outside the disk", name, map), {map},
                  who);
            chain.whole = false;
            break;
        }
        if (stamp[map] == walkNo) {
            error("map-loop", formatted("The sector maps of %s come round to sector %u again", name, map), {map}, who);
            chain.whole = false;
            break;
        }
        stamp[map] = walkNo;
        claim(map, who);
        chain.maps.push_back(map);
        if (!disk.ReadSect(static_cast<ushort>(map))) {
            error("map-unreadable", formatted("Sector %u, a sector map of %s, cannot be read", map, name), {map}, who);
            chain.whole = false;
            break;
        }
        const uchar* words = disk.SectorBuffer();
        for (unsigned e = 0; e < perMap; ++e) {
            unsigned s = readLe16(words + 2 * (sparta::mapFirstEntryWord + e));
            if (s > sectors) {
                error("map-outside", formatted("The sector map of %s lists sector %u, outside the disk", name, s), {map},
                      who);
            } else if (s != 0) {
                claim(s, who);
            }
            chain.entries.push_back(s);
        }
        map = readLe16(words + 2 * sparta::mapNextWord);
    }
    return chain;
}

// Every data sector but the last is full: a length of n bytes has exactly its
// first ceil(n / BPS) entries filled.
void SpartaChecker::checkLength(const Chain& chain, std::uint32_t length, int who) {
    std::size_t filled = 0;
    while (filled < chain.entries.size() && chain.entries[filled] != 0) {
        ++filled;
    }
    std::size_t end = chain.entries.size();
    while (end > filled && chain.entries[end - 1] == 0) {
        --end;
    }
    const char* name = names[who].c_str();
    const std::vector<unsigned> firstMap =
        chain.maps.empty() ? std::vector<unsigned>{} : std::vector<unsigned>{chain.maps.front()};
    if (end > filled) {
        warning("map-gap", formatted("The sector maps of %s leave data sector %zu empty before others", name, filled + 1),
                firstMap, who);
        return;
    }
    std::size_t needed = (std::size_t{length} + bps - 1) / bps;
    if (chain.whole && filled != needed) {
        warning("length-mismatch",
                formatted("The length of %s, %u bytes, needs %zu data sectors; its sector maps list %zu", name,
                          static_cast<unsigned>(length), needed, filled),
                firstMap, who);
    }
}

// The directory's bytes from its listed data sectors, up to the first one
// missing or unreadable.
std::vector<uchar> SpartaChecker::directoryBytes(const Chain& chain, int who) {
    std::vector<uchar> bytes;
    for (unsigned s : chain.entries) {
        if (s == 0 || s > sectors) {
            break;
        }
        if (!disk.ReadSect(static_cast<ushort>(s))) {
            error("directory-unreadable", formatted("Sector %u of %s cannot be read", s, names[who].c_str()), {s}, who);
            break;
        }
        bytes.insert(bytes.end(), disk.SectorBuffer(), disk.SectorBuffer() + bps);
    }
    return bytes;
}

void SpartaChecker::checkDirectory(const PendingDir& dir, std::deque<PendingDir>& pending) {
    Chain chain = walk(dir.map, dir.owner);
    std::vector<uchar> bytes = directoryBytes(chain, dir.owner);
    if (bytes.size() < sparta::headerLen) {
        error("directory-unreadable", formatted("The header of %s cannot be read", names[dir.owner].c_str()),
              chain.entries.empty() || chain.entries.front() == 0 ? std::vector<unsigned>{}
                                                                  : std::vector<unsigned>{chain.entries.front()},
              dir.owner);
        return;
    }
    std::uint32_t length = readLe24(bytes.data() + sparta::hdrLengthOfs);
    checkLength(chain, length, dir.owner);
    std::size_t end = std::min<std::size_t>(length, bytes.size());
    for (std::size_t o = sparta::headerLen; o + sparta::entryLen <= end; o += sparta::entryLen) {
        checkEntry(bytes.data() + o, static_cast<unsigned>((o - sparta::headerLen) / sparta::entryLen), dir, pending);
    }
}

void SpartaChecker::checkEntry(const uchar* entry, unsigned slot, const PendingDir& dir,
                               std::deque<PendingDir>& pending) {
    uchar status = entry[sparta::entStatusOfs];
    char compact[13];
    compactFName(compact, reinterpret_cast<const char*>(entry + sparta::entNameOfs),
                 reinterpret_cast<const char*>(entry + sparta::entExtOfs));
    std::string path = dir.path.empty() ? compact : dir.path + ">" + compact;
    std::string file = dir.file.empty() ? compact : dir.file + "/" + compact;
    if (!(status & sparta::stInUse)) {
        if ((status & sparta::stDeleted) && readLe16(entry + sparta::entMapOfs) != 0) {
            deleted.push_back({dir.map, slot, file, std::vector<uchar>(entry, entry + sparta::entryLen)});
        }
        return;
    }
    bool subDir = (status & sparta::stSubDir) != 0;
    int who = ownerNamed(subDir ? "the directory " + path : path, file);
    unsigned map = readLe16(entry + sparta::entMapOfs);
    if (map == 0 || map > sectors) {
        error(subDir ? "directory-outside" : "map-outside",
              formatted("The entry of %s names sector map %u, outside the disk", names[who].c_str(), map), {map}, who);
        return;
    }
    if (!subDir) {
        checkLength(walk(map, who), readLe24(entry + sparta::entLengthOfs), who);
    } else if (dirWalked[map]) {
        claim(map, who);  // one directory reached twice: its first map is shared
    } else {
        dirWalked[map] = true;
        pending.push_back({map, path, who, file});
    }
}

void SpartaChecker::checkBitmap() {
    if (!bitmapInside) {
        return;
    }
    std::vector<uchar> bits;
    for (unsigned i = 0; i < bitmapCount; ++i) {
        if (!disk.ReadSect(static_cast<ushort>(bitmapFirst + i))) {
            error("bitmap-unreadable", formatted("Sector %u of the bitmap cannot be read", bitmapFirst + i),
                  {bitmapFirst + i});
            return;
        }
        bits.insert(bits.end(), disk.SectorBuffer(), disk.SectorBuffer() + bps);
    }
    unsigned covered = static_cast<unsigned>(bits.size()) * 8 - 1;
    if (covered < sectors) {
        warning("bitmap-short", formatted("The bitmap holds sectors up to %u; the disk has %u", covered, sectors),
                sectorsFrom(covered + 1, sectors));
    }
    unsigned last = std::min(covered, sectors);
    unsigned markedFree = 0;
    marked.assign(sectors + 1, -1);
    std::vector<std::vector<unsigned>> freeButOwned(names.size());
    lost.clear();
    for (unsigned s = 1; s <= last; ++s) {
        bool free = (bits[s / 8] & sparta::bitmapMask(s)) != 0;
        markedFree += free ? 1 : 0;
        marked[s] = free ? 1 : 0;
        if (free && owner[s] != nobody) {
            freeButOwned[owner[s]].push_back(s);
        } else if (!free && owner[s] == nobody && s != sectors) {
            lost.push_back(s);
        }
    }
    for (std::size_t who = 0; who < names.size(); ++who) {
        tellRuns(freeButOwned[who], static_cast<int>(who));
    }
    tellRuns(lost, nobody);
    if (markedFree != freeCount) {
        warning("free-count-mismatch",
                formatted("The boot sector counts %u free sectors; the bitmap marks %u free", freeCount, markedFree),
                {1});
    }
}

// One finding for each run of consecutive sectors: marked free although who
// owns them, or (who = nobody) marked in use although nothing owns them.
void SpartaChecker::tellRuns(const std::vector<unsigned>& list, int who) {
    for (std::size_t i = 0; i < list.size();) {
        std::size_t j = i;
        while (j + 1 < list.size() && list[j + 1] == list[j] + 1) {
            ++j;
        }
        std::string where = i == j ? formatted("Sector %u", list[i]) : formatted("Sectors %u to %u", list[i], list[j]);
        const char* verb = i == j ? "is" : "are";
        if (who == nobody) {
            warning("sectors-lost", where + " " + verb + " marked in use but belong" + (i == j ? "s" : "") + " to nothing",
                    std::vector<unsigned>(list.begin() + i, list.begin() + j + 1));
        } else {
            error("sector-marked-free", where + " of " + names[who] + " " + verb + " marked free",
                  std::vector<unsigned>(list.begin() + i, list.begin() + j + 1), who);
        }
        i = j + 1;
    }
}

}  // namespace

std::vector<TFinding> CheckSpartaVolume(TSectorIO& io, TSectorCensus* census) {
    return SpartaChecker(io).run(census);
}
