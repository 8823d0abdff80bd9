#include "disk/blankdisk.h"

namespace {

constexpr unsigned bootFlagsOfs = 0;
constexpr unsigned bootCountOfs = 1;
constexpr unsigned bootLoadOfs = 2;
constexpr unsigned bootInitOfs = 4;
constexpr unsigned bootCodeOfs = 6;
constexpr unsigned bootLoad = 0x0700;
constexpr uchar opClc = 0x18;
constexpr uchar opRts = 0x60;

}  // namespace

void writeBlankBoot(uchar* b) {
    b[bootFlagsOfs] = 0;
    b[bootCountOfs] = 1;
    writeLe16(b + bootLoadOfs, bootLoad);
    writeLe16(b + bootInitOfs, bootLoad + bootCodeOfs + 1);
    b[bootCodeOfs] = opClc;
    b[bootCodeOfs + 1] = opRts;
}
