// TAtariDisk: the one opened Atari disk. Every other part of the system reaches
// the disk through it. It holds exactly one sector in memory (the sector buffer),
// the number of that sector, and the state of the file system on the disk: the
// directory listed last, the Atari DOS 2.x VTOC and the SpartaDOS volume
// parameters. Operations return 1 for success and 0 for failure; failures that
// the user must hear of are shown through putMessage where they are met.
#pragma once

#include "disk/adoslayout.h"
#include "disk/bytes.h"
#include "disk/filecoll.h"
#include "disk/floppy.h"
#include "disk/sectordev.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

enum eDiskType : ushort {
    dtNoDisk = 0,     // construction failed; the object is only destroyed
    dtRealDisk = 1,   // a diskette in a PC drive
    dtDiskImage = 2,  // an image file
};

// Decoded link bytes of the current sector (Atari DOS 2.x).
struct TSectInfo {
    ushort FileNo;     // file number from the link; 0 on disks above 1040 sectors
    ushort Next;       // next sector of the chain, 0 for none
    ushort UsedBytes;  // data bytes used in the sector
};

// SpartaDOS volume parameters from the boot sector, and the directory listed last.
struct TSpartaInfo {
    ushort main_sect_map;
    ushort num_bit_maps;
    ushort first_bit_map;
    ushort data_sect_1st;
    ushort dir_sect_1st;
    char vol_name[8];  // not zero-terminated
    ushort tracks;
    ushort sect_size_flag;
    ushort sd_rev;
    ushort default_drive;
    ushort vol_seq_num;
    ushort vol_ran_num;
    ushort boot_sect_map;
    ushort dl;         // length in bytes of the directory listed last
    ushort firstfree;  // byte offset of a free slot in it, 0 when there is none
};

struct TCopiedFile;

constexpr unsigned maxBPS = 256;
constexpr unsigned vtocTableLen = ados::vtocTableLen;
constexpr unsigned dirEntryCount = ados::dirSlotCount;

class TAtariDisk {
public:
    // Opens an image file: read-write, else read-only when access is denied. On
    // failure a message has been shown and the object converts to false.
    explicit TAtariDisk(const char* path);
    // A disk on the given device, its geometry the device's and its file system
    // decided as for an image file; name stands for the disk in messages. A null
    // device, or one whose sectors are neither 128 nor 256 bytes, gives an
    // object that converts to false.
    explicit TAtariDisk(std::unique_ptr<TSectorDevice> device, const char* name = "");
    // Opens the diskette in PC drive `drive` (0 = A:, 1 = B:) through
    // openDisketteService: the simulated drive when KORVAN_FLOPPY_SIM names a
    // medium file, else the floppy driver. Always converts to true, even when no
    // sector could be read; the drive's name ("/dev/fd0") stands for the disk.
    explicit TAtariDisk(uchar drive);
    // The same on a given drive; a null drive gives an object that converts to
    // false. The drive's parameter table is set to the Atari format here and
    // restored by the destructor.
    TAtariDisk(std::unique_ptr<TDisketteService> drive, uchar driveNo);
    ~TAtariDisk();
    TAtariDisk(const TAtariDisk&) = delete;
    // The device of the image file at path, as the path constructor opens it:
    // read-write, else read-only; null once the failure has been shown.
    static std::unique_ptr<TSectorDevice> openImage(const char* path);
    TAtariDisk& operator=(const TAtariDisk&) = delete;

    // Sector access. ReadSect makes n current only when the read succeeds.
    int ReadSect(ushort n);
    // 1 while the sector buffer holds what the last read of the current sector
    // gave (edits aside); 0 after a read that failed on the medium, which leaves
    // the buffer as the failure did: written back, it would replace the sector.
    int SectorBufferCurrent() const { return bufferCurrent; }
    int ReadNext();
    int ReadPrev();
    // Writes the sector buffer to sector n. 0 when n is out of range, the image
    // is read-only or the write did not reach the file whole (see GetWriteError).
    int WriteSect(ushort n);

