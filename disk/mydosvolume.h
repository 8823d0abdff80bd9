// MydosVolume: a MyDOS 4.x disk (and the disks of xBIOS and FoxDOS, which use
// its layout), from 720 sectors to 65535 of 128 or 256 bytes: the DOS 2.x
// directory and entries, a VTOC of as many sectors below 360 as the disk needs,
// sector 720 and every sector up to the last as data, each file's links in the
// form its flags name, and subdirectories of 8 sectors that are entered through
// their first sector (layouts in mydoslayout.h). It owns its VTOC as loaded and
// the copy that lets a failed write put it back.
//
// Writes are ordered so that a disk left between two of them loses no file: a
// copy-in writes its data, then the VTOC, then the entry; a delete the entry,
// then the VTOC. Allocation never hands out the boot sectors (up to the boot
// record's count), the VTOC, a directory's sectors or a sector past the disk,
// whatever the bitmap says.
#pragma once

#include "disk/dos2family.h"
#include "disk/volume.h"
#include "disk/volumes.h"

#include <cstdint>
#include <memory>
#include <vector>

struct TDeletedFile;
struct TSectorCensus;

class MydosVolume final : public TVolume {
public:
    MydosVolume(TSectorIO& io, TListing& listing);

    // How sure it is that the disk is MyDOS's: its VTOC's total for the disk's
    // size, a format code for a disk that needs several VTOC sectors, and
    // subdirectories or 16-bit links in the root directory, on a VTOC and a
    // directory of the DOS 2.x shape.
    static TConfidence Probe(TSectorIO& io);

    const char* Name() const override { return volumeName; }
    char DosType() const override { return 'A'; }
    unsigned Features() const override {
        return vfSectorMap | vfWrite | vfSubdirs | vfFileLinks | vfRemoveDirs;
    }

    int ReadDir(int showDeleted, unsigned first) override;
    TFileRead ReadFile(const TFile& file, TByteSink& out,
                       const std::function<void(std::uint32_t)>& progress) override;
    TEntryLimits EntryLimits() const override { return dos2::entryLimits(); }
    bool IsTitle(const TFile& file) const override;
    bool IsInUse(const TFile& file) const override;
    unsigned FreeCount() const override { return freeCount; }
    unsigned Allocatable() override;
    void DecodeLinks(const uchar* sector, TSectInfo& info) const override;
    int LoadMap() override;
    int MapLoaded() const override { return vtocLoaded; }
    int MapFree(unsigned s) const override;
    int IsDirectorySector(unsigned n) const override;
    bool DescribeSector(unsigned n, const TSectInfo& links, TSectorDescription& out) const override;

    int CopyIn(const char* pcPath, const TAtariName& name, std::unique_ptr<TFile>* written) override;
    int CopyInBytes(const uchar* bytes, std::size_t n, const TAtariName& name,
                    std::unique_ptr<TFile>* written) override;
    int Delete(TFile& file) override;
    int MakeDir(const char* name) override;
    TTreeRoom TreeRoom(const TPcTree& tree) override;
    int RemoveDir(TFile& dir) override;
    int Rename(TFile& file, const TAtariName& name) override;
    int SetLocked(TFile& file, bool locked) override;
    TRoom Room(std::uint64_t bytes, const TFile* replaced) override;
    void Reload() override;
    std::vector<TFinding> Check() override;
    void AssessDeleted() override;
    int Undelete(TFile& file, bool partial, TUndeleted& out) override;
    int Repair(bool salvage, TRepair& out) override;

private:
    // Every deleted entry of the disk with what of its file is still there;
    // census receives what the checker found (adosrecover.cpp and the like).
    std::vector<TDeletedFile> deletedFiles(TSectorCensus& census);

    // The form of a file's links: its flags say.
    static dos2::LinkForm formOf(uchar flags);
    // The form MyDOS gives a new file on this disk.
    dos2::LinkForm newFileForm() const;

    // --- the VTOC (mydosread.cpp)
    bool bitFree(unsigned s) const;
    void setBit(unsigned s, bool free);

    // --- the owners of the listed directory's sectors, for the info line
    struct Owner {
        ushort slot;  // in the listing; 0xFFFF for none
        bool directory;
    };
    void findOwners() const;
    const Owner* ownerOf(unsigned s) const;

    // --- writing (mydoswrite.cpp)
    int loadForWriting();
    void markSystemSectors();
    void markDirectoryTree();
    bool allocatable(unsigned s) const;
    bool releasable(unsigned s) const;
    unsigned nextAllocatable(unsigned from) const;
    unsigned available() const;
    std::vector<ushort> allocate(std::size_t want);
    unsigned walkFile(int slot, const uchar* entry, bool release, int* readFailed);
    int subdirectoryEmpty(unsigned first, int* readFailed);
    int writeVtoc();
    int deleteEntry(int slot, const uchar* original);
    int copyIn(const char* pcPath, const char* name, std::unique_ptr<TFile>* written);
    int store(const uchar* bytes, std::size_t n, bool more, const char* name, std::unique_ptr<TFile>* written);

    TSectorIO& io;
    TListing& listing;
    const unsigned bps;
    const char* volumeName;
    // The file system's sectors (N) and VTOC sectors (V) as the VTOC says.
    unsigned sectors = 0;
    unsigned vtocSectors = 1;
    std::vector<uchar> vtoc;  // the VTOC sectors laid end to end, 360 first
    unsigned freeCount = 0;
    int vtocLoaded = 0;
    // Writing: the sectors that no file may be given (the DOS's own and every
    // directory's), and the last sector the boot record counts as its own.
    std::vector<bool> system;
    unsigned bootEnd = 0;  // found with system, 3 at least
    // The listed directory's owners, found when the info line first asks.
    mutable std::vector<Owner> owners;
    mutable bool ownersFound = false;
};
