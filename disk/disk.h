// TAtariDisk: the one opened Atari disk, the facade that every other part of the
// system reaches the disk through. It holds exactly one sector in memory (the
// sector buffer), the number of that sector, the directory listed last and the
// volume: the file system that the registry found on the disk (volumes.h),
// which owns every table of it. The design's operations (ReadDir, CopyInFile,
// ADos_*, Sparta_*) delegate to the volume; every sector that a volume reads or
// writes passes through ReadSect and WriteSect here. Operations return 1 for
// success and 0 for failure; failures that the user must hear of are shown
// through putMessage where they are met.
#pragma once

#include "disk/bytes.h"
#include "disk/filecoll.h"
#include "disk/floppy.h"
#include "disk/sectordev.h"
#include "disk/sectorstatus.h"
#include "disk/spartainfo.h"
#include "disk/volume.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

enum eDiskType : ushort {
    dtNoDisk = 0,     // construction failed; the object is only destroyed
    dtRealDisk = 1,   // a diskette in a PC drive
    dtDiskImage = 2,  // an image file
};

struct TCopiedFile;
class TBusyWindow;
struct TPcSource;

class AdosVolume;
class SpartaVolume;
class TAskingDiskette;
class TCommitStep;
class TDisketteDevice;
class TWriteBack;

// The Atari DOS 2.x VTOC table and the slots of a directory.
constexpr unsigned vtocTableLen = 1280;
constexpr unsigned dirEntryCount = 64;

class TAtariDisk : public TSectorIO {
public:
    // Opens an image file: read-write, else read-only when access is denied. On
    // failure a message has been shown and the object converts to false. A
    // command that did not finish on it (its journal is there) is rolled back
    // first, before anything reads it, and that is said in one line; an image
    // that cannot be rolled back is opened read-only.
    explicit TAtariDisk(const char* path);
    // A disk on the given device, its geometry the device's and its file system
    // decided as for an image file; name stands for the disk in messages. The
    // device is a medium in memory: a command's writes reach it at the
    // command's end, and a failure among them puts back what the earlier ones
    // changed. A null device, or one whose sectors are not 128, 256 or 512
    // bytes, gives an object that converts to false.
    explicit TAtariDisk(std::unique_ptr<TSectorDevice> device, const char* name = "");
    // The same with the step that commits the commands' writes to it (a test
    // medium kept with a rollback journal: commit.h, journal.h).
    TAtariDisk(std::unique_ptr<TSectorDevice> device, std::unique_ptr<TCommitStep> step, const char* name);
    // Opens the diskette in PC drive `drive` (0 = A:, 1 = B:) through
    // openDisketteService: the simulated drive when KORVAN_FLOPPY_SIM names a
    // medium file, else the floppy driver. Always converts to true, even when no
    // sector could be read; the drive's name ("/dev/fd0") stands for the disk.
    explicit TAtariDisk(uchar drive);
    // The same on a given drive; a null drive gives an object that converts to
    // false. The drive's parameter table is set to the Atari format here and
    // restored by the destructor.
    TAtariDisk(std::unique_ptr<TDisketteService> drive, uchar driveNo);
    ~TAtariDisk() override;
    TAtariDisk(const TAtariDisk&) = delete;
    // The device of the image file at path, as the path constructor opens it:
    // read-write, else read-only; null once the failure has been shown (an
    // image cut short is said to be so here, once).
    static std::unique_ptr<TSectorDevice> openImage(const char* path);
    TAtariDisk& operator=(const TAtariDisk&) = delete;

