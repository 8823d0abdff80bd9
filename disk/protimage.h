// TProtectedImage: the sectors of an image that records a copy-protected disk
// track by track (ATX, PRO): for every sector number the copies found on its
// track, each with the status the drive's controller gave and, unless it has
// none, its bytes. Read-only: such an image cannot be written sector by sector.
//
// It is built by the image kind's parser (atximage.h, proimage.h) from the file's
// bytes, which it keeps: a copy refers to its bytes in place. Reading gives the
// copy chosen by the parser (the one a drive would return first); a copy that is
// flagged fails to read (see sectorstatus.h).
//
// Invariant: every copy's data lie wholly inside the kept bytes.
#pragma once

#include "disk/parsenotes.h"
#include "disk/sectorstatus.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TProtectedImage final : public TSectorDevice, public TSectorStatusSource {
public:
    static constexpr std::uint32_t noData = UINT32_MAX;

    // Sectors 1 to sectors, none with a copy yet, of an image of the kind named
    // ("ATX", "PRO"). Pre: bps is 128 or 256.
    TProtectedImage(std::vector<uchar> fileBytes, ushort bps, ushort sectors, const char* kind);

    // Appends a copy of sector n whose bytes start at offset data of the file
    // (noData for none). A copy whose bytes would leave the file is kept as one
    // without data, flagged missing; false for it and for an n outside the disk
    // (which is not kept).
    bool AddCopy(ushort n, unsigned flags, std::uint32_t data, unsigned weakOffset = 0);
    // Makes copy k the one that reading sector n gives. Pre: k < its copies.
    void ChooseCopy(ushort n, unsigned k);
    // The first copy with data and no flag, else the first with data, else the
    // first: what a drive that retries a failed read ends with.
    void ChooseFirstGoodCopies();

    ushort SectorCount() const override { return sectorCount; }
    ushort BytesPerSector() const override { return bps; }
    bool IsReadOnly() const override { return true; }
    const char* KindName() const override { return kind; }
    bool NeverWritten() const override { return true; }
    int ReadSector(ushort n, uchar* buf) override;
    int WriteSector(ushort n, const uchar* buf) override;
    int LastError() const override { return error; }

    TSectorStatus SectorStatus(ushort n) const override;
    int ReadCopy(ushort n, unsigned k, uchar* buf, unsigned* flags) const override;
    unsigned ChosenCopy(ushort n) const override;

    // The file's bytes, for the parser that fills the image.
    const std::vector<uchar>& FileBytes() const { return bytes; }

private:
    struct Copy {
        std::uint32_t data;  // offset in the file's bytes, or noData
        std::uint16_t flags;
        std::uint16_t weakOffset;
    };
    struct Sector {
        std::vector<Copy> copies;
        unsigned chosen = 0;
    };

    const Sector* sectorAt(ushort n) const;
    // Fills buf with the copy's bytes as a drive gives them; false when it has none.
    bool fillCopy(ushort n, const Copy& copy, uchar* buf) const;

    std::vector<uchar> bytes;
    const char* kind;
    ushort bps;
    ushort sectorCount;
    int error;
    std::vector<Sector> sectors;
};

// What a parser of an image kind gives: the image, or one line saying why there
// is none; and the damage it read past, one line each (a few at most, the last
// saying how many more there were).
struct TProtectedParse {
    std::unique_ptr<TProtectedImage> image;
    std::string error;
    std::vector<std::string> warnings;
};
