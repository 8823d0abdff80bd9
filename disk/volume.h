// TVolume: one file system on a disk, over the sectors that the disk's facade
// (TAtariDisk) reads and writes. A volume owns everything that its file system
// keeps in memory (its tables, the directory it works in, the record of a
// write under way); nothing outside it reads them. The facade keeps the one
// sector buffer, the current sector and the listing that the windows show;
// every sector a volume reads or writes passes through the facade's ReadSect
// and WriteSect (TSectorIO), so that a layer placed under those two sees every
// transfer of every file system.
//
// What a disk can do is asked of its volume (Has, the features below), never of
// the kind of DOS. A new file system is one more volume with its probe and its
// checker, entered in the registry (volumes.h).
#pragma once

#include "disk/bytes.h"
#include "disk/filecoll.h"
#include "disk/namerules.h"
#include "disk/pctree.h"
#include "disk/sectordev.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct TAtariName;

// Decoded link bytes of a sector of a file whose sectors link to the next.
struct TSectInfo {
    ushort FileNo;     // file number from the link; 0 where links carry none
    ushort Next;       // next sector of the chain, 0 for none
    ushort UsedBytes;  // data bytes used in the sector
};

// The sectors of the disk as a volume reaches them: the facade's sector buffer
// and current sector. ReadSect and WriteSect are the one read and the one write
// path of every volume.
class TSectorIO {
public:
    virtual ~TSectorIO() = default;
    // Reads sector n into the buffer and makes it current; 1 on success.
    virtual int ReadSect(ushort n) = 0;
    // Writes the buffer to sector n; 1 when all of it reached the medium.
    virtual int WriteSect(ushort n) = 0;
    // Reads sector n into buf (BPS bytes) and leaves the buffer and the current
    // sector as they were (for the probes); through the same path as ReadSect.
    virtual int PeekSect(ushort n, uchar* buf) = 0;
    virtual uchar* SectorBuffer() = 0;
    virtual ushort GetCurSector() const = 0;
    virtual ushort GetBPS() const = 0;
    // The highest sector that may be read now (see LimitSectors).
    virtual ushort GetMaxSector() const = 0;
    // Sectors that the medium has, whatever a volume made of it, and those of
    // them that it really holds (fewer on an image cut short).
    virtual ushort MediumSectors() const = 0;
    virtual ushort HeldSectors() const = 0;
    // A volume smaller than its medium: sectors above n are not read.
    virtual void LimitSectors(ushort n) = 0;
    // The errno of the last write that failed; 0 while none has. A volume that
    // puts back what a failed operation wrote keeps the first error.
    virtual int GetWriteError() const = 0;
    virtual void SetWriteError(int err) = 0;
    // 1 while the sector buffer holds what the last read of the current sector gave.
    virtual int SectorBufferCurrent() const = 0;
    // A number that changes whenever the sectors may hold other than what a
    // volume's tables kept for its writing hold: at the start of every command
    // and whenever writes are forgotten. Tables kept for writing are read again
    // once it changed.
    virtual std::uint64_t WriteEpoch() const = 0;
};

// The directory listed last, as the windows and the commands see it. Filled by
// the volume's ReadDir; the facade empties it before every listing.
struct TListing {
    std::unique_ptr<TDirColl> entries;
    ushort fileCount = 0;  // slots counted up to the directory's end, listed or not
    char name[13] = {};    // at most 12 characters, always zero-terminated
    ushort first = 0;      // the directory's identity: first sector, or first sector map
    bool withDeleted = false;  // it shows deleted entries

    void setName(const char* n);
};

// What a disk can do; a volume has a set of them.
enum TVolumeFeature : unsigned {
    vfSectorMap = 0x01,      // a map of free and used sectors to show (the VTOC window)
    vfWrite = 0x02,          // files can be copied in and deleted
    vfSubdirs = 0x04,        // directories within directories
    vfDates = 0x08,          // entries carry a date and a time
    vfFileLinks = 0x10,      // each data sector links to the next of its file (Trace file)
    vfRemoveDirs = 0x20,     // an empty subdirectory is deleted as a file is
    vfByteLengths = 0x40,    // entries give lengths in bytes; else in sectors
    vfVolumeName = 0x80,     // the volume has a name of its own (Label)
};

// One fault that the checker found. Errors put data at risk; warnings are the
// rest. sectors and file name the places concerned, where they are known.
enum class TSeverity { error, warning };
struct TFinding {
    TSeverity severity;
    std::string code;               // the kind of fault, stable: see checkerCodes() (fscheck.h)
    std::string text;               // the sentence, in plain words
    std::vector<unsigned> sectors;  // the sectors concerned, in the order met; may be none
    std::string file;               // the file or directory concerned, its path on the disk
                                    // with '/' between directories, as stored; "" for none
};

// A fault of a kind that any write could spread (sectors two owners hold).
inline bool endangersWriting(const TFinding& f) {
    return f.code == "sector-shared" || f.code == "sector-listed-twice" || f.code == "directory-reached-twice";
}

