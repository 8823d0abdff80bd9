// AdosVolume: an Atari DOS 2.x disk (DOS 2.0S, 2.0D, 2.5): a directory of
// 16-byte entries in eight fixed sectors, the VTOC with its bitmap, files as
// chains of sectors that link to the next. It owns the VTOC as loaded, the
// copies that let a failed write put it back, and the second VTOC of a DOS 2.5
// enhanced-density disk (layouts in adoslayout.h). The facade's ReadVTOC,
// UsedSect and ADos_* delegate here.
#pragma once

#include "disk/volume.h"
#include "disk/volumes.h"

#include <cstdint>
#include <memory>
#include <vector>

class AdosVolume final : public TVolume {
public:
    static constexpr unsigned tableLen = 1280;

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
    unsigned FreeCount() const override { return freeSect; }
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
    int Fits(std::uint64_t bytes, const TFile* replaced) override;
    std::vector<TFinding> Check() override;

    // The design's operations.
    int ReadVTOC();
    const uchar* VTOC() const { return tabVTOC; }
    // The bit of sector s in the bitmap (sector 720 is reported through the
    // bit of sector 0); sectors beyond the table are in use.
    int UsedSect(unsigned s) const;
    int Alloc();
    int WriteVTOC();
    int DirFind(const char* name);
    int DeleteFile(TFile* file);
    int FitsFile(std::uint64_t bytes, const TFile* replaced);

private:
    TSectInfo linksOf(const uchar* sector) const;
    TSectInfo links() const { return linksOf(io.SectorBuffer()); }
    int readDirSector(unsigned n, int showDeleted, int* ended);
    int listDirEntry(const uchar* entry, int showDeleted);

    int loadVtoc();
    int loadVtoc2();
    void forgetVtoc();
    void restoreVtoc();
    unsigned vtocLen() const;
    bool isDos25Disk() const;
    bool allocatable(unsigned s) const;
    int isFree(unsigned s) const;
    unsigned nextAllocatable(unsigned from) const;
    unsigned available() const;
    int hasFreeSlot();
    unsigned chainWalk(unsigned start, int fileNo, bool release, int* readFailed);
    int dirFind(const char* name, uchar* original);
    int readEntry(int slot, uchar* entry);
    int putEntry(int slot, const uchar* entry);
    int writeChain(const uchar* data, std::size_t size, const std::vector<ushort>& chain, int slot);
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
    // Writing: the VTOC as the operation under way read it, put back when one
    // of its writes fails; the second VTOC of a DOS 2.5 disk and its copy.
    uchar vtocAsRead[tableLen] = {};
    uchar tabVTOC2[512] = {};
    uchar vtoc2AsRead[512] = {};
    bool vtocAsReadValid = false;
    bool vtoc2Loaded = false;
};