    // Sector access. ReadSect makes n current only when the read succeeds.
    int ReadSect(ushort n) override;
    // 1 while the sector buffer holds what the last read of the current sector
    // gave (edits aside); 0 after a read that failed on the medium, which leaves
    // the buffer as the failure did: written back, it would replace the sector.
    int SectorBufferCurrent() const override { return bufferCurrent; }
    // Makes n the current sector for the windows: read as ReadSect reads it, and
    // made current also when the medium knows the sector cannot be read (its
    // status: missing, a CRC error, weak bits..., beyond the end of an image cut
    // short), the buffer then holding what the failed read gave (the stored
    // bytes, or zeros) and SectorBufferCurrent() 0. 1 when n is current.
    int GoToSector(ushort n);
    // The sector after (before) the current one, as GoToSector takes it.
    int ReadNext();
    int ReadPrev();
    // Writes the sector buffer to sector n. 0 when n is out of range, the image
    // is read-only or the write did not reach the file whole (see GetWriteError).
    // Within a command (TWriteCommand) the write is part of it; outside one it
    // is a command of its own, on the medium when WriteSect returns 1.
    int WriteSect(ushort n) override;

    // What the open command (and, in a dry run, every command so far) has
    // changed: the sector numbers in ascending order.
    std::vector<ushort> ChangedSectors() const;
    // The sectors written through WriteSect since the last call, ascending,
    // each once, whether they are kept or not.
    std::vector<ushort> TakeWrittenSectors();
    // A dry run from now on: every command runs as it would and keeps its
    // writes in memory, where reads see them, and nothing reaches the medium:
    // the disk's one transaction is never committed.
    void KeepWritesInMemory();
    bool KeepsWritesInMemory() const { return dryRun; }

    // The disk's file system: what it can do is asked of it (TVolume::Has).
    TVolume& Volume() const { return *volume; }
    // 'A' or 'S' as the design has them; a volume of neither kind answers 'A'.
    char GetDosType() const { return volume->DosType(); }
    ushort GetCurSector() const override { return CurrentSector; }
    ushort GetMaxSector() const override { return MaxSect; }
    ushort GetBPS() const override { return BPS; }
    // The sectors that the medium has, and those it really holds: an image cut
    // short holds fewer, is opened read-only and fails reads of the others.
    ushort MediumSectors() const override;
    ushort HeldSectors() const override;
    // "ATR", "XFD", "diskette", "memory": the kind of the medium.
    const char* GetImageKind() const;
    // What the medium knows of sector n besides its bytes (missing from an
    // image cut short).
    TSectorStatus GetSectorStatus(ushort n) const {
        return device != nullptr ? device->SectorStatus(n) : missingSector;
    }
    // The medium keeps a status of its sectors worth showing: an ATX or PRO
    // image, or an image cut short.
    bool KeepsSectorStatus() const;
    // How many of the medium's sectors have each status (sectorstatus.h).
    TSectorStatusCounts CountSectorStatus() const;
    const uchar* GetSectCont() const { return SectBuf; }
    // Bytes 0 to BPS - 1 of the sector; any other index reads 0 and stores nothing.
    uchar GetSectByte(int i) const { return i >= 0 && i < BPS ? SectBuf[i] : 0; }
    void setSectByte(int i, uchar b) {
        if (i >= 0 && i < BPS) SectBuf[i] = b;
    }
    eDiskType GetDiskType() const { return DiskType; }
    int DiskInserted() const { return DiskType != dtNoDisk ? 1 : 0; }
    explicit operator bool() const { return DiskInserted() != 0; }
    TDirColl* GetDir() const { return listing.entries.get(); }
    const char* GetDirName() const { return listing.name; }
    // The listing shows deleted entries, on a volume that can give their files
    // back (each told what it still has of its file: TFile::Recovery).
    bool ListsDeleted() const { return listing.withDeleted && volume->Has(vfWrite); }
    ushort GetFree() const { return static_cast<ushort>(volume->FreeCount()); }
    ushort GetFileCount() const { return listing.fileCount; }
    ushort GetDirSect() const { return listing.first; }
    // The Atari DOS 2.x VTOC table as loaded (zeros on other volumes) and the
    // SpartaDOS volume parameters (zeros on other volumes).
    const uchar* GetVTOC() const;
    const TSpartaInfo& GetSparta() const;
    const TSectInfo& GetSectInfoRec() const { return SectInfo; }
    const char* GetImageName() const { return imgFileName.c_str(); }

