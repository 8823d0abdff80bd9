// One SpartaDOS write operation as a whole: it changes the volume completely or
// not at all. While it runs, the first write of each sector keeps the bytes
// that the sector held before; when a sector cannot be read or written (or the
// operation gives up for another reason) those bytes are written back, newest
// first, and the volume parameters held in memory are restored. Sectors that the
// operation allocated and had not freed itself were free before it: their old
// bytes are nobody's and are not kept. Every write still goes to the disk at once.
#pragma once

#include "disk/spartavolume.h"

#include <memory>
#include <utility>
#include <vector>

struct SpartaVolume::SpartaUndo {
    std::vector<std::pair<ushort, std::vector<uchar>>> saved;  // in the order first written
    std::vector<bool> kept;                                    // by sector: saved, or allocated by this operation
    std::vector<bool> allocated;                               // by sector: allocated by this operation
    std::vector<bool> freed;                                   // by sector: freed by this operation
    TSpartaInfo sparta;
    ushort freeSect;
    bool failed = false;  // a sector could not be read or written, or the volume is damaged
};

// The outermost scope owns the record; scopes opened inside it (an allocation
// within a copy-in) join it, and only the outermost one decides. Unless it was
// committed, the outermost scope puts the volume back when it ends.
class SpartaVolume::SpartaScope {
public:
    explicit SpartaScope(SpartaVolume& d) : disk(d) {
        if (disk.spartaUndo == nullptr) {
            own = std::make_unique<SpartaUndo>();
            own->kept.assign(std::size_t{disk.maxSect} + 1, false);
            own->allocated.assign(std::size_t{disk.maxSect} + 1, false);
            own->freed.assign(std::size_t{disk.maxSect} + 1, false);
            own->sparta = disk.sparta;
            own->freeSect = disk.freeSect;
            disk.spartaUndo = own.get();
        }
    }
    ~SpartaScope() {
        if (own != nullptr) {
            disk.spartaUndo = nullptr;
            if (!committed) {
                disk.spartaRollback(*own);
            }
        }
    }
    SpartaScope(const SpartaScope&) = delete;
    SpartaScope& operator=(const SpartaScope&) = delete;

    // Keeps what the operation changed (an outermost scope; inside one, nothing).
    void commit() { committed = true; }
    bool failed() const { return disk.spartaUndo->failed; }

private:
    SpartaVolume& disk;
    std::unique_ptr<SpartaUndo> own;
    bool committed = false;
};
