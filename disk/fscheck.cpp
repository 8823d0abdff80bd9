// The checker's entry: one file system or the other by the disk's DOS type.
#include "disk/fscheck.h"

#include "disk/disk.h"

std::vector<std::string> CheckFileSystem(TAtariDisk& disk) {
    return disk.GetDosType() == 'S' ? CheckSpartaFileSystem(disk) : CheckAdosFileSystem(disk);
}