    // Writing commands ask first and report once: a read-only image refuses
    // every write; a failed write leaves its errno until ClearWriteError.
    int IsReadOnly() const { return device == nullptr || device->IsReadOnly() || recoveryFailed ? 1 : 0; }
    int GetWriteError() const override { return writeErrno; }
    void SetWriteError(int err) override { writeErrno = err; }
    void ClearWriteError() { writeErrno = 0; }
    // A command that a failed write ended says so once and clears the error: an
    // image here (ReportWriteError), a diskette in the dialog that its drive's
    // error opened, which the user has answered already (unless the diskette
    // could not be put back as it was, which is said here).
    void ReportFailedWrite();
    // Shows "Error %d: Cannot write image file %s" for the last failed write;
    // a command whose writes could not be put back when it failed says so in
    // the journal's own words (it is restored when the disk is opened again),
    // as does a medium that another program is writing; on a medium of a kind
    // that is never written (ATX, PRO, DCM), that kind's refusal.
    void ReportWriteError() const;

    // The sector buffer, the current sector, its link information and whether
    // the buffer is the sector's (SectorBufferCurrent), for one that reads the
    // disk for its own ends (the checker) and puts them back after.
    struct TSectorState {
        uchar buf[maxBPS];
        ushort current;
        TSectInfo info;
        int bufferCurrent;
    };
    TSectorState SaveSectorState() const {
        TSectorState st{};
        std::copy(SectBuf, SectBuf + maxBPS, st.buf);
        st.current = CurrentSector;
        st.info = SectInfo;
        st.bufferCurrent = bufferCurrent;
        return st;
    }
    void RestoreSectorState(const TSectorState& st) {
        std::copy(st.buf, st.buf + maxBPS, SectBuf);
        CurrentSector = st.current;
        SectInfo = st.info;
        bufferCurrent = st.bufferCurrent;
    }

    // Number of sector reads asked of the medium since opening (for measurements).
    std::uint64_t GetSectorReads() const { return sectorReads; }

    // Prints the main directory (deleted entries left out, the listing replaces
    // the one held) on printer, the settings value Drukarka/Urzadzenie: a device
    // or file path, opened for appending, or "|command", a command line that
    // gets the bytes on its standard input. 1 when printed, 0 when the user
    // cancelled, at "Prepare printer" or at "Error : Printer is not ready".
    int PrintDir(const char* printer);

    // The findings of the volume's checker; the sector buffer, the current
    // sector and its links are put back as they were.
    std::vector<TFinding> CheckVolume();
    // The info line's rows for the current sector; false when the volume says
    // nothing of its sectors.
    bool DescribeCurrentSector(TSectorDescription& out) const;

    // Reading, for every volume: lists a directory (firstSector 0: the main one).
    int ReadDir(int showDeleted, int firstSector);
    // Atari DOS 2.x reading. ReadVTOC loads another volume's sector map (MyDOS's
    // VTOC), where it has one.
    int ReadVTOC();
    // 1 while the VTOC table holds a whole VTOC: the last ReadVTOC succeeded.
    // After a failed one the table keeps what was copied, and the views show
    // every sector as in use.
    int VTOCLoaded() const { return volume->MapLoaded(); }
    int UsedSect(ushort s) const;
    ushort GetNextFileSect() const { return SectInfo.Next; }
    int TraceFile();
    ushort GetFileNo() const;
    ushort GetUsedBytes() const;
    int InDirectory() const;
    void SetDirName(const char* name) { listing.setName(name); }

    // SpartaDOS reading.
    int Sparta_ReadBootSectors();
    int Sparta_ReadDir(int showDeleted, int firstSector);
    int Sparta_ReadFileChunk(ushort map, std::uint32_t length, std::uint32_t offset,
                             std::uint32_t count, uchar* buf);
    int Sparta_CopyOutFile(ushort map, std::uint32_t length, int text, int toFile,
                           const char* path);
    static void Sparta_NormalizeFn(const char* src, char* name, char* ext);