// A deleted file given back (TVolume::Undelete).
struct TUndeleted {
    std::string name;      // the name it came back under, compact (NAME.EXT)
    bool renamed = false;  // its own name was another file's in its directory
    TRecovery recovery;    // what came back: the whole file, or its first sectors and the length they make
    std::string why;       // why it did not come back, when it did not
    bool told = false;     // the user has been told why already (a disk that may not be written)
};

// One change that a repair made (TVolume::Repair).
struct TRepairStep {
    std::string code;               // the kind of change, stable: see repairCodes() (fscheck.h)
    std::string text;               // the sentence, in plain words
    std::vector<unsigned> sectors;  // the sectors concerned, ascending; may be none
    std::string file;               // the file concerned, as a finding's; "" for none
};
struct TRepair {
    std::vector<TRepairStep> steps;  // what it changed, in the order made
    std::vector<TFinding> left;      // what the checker finds that it cannot mend
    std::string why;                 // why no repair could be made, when none could
    bool told = false;               // the user has been told why already
};

// Where the bytes of a file read from the disk go.
class TByteSink {
public:
    virtual bool write(const uchar* bytes, std::size_t n) = 0;

protected:
    ~TByteSink() = default;
};

enum class TReadEnd {
    done,         // the file's end was reached
    readFailed,   // a sector could not be read, or the file's sectors lead nowhere
    writeFailed,  // the sink refused bytes
};
struct TFileRead {
    std::uint32_t count;  // lengths in sectors: sectors read; in bytes: bytes copied
    TReadEnd end;
};

// The largest slot number and the largest length that an entry of the
// volume's directories can carry (in the unit of vfByteLengths): a listing
// makes its columns wide enough for them, so that no row is wider than another.
struct TEntryLimits {
    unsigned slot = 0;
    std::uint32_t length = 0;
};

// The info line's two rows for a sector.
struct TSectorDescription {
    std::string first;
    std::string second;
    bool continues = false;  // the sector's file goes on in a sector that can be read
};

class TVolume {
public:
    virtual ~TVolume() = default;

    // "Atari DOS 2.x", "SpartaDOS", "No DOS file system".
    virtual const char* Name() const = 0;
    // 'A' or 'S', the two kinds of the design; volumes of neither kind answer 'A'.
    virtual char DosType() const = 0;
    // What was found, in one line, where no file system could be read; "" else.
    virtual std::string Found() const { return ""; }
    // The volume's own name; "" when it has none.
    virtual std::string Label() const { return ""; }
    virtual unsigned Features() const = 0;
    bool Has(unsigned feature) const { return (Features() & feature) == feature; }

    // --- reading
    // Lists the directory whose identity is first (0: the main one) into the
    // listing given at construction, with deleted entries when showDeleted is 1.
    // 1 when listed; 0 when a directory sector cannot be read.
    virtual int ReadDir(int showDeleted, unsigned first) = 0;
    // The bytes of a file of the listing, from its first sector (or map) on.
    virtual TFileRead ReadFile(const TFile& file, TByteSink& out,
                               const std::function<void(std::uint32_t)>& progress) = 0;
    // The largest slot and length its entries can have; none for a volume
    // without directories.
    virtual TEntryLimits EntryLimits() const { return {}; }
    // An entry that holds no file: a title line that a disk menu wrote.
    virtual bool IsTitle(const TFile&) const { return false; }
    // An entry that holds a file or a directory that the DOS shows, closed or
    // open for writing: one marked in use, by default. A DOS whose entries say
    // so otherwise (a DOS 2.5 file above sector 719) answers for them.
    virtual bool IsInUse(const TFile& f) const { return (static_cast<uchar>(f.State) & fsInUse) != 0; }
    // Free sectors as the DOS shows them, and those that allocation can hand out.
    virtual unsigned FreeCount() const = 0;
    virtual unsigned Allocatable() { return 0; }
    // The link bytes of a sector just read (the current sector), for the info
    // line and Trace file.
    virtual void DecodeLinks(const uchar* /*sector*/, TSectInfo& /*info*/) const {}
    // The sector map (vfSectorMap): loads it again; whether it is loaded whole;
    // 1 when sector s is marked free in it, 0 when in use or not described.
    virtual int LoadMap() { return 0; }
    virtual int MapLoaded() const { return 0; }
    virtual int MapFree(unsigned /*s*/) const { return 0; }
    // 1 when sector n belongs to the main directory.
    virtual int IsDirectorySector(unsigned /*n*/) const { return 0; }
    // The info line's rows for the current sector; first empty when the volume
    // says nothing of it. links are the current sector's, listing the one listed.
    virtual bool DescribeSector(unsigned /*n*/, const TSectInfo& /*links*/, TSectorDescription& /*out*/) const {
        return false;
    }

