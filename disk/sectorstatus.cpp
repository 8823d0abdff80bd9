/*
 * Puts sector status into words, for one sector or as totals for a whole device. countSectorStatus
 * asks the device about each sector and addSectorStatus tallies the answers, which
 * sectorStatusSummary then turns into a line. Both texts take their wording and order from one
 * table of flags, so a new flag needs a row there as well as a counter and a place in the
 * summary's array.
 */
#include "disk/sectorstatus.h"

#include <iterator>

namespace {

struct FlagName {
    unsigned flag;
    const char* text;     // in one sector's status
    const char* counted;  // after a count of sectors
};

// The order of the rows is the order of the words in both texts.
constexpr FlagName flagNames[] = {
    {SectorFlags::missing, "missing", "missing"},
    {SectorFlags::weak, "weak bits", "with weak bits"},
    {SectorFlags::crcError, "CRC error", "with a CRC error"},
    {SectorFlags::deleted, "deleted", "deleted"},
    {SectorFlags::longSector, "long sector", "long"},
    {SectorFlags::driveError, "drive error", "with a drive error"},
};

void append(std::string& out, const std::string& part) {
    if (!out.empty()) out += ", ";
    out += part;
}

}  // namespace

std::string sectorStatusText(const TSectorStatus& status) {
    std::string out;
    for (const FlagName& f : flagNames) {
        if ((status.flags & f.flag) != 0) append(out, f.text);
    }
    // Neither 0 nor 1 copies is mentioned, so a missing sector reads just "missing".
    if (status.copies > 1) append(out, std::to_string(status.copies) + " copies");
    return out;
}

const TSectorStatusSource* sectorStatusOf(const TSectorDevice& device) {
    return dynamic_cast<const TSectorStatusSource*>(&device);
}

void addSectorStatus(TSectorStatusCounts& c, const TSectorStatus& s) {
    // Each comparison adds 0 or 1. A sector that is both weak and has a CRC error raises two
    // counters but unreadable only once, so the kinds can add up to more than unreadable.
    c.missing += (s.flags & SectorFlags::missing) != 0;
    c.crcError += (s.flags & SectorFlags::crcError) != 0;
    c.deleted += (s.flags & SectorFlags::deleted) != 0;
    c.weak += (s.flags & SectorFlags::weak) != 0;
    c.longSector += (s.flags & SectorFlags::longSector) != 0;
    c.driveError += (s.flags & SectorFlags::driveError) != 0;
    c.duplicated += s.copies > 1;
    c.unreadable += !s.Readable();
}

TSectorStatusCounts countSectorStatus(const TSectorDevice& device) {
    TSectorStatusCounts c;
    // n is wider than ushort so that the loop also ends when SectorCount() is 65535.
    for (unsigned n = 1; n <= device.SectorCount(); ++n) {
        addSectorStatus(c, device.SectorStatus(static_cast<ushort>(n)));
    }
    return c;
}

std::string sectorStatusSummary(const TSectorStatusCounts& counts) {
    // Must follow the order of flagNames, since the loop pairs the two by index.
    const unsigned byFlag[] = {counts.missing, counts.weak,       counts.crcError,
                               counts.deleted, counts.longSector, counts.driveError};
    std::string out;
    for (std::size_t i = 0; i < std::size(flagNames); ++i) {
        if (byFlag[i] != 0) append(out, std::to_string(byFlag[i]) + " " + flagNames[i].counted);
    }
    if (counts.duplicated != 0) append(out, std::to_string(counts.duplicated) + " with more than one copy");
    return out;
}
