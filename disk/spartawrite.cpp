// SpartaDOS writing, the volume's bookkeeping: the tables that writing keeps in
// memory (spartatables.h) with the sectors that the volume's structure holds,
// allocating and freeing sectors, and the time stamp of an entry.
//
// Allocation trusts no bitmap over the volume's own structure: the boot
// sectors, the bitmap sectors and every sector of every directory (its maps
// and its data sectors) are never handed out, whatever the bitmap says of them.
#include "disk/spartavolume.h"

#include "disk/spartalayout.h"
#include "disk/spartamap.h"
#include "disk/spartatables.h"
#include "disk/atarinames.h"
#include "tv/strformat.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <deque>

namespace {

// Sectors 1 to 3 hold the boot code on volumes of 128 and 256 bytes; byte 1 of
// the boot sector counts those it loads.
constexpr unsigned bootCodeSectors = 3;
constexpr unsigned bootCountOfs = 1;

}  // namespace

int SpartaVolume::spartaRead(ushort n) {
    return io.ReadSect(n);
}

// Pre: io.SectorBuffer() holds the new contents of sector n.
int SpartaVolume::spartaWrite(ushort n) {
    return io.WriteSect(n);
}

// ---- The tables ---------------------------------------------------------------

// The highest sector that may be handed out, 0 when the bitmap does not lie
// inside the volume.
unsigned SpartaVolume::spartaLastAllocatable() const {
    unsigned maps = sparta::bitmapSectors(sparta.num_bit_maps);
    unsigned first = sparta.first_bit_map;
    if (maxSect < 2 || first == 0 || first + maps - 1 > maxSect) {
        return 0;
    }
    return std::min<unsigned>(maxSect - 1u, sparta::bitmapBits(sparta.num_bit_maps, bps) - 1);
}

bool SpartaVolume::bitFree(unsigned s) const {
    return (tables->bitmap[s / 8] & sparta::bitmapMask(s)) != 0;
}

void SpartaVolume::setBit(unsigned s, bool free) {
    uchar& byte = tables->bitmap[s / 8];
    const uchar mask = sparta::bitmapMask(s);
    byte = static_cast<uchar>(free ? byte | mask : byte & ~mask);
    tables->dirty[sparta::bitmapSectorIndex(s, bps)] = true;
}

// Read once for the command: the boot sector's counters, every bitmap sector,
// the sectors of the volume's structure, and the count of those free sectors
// that can be handed out. 0 when the bitmap lies outside the volume or cannot
// be read.
int SpartaVolume::loadTables() {
    if (tables != nullptr && tables->epoch == io.WriteEpoch()) {
        return 1;
    }
    tables.reset();
    tablesWhy.clear();
    if (!ReadBootSectors()) {
        tablesWhy = "The boot sector cannot be read";
        return 0;
    }
    const unsigned last = spartaLastAllocatable();
    if (last == 0) {
        tablesWhy = "The bitmap lies outside the volume";
        return 0;
    }
    auto t = std::make_unique<Tables>();
    const unsigned count = sparta::bitmapSectors(sparta.num_bit_maps);
    t->bitmap.resize(std::size_t{count} * bps);
    t->dirty.assign(count, false);
    for (unsigned i = 0; i < count; ++i) {
        if (!io.ReadSect(static_cast<ushort>(sparta.first_bit_map + i))) {
            tablesWhy = formatted("Sector %u of the bitmap cannot be read", sparta.first_bit_map + i);
            return 0;
        }
        std::memcpy(t->bitmap.data() + std::size_t{i} * bps, io.SectorBuffer(), bps);
    }
    t->allocated.assign(std::size_t{maxSect} + 1, false);
    tables = std::move(t);
    if (!findReserved()) {
        tables.reset();
        return 0;
    }
    std::uint32_t free = 0;
    for (unsigned s = 1; s <= last; ++s) {
        free += bitFree(s) && !tables->reserved[s] ? 1 : 0;
    }
    tables->allocatable = free;
    tables->epoch = io.WriteEpoch();
    return 1;
}