    // --- writing (vfWrite); each operation changes the volume whole or not at all
    // Stores the PC file pcPath under name in the directory listed last;
    // *written receives the entry stored, whole or not. 1 when stored whole.
    virtual int CopyIn(const char* /*pcPath*/, const TAtariName& /*name*/, std::unique_ptr<TFile>* /*written*/) {
        return 0;
    }
    // The same for bytes held in memory (a file of another disk).
    virtual int CopyInBytes(const uchar* /*bytes*/, std::size_t /*n*/, const TAtariName& /*name*/,
                            std::unique_ptr<TFile>* /*written*/) {
        return 0;
    }
    virtual int Delete(TFile& /*file*/) { return 0; }
    // 1 when a PC file of bytes bytes fits, counting what deleting replaced
    // (or null) gives back; nothing is changed.
    virtual int Fits(std::uint64_t bytes, const TFile* replaced) { return Room(bytes, replaced).fits; }
    // The same with the figures: the sectors the file would take and those it
    // can have; a directory that has no room for one more entry is said so.
    struct TRoom {
        int fits = 0;
        std::uint64_t need = 0;
        std::uint64_t have = 0;
        bool noSlot = false;      // the directory cannot take another entry
        std::uint64_t longest = 0;  // the longest file an entry can hold, when the file is longer
        std::string unknown;        // why the room cannot be known (what of the disk cannot be read)
        bool told = false;          // the volume has told the user why it cannot be known
    };
    virtual TRoom Room(std::uint64_t /*bytes*/, const TFile* /*replaced*/) { return TRoom{}; }
    // The directory commands, on entries of the directory listed last; each
    // changes the volume whole or not at all, 1 when done, and leaves the
    // listing to be listed again. The caller has checked what the user may do
    // (the name's rules, a name that another entry has, a locked entry).
    // MakeDir: a new, empty subdirectory of the compact name (NAME.EXT) in the
    // listed directory (vfSubdirs). RemoveDir: an empty subdirectory. Rename:
    // the entry's name and extension, a subdirectory's own header too.
    // SetLocked: the DOS's lock flag (SpartaDOS: the protect bit).
    virtual int MakeDir(const char* /*name*/) { return 0; }
    virtual int RemoveDir(TFile& /*dir*/) { return 0; }
    virtual int Rename(TFile& /*file*/, const TAtariName& /*name*/) { return 0; }
    virtual int SetLocked(TFile& /*file*/, bool /*locked*/) { return 0; }
    // SetDate (vfDates): the entry's date and time, 3 bytes each as entries
    // store them (day, month, year in two digits; hour, minute, second).
    virtual int SetDate(TFile& /*file*/, const uchar* /*date*/, const uchar* /*time*/) { return 0; }
    // SetLabel (vfVolumeName): the volume's own name, at most 8 characters
    // that the caller has checked.
    virtual int SetLabel(const std::string& /*name*/) { return 0; }

    // --- getting files back (vfWrite): each changes the volume whole or not at all
    // Tells each deleted entry of the listing what of its file is still there
    // (TFile::Recovery): whole, partly (the sectors still its own) or lost.
    virtual void AssessDeleted() {}
    // Gives the deleted entry file of the listing its file back: whole, or,
    // with partial, what is left of one partly overwritten, its length then
    // what is left; under its own name, or a new one where a file of the
    // directory has that name now. Its sectors are marked in use and its flags
    // are those of a closed file. 1 when it came back; else out.why says why.
    virtual int Undelete(TFile& /*file*/, bool /*partial*/, TUndeleted& out) {
        out.why = "this file system keeps no deleted files";
        return 0;
    }
    // Mends what the checker finds that can be mended without changing any
    // file's data: sectors of files marked free are marked in use, sectors in
    // use that belong to nothing are given back (with salvage, chains of them
    // that look like files are kept as files FOUND001.DAT and on instead), the
    // free counts and a file's length in sectors are made those of the disk.
    // What cannot be mended is left as it is and told in out.left. 1 when the
    // repair is done (out.steps may be empty: nothing to mend); 0 when it
    // cannot be made at all (out.why).
    virtual int Repair(bool /*salvage*/, TRepair& out) {
        out.why = "this file system is not repaired";
        return 0;
    }
    // The rules of the names its entries take.
    virtual TNameRules NameRules() const { return {}; }
    // Whether a PC tree fits as a new subdirectory of the listed directory,
    // counted before anything is written (vfSubdirs): the sectors its
    // directories and files take against those that can be handed out, and
    // what no directory or file of this file system can hold. Nothing is changed.
    struct TTreeRoom {
        int fits = 0;
        std::uint64_t need = 0;  // sectors
        std::uint64_t have = 0;
        std::string why;  // what cannot be held at all, one sentence; "" for none
    };
    virtual TTreeRoom TreeRoom(const TPcTree& /*tree*/) { return TTreeRoom{}; }

    // After writes were forgotten (a command given up, a commit the medium
    // refused): the tables in memory are read again from the sectors.
    virtual void Reload() {}

    // --- checking: the file system held against itself, by a witness of its
    // own that reads the disk independently of the volume's reading code.
    virtual std::vector<TFinding> Check() = 0;
};