    char GetDosType() const { return dosType; }
    ushort GetCurSector() const { return CurrentSector; }
    ushort GetMaxSector() const { return MaxSect; }
    ushort GetBPS() const { return BPS; }
    const uchar* GetSectCont() const { return SectBuf; }
    // Bytes 0 to BPS - 1 of the sector; any other index reads 0 and stores nothing.
    uchar GetSectByte(int i) const { return i >= 0 && i < BPS ? SectBuf[i] : 0; }
    void setSectByte(int i, uchar b) {
        if (i >= 0 && i < BPS) SectBuf[i] = b;
    }
    eDiskType GetDiskType() const { return DiskType; }
    int DiskInserted() const { return DiskType != dtNoDisk ? 1 : 0; }
    explicit operator bool() const { return DiskInserted() != 0; }
    TDirColl* GetDir() const { return dirColl.get(); }
    const char* GetDirName() const { return dirName; }
    ushort GetFree() const { return FreeSect; }
    ushort GetFileCount() const { return FileCount; }
    ushort GetDirSect() const { return dirSect; }
    const uchar* GetVTOC() const { return TabVTOC; }
    const TSpartaInfo& GetSparta() const { return Sparta; }
    const TSectInfo& GetSectInfoRec() const { return SectInfo; }
    const char* GetImageName() const { return imgFileName.c_str(); }

    // Writing commands ask first and report once: a read-only image refuses
    // every write; a failed write leaves its errno until ClearWriteError.
    int IsReadOnly() const { return device == nullptr || device->IsReadOnly() ? 1 : 0; }
    int GetWriteError() const { return writeErrno; }
    void ClearWriteError() { writeErrno = 0; }
    // Shows "Error %d: Cannot write image file %s" for the last failed write.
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

    // Atari DOS 2.x reading.
    int ReadDir(int showDeleted, int firstSector);
    int ReadVTOC();
    // 1 while the VTOC table holds a whole VTOC: the last ReadVTOC succeeded.
    // After a failed one the table keeps what was copied, and the views show
    // every sector as in use.
    int VTOCLoaded() const { return vtocLoaded; }
    int UsedSect(ushort s) const;
    ushort GetNextFileSect() const { return SectInfo.Next; }
    int TraceFile();
    ushort GetFileNo() const;
    ushort GetUsedBytes() const;
    int InDirectory() const;
    void SetDirName(const char* name);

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
    // listed last; DeleteFile deletes one entry of the listing.
    int CopyInFile(const char* pattern);
    // The same for the one PC file pcPath, which takes the Atari name that a PC
    // file named pcName would get; 1 when it was copied whole.
    int CopyInFileAs(const char* pcPath, const char* pcName);
    int DeleteFile(TFile* file);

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

private:
    struct MapCursor;

    void ClrBuffer();
    void SetCurSector(ushort n) { CurrentSector = n; }
    void SetDriveType(eDiskType t) { DiskType = t; }
    void GetSectInfo();

    // The diskette (diskette.cpp).
    int ReadDiskSect(ushort n);
    int WriteDiskSect(ushort n);
    int HandleError(ushort status, ushort n);
    void useAtariParams();
    void restoreDriveParams();
    // The printout after its first line end, one piece per line (printdir.cpp).
    std::vector<std::string> printedListing() const;

    void decideDosType();
    int readDirSector(unsigned n, int showDeleted, int* ended);
    int listDirEntry(const uchar* entry, int showDeleted);
    void listSpartaEntry(const uchar* entry, ushort slot);
    void insertEntry(TFile* f);
    MapCursor mapCursor(ushort map, std::uint32_t length) const;
    int mapSeek(MapCursor& cur, std::uint32_t mapIndex);
    int readMappedSector(MapCursor& cur, std::uint32_t sectorIndex);
    int readChunk(MapCursor& cur, std::uint32_t offset, std::uint32_t count, uchar* buf);

