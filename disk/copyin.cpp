// Copy-in and delete, the layer above both file systems: it chooses Atari DOS 2.x
// or SpartaDOS and talks to the user.
#include "disk/disk.h"

int TAtariDisk::CopyInFile(const char*) { return 0; }
int TAtariDisk::DeleteFile(TFile*) { return 0; }