void SpartaVolume::startOperation() {
    for (ushort s : tables->allocatedList) {
        tables->allocated[s] = false;
    }
    tables->allocatedList.clear();
}

// 0 when the boot sector or a directory cannot be read whole: what it holds is
// not known, so nothing may be handed out.
int SpartaVolume::findReserved() {
    std::vector<bool>& held = tables->reserved;
    held.assign(std::size_t{maxSect} + 1, false);
    uchar boot[maxBPS];
    if (!io.PeekSect(1, boot)) {
        tablesWhy = "The boot sector cannot be read";
        return 0;
    }
    const unsigned bootCount = std::max<unsigned>(bps < 512 ? bootCodeSectors : 1, boot[bootCountOfs]);
    for (unsigned s = 1; s <= bootCount && s <= maxSect; ++s) {
        held[s] = true;
    }
    const unsigned maps = sparta::bitmapSectors(sparta.num_bit_maps);
    for (unsigned s = sparta.first_bit_map; s < sparta.first_bit_map + maps && s <= maxSect; ++s) {
        held[s] = true;
    }
    return walkDirectories(held);
}

// Every directory that the main one leads to: the maps and the data sectors of
// each. A map outside the volume or one met before ends that directory's walk;
// 0 when a sector of a directory cannot be read (what it holds is not known).
int SpartaVolume::walkDirectories(std::vector<bool>& held) {
    const unsigned perMap = sparta::entriesPerMap(bps);
    std::vector<bool> walked(std::size_t{maxSect} + 1, false);
    struct Pending {
        ushort map;
        std::string name;
    };
    std::deque<Pending> pending{{sparta.main_sect_map, "MAIN"}};
    uchar words[maxBPS];
    auto unreadable = [&](const Pending& dir) {
        tablesWhy = formatted("The directory %s cannot be read (its sector map %u)", dir.name.c_str(),
                              static_cast<unsigned>(dir.map));
        return 0;
    };
    while (!pending.empty()) {
        const Pending dirAt = pending.front();
        const ushort first = dirAt.map;
        pending.pop_front();
        std::uint32_t listed = 0;  // data sectors that the maps list from the first one on
        bool gap = false;
        for (unsigned map = first; map != 0 && map <= maxSect && !walked[map];) {
            walked[map] = true;
            held[map] = true;
            if (!io.PeekSect(static_cast<ushort>(map), words)) {
                return unreadable(dirAt);
            }
            for (unsigned e = 0; e < perMap; ++e) {
                const unsigned s = readLe16(words + 2 * (sparta::mapFirstEntryWord + e));
                if (s != 0 && s <= maxSect) {
                    held[s] = true;
                    listed += gap ? 0 : 1;
                } else {
                    gap = true;
                }
            }
            map = readLe16(words + 2 * sparta::mapNextWord);
        }
        uchar header[sparta::headerLen];
        if (first == 0 || first > maxSect) {
            continue;
        }
        std::vector<uchar> dir;
        if (!ReadFileChunk(first, sparta::headerLen, 0, sparta::headerLen, header)) {
            return unreadable(dirAt);
        }
        // A length that runs past the sectors the maps list (as some writers
        // leave it: the checker warns of it) is read as far as they go, as the
        // listing reads it; a sector listed that cannot be read is unknown.
        const std::uint32_t length = std::min<std::uint32_t>(
            readLe24(header + sparta::hdrLengthOfs) & sparta::maxDirLength, listed * std::uint32_t{bps});
        if (!readDirectory(first, length, &dir)) {
            return unreadable(dirAt);
        }
        for (std::size_t o = sparta::headerLen; o + sparta::entryLen <= dir.size(); o += sparta::entryLen) {
            const uchar status = dir[o + sparta::entStatusOfs];
            const unsigned map = readLe16(dir.data() + o + sparta::entMapOfs);
            if ((status & sparta::stInUse) && (status & sparta::stSubDir) && map != 0 && map <= maxSect &&
                !walked[map]) {
                char name[13];
                compactFName(name, reinterpret_cast<const char*>(dir.data() + o + sparta::entNameOfs),
                             reinterpret_cast<const char*>(dir.data() + o + sparta::entExtOfs));
                pending.push_back({static_cast<ushort>(map), name});
            }
        }
    }
    return 1;
}