    // SpartaDOS writing steps (spartawrite*.cpp). Each write operation runs in
    // a SpartaScope: a sector that cannot be read or written fails it, and a
    // failed operation puts back every sector it changed, so the volume is left
    // as it was found.
    struct SpartaUndo;
    class SpartaScope;
    int spartaRead(ushort n);
    int spartaWrite(ushort n);
    void spartaFail();
    bool spartaAllocatedNow(ushort n) const;
    void spartaRollback(SpartaUndo& undo);
    unsigned spartaLastAllocatable() const;
    ushort spartaFindFree(ushort start);
    int spartaFreeSectors(std::vector<ushort> sectors);
    int spartaCollectChain(ushort map, std::vector<ushort>* sectors);
    std::uint32_t spartaAllocatableFree();
    MapCursor spartaWriteCursor(ushort map, std::uint32_t length) const;
    ushort spartaMappedSector(MapCursor& cur, std::uint32_t index);
    int spartaAppendMap(MapCursor& cur, std::uint32_t mapIndex);
    int spartaAddSector(MapCursor& cur, std::uint32_t index);
    int spartaGrow(MapCursor& cur, std::uint32_t have, std::uint32_t need);
    int spartaWriteChunk(MapCursor& cur, std::uint32_t length, std::uint32_t offset, std::uint32_t count,
                         const uchar* buf);
    int spartaCopyIn(std::FILE* in, ushort* map, std::uint32_t* length);
    std::uint32_t spartaTakeSlot(MapCursor& dir);
    int spartaAddFile(const char* pcPath, const char* name, std::unique_ptr<TFile>* written);
    int spartaDirEmpty(ushort map);

    // Atari DOS 2.x writing, its steps (adoswrite.cpp).
    int adosLoadVtoc();
    int adosLoadVtoc2();
    void adosForgetVtoc();
    void adosRestoreVtoc();
    unsigned adosVtocLen() const;
    bool adosDos25() const;
    bool adosAllocatable(unsigned s) const;
    int adosIsFree(unsigned s) const;
    unsigned adosNextAllocatable(unsigned from) const;
    unsigned adosAvailable() const;
    int adosHasFreeSlot();
    unsigned adosChainWalk(unsigned start, int fileNo, bool release, int* readFailed);
    int adosDirFind(const char* name, uchar* original);
    int adosReadEntry(int slot, uchar* entry);
    int adosPutEntry(int slot, const uchar* entry);
    int adosWriteChain(const uchar* data, std::size_t size, const std::vector<ushort>& chain, int slot);
    int adosWriteVtocSectors();
    int adosCopyIn(const char* pcPath, const char* name, std::unique_ptr<TFile>* written);

    // Copy-in, its steps (copyin.cpp).
    int copyOneFile(const char* path, const char* pcName, std::vector<TCopiedFile>& copied);
    int fitsInstead(std::uint64_t bytes, const TFile* replaced);
    void refuseReadOnly();
    void reportFailedWrite();

    uchar SectBuf[maxBPS];
    uchar TabVTOC[vtocTableLen];
    signed char DriveNo;
    std::unique_ptr<TSectorDevice> device;  // the medium; null when none could be opened
    std::string imgFileName;
    eDiskType DiskType;
    std::unique_ptr<TDirColl> dirColl;
    ushort FreeSect;
    ushort FileCount;
    ushort CurrentSector;
    TSectInfo SectInfo;
    ushort MaxSect;
    ushort BPS;
    char dirName[13];
    char dosType;
    TSpartaInfo Sparta;
    ushort dirSect;
    int vtocLoaded;
    int bufferCurrent;
    int writeErrno;
    std::uint64_t sectorReads;
    SpartaUndo* spartaUndo = nullptr;  // the SpartaDOS write under way, or null


    // Atari DOS 2.x writing: the VTOC as the operation under way read it, put
    // back when one of its writes fails; the second VTOC of a DOS 2.5 disk.
    uchar vtocAsRead[vtocTableLen] = {};
    uchar TabVTOC2[maxBPS] = {};
    uchar vtoc2AsRead[maxBPS] = {};
    bool vtocAsReadValid = false;
    bool vtoc2Loaded = false;
    // The diskette only: its drive (owned by the device), the drive's parameter
    // table as found, and the silent repeats of the request under way.
    TDisketteService* diskDrive = nullptr;
    uchar orgDPT[dptLen] = {};
    unsigned silentRepeats = 0;
};