    // Copy-in and delete for both file systems: CopyInFile copies every PC file
    // that matches pattern (wildcards in its last component) into the directory
    // listed last; DeleteFile deletes one entry of the listing. Each is one
    // command (see TWriteCommand): its writes reach the medium together at its
    // end or not at all. A PC file that does not fit, or whose copy fails, is
    // refused whole before anything of it is written; the files copied whole
    // before it stay. An overwrite deletes the old file and writes the new one
    // as one step: when the new one cannot be written, the old one stays.
    int CopyInFile(const char* pattern);
    // The same for the one PC file pcPath, which takes the Atari name that a PC
    // file named pcName would get; 1 when it was copied whole.
    int CopyInFileAs(const char* pcPath, const char* pcName);
    // The same for PC files given one by one, in the order given, into the
    // listed directory; a later file of an Atari name that an earlier one took
    // is an overwrite of it. 1 when every file was copied whole.
    int CopyInFiles(const std::vector<TPcSource>& sources);
    int DeleteFile(TFile* file);
    // Gives the deleted entry file of the listing its file back (TVolume::
    // Undelete), as one command: kept only when the checker finds nothing on
    // the disk afterwards that it did not find before; else forgotten and
    // file left as it was. 1 when it came back; else out.why says why.
    int UndeleteFile(TFile& file, bool partial, TUndeleted& out);
    // Mends what the checker finds that can be mended (TVolume::Repair), as
    // one command: kept only when the checker afterwards finds none of it and
    // nothing it did not find before; else forgotten. out.left is what the
    // checker finds afterwards (before, when nothing was kept). 1 when done.
    int RepairDisk(bool salvage, TRepair& out);
    // 1 when files may be copied in and deleted: the volume writes files, the
    // medium may be written, and the checker finds no sector shared between
    // files or with the DOS's own sectors ("The disk has errors: ... Writing
    // could destroy files."); else 0 once the user has been told why. Within a
    // command the disk is checked once.
    int MayWriteFiles();

    // The directory commands, on the directory listed last; each is one
    // command, tells why it refuses or fails and gives 0, 1 when done, and
    // leaves the listing to be listed again. Names are typed by the user and
    // taken by the volume's rules (namerules.h); a name that another entry of
    // the directory has is refused, as is a locked entry for renaming and
    // removing. MakeDirectory makes an empty subdirectory (a volume with
    // subdirectories only), RemoveDirectory removes an empty one, RenameEntry
    // renames a file or a directory, LockEntry sets or clears its lock.
    int MakeDirectory(const char* typed);
    int RemoveDirectory(TFile* dir);
    int RenameEntry(TFile* file, const char* typed);
    int LockEntry(TFile* file, bool locked);
    // The PC directory pcDir as a new subdirectory of the directory listed
    // last, with its files and subdirectories (treecopy.cpp): refused whole,
    // once told why, before anything is written where it cannot be copied as
    // it is or does not fit; one command. The listing is the directory's again.
    int CopyInTree(const char* pcDir);
    // The entries of tree (its files and subdirectories in its order, with the
    // locks and dates they keep) into the directory listed last itself, as on a
    // new disk made of a PC directory; refused whole, once told why, before
    // anything is written where they cannot all be copied; one command.
    int CopyInTreeEntries(const TPcTree& tree);
    // The volume's own name (a volume with one: vfVolumeName), at most 8
    // characters that the caller has checked; one command.
    int SetVolumeLabel(const std::string& name);

    // Atari DOS 2.x writing, used by the copy-in and delete commands.
    int ADos_Alloc();
    int ADos_WriteVTOC();
    int ADos_DirFind(const char* name);
    int ADos_DeleteFile(TFile* file);
    // 1 when a PC file of bytes bytes fits on the disk, counting the sectors that
    // replaced (an entry about to be deleted for the overwrite, or null) frees,
    // and a directory slot for it; nothing is changed.
    int ADos_Fits(std::uint64_t bytes, const TFile* replaced);