// The bitmap sectors and the boot sector as far as the operation changed them.
int SpartaVolume::flushTables() {
    Tables& t = *tables;
    for (std::size_t i = 0; i < t.dirty.size(); ++i) {
        if (!t.dirty[i]) {
            continue;
        }
        std::memcpy(io.SectorBuffer(), t.bitmap.data() + i * bps, bps);
        if (!spartaWrite(static_cast<ushort>(sparta.first_bit_map + i))) {
            return 0;
        }
        t.dirty[i] = false;
    }
    if (!t.bootDirty) {
        return 1;
    }
    if (!spartaRead(1)) {
        return 0;
    }
    writeLe16(io.SectorBuffer() + sparta::bootFreeOfs, freeSect);
    writeLe16(io.SectorBuffer() + sparta::bootDataSectOfs, sparta.data_sect_1st);
    writeLe16(io.SectorBuffer() + sparta::bootDirSectOfs, sparta.dir_sect_1st);
    if (!spartaWrite(1)) {
        return 0;
    }
    t.bootDirty = false;
    return 1;
}

bool SpartaVolume::allocatedNow(ushort n) const {
    return tables != nullptr && n < tables->allocated.size() && tables->allocated[n];
}

// ---- Allocating and freeing ---------------------------------------------------------

// The first free sector from the search start of its kind upwards, else from
// sector 1 up to that start, that the volume's structure does not hold; 0 when
// there is none. The start of that kind moves to the sector found.
ushort SpartaVolume::allocate(int dataFlag) {
    const unsigned last = spartaLastAllocatable();
    if (tables == nullptr || last == 0) {
        return 0;
    }
    unsigned start = dataFlag ? sparta.data_sect_1st : sparta.dir_sect_1st;
    if (start < 1 || start > last) {
        start = 1;
    }
    const std::vector<uchar>& bits = tables->bitmap;
    auto search = [&](unsigned from, unsigned to) -> unsigned {
        for (unsigned s = from; s <= to; ++s) {
            if (s % 8 == 0 && bits[s / 8] == 0) {
                s += 7;  // a byte of sectors in use
            } else if (bitFree(s) && !tables->reserved[s]) {
                return s;
            }
        }
        return 0;
    };
    unsigned s = search(start, last);
    if (s == 0 && start > 1) {
        s = search(1, start - 1);
    }
    if (s == 0) {
        return 0;
    }
    setBit(s, false);
    freeSect = freeSect > 0 ? freeSect - 1 : 0;
    --tables->allocatable;
    (dataFlag ? sparta.data_sect_1st : sparta.dir_sect_1st) = static_cast<ushort>(s);
    tables->bootDirty = true;
    tables->allocated[s] = true;
    tables->allocatedList.push_back(static_cast<ushort>(s));
    return static_cast<ushort>(s);
}

ushort SpartaVolume::AllocSector(int dataFlag) {
    Operation op(*this);
    const ushort s = op.Ready() ? allocate(dataFlag) : 0;
    return op.Done(s != 0) ? s : 0;
}

// Marks the sectors free; the boot sector's count rises by the sectors that
// were in use. Sectors outside the bitmap's range are passed over.
int SpartaVolume::spartaFreeSectors(std::vector<ushort> sectors) {
    const unsigned limit = std::min<unsigned>(maxSect, sparta::bitmapBits(sparta.num_bit_maps, bps) - 1);
    const unsigned last = spartaLastAllocatable();
    if (tables == nullptr || last == 0) {
        return 0;
    }
    std::sort(sectors.begin(), sectors.end());
    sectors.erase(std::unique(sectors.begin(), sectors.end()), sectors.end());
    for (ushort s : sectors) {
        if (s == 0 || s > limit || bitFree(s)) {
            continue;
        }
        setBit(s, true);
        freeSect = std::min<unsigned>(freeSect + 1, 0xFFFF);
        tables->bootDirty = true;
        if (s <= last && !tables->reserved[s]) {
            ++tables->allocatable;
        }
    }
    return 1;
}

