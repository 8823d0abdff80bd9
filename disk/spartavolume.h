// SpartaVolume: a SpartaDOS volume (SpartaDOS, BW-DOS, SpartaDOS X): the boot
// sector's parameters, the bitmap, files and directories reached through their
// chains of sector maps (layouts in spartalayout.h). It owns the parameters,
// the directory it listed last and, while the disk's command writes, the
// tables that its writing keeps in memory (spartatables.h). The facade's
// Sparta_* delegate here.
#pragma once

#include "disk/spartainfo.h"
#include "disk/volume.h"
#include "disk/volumes.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <vector>

struct TDeletedFile;
struct TSectorCensus;

class SpartaVolume final : public TVolume {
public:
    SpartaVolume(TSectorIO& io, TListing& listing);
    ~SpartaVolume() override;

    // How sure it is that the disk is a SpartaDOS volume: the boot sector's
    // signature and revision, its fields inside the volume, the main
    // directory's first map and header.
    static TConfidence Probe(TSectorIO& io);

    const char* Name() const override { return "SpartaDOS"; }
    char DosType() const override { return 'S'; }
    std::string Label() const override;
    unsigned Features() const override {
        return vfSectorMap | vfWrite | vfSubdirs | vfDates | vfRemoveDirs | vfByteLengths | vfVolumeName;
    }

    int ReadDir(int showDeleted, unsigned first) override;
    TFileRead ReadFile(const TFile& file, TByteSink& out,
                       const std::function<void(std::uint32_t)>& progress) override;
    TEntryLimits EntryLimits() const override;
    unsigned FreeCount() const override { return freeSect; }
    unsigned Allocatable() override;
    // The bitmap (the VTOC window's map), loaded again by LoadMap and, once a
    // listing has found the sectors changed, when it is next asked for.
    int LoadMap() override;
    int MapLoaded() const override;
    int MapFree(unsigned s) const override;
    // Boot, bitmap, map and data sectors, each with its file or directory
    // over the whole volume and, for data, the bytes of the file it holds.
    bool DescribeSector(unsigned n, const TSectInfo& links, TSectorDescription& out) const override;
    int CopyIn(const char* pcPath, const TAtariName& name, std::unique_ptr<TFile>* written) override;
    int CopyInBytes(const uchar* bytes, std::size_t n, const TAtariName& name,
                    std::unique_ptr<TFile>* written) override;
    int Delete(TFile& file) override { return DeleteFile(&file); }
    int MakeDir(const char* name) override;
    TTreeRoom TreeRoom(const TPcTree& tree) override;
    int RemoveDir(TFile& dir) override;
    int Rename(TFile& file, const TAtariName& name) override;
    int SetLocked(TFile& file, bool locked) override;
    int SetDate(TFile& file, const uchar* date, const uchar* time) override;
    int SetLabel(const std::string& name) override;
    TNameRules NameRules() const override { return TNameRules{true, true}; }
    TRoom Room(std::uint64_t bytes, const TFile* replaced) override;
    void Reload() override;
    std::vector<TFinding> Check() override;
    void AssessDeleted() override;
    int Undelete(TFile& file, bool partial, TUndeleted& out) override;
    int Repair(bool salvage, TRepair& out) override;

    const TSpartaInfo& Info() const { return sparta; }

    // The design's operations (see TAtariDisk's Sparta_* for each).
    int ReadBootSectors();
    int ReadFileChunk(ushort map, std::uint32_t length, std::uint32_t offset, std::uint32_t count, uchar* buf);
    int CopyOutFile(ushort map, std::uint32_t length, const char* path);
    static void NormalizeFn(const char* src, char* name, char* ext);
    ushort AllocSector(int dataFlag);
    int FreeSect(ushort s);
    int ReleaseSectors(ushort map);
    int ExpandMap(ushort map, std::uint32_t length, std::uint32_t added);
    int WriteFileChunk(ushort map, std::uint32_t length, std::uint32_t offset, std::uint32_t count,
                       const uchar* buf);
    int CopyInFile(ushort* map, std::uint32_t* length, const char* pcPath);
    static void UpdateTime(uchar* entry);
    int AddFile(const char* pcPath, const char* name, std::unique_ptr<TFile>* written = nullptr);
    int DeleteFile(TFile* file);

private:
    // Every deleted entry of the disk with what of its file is still there;
    // census receives what the checker found (adosrecover.cpp and the like).
    std::vector<TDeletedFile> deletedFiles(TSectorCensus& census);

