// The raw volume and the signs of the DOSes whose files Korvan cannot read:
//  - DOS XE: sector 1 byte 0 'X' and bytes 6-8 a jump to 0x0730;
//  - Atari DOS 3: nine boot sectors (sector 1 byte 1), sector 16 bytes 0-13
//    zero and byte 15 0xA5;
//  - DOS 4: a VTOC (sector 360 on a disk of 720 sectors of 128 bytes, 515 on
//    1040) of byte 0 'R' or 'C', byte 2 zero and bytes 4-7 zero;
//  - LiteDOS: one boot sector and a VTOC of byte 0 0x40-0x7F with bytes 5-9
//    zero, or of byte 0 from 0x80 with "LiteDOS" in bytes 3-9.
#include "disk/rawvolume.h"

#include "tv/strformat.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr unsigned dos3InfoSector = 16;
constexpr uchar dos3Mark = 0xA5;
constexpr unsigned dos4Vtoc720 = 360;
constexpr unsigned dos4Vtoc1040 = 515;

bool zeros(const uchar* from, const uchar* to) {
    return std::all_of(from, to, [](uchar c) { return c == 0; });
}

bool dosXe(const uchar* s1) {
    return s1[0] == 'X' && s1[6] == 0x4C && s1[7] == 0x30 && s1[8] == 0x07;
}

bool dos3(TSectorIO& io, const uchar* s1) {
    uchar b[maxBPS];
    return s1[1] == 9 && io.PeekSect(dos3InfoSector, b) && zeros(b, b + 14) && b[15] == dos3Mark;
}

bool dos4(TSectorIO& io) {
    uchar v[maxBPS];
    unsigned at = io.MediumSectors() >= 1040 && io.GetBPS() == 128 ? dos4Vtoc1040 : dos4Vtoc720;
    return io.PeekSect(static_cast<ushort>(at), v) && (v[0] == 'R' || v[0] == 'C') && v[2] == 0 && zeros(v + 4, v + 8);
}

bool liteDos(TSectorIO& io, const uchar* s1) {
    uchar v[maxBPS];
    if (s1[1] != 1 || !io.PeekSect(360, v)) {
        return false;
    }
    return (v[0] >= 0x40 && v[0] < 0x80 && zeros(v + 5, v + 10)) ||
           (v[0] >= 0x80 && std::memcmp(v + 3, "LiteDOS", 7) == 0);
}

// What a disk holds when no DOS that Korvan knows is on it.
std::string foundOn(TSectorIO& io) {
    const unsigned held = io.HeldSectors();
    const unsigned sectors = io.MediumSectors();
    std::string dos = otherDosOf(io);
    if (!dos.empty()) {
        return dos + " disk: its files cannot be read";
    }
    uchar s1[maxBPS];
    if (held == 0 || !io.PeekSect(1, s1)) {
        return held < sectors ? formatted("The image holds %u of its %u sectors: no file system can be read", held,
                                          sectors)
                              : std::string("Sector 1 cannot be read: no file system can be told");
    }
    if (zeros(s1, s1 + io.GetBPS())) {
        return "No file system (sector 1 is empty)";
    }
    return "No DOS file system (a boot disk)";
}

}  // namespace

std::string otherDosOf(TSectorIO& io) {
    uchar s1[maxBPS];
    if (!io.PeekSect(1, s1)) {
        return "";
    }
    if (dosXe(s1)) return "DOS XE";
    if (dos3(io, s1)) return "Atari DOS 3";
    if (io.GetBPS() == 128 && dos4(io)) return "DOS 4";
    if (liteDos(io, s1)) return "LiteDOS";
    return "";
}

RawVolume::RawVolume(TSectorIO& io, TListing& l) : listing(l), found(foundOn(io)) {}

TConfidence RawVolume::Probe(TSectorIO& io) {
    return otherDosOf(io).empty() ? 1 : 95;
}

int RawVolume::ReadDir(int /*showDeleted*/, unsigned /*first*/) {
    listing.setName("MAIN");
    listing.first = 0;
    return 1;
}

TFileRead RawVolume::ReadFile(const TFile& /*file*/, TByteSink& /*out*/,
                              const std::function<void(std::uint32_t)>& /*progress*/) {
    return {0, TReadEnd::readFailed};
}
