// The checker of the DOS 2 family's disks (Atari DOS 2.0 and 2.5, MyDOS): what
// their file systems share is checked here, reading the disk itself through
// the sector access and decoding every link itself, and each file system's
// checker says what is its own: its VTOC, which sectors are the DOS's, which
// may be in use without an owner, a file's link form and the VTOC's counts.
//  - every directory (the main one at 361-368, subdirectories of 8 sectors
//    from their entries' first sectors) is read up to its end, and no entry in
//    use follows the end;
//  - a chain stays inside the disk, ends, and carries its slot as file number
//    where its form has one; its length is the entry's sector count;
//  - no sector belongs to two files, or to a file and the DOS's own sectors;
//  - the VTOC marks every sector of a file in use, and no other sector but
//    those that may be unowned.
// Errors put data at risk (sectors shared, a chain that leaves the disk, loops
// or crosses into another file, free bits on a file's sectors, entries hidden
// after the directory's end); warnings are the rest (sectors in use that
// belong to no file, title lines, counts).
#pragma once

#include "disk/fscheck.h"
#include "disk/volume.h"

#include <deque>
#include <string>
#include <vector>

class Dos2Checker {
public:
    explicit Dos2Checker(TSectorIO& d);
    virtual ~Dos2Checker() = default;
    Dos2Checker(const Dos2Checker&) = delete;
    Dos2Checker& operator=(const Dos2Checker&) = delete;

    // The findings; census, when given, receives what the check learnt.
    std::vector<TFinding> run(TSectorCensus* census = nullptr);

protected:
    // Loads the VTOC; false (after a finding) when it cannot be read.
    virtual bool loadVtoc() = 0;
    // 1 free, 0 in use, -1 when no bitmap describes s.
    virtual int isFree(unsigned s) const = 0;
    // The boot sectors, the VTOC and the main directory.
    virtual bool isSystem(unsigned s) const = 0;
    // In use without an owner and yet no fault.
    virtual bool mayBeUnowned(unsigned s) const = 0;
    // Whether a file of these flags links with 16 bits and no file number.
    virtual bool longLinks(uchar flags) const = 0;
    // The VTOC's counts against its bitmap.
    virtual void checkCounts() = 0;

    bool read(unsigned s);
    const uchar* sector() const { return disk.SectorBuffer(); }
    // A finding of the kind code (checkerCodes()) about sectors and file.
    void find(const char* code, const std::string& text, std::vector<unsigned> sectors = {},
              const std::string& file = "");
    void warn(const char* code, const std::string& text, std::vector<unsigned> sectors = {},
              const std::string& file = "");

    TSectorIO& disk;
    const unsigned maxSect;
    const unsigned bps;

private:
    struct Dir {
        unsigned first;
        std::string path;  // "" for the main directory, else "NAME/"
    };
    // The link bytes of the sector just read.
    TSectInfo link(bool long16) const;
    bool claim(unsigned s, const std::string& who, const std::string& file);
    void checkDirectories();
    void checkDirectory(const Dir& dir, std::deque<Dir>& pending, std::vector<bool>& seen);
    static std::string dirName(const Dir& dir);
    static std::string dirFile(const Dir& dir);
    void checkEntry(const Dir& dir, unsigned slot, const uchar* entry, std::deque<Dir>& pending,
                    std::vector<bool>& seen);
    void checkChain(const std::string& who, unsigned slot, uchar flags, unsigned start, unsigned count);
    void checkUnowned();
    void takeCensus(TSectorCensus& census) const;

    std::vector<std::string> owner;  // who holds each sector; empty for no one
    std::vector<std::string> ownerFile;  // the same as a finding's file
    std::vector<unsigned> lost;
    std::vector<TDeletedEntry> deleted;
    std::vector<TFinding> findings;
};