// Pre: the tables are loaded. Sectors marked free are marked in use (those
// that the file system has), counted as spartaFreeSectors counts them.
void SpartaVolume::spartaTakeSectors(const std::vector<ushort>& sectors) {
    const unsigned limit = std::min<unsigned>(maxSect, sparta::bitmapBits(sparta.num_bit_maps, bps) - 1);
    const unsigned last = spartaLastAllocatable();
    for (ushort s : sectors) {
        if (s == 0 || s > limit || !bitFree(s)) {
            continue;
        }
        setBit(s, false);
        freeSect = freeSect > 0 ? freeSect - 1 : 0;
        tables->bootDirty = true;
        if (s <= last && !tables->reserved[s] && tables->allocatable > 0) {
            --tables->allocatable;
        }
    }
}

int SpartaVolume::FreeSect(ushort s) {
    if (s == 0 || s > maxSect || s >= sparta::bitmapBits(sparta.num_bit_maps, bps)) {
        return 0;
    }
    Operation op(*this);
    return op.Done(op.Ready() && spartaFreeSectors({s}));
}

// Every sector of the chain from map: the maps and the data sectors that they
// list inside the volume. 0 when a map cannot be read, lies outside the volume
// or comes round again.
int SpartaVolume::spartaCollectChain(ushort map, std::vector<ushort>* sectors) {
    const unsigned perMap = sparta::entriesPerMap(bps);
    std::vector<bool> met(std::size_t{maxSect} + 1, false);
    while (map != 0) {
        if (map > maxSect || met[map] || !spartaRead(map)) {
            return 0;
        }
        met[map] = true;
        sectors->push_back(map);
        for (unsigned e = 0; e < perMap; ++e) {
            unsigned s = readLe16(io.SectorBuffer() + 2 * (sparta::mapFirstEntryWord + e));
            if (s != 0 && s <= maxSect) {
                sectors->push_back(static_cast<ushort>(s));
            }
        }
        map = static_cast<ushort>(readLe16(io.SectorBuffer() + 2 * sparta::mapNextWord));
    }
    return 1;
}

// The maps go with the data sectors: a deleted file leaves nothing in use.
int SpartaVolume::ReleaseSectors(ushort map) {
    Operation op(*this);
    std::vector<ushort> sectors;
    return op.Done(op.Ready() && spartaCollectChain(map, &sectors) && spartaFreeSectors(std::move(sectors)));
}

// After writes were forgotten: the parameters and the listed directory's
// length and free slot as the sectors hold them now.
void SpartaVolume::Reload() {
    tables.reset();
    ReadBootSectors();
    uchar header[sparta::headerLen];
    if (listing.first == 0 || !ReadFileChunk(listing.first, sparta::headerLen, 0, sparta::headerLen, header)) {
        return;
    }
    sparta.dl = static_cast<ushort>(readLe24(header + sparta::hdrLengthOfs) & 0xFFFF);
    findFirstFree();
}

// The listed directory's last free slot, as a listing finds it.
void SpartaVolume::findFirstFree() {
    std::vector<uchar> dir;
    readDirectory(listing.first, sparta.dl, &dir);
    sparta.firstfree = 0;
    for (std::size_t o = sparta::headerLen; o + sparta::entryLen <= dir.size(); o += sparta::entryLen) {
        if (!(dir[o + sparta::entStatusOfs] & sparta::stInUse)) {
            sparta.firstfree = static_cast<ushort>(o);
        }
    }
}

// Real disks keep the year's last two digits (17 for 2017).
void SpartaVolume::UpdateTime(uchar* entry) {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    uchar* date = entry + sparta::entDateOfs;
    uchar* time = entry + sparta::entTimeOfs;
    date[0] = static_cast<uchar>(local.tm_mday);
    date[1] = static_cast<uchar>(local.tm_mon + 1);
    date[2] = static_cast<uchar>(local.tm_year % static_cast<int>(sparta::yearsPerCentury));
    time[0] = static_cast<uchar>(local.tm_hour);
    time[1] = static_cast<uchar>(local.tm_min);
    time[2] = static_cast<uchar>(local.tm_sec);
}
