// AdosVolume: an Atari DOS 2.x disk (DOS 2.0S, 2.0D, 2.5): a directory of
// 16-byte entries in eight fixed sectors, the VTOC with its bitmap, files as
// chains of sectors that link to the next. It owns the VTOC as loaded, the
// second VTOC of a DOS 2.5 enhanced-density disk (layouts in adoslayout.h):
// there sectors 721-1023 are files' too, given out when those below 720 are
// gone, and the free count is both VTOCs' - and the sectors that the disk's
// own structure keeps from every file. The facade's ReadVTOC, UsedSect and
// ADos_* delegate here.
#pragma once

#include "disk/adosvtoc.h"
#include "disk/dos2family.h"
#include "disk/volume.h"
#include "disk/volumes.h"

#include <cstdint>
#include <memory>
#include <vector>

struct TDeletedFile;
struct TSectorCensus;

class AdosVolume final : public TVolume {
public:
    static constexpr unsigned tableLen = 1280;
    static constexpr unsigned vtoc2TableLen = 128;

    AdosVolume(TSectorIO& io, TListing& listing);

    // How sure it is that the disk is Atari DOS 2.x: the VTOC's length code,
    // totals and unused bytes, and the entries of the main directory.
    static TConfidence Probe(TSectorIO& io);

    const char* Name() const override { return "Atari DOS 2.x"; }
    char DosType() const override { return 'A'; }
    unsigned Features() const override { return vfSectorMap | vfWrite | vfFileLinks; }

    int ReadDir(int showDeleted, unsigned first) override;
    TFileRead ReadFile(const TFile& file, TByteSink& out,
                       const std::function<void(std::uint32_t)>& progress) override;
    TEntryLimits EntryLimits() const override;
    bool IsTitle(const TFile& file) const override;
    bool IsInUse(const TFile& file) const override;
    unsigned FreeCount() const override;
    unsigned Allocatable() override;
    void DecodeLinks(const uchar* sector, TSectInfo& info) const override;
    int LoadMap() override { return ReadVTOC(); }
    int MapLoaded() const override { return vtocLoaded; }
    int MapFree(unsigned s) const override;
    int IsDirectorySector(unsigned n) const override;
    bool DescribeSector(unsigned n, const TSectInfo& links, TSectorDescription& out) const override;

    int CopyIn(const char* pcPath, const TAtariName& name, std::unique_ptr<TFile>* written) override;
    int CopyInBytes(const uchar* bytes, std::size_t n, const TAtariName& name,
                    std::unique_ptr<TFile>* written) override;
    int Delete(TFile& file) override { return DeleteFile(&file); }
    int Rename(TFile& file, const TAtariName& name) override;
    int SetLocked(TFile& file, bool locked) override;
    TRoom Room(std::uint64_t bytes, const TFile* replaced) override;
    void Reload() override;
    std::vector<TFinding> Check() override;
    void AssessDeleted() override;
    int Undelete(TFile& file, bool partial, TUndeleted& out) override;
    int Repair(bool salvage, TRepair& out) override;

    // The design's operations.
    // Loads sector 360 and those its length code names, and on DOS 2.5 the
    // second VTOC (sector 1024).
    int ReadVTOC();
    const uchar* VTOC() const { return tabVTOC; }
    // The bit of sector s in the bitmap (sector 720 is reported through the
    // bit of sector 0); sectors beyond the table are in use.
    int UsedSect(unsigned s) const;
    int Alloc();
    int WriteVTOC();
    int DirFind(const char* name);
    int DeleteFile(TFile* file);

private:
    // Every deleted entry of the disk with what of its file is still there;
    // census receives what the checker found (adosrecover.cpp and the like).
    std::vector<TDeletedFile> deletedFiles(TSectorCensus& census);

    dos2::LinkForm linkForm() const;

    int loadVtoc();
    int readVtoc2();
    void findReserved();
    TRoom roomFor(std::uint64_t bytes, const TFile* replaced);
    unsigned vtocLen() const;
    unsigned managedEnd() const;
    bool allocatable(unsigned s) const;
    bool releasable(unsigned s) const;
    bool describedFileSector(unsigned s) const;
    bool strayDos25Sector(unsigned s) const;
    int isFree(unsigned s) const;
    void markSector(unsigned s, bool free);
    uchar flagsOfChain(const std::vector<ushort>& chain) const;
    unsigned nextAllocatable(unsigned from) const;
    unsigned available() const;
    unsigned chainWalk(unsigned start, int fileNo, bool release, int* readFailed);
    int dirFind(const char* name, uchar* original);
    int readEntry(int slot, uchar* entry);
    int putEntry(int slot, const uchar* entry);
    int writeVtocSectors();
    int copyIn(const char* pcPath, const char* name, std::unique_ptr<TFile>* written);
    int store(const uchar* bytes, std::size_t n, bool more, const char* name, std::unique_ptr<TFile>* written);

    TSectorIO& io;
    TListing& listing;
    const unsigned bps;
    const unsigned maxSect;
    uchar tabVTOC[tableLen] = {};
    unsigned freeSect = 0;
    int vtocLoaded = 0;
    // DOS 2.5 enhanced density, as ReadVTOC found it: its second VTOC, and
    // whether sector 720 is a data sector of it (a total of 1011).
    bool dos25 = false;
    bool dos25With720 = false;
    uchar tabVTOC2[vtoc2TableLen] = {};
    // Writing: by sector whether a directory holds it, and the last sector the
    // boot record counts as its own (no file may be given them, whatever the
    // bitmaps say), found for the command.
    std::vector<bool> reserved;
    unsigned bootEnd = ados::bootSectorCount;
    std::uint64_t reservedEpoch = 0;  // the disk's WriteEpoch when reserved was found
};
