// SpartaDOS writing, the volume's bookkeeping: the bitmap and the boot sector's
// counters, allocating and freeing sectors, the time stamp of an entry, and the
// record that lets a failed write operation put the volume back.
#include "disk/disk.h"

#include "disk/spartalayout.h"
#include "disk/spartamap.h"
#include "disk/spartascope.h"

#include <algorithm>
#include <cstring>
#include <ctime>

// ---- The operation's record --------------------------------------------------

int TAtariDisk::spartaRead(ushort n) {
    if (ReadSect(n)) {
        return 1;
    }
    spartaFail();
    return 0;
}

// Pre: SectBuf holds the new contents of sector n.
int TAtariDisk::spartaWrite(ushort n) {
    SpartaUndo* undo = spartaUndo;
    if (undo != nullptr && n < undo->kept.size() && !undo->kept[n]) {
        uchar contents[maxBPS];
        std::memcpy(contents, SectBuf, BPS);
        int read = ReadSect(n);
        if (read) {
            undo->saved.emplace_back(n, std::vector<uchar>(SectBuf, SectBuf + BPS));
            undo->kept[n] = true;
        }
        std::memcpy(SectBuf, contents, BPS);
        if (!read) {
            spartaFail();
            return 0;
        }
    }
    if (!WriteSect(n)) {
        spartaFail();
        return 0;
    }
    return 1;
}

void TAtariDisk::spartaFail() {
    if (spartaUndo != nullptr) {
        spartaUndo->failed = true;
    }
}

bool TAtariDisk::spartaAllocatedNow(ushort n) const {
    return spartaUndo != nullptr && n < spartaUndo->allocated.size() && spartaUndo->allocated[n];
}

// Writes back what the operation overwrote. The error of the write that failed
// stays the one to report, whatever these writes meet. An operation that gave
// up for another reason (no room) has written nothing that failed: a write
// that fails here is then the one to report, as the volume is not put back.
void TAtariDisk::spartaRollback(SpartaUndo& undo) {
    int failedWrite = writeErrno;
    for (auto it = undo.saved.rbegin(); it != undo.saved.rend(); ++it) {
        std::memcpy(SectBuf, it->second.data(), BPS);
        WriteSect(it->first);
    }
    if (failedWrite != 0) {
        writeErrno = failedWrite;
    }
    Sparta = undo.sparta;
    FreeSect = undo.freeSect;
}

// ---- The bitmap ---------------------------------------------------------------

// The highest sector that may be handed out, 0 when the bitmap does not lie
// inside the volume.
unsigned TAtariDisk::spartaLastAllocatable() const {
    unsigned maps = sparta::bitmapSectors(Sparta.num_bit_maps);
    unsigned first = Sparta.first_bit_map;
    if (MaxSect < 2 || first == 0 || first + maps - 1 > MaxSect) {
        return 0;
    }
    return std::min<unsigned>(MaxSect - 1u, sparta::bitmapBits(Sparta.num_bit_maps, BPS) - 1);
}

// The first free sector from start upwards, else from sector 1 up to start; 0
// when there is none (or a bitmap sector cannot be read, which fails the
// operation). On success SectBuf holds the bitmap sector of the sector found.
ushort TAtariDisk::spartaFindFree(ushort start) {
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
            unsigned index = sparta::bitmapSectorIndex(s, BPS);
            if (index != held) {
                if (!spartaRead(static_cast<ushort>(Sparta.first_bit_map + index))) {
                    return 0;
                }
                std::memcpy(bits, SectBuf, BPS);
                held = index;
            }
            if (bits[sparta::bitmapByteOfs(s, BPS)] & sparta::bitmapMask(s)) {
                std::memcpy(SectBuf, bits, BPS);
                return static_cast<ushort>(s);
            }
        }
    }
    return 0;
}

// Free sectors that may still be handed out; 0 when the bitmap cannot be read.
std::uint32_t TAtariDisk::spartaAllocatableFree() {
    unsigned last = spartaLastAllocatable();
    std::uint32_t count = 0;
    unsigned held = ~0u;
    for (unsigned s = 1; s <= last; ++s) {
        unsigned index = sparta::bitmapSectorIndex(s, BPS);
        if (index != held) {
            if (!ReadSect(static_cast<ushort>(Sparta.first_bit_map + index))) {
                return 0;
            }
            held = index;
        }
        if (SectBuf[sparta::bitmapByteOfs(s, BPS)] & sparta::bitmapMask(s)) {
            ++count;
        }
    }
    return count;
}

