// SpartaDOS writing, the volume's bookkeeping: the bitmap and the boot sector's
// counters, allocating and freeing sectors, the time stamp of an entry, and the
// record that lets a failed write operation put the volume back.
#include "disk/spartavolume.h"

#include "disk/spartalayout.h"
#include "disk/spartamap.h"
#include "disk/spartascope.h"

#include <algorithm>
#include <cstring>
#include <ctime>

// ---- The operation's record --------------------------------------------------

int SpartaVolume::spartaRead(ushort n) {
    if (io.ReadSect(n)) {
        return 1;
    }
    spartaFail();
    return 0;
}

// Pre: io.SectorBuffer() holds the new contents of sector n.
int SpartaVolume::spartaWrite(ushort n) {
    SpartaUndo* undo = spartaUndo;
    if (undo != nullptr && n < undo->kept.size() && !undo->kept[n]) {
        uchar contents[maxBPS];
        std::memcpy(contents, io.SectorBuffer(), bps);
        int read = io.ReadSect(n);
        if (read) {
            undo->saved.emplace_back(n, std::vector<uchar>(io.SectorBuffer(), io.SectorBuffer() + bps));
            undo->kept[n] = true;
        }
        std::memcpy(io.SectorBuffer(), contents, bps);
        if (!read) {
            spartaFail();
            return 0;
        }
    }
    if (!io.WriteSect(n)) {
        spartaFail();
        return 0;
    }
    return 1;
}

void SpartaVolume::spartaFail() {
    if (spartaUndo != nullptr) {
        spartaUndo->failed = true;
    }
}

bool SpartaVolume::spartaAllocatedNow(ushort n) const {
    return spartaUndo != nullptr && n < spartaUndo->allocated.size() && spartaUndo->allocated[n];
}

// Writes back what the operation overwrote. The error of the write that failed
// stays the one to report, whatever these writes meet. An operation that gave
// up for another reason (no room) has written nothing that failed: a write
// that fails here is then the one to report, as the volume is not put back.
void SpartaVolume::spartaRollback(SpartaUndo& undo) {
    int failedWrite = io.GetWriteError();
    for (auto it = undo.saved.rbegin(); it != undo.saved.rend(); ++it) {
        std::memcpy(io.SectorBuffer(), it->second.data(), bps);
        io.WriteSect(it->first);
    }
    if (failedWrite != 0) {
        io.SetWriteError(failedWrite);
    }
    sparta = undo.sparta;
    freeSect = undo.freeSect;
}

// ---- The bitmap ---------------------------------------------------------------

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

// The first free sector from start upwards, else from sector 1 up to start; 0
// when there is none (or a bitmap sector cannot be read, which fails the
// operation). On success io.SectorBuffer() holds the bitmap sector of the sector found.
ushort SpartaVolume::spartaFindFree(ushort start) {
    unsigned last = spartaLastAllocatable();
    if (last == 0) {
        spartaFail();
        return 0;
    }
    if (start < 1 || start > last) {
        start = 1;
    }
    uchar bits[maxBPS];
    unsigned held = ~0u;
    for (unsigned pass = 0; pass < 2; ++pass) {
        unsigned from = pass == 0 ? start : 1;
        unsigned to = pass == 0 ? last : start - 1u;
        for (unsigned s = from; s <= to; ++s) {
            unsigned index = sparta::bitmapSectorIndex(s, bps);
            if (index != held) {
                if (!spartaRead(static_cast<ushort>(sparta.first_bit_map + index))) {
                    return 0;
                }
                std::memcpy(bits, io.SectorBuffer(), bps);
                held = index;
            }
            if (bits[sparta::bitmapByteOfs(s, bps)] & sparta::bitmapMask(s)) {
                std::memcpy(io.SectorBuffer(), bits, bps);
                return static_cast<ushort>(s);
            }
        }
    }
    return 0;
}

// Free sectors that may still be handed out; 0 when the bitmap cannot be read.
std::uint32_t SpartaVolume::spartaAllocatableFree() {
    unsigned last = spartaLastAllocatable();
    std::uint32_t count = 0;
    unsigned held = ~0u;
    for (unsigned s = 1; s <= last; ++s) {
        unsigned index = sparta::bitmapSectorIndex(s, bps);
        if (index != held) {
            if (!io.ReadSect(static_cast<ushort>(sparta.first_bit_map + index))) {
                return 0;
            }
            held = index;
        }
        if (io.SectorBuffer()[sparta::bitmapByteOfs(s, bps)] & sparta::bitmapMask(s)) {
            ++count;
        }
    }
    return count;
}