    // SpartaDOS writing, used by the copy-in and delete commands. Pre: the
    // directory to change is the one listed last. An operation that fails puts
    // back what it had written; a write that failed leaves its error for the
    // command to report (GetWriteError), and nothing here shows a message but
    // the reason why a PC file cannot be opened. The bitmap is every bitmap
    // sector of the volume, in the order of spartalayout.h.
    ushort Sparta_AllocSector(int dataFlag);
    int Sparta_FreeSect(ushort s);
    // Frees every sector of the chain: the maps and the data sectors they list.
    int Sparta_ReleaseSectors(ushort map);
    int Sparta_ExpandMap(ushort map, std::uint32_t length, std::uint32_t added);
    int Sparta_WriteFileChunk(ushort map, std::uint32_t length, std::uint32_t offset, std::uint32_t count,
                              const uchar* buf);
    // Stores the PC file pcPath as the file whose first map is *map (0: a new
    // file); *length receives the bytes stored. 1 when the whole PC file was stored.
    int Sparta_CopyInFile(ushort* map, std::uint32_t* length, int text, int fromFile, const char* pcPath);
    static void Sparta_UpdateTime(uchar* entry);
    // The SpartaDOS halves of CopyInFile (one PC file into the listed directory,
    // name in the "%-8s%-3s" comparison form) and of DeleteFile; 1 on success.
    // Sparta_AddFile gives 0 when the file was not stored whole: a volume that
    // filled up keeps the part stored as a file of that length; any other
    // failure leaves the volume as it was. Sparta_DeleteFile refuses a
    // subdirectory that still lists a file, and an entry that the disk no
    // longer holds where the listing found it.
    int Sparta_AddFile(const char* pcPath, const char* name);
    int Sparta_DeleteFile(TFile* file);
    // As ADos_Fits, for a SpartaDOS volume (data sectors, sector maps, and room
    // in the listed directory).
    int Sparta_Fits(std::uint64_t bytes, const TFile* replaced);

    // TSectorIO, for the volumes.
    int PeekSect(ushort n, uchar* buf) override;
    uchar* SectorBuffer() override { return SectBuf; }
    void LimitSectors(ushort n) override;
    std::uint64_t WriteEpoch() const override { return epoch; }

private:
    friend class TWriteCommand;
    friend class TCopyInCommand;
    // A medium and its commit step, as opening an image file gives them.
    struct TOpenedMedium {
        std::unique_ptr<TSectorDevice> device;
        std::unique_ptr<TCommitStep> step;
    };
    TAtariDisk(TOpenedMedium opened, const char* name);
    static TOpenedMedium openImageWithJournal(const char* path);
    // Puts the layers over the medium: the commit step, the rollback of what
    // an earlier command left, the write-back layer.
    void attachMedium(std::unique_ptr<TSectorDevice> medium, std::unique_ptr<TCommitStep> commitStep);
    void beginCommand();
    int endCommand(int ok);
    void afterFailure();
    void noteCommit();
    int refuseDamagedDisk();
    void ClrBuffer();
    void SetCurSector(ushort n) { CurrentSector = n; }
    void SetDriveType(eDiskType t) { DiskType = t; }
    AdosVolume* ados() const;
    SpartaVolume* sparta() const;
    void openVolumeOfDisk();

    // The one read and the one write of the medium: every sector that anything
    // reads or writes goes through them, to the write-back layer.
    int readMedium(ushort n, uchar* buf);
    int writeMedium(ushort n, const uchar* buf);

    // The diskette (diskette.cpp).
    void useAtariParams();
    void restoreDriveParams();
    // The printout after its first line end, one piece per line (printdir.cpp).
    std::vector<std::string> printedListing() const;

    // The directory commands' steps (dircommands.cpp).
    TFile* listedByName(const TAtariName& name, const TFile* except) const;
    bool nameForEntry(const char* typed, TAtariName* name);
    int runCommand(const std::function<int()>& work);
    int copyTree(const TPcTree& tree, TBusyWindow& busy);
    int copyEntries(const TPcTree& tree, ushort first, const std::string& dirName, TBusyWindow& busy);
    int stampEntries(const TPcTree& tree, ushort first, const std::string& dirName);

    // Copy-in, its steps (copyin.cpp).
    class TNameIndex;
    int copyAll(const std::vector<TPcSource>& sources, bool ask);
    int copyOneFile(const char* path, const char* pcName, TNameIndex& names, std::vector<TCopiedFile>& copied);
    void refuseReadOnly();
    void refuseKind() const;