    struct MapCursor;
    // What a sector is to the file or directory that holds it, and the owners
    // of the whole volume's sectors (spartasectors.cpp).
    struct SectorUse {
        std::uint32_t owner = 0xFFFFFFFF;  // index into Owners::named; none
        std::uint32_t index = 0;           // its place, from 0: map number or data sector number
        bool map = false;
    };
    struct Owners {
        struct Named {
            std::string path;  // "MAIN", "GAMES/PAC.COM"
            bool directory;
            std::uint32_t length;  // bytes: a file's, or a directory's as its header gives it
        };
        std::vector<Named> named;
        std::vector<SectorUse> use;  // by sector
    };
    int listedEntry(const TFile& file, uchar* entry);
    int putListedEntry(const TFile& file, const uchar* entry);
    int changeDirHeader(ushort map, const std::function<void(uchar* header)>& change);
    int loadMap() const;
    void claimChain(Owners& o, unsigned first, std::uint32_t owner, std::vector<ushort>* data) const;
    void findOwners() const;
    void forgetSectors();

    struct Tables;
    class Operation;

    // The name fields (11 bytes) of the entries in use among a directory's bytes.
    static std::set<std::string> namesInUse(const std::vector<uchar>& dir);
    // With salvage: the chains of maps among lost kept as files (spartarepair.cpp).
    std::vector<unsigned> salvageMaps(const std::vector<unsigned>& lost, std::vector<TRepairStep>& steps, int* ok);
    // The listing's State for an entry's status.
    static char fileState(uchar status);
    void listSpartaEntry(const uchar* entry, ushort slot);
    MapCursor mapCursor(ushort map, std::uint32_t length) const;
    int mapSeek(MapCursor& cur, std::uint32_t mapIndex);
    int readMappedSector(MapCursor& cur, std::uint32_t sectorIndex);
    int readChunk(MapCursor& cur, std::uint32_t offset, std::uint32_t count, uchar* buf);

    int readDirectory(ushort map, std::uint32_t length, std::vector<uchar>* bytes);
    int readDirectory(MapCursor& cur, std::uint32_t length, std::vector<uchar>* bytes);

    int spartaRead(ushort n);
    int spartaWrite(ushort n);
    int loadTables();
    void startOperation();
    int findReserved();
    int walkDirectories(std::vector<bool>& held);
    int flushTables();
    bool allocatedNow(ushort n) const;
    unsigned spartaLastAllocatable() const;
    bool bitFree(unsigned s) const;
    void setBit(unsigned s, bool free);
    ushort allocate(int dataFlag);
    int spartaFreeSectors(std::vector<ushort> sectors);
    void spartaTakeSectors(const std::vector<ushort>& sectors);
    int spartaCollectChain(ushort map, std::vector<ushort>* sectors);
    MapCursor spartaWriteCursor(ushort map, std::uint32_t length) const;
    ushort spartaMappedSector(MapCursor& cur, std::uint32_t index);
    int spartaAppendMap(MapCursor& cur, std::uint32_t mapIndex);
    int spartaAddSector(MapCursor& cur, std::uint32_t index);
    int spartaGrow(MapCursor& cur, std::uint32_t have, std::uint32_t need);
    int spartaWriteChunk(MapCursor& cur, std::uint32_t length, std::uint32_t offset, std::uint32_t count,
                         const uchar* buf);
    int spartaCopyIn(std::FILE* in, ushort* map, std::uint32_t* length);
    int spartaStream(std::FILE* in, ushort* map, std::uint32_t* length);
    // AddFile's work on a stream of the file's bytes.
    int addFrom(std::FILE* in, const char* name, std::unique_ptr<TFile>* written);
    std::uint32_t spartaTakeSlot(MapCursor& dir);
    int spartaDirEmpty(ushort map);
    void findFirstFree();

    TSectorIO& io;
    TListing& listing;
    const unsigned bps;
    unsigned maxSect;  // the volume's sectors that the medium holds
    TSpartaInfo sparta{};
    unsigned freeSect = 0;
    std::unique_ptr<Tables> tables;  // for writing, while they are of the disk's command
    std::string tablesWhy;           // what could not be read when they could not be
    unsigned operations = 0;         // open Operation scopes
    // The bitmap as the map shows it and the sectors' owners, found when asked for.
    mutable std::vector<uchar> mapBits;
    mutable int mapLoaded = 0;
    mutable bool mapTried = false;
    mutable std::unique_ptr<Owners> owners;
};
