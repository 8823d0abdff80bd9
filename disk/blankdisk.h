// Blank disks: empty, freshly formatted data disks (no DOS files on them) that
// Korvan makes itself. One table holds every format it can make; each is either
// shipped as a template file of TEMPLATE/ (made at build time from this table) or
// made when it is chosen, as the large volumes are, so that no file of zeros is
// shipped. The template chooser and kvdisk new both take their formats from here.
//
// FORMAT    disk                                          free sectors
// dos2-sd   Atari DOS 2.0S, 720 sectors of 128 bytes      707
// dos2-dd   Atari DOS 2.0D, 720 sectors of 256 bytes      707
// dos25-ed  Atari DOS 2.5, 1040 sectors of 128 bytes      1010 (707 + 303 above 720)
// mydos-sd  MyDOS, 720 sectors of 128 bytes               708
// mydos-dd  MyDOS, 720 sectors of 256 bytes               708
// mydos-hd  MyDOS, 65535 sectors of 256 bytes             65491
// sparta-sd SpartaDOS, 720 sectors of 128 bytes           713
// sparta-dd SpartaDOS, 720 sectors of 256 bytes           713
// sparta-hd SpartaDOS, 65535 sectors of 256 bytes         65497
// sdx-720   SpartaDOS X, 720 sectors of 512 bytes         715
// sdx-512   SpartaDOS X, 65535 sectors of 512 bytes       65515 (32 MB)
//
// The structures are those of adoslayout.h, mydoslayout.h and spartalayout.h,
// which the readers, the writers and the checker share; each file system's own
// file formats its disks. The boot sectors hold a boot
// record of a few bytes of our own that loads one sector and returns at once.
#pragma once

#include "disk/bytes.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

// A disk being formatted: sectors that were never touched are zeros and take no
// memory, so a volume of 65535 sectors costs only the sectors it sets.
class TBlankDisk {
public:
    TBlankDisk(unsigned bps, unsigned sectors) : bps_(bps), sectors_(sectors) {}

    unsigned bps() const { return bps_; }
    unsigned sectors() const { return sectors_; }
    // The bytes of sector n, made zero at the first use. Pre: 1 <= n <= sectors().
    uchar* sector(unsigned n);
    // The bytes of sector n, or null for a sector that is all zeros.
    const uchar* stored(unsigned n) const;

private:
    unsigned bps_;
    unsigned sectors_;
    std::map<unsigned, std::vector<uchar>> set_;
};

struct TBlankFormat {
    const char* name;          // as kvdisk new takes it: "sparta-hd"
    const char* templateName;  // the template's file name: "SPARTAHD.ATR"
    unsigned bps;
    unsigned sectors;
    bool shipped;  // a file of TEMPLATE/, made at build time; else made when chosen
    void (*format)(TBlankDisk& disk);
};

// The formats of each file system, as its own files make them (adosformat.cpp,
// mydosformat.cpp, spartaformat.cpp).
std::vector<TBlankFormat> adosBlankFormats();
std::vector<TBlankFormat> mydosBlankFormats();
std::vector<TBlankFormat> spartaBlankFormats();
// The boot code of the blank disks: where it begins in sector 1, and the 6502
// instructions it uses.
namespace bootcode {
constexpr unsigned offset = 6;
constexpr uchar clc = 0x18;
constexpr uchar rts = 0x60;
constexpr uchar jmp = 0x4C;
}  // namespace bootcode
// The boot record at the start of sector 1: one sector to load at load, init
// its initialisation address; the code from byte 6 on is the caller's. Returns
// the sector's bytes.
uchar* writeBootRecord(TBlankDisk& d, unsigned load, unsigned init);

// Every format, in the order kvdisk's help names them.
const std::vector<TBlankFormat>& blankFormats();
// The format of that name (as kvdisk new takes it), or null.
const TBlankFormat* findBlankFormat(const std::string& name);
// The format whose template file has that name in any letter case, or null.
const TBlankFormat* findBlankTemplate(const std::string& fileName);

// The bytes of the ATR image of the format: its header, then every sector.
std::uint64_t blankImageSize(const TBlankFormat& f);
// Formats the disk and hands the image to write in pieces, in order; false as soon
// as write returns false.
bool writeBlankImage(const TBlankFormat& f, const std::function<bool(const uchar* data, std::size_t n)>& write);
