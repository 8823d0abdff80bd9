// The checker for Atari DOS 2.x disks.
#include "disk/disk.h"
#include "disk/fscheck.h"

std::vector<std::string> CheckAdosFileSystem(TAtariDisk&) {
    return {};
}