ushort SpartaVolume::AllocSector(int dataFlag) {
    SpartaScope op(*this);
    ushort s = spartaFindFree(dataFlag ? sparta.data_sect_1st : sparta.dir_sect_1st);
    if (s == 0) {
        return 0;
    }
    ushort bitmapSector = static_cast<ushort>(sparta.first_bit_map + sparta::bitmapSectorIndex(s, bps));
    io.SectorBuffer()[sparta::bitmapByteOfs(s, bps)] &= static_cast<uchar>(~sparta::bitmapMask(s));
    if (!spartaWrite(bitmapSector) || !spartaRead(1)) {
        return 0;
    }
    unsigned free = readLe16(io.SectorBuffer() + sparta::bootFreeOfs);
    free = free > 0 ? free - 1 : 0;
    ushort dataStart = dataFlag ? s : sparta.data_sect_1st;
    ushort dirStart = dataFlag ? sparta.dir_sect_1st : s;
    writeLe16(io.SectorBuffer() + sparta::bootFreeOfs, free);
    writeLe16(io.SectorBuffer() + sparta::bootDataSectOfs, dataStart);
    writeLe16(io.SectorBuffer() + sparta::bootDirSectOfs, dirStart);
    if (!spartaWrite(1)) {
        return 0;
    }
    freeSect = static_cast<ushort>(free);
    sparta.data_sect_1st = dataStart;
    sparta.dir_sect_1st = dirStart;
    if (spartaUndo != nullptr && s < spartaUndo->allocated.size()) {
        spartaUndo->allocated[s] = true;
        if (!spartaUndo->freed[s]) {
            spartaUndo->kept[s] = true;
        }
    }
    op.commit();
    return s;
}

// Marks the sectors free: each bitmap sector is read and written once, and the
// boot sector's count rises by the sectors that were in use. Sectors outside
// the bitmap's range are passed over.
int SpartaVolume::spartaFreeSectors(std::vector<ushort> sectors) {
    unsigned limit = std::min<unsigned>(maxSect, sparta::bitmapBits(sparta.num_bit_maps, bps) - 1);
    if (spartaLastAllocatable() == 0) {
        spartaFail();
        return 0;
    }
    std::sort(sectors.begin(), sectors.end());
    sectors.erase(std::unique(sectors.begin(), sectors.end()), sectors.end());
    unsigned freed = 0;
    std::size_t i = 0;
    while (i < sectors.size()) {
        ushort s = sectors[i];
        if (s == 0 || s > limit) {
            ++i;
            continue;
        }
        unsigned index = sparta::bitmapSectorIndex(s, bps);
        ushort bitmapSector = static_cast<ushort>(sparta.first_bit_map + index);
        if (!spartaRead(bitmapSector)) {
            return 0;
        }
        bool changed = false;
        for (; i < sectors.size() && sectors[i] <= limit && sparta::bitmapSectorIndex(sectors[i], bps) == index; ++i) {
            uchar& byte = io.SectorBuffer()[sparta::bitmapByteOfs(sectors[i], bps)];
            uchar mask = sparta::bitmapMask(sectors[i]);
            if (!(byte & mask)) {
                byte = static_cast<uchar>(byte | mask);
                ++freed;
                changed = true;
                if (spartaUndo != nullptr && sectors[i] < spartaUndo->freed.size()) {
                    spartaUndo->freed[sectors[i]] = true;
                }
            }
        }
        if (changed && !spartaWrite(bitmapSector)) {
            return 0;
        }
    }
    if (freed == 0) {
        return 1;
    }
    if (!spartaRead(1)) {
        return 0;
    }
    unsigned free = std::min<unsigned>(readLe16(io.SectorBuffer() + sparta::bootFreeOfs) + freed, 0xFFFF);
    writeLe16(io.SectorBuffer() + sparta::bootFreeOfs, free);
    if (!spartaWrite(1)) {
        return 0;
    }
    freeSect = static_cast<ushort>(free);
    return 1;
}

int SpartaVolume::FreeSect(ushort s) {
    if (s == 0 || s > maxSect || s >= sparta::bitmapBits(sparta.num_bit_maps, bps)) {
        return 0;
    }
    SpartaScope op(*this);
    if (!spartaFreeSectors({s})) {
        return 0;
    }
    op.commit();
    return 1;
}

// Every sector of the chain from map: the maps and the data sectors that they
// list inside the volume. 0 when a map cannot be read, lies outside the volume
// or comes round again.
int SpartaVolume::spartaCollectChain(ushort map, std::vector<ushort>* sectors) {
    const unsigned perMap = sparta::entriesPerMap(bps);
    std::vector<bool> met(std::size_t{maxSect} + 1, false);
    while (map != 0) {
        if (map > maxSect || met[map] || !spartaRead(map)) {
            spartaFail();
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
    SpartaScope op(*this);
    std::vector<ushort> sectors;
    if (!spartaCollectChain(map, &sectors) || !spartaFreeSectors(std::move(sectors))) {
        return 0;
    }
    op.commit();
    return 1;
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
