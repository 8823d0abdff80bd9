// RawVolume: a disk whose file system Korvan cannot read: a boot disk, a disk
// of a DOS whose structures are not those of DOS 2.x or SpartaDOS (Atari DOS
// 3, DOS 4, DOS XE, LiteDOS), an empty one, or an image cut short. It gives
// sectors only: its listing is empty, it writes no file, and it says in one
// line what was found.
#pragma once

#include "disk/volume.h"
#include "disk/volumes.h"

#include <string>

class RawVolume final : public TVolume {
public:
    RawVolume(TSectorIO& io, TListing& listing);

    // Sure for a DOS that other-DOS signs name; the least of all else, so that
    // a disk that no other probe accepts ends here.
    static TConfidence Probe(TSectorIO& io);

    const char* Name() const override { return "No DOS file system"; }
    char DosType() const override { return 'A'; }
    std::string Found() const override { return found; }
    unsigned Features() const override { return 0; }

    int ReadDir(int showDeleted, unsigned first) override;
    TFileRead ReadFile(const TFile& file, TByteSink& out,
                       const std::function<void(std::uint32_t)>& progress) override;
    unsigned FreeCount() const override { return 0; }
    std::vector<TFinding> Check() override { return {}; }

private:
    TListing& listing;
    std::string found;
};

// The DOS that the signs of sector 1, 16 and the VTOC name ("Atari DOS 3"),
// or "" when they name none.
std::string otherDosOf(TSectorIO& io);
