// What the tests of the write-back layer and the rollback journal share: images
// of random sectors, random transactions of sector writes, and a test's own
// state directory.
#pragma once

#include "disk/commit.h"
#include "disk/imagefile.h"
#include "disk/journal.h"
#include "disk/memdev.h"
#include "disk/writeback.h"
#include "tests/support/files.h"
#include "tests/support/imagebuilder.h"
#include "tests/support/tempdir.h"

#include <cstdlib>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace journaltest {

using imgbuild::Bytes;

// A disk of random sectors, a few of them all zeros and a few of one repeated byte.
inline imgbuild::DiskImage randomDisk(unsigned bps, unsigned sectors, unsigned seed) {
    imgbuild::DiskImage img(bps, sectors);
    std::mt19937 rng(seed);
    for (unsigned n = 1; n <= sectors; ++n) {
        const unsigned kind = rng() % 8;
        for (unsigned i = 0; i < bps; ++i) {
            img.sector(n)[i] = kind == 0 ? 0 : kind == 1 ? 0xE5 : static_cast<std::uint8_t>(rng());
        }
    }
    return img;
}

// One transaction: sector writes in the order they are made (a sector may come twice).
using Writes = std::vector<std::pair<ushort, Bytes>>;

// Runs of adjacent sectors, single sectors, sectors written twice, sectors
// written with what they hold, zeros and a fill byte: what commands write.
inline Writes randomWrites(TSectorDevice& medium, unsigned seed, unsigned maxWrites = 24) {
    std::mt19937 rng(seed);
    const unsigned bps = medium.BytesPerSector();
    const unsigned count = medium.SectorCount();
    Writes w;
    const unsigned n = 1 + rng() % maxWrites;
    while (w.size() < n) {
        const unsigned kind = rng() % 6;
        ushort s = static_cast<ushort>(1 + rng() % count);
        Bytes data(bps);
        for (auto& b : data) b = static_cast<std::uint8_t>(rng());
        if (kind == 0) {
            // a run of adjacent sectors
            const unsigned len = 2 + rng() % 6;
            for (unsigned i = 0; i < len && s + i <= count; ++i) {
                for (auto& b : data) b = static_cast<std::uint8_t>(rng());
                w.emplace_back(static_cast<ushort>(s + i), data);
            }
            continue;
        }
        if (kind == 1) {
            medium.ReadSector(s, data.data());  // unchanged
        } else if (kind == 2) {
            std::fill(data.begin(), data.end(), 0);
        } else if (kind == 3 && !w.empty()) {
            s = w[rng() % w.size()].first;  // written again
        }
        w.emplace_back(s, data);
    }
    return w;
}

// The writes made one transaction through a layer over medium; the commit's result.
inline int commitWrites(TSectorDevice& medium, TCommitStep& step, const Writes& writes) {
    TWriteBack layer(medium, step);
    TTransaction tx(layer);
    for (const auto& w : writes) {
        if (!layer.WriteSector(w.first, w.second.data())) return 0;
    }
    return tx.Commit();
}

// The same writes made straight onto the medium, the state a commit must reach.
inline void writeStraight(TSectorDevice& medium, const Writes& writes) {
    for (const auto& w : writes) medium.WriteSector(w.first, w.second.data());
}

// A test's image directory and state directory (XDG_STATE_HOME points at it).
struct Rig {
    kvtest::TempDir dir{"korvan-journal"};
    kvtest::TempDir state{"korvan-state"};
    std::string image = dir.file("d.atr");

    Rig() { setenv("XDG_STATE_HOME", state.path().c_str(), 1); }
    ~Rig() { unsetenv("XDG_STATE_HOME"); }
    std::string stateDir() const { return state.path() + "/korvan"; }
    std::vector<std::string> watched() const { return {dir.path(), state.path()}; }
    std::string besideJournal() const { return image + "-journal"; }
    std::string stateJournal() const { return stateDir() + "/" + stateJournalName(imageJournalPlace(image).identity); }
};

}  // namespace journaltest
