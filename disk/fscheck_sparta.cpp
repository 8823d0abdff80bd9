// The checker for SpartaDOS volumes.
#include "disk/disk.h"
#include "disk/fscheck.h"

std::vector<std::string> CheckSpartaFileSystem(TAtariDisk&) {
    return {};
}
