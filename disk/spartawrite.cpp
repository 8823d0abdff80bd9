// SpartaDOS writing: the bitmap and the boot sector's counters, sector maps, file
// chunks, storing a PC file, adding a file to a directory and deleting one.
#include "disk/disk.h"

ushort TAtariDisk::Sparta_AllocSector(int) { return 0; }
int TAtariDisk::Sparta_FreeSect(ushort) { return 0; }
int TAtariDisk::Sparta_ReleaseSectors(ushort) { return 0; }
int TAtariDisk::Sparta_ExpandMap(ushort, std::uint32_t, std::uint32_t) { return 0; }
int TAtariDisk::Sparta_WriteFileChunk(ushort, std::uint32_t, std::uint32_t, std::uint32_t, const uchar*) { return 0; }
int TAtariDisk::Sparta_CopyInFile(ushort*, std::uint32_t* length, int, int, const char*) {
    *length = 0;
    return 0;
}
void TAtariDisk::Sparta_UpdateTime(uchar*) {}
int TAtariDisk::Sparta_AddFile(const char*, const char*) { return 0; }
int TAtariDisk::Sparta_DeleteFile(TFile*) { return 0; }
int TAtariDisk::Sparta_Fits(std::uint64_t, const TFile*) { return 0; }
