// What SpartaDOS writing keeps in memory while the disk's command runs: the
// whole bitmap, the sectors that the volume's own structure holds, the count of
// free sectors that allocation can hand out, and what the operation under way
// allocated. An operation changes them in memory and writes the bitmap
// sectors and the boot sector that it changed once, at its end. They belong to
// one command: once the disk's write epoch moves on (another command, writes
// forgotten), they are read again.
#pragma once

#include "disk/spartavolume.h"

#include <cstdint>
#include <string>
#include <vector>

struct SpartaVolume::Tables {
    std::uint64_t epoch = 0;            // the disk's WriteEpoch when they were read
    std::vector<uchar> bitmap;          // every bitmap sector, one after another
    std::vector<bool> dirty;            // by bitmap sector: changed since written
    bool bootDirty = false;             // the free count or a search start changed
    std::vector<bool> reserved;         // by sector: the boot sectors, the bitmap, a directory
    std::uint32_t allocatable = 0;      // free sectors that allocation can hand out
    std::vector<bool> allocated;        // by sector: allocated by the operation under way
    std::vector<ushort> allocatedList;  // the same, to clear them when it ends
};

// One writing operation of the volume: the outermost one loads the tables (when
// they are not the command's) and, when it ends well, writes what it changed
// of them; operations within it join it. One that ends otherwise drops the
// tables, so that the next one reads them again from what the command then
// holds.
class SpartaVolume::Operation {
public:
    explicit Operation(SpartaVolume& v) : volume(v), outermost(v.operations++ == 0) {
        ready = volume.loadTables() != 0;
        if (ready && outermost) {
            volume.startOperation();
        }
    }
    ~Operation() {
        if (!finished) {
            Done(0);
        }
    }
    Operation(const Operation&) = delete;
    Operation& operator=(const Operation&) = delete;

    // The tables could be read: the operation may go on. Else Why says what
    // could not be read.
    bool Ready() const { return ready; }
    const std::string& Why() const { return volume.tablesWhy; }
    // Ends the operation with ok; 1 when it ended well and, outermost, its
    // tables reached the sectors.
    int Done(int ok) {
        finished = true;
        --volume.operations;
        if (!outermost) {
            return ok;
        }
        if (ok && ready && volume.flushTables()) {
            return 1;
        }
        volume.tables.reset();
        return 0;
    }

private:
    SpartaVolume& volume;
    bool outermost;
    bool ready = false;
    bool finished = false;
};
