// The in-memory model of a disk that the write sequences are checked against:
// which files each directory holds, with which bytes and in which slot, how many
// sectors are free, and what a copy-in or a delete should make of that, with the
// messages the user should see.
//
// The model knows the file systems only as their users do: a file of n bytes
// takes ceil(n / (BPS - 3)) sectors (at least one) on Atari DOS 2.x and MyDOS
// (whose subdirectories are 8 sectors of 64 slots), and
// ceil(n / BPS) data sectors with one sector map for every BPS / 2 - 2 of them
// (at least one) on SpartaDOS, whose directories are files of 23 bytes a slot
// after a 23-byte header. It starts from the disk's own listing and raw sectors
// (the directory slots, the bitmap, the chains of the files found), never from
// what the writers compute.
#pragma once

#include "disk/disk.h"
#include "disk/memdev.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace model {

using Bytes = std::vector<std::uint8_t>;

// One PC file of a copy-in command: its name on the PC, the Atari name it gets
// (compact form, "F03.DAT") and its bytes.
struct PcFile {
    std::string pcName;
    std::string atariName;
    Bytes bytes;
};

// What a command should answer and show.
struct Expectation {
    int result = 1;
    std::vector<std::string> messages;
};

struct ModelFile {
    Bytes bytes;
    unsigned slot = 0;
    std::uint32_t entryLength = 0;  // DOS 2.x: sectors; SpartaDOS: bytes
    unsigned freedCount = 0;        // sectors that deleting it adds to the free count
    unsigned freedAvailable = 0;    // and to those that a file may be given
};

// An entry of a DOS 2.x or MyDOS directory as the disk holds it: flags and the
// 11 bytes of the name's full form.
struct AdosSlot {
    uchar flags = 0;
    std::string full;
};

struct ModelDir {
    bool alive = true;
    int parent = -1;   // -1 for the main directory
    std::string name;  // compact, in the parent; empty for the main directory
    unsigned slotInParent = 0;
    ushort map = 0;              // SpartaDOS: its first sector map; MyDOS: its first sector; 0 for the main one
    std::uint32_t length = 0;    // SpartaDOS: header and slots, in bytes
    unsigned sectors = 0;        // SpartaDOS: its maps and data sectors; MyDOS: 8
    std::vector<bool> slotUsed;  // SpartaDOS: by slot
    std::vector<AdosSlot> adosSlots;  // DOS 2.x and MyDOS: the 64 slots
    std::map<std::string, ModelFile> files;
    std::map<std::string, int> subdirs;  // name -> index into dirs
};


class DiskModel {
public:
    // The model of the disk as it is now. d lists its main directory again;
    // false with *why when the disk is not one the model can follow.
    static bool FromDisk(TAtariDisk& d, const TMemoryDevice& dev, DiskModel* out, std::string* why);

    char dosType() const { return dosType_; }
    unsigned bps() const { return bps_; }
    // Data bytes of one sector of a file.
    unsigned bytesPerSector() const { return dosType_ == 'A' ? bps_ - 3 : bps_; }
    unsigned freeCount() const { return free_; }
    // Free sectors that a file may still be given.
    unsigned available() const { return available_; }
    const std::vector<ModelDir>& dirs() const { return dirs_; }
    // Sectors a file of n bytes takes.
    unsigned fileSectors(std::uint64_t n) const;

    // The copy-in command into directory dir of the PC files (processed in the
    // byte order of their PC names), answered Yes to every overwrite question
    // and OK to every "Continue ?".
    Expectation CopyIn(int dir, std::vector<PcFile> pcs);
    // Deleting the entry of that name (a file or, on SpartaDOS, a subdirectory):
    // 1 when it goes.
    int Delete(int dir, const std::string& name);

private:
    struct AddResult {
        bool stored = false;  // an entry was made
        bool whole = false;
        std::vector<std::string> messages;
    };

    AddResult addAdos(ModelDir& dir, const PcFile& pc);
    AddResult addSparta(ModelDir& dir, const PcFile& pc, std::uint32_t* firstFree);
    bool fitsInstead(const ModelFile& old, std::uint64_t bytes) const;
    int adosFindSlot(const ModelDir& dir, const std::string& full) const;
    unsigned spartaCost(std::uint64_t bytes) const;
    std::uint32_t spartaFirstFree(const ModelDir& dir) const;
    void forget(ModelDir& dir, const std::string& name);

    static bool adosFromDisk(TAtariDisk& d, const TMemoryDevice& dev, DiskModel* m, std::string* why);
    static bool spartaFromDisk(TAtariDisk& d, const TMemoryDevice& dev, DiskModel* m, std::string* why);
    static bool mydosFromDisk(TAtariDisk& d, const TMemoryDevice& dev, DiskModel* m, std::string* why);
    bool mydosListDir(TAtariDisk& d, const TMemoryDevice& dev, int index, std::vector<bool>& system,
                      const std::vector<uchar>& vtoc, std::string* why);
    bool spartaListDir(TAtariDisk& d, const TMemoryDevice& dev, int index, std::string* why);

    char dosType_ = 'A';
    unsigned bps_ = 128;
    unsigned maxSect_ = 0;
    unsigned free_ = 0;
    unsigned available_ = 0;
    bool mydos_ = false;
    std::vector<ModelDir> dirs_;
};

// The bytes of a listed file read back through the disk's readers; false when
// a read fails.
bool ReadBack(TAtariDisk& d, const TFile& f, Bytes* out);

// The compact name of a listed entry ("F03.DAT", "GAMES").
std::string CompactName(const TFile& f);

}  // namespace model
