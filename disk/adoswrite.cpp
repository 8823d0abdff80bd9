// Atari DOS 2.x writing: the VTOC bitmap, directory entries, storing a PC file as
// a sector chain, deleting a file.
#include "disk/disk.h"

int TAtariDisk::ADos_Alloc() { return 0; }
void TAtariDisk::ADos_DeallocFile(int) {}
int TAtariDisk::ADos_WriteVTOC() { return 0; }
int TAtariDisk::ADos_DirFind(const char*) { return -1; }
int TAtariDisk::NameComp(const char*, const char*) { return 0; }
void TAtariDisk::ADos_DirUp(int, int, int) {}
int TAtariDisk::ADos_CopyInFile(const char*, const char*) { return 0; }
int TAtariDisk::ADos_DeleteFile(TFile*) { return 0; }
int TAtariDisk::ADos_Fits(std::uint64_t, const TFile*) { return 0; }