    uchar SectBuf[maxBPS];
    signed char DriveNo;
    // The layers, from the medium up: the diskette (the device then asks about
    // its failures over it), the device, the commit step, the write-back layer.
    std::unique_ptr<TDisketteDevice> disketteDevice;
    std::unique_ptr<TSectorDevice> device;  // the medium; null when none could be opened
    std::unique_ptr<TCommitStep> step;
    std::unique_ptr<TWriteBack> layer;
    TAskingDiskette* askingDrive = nullptr;
    std::string imgFileName;
    eDiskType DiskType;
    TListing listing;
    ushort CurrentSector;
    TSectInfo SectInfo;
    ushort MaxSect;
    ushort BPS;
    std::unique_ptr<TVolume> volume;  // never null
    int bufferCurrent;
    int writeErrno;
    std::uint64_t sectorReads;
    // Changes at every command's start and at every abort: a volume's tables
    // kept for a command are read again (TSectorIO::WriteEpoch).
    std::uint64_t epoch = 1;
    // The last failed commit's words and whether it put the medium back.
    std::string commitText;
    bool commitRestored = true;
    bool recoveryFailed = false;
    bool dryRun = false;
    int filesVerdict = -1;  // the checker's word on the open command writing files: 1 yes, 0 no, -1 not asked
    std::vector<bool> written;        // by sector: written since TakeWrittenSectors
    std::vector<ushort> writtenList;  // the same sectors, in the order first written
    // The diskette only: its drive (owned by the device), the drive's parameter
    // table as found.
    TDisketteService* diskDrive = nullptr;
    uchar orgDPT[dptLen] = {};
};

// One writing command of the user's (Ins, Del, F2, kvdisk put): the sectors it
// writes are one transaction of the disk, on the medium, all of them, when the
// outermost command finishes well, and none of them otherwise. A command
// within a command is one step of it: finished well, its writes wait for the
// outer one; given up, they are forgotten and the outer one goes on (the files
// copied before stay). Whenever writes are forgotten, or the medium refuses
// them, the volume reads its tables again, so that it holds what the medium
// (or the outer command) holds.
class TWriteCommand {
public:
    explicit TWriteCommand(TAtariDisk& d) : disk(d), open(true) { disk.beginCommand(); }
    ~TWriteCommand() {
        if (open) disk.endCommand(0);
    }
    TWriteCommand(const TWriteCommand&) = delete;
    TWriteCommand& operator=(const TWriteCommand&) = delete;

    // ok 1 keeps the writes: the outermost command commits them, and a commit
    // that fails leaves its errno for the command to report (GetWriteError).
    // ok 0 forgets them. Returns 1 when they are kept, 0 otherwise.
    int Finish(int ok) {
        open = false;
        return disk.endCommand(ok);
    }

private:
    TAtariDisk& disk;
    bool open;
};

// A copy-in command whose PC files come one by one (kvdisk put, which tells of
// each): one command from construction to Finish, a later file of an Atari
// name that an earlier one took being an overwrite of it. A file that does not
// fit or cannot be copied is refused whole and the next one goes on; a
// declined overwrite passes its file over.
class TCopyInCommand {
public:
    // Checks the disk first (MayWriteFiles); Ready() says whether it may take files.
    explicit TCopyInCommand(TAtariDisk& disk);
    ~TCopyInCommand();
    TCopyInCommand(const TCopyInCommand&) = delete;
    TCopyInCommand& operator=(const TCopyInCommand&) = delete;

    int Ready() const { return ready; }
    // The PC file pcPath under the Atari name of pcName; 1 when copied whole.
    int Copy(const char* pcPath, const char* pcName);
    // Puts the files copied on the medium; 1 when they are, else 0 once told.
    int Finish();

private:
    struct Files;
    TAtariDisk& disk;
    TWriteCommand command;
    std::unique_ptr<Files> files;
    int ready;
    bool finished = false;
};

// A PC file to copy in and the PC name its Atari name is made from.
struct TPcSource {
    std::string path;
    std::string name;
};