ushort TAtariDisk::Sparta_AllocSector(int dataFlag) {
    SpartaScope op(*this);
    ushort s = spartaFindFree(dataFlag ? Sparta.data_sect_1st : Sparta.dir_sect_1st);
    if (s == 0) {
        return 0;
    }
    ushort bitmapSector = static_cast<ushort>(Sparta.first_bit_map + sparta::bitmapSectorIndex(s, BPS));
    SectBuf[sparta::bitmapByteOfs(s, BPS)] &= static_cast<uchar>(~sparta::bitmapMask(s));
    if (!spartaWrite(bitmapSector) || !spartaRead(1)) {
        return 0;
    }
    unsigned free = readLe16(SectBuf + sparta::bootFreeOfs);
    free = free > 0 ? free - 1 : 0;
    ushort dataStart = dataFlag ? s : Sparta.data_sect_1st;
    ushort dirStart = dataFlag ? Sparta.dir_sect_1st : s;
    writeLe16(SectBuf + sparta::bootFreeOfs, free);
    writeLe16(SectBuf + sparta::bootDataSectOfs, dataStart);
    writeLe16(SectBuf + sparta::bootDirSectOfs, dirStart);
    if (!spartaWrite(1)) {
        return 0;
    }
    FreeSect = static_cast<ushort>(free);
    Sparta.data_sect_1st = dataStart;
    Sparta.dir_sect_1st = dirStart;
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
int TAtariDisk::spartaFreeSectors(std::vector<ushort> sectors) {
    unsigned limit = std::min<unsigned>(MaxSect, sparta::bitmapBits(Sparta.num_bit_maps, BPS) - 1);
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
        unsigned index = sparta::bitmapSectorIndex(s, BPS);
        ushort bitmapSector = static_cast<ushort>(Sparta.first_bit_map + index);
        if (!spartaRead(bitmapSector)) {
            return 0;
        }
        bool changed = false;
        for (; i < sectors.size() && sectors[i] <= limit && sparta::bitmapSectorIndex(sectors[i], BPS) == index; ++i) {
            uchar& byte = SectBuf[sparta::bitmapByteOfs(sectors[i], BPS)];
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
    unsigned free = std::min<unsigned>(readLe16(SectBuf + sparta::bootFreeOfs) + freed, 0xFFFF);
    writeLe16(SectBuf + sparta::bootFreeOfs, free);
    if (!spartaWrite(1)) {
        return 0;
    }
    FreeSect = static_cast<ushort>(free);
    return 1;
}

int TAtariDisk::Sparta_FreeSect(ushort s) {
    if (s == 0 || s > MaxSect || s >= sparta::bitmapBits(Sparta.num_bit_maps, BPS)) {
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
int TAtariDisk::spartaCollectChain(ushort map, std::vector<ushort>* sectors) {
    const unsigned perMap = sparta::entriesPerMap(BPS);
    std::vector<bool> met(std::size_t{MaxSect} + 1, false);
    while (map != 0) {
        if (map > MaxSect || met[map] || !spartaRead(map)) {
            spartaFail();
            return 0;
        }
        met[map] = true;
        sectors->push_back(map);
        for (unsigned e = 0; e < perMap; ++e) {
            unsigned s = readLe16(SectBuf + 2 * (sparta::mapFirstEntryWord + e));
            if (s != 0 && s <= MaxSect) {
                sectors->push_back(static_cast<ushort>(s));
            }
        }
        map = static_cast<ushort>(readLe16(SectBuf + 2 * sparta::mapNextWord));
    }
    return 1;
}

// The maps go with the data sectors: a deleted file leaves nothing in use.
int TAtariDisk::Sparta_ReleaseSectors(ushort map) {
    SpartaScope op(*this);
    std::vector<ushort> sectors;
    if (!spartaCollectChain(map, &sectors) || !spartaFreeSectors(std::move(sectors))) {
        return 0;
    }
    op.commit();
    return 1;
}

// Real disks keep the year's last two digits (17 for 2017).
void TAtariDisk::Sparta_UpdateTime(uchar* entry) {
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
