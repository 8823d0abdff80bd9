// The file-system checker: proves that a disk is consistent, for Atari DOS 2.x
// and SpartaDOS. It reads the disk through TAtariDisk::ReadSect and leaves the
// current sector, the sector buffer and the listing as they were.
//
// Findings are sentences in plain words, one per fault ("Sector 45 belongs to
// README.TXT and to GAME.COM"); an empty list means the disk is consistent.
#pragma once

#include <string>
#include <vector>

class TAtariDisk;

// By the disk's DOS type.
std::vector<std::string> CheckFileSystem(TAtariDisk& disk);
std::vector<std::string> CheckAdosFileSystem(TAtariDisk& disk);
std::vector<std::string> CheckSpartaFileSystem(TAtariDisk& disk);
