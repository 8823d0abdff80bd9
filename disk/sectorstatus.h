// What a medium knows about a sector beyond its bytes. Images of copy-protected
// disks (ATX, PRO) record, for each sector number, every copy that the drive's
// controller found on the track and the status it gave: a sector can be missing,
// carry a CRC error, a deleted data mark or weak (changing) bits, or be there
// more than once. The devices of those images answer TSectorStatusSource beside
// TSectorDevice; a device without such knowledge answers nothing, and its sectors
// are plain.
//
// Reading a sector gives the copy a drive would return first; a sector whose copy
// is flagged (SectorFlags::unreadable) fails to read, as it fails on a real drive,
// with the copy's stored bytes in the buffer (zeros when none are stored).
#pragma once

#include "disk/sectordev.h"

#include <cstdint>
#include <string>

// The status in the words the windows and kvdisk show, the flags first and the
// count of copies last: "weak bits, CRC error, 2 copies"; "" for a plain sector.
std::string sectorStatusText(const TSectorStatus& status);

// The side interface of a device that keeps every copy of each sector (its
// status is the device's own SectorStatus).
class TSectorStatusSource {
public:
    virtual ~TSectorStatusSource() = default;

    // Fills the device's BytesPerSector() bytes of buf with copy k of sector n,
    // k from 0 to copies - 1 in the order the track holds them (which is not
    // always the order in which a drive reads them; CopyStatus says which one
    // reading gives), and returns its flags in *flags. 1 when the copy exists
    // and has data; 0 otherwise, buf then zeros.
    virtual int ReadCopy(ushort n, unsigned k, uchar* buf, unsigned* flags) const = 0;
    // The copy that reading sector n gives; 0 when it has no copies.
    virtual unsigned ChosenCopy(ushort n) const = 0;
};

// The device's status source, or null when it keeps no status.
const TSectorStatusSource* sectorStatusOf(const TSectorDevice& device);

// How many of sectors 1..SectorCount() have each kind of status, as `kvdisk info`
// counts them.
struct TSectorStatusCounts {
    unsigned missing = 0;
    unsigned crcError = 0;
    unsigned deleted = 0;
    unsigned weak = 0;
    unsigned longSector = 0;
    unsigned driveError = 0;
    unsigned duplicated = 0;  // sectors with more than one copy
    unsigned unreadable = 0;  // sectors that fail to read, whatever the cause

    bool Any() const { return unreadable != 0 || duplicated != 0; }
};
TSectorStatusCounts countSectorStatus(const TSectorDevice& device);
// Counts one sector's status.
void addSectorStatus(TSectorStatusCounts& counts, const TSectorStatus& status);
// "3 missing, 1 with a CRC error, 2 with 2 or more copies"; "" when there is nothing to say.
std::string sectorStatusSummary(const TSectorStatusCounts& counts);
