// The write-back layer: a transaction's writes stay in memory and reads see them,
// the medium gets nothing before the commit, the commit step gets each changed
// sector once, in order, with its last contents; aborts, nested levels and
// writes outside a transaction.
#include "disk/imagefile.h"
#include "disk/memdev.h"
#include "disk/writeback.h"
#include "journaltest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

namespace {

using journaltest::Bytes;

// A commit step that writes the changes straight and remembers them.
class RecordingStep final : public TCommitStep {
public:
    // Copies each sector's bytes before writing it, so the record still holds after the layer has
    // dropped its changes. The order is kept as the layer gave it, since the tests check that
    // order.
    TCommitReport Commit(TSectorDevice& medium, const TSectorChanges& changes) override {
        std::vector<std::pair<ushort, Bytes>> got;
        for (const TSectorChange& c : changes) {
            got.emplace_back(c.sector, Bytes(c.data, c.data + medium.BytesPerSector()));
            medium.WriteSector(c.sector, c.data);
        }
        commits.push_back(got);
        TCommitReport r;
        // The changes are already on the medium when a failure is reported: failWith tests how the
        // layer passes an error on, not whether anything is put back.
        if (failWith != 0) {
            r.ok = 0;
            r.error = failWith;
            r.text = "failed";
        }
        return r;
    }
    TRecoveryReport Recover(TSectorDevice&) override { return {}; }

    // One entry for each Commit call, holding the sector numbers and contents of that call; an
    // empty list means that the step was never reached.
    std::vector<std::vector<std::pair<ushort, Bytes>>> commits;
    int failWith = 0;
};

Bytes filled(unsigned len, std::uint8_t b) {
    return Bytes(len, b);
}

// Takes the layer or the bare medium, as both are sector devices; comparing the two shows what a
// transaction still holds back.
Bytes sectorOf(TSectorDevice& d, ushort n) {
    Bytes b(d.BytesPerSector());
    d.ReadSector(n, b.data());
    return b;
}

TEST(WriteBack, ReadsSeeTheTransactionWhileTheMediumGetsNothingBeforeTheCommit) {
    TMemoryDevice medium(512, 65535);
    RecordingStep step;
    TWriteBack layer(medium, step);
    // Set through the sector's own memory, so it does not count in Writes(), which must still be 0
    // below.
    std::memset(medium.Sector(65535), 0x11, 512);

    layer.Begin();
    // 65535 is the highest number a ushort holds. It is written first and 3 after it, so the order
    // of the commit cannot come from the order of the writes.
    ASSERT_TRUE(layer.WriteSector(65535, filled(512, 0xAA).data()));
    ASSERT_TRUE(layer.WriteSector(3, filled(512, 0x33).data()));
    ASSERT_TRUE(layer.WriteSector(5, filled(512, 0x55).data()));
    ASSERT_TRUE(layer.WriteSector(3, filled(512, 0x34).data()));  // written again: held once
    EXPECT_EQ(medium.Writes(), 0u);
    // Four writes but three sectors: 65535, 3 and 5.
    EXPECT_EQ(layer.Changed(), 3u);
    EXPECT_EQ(sectorOf(layer, 65535), filled(512, 0xAA));
    EXPECT_EQ(sectorOf(medium, 65535), filled(512, 0x11));

    // A run read across written and unwritten sectors: 2 and 4 from the medium.
    std::memset(medium.Sector(4), 0x44, 512);
    // Sectors 2 to 5 of 512 bytes each, so sector n begins at (n - 2) * 512: sector 4, for
    // example, at 1024.
    Bytes run(4 * 512);
    ASSERT_TRUE(layer.ReadSectors(2, 4, run.data()));
    EXPECT_EQ(Bytes(run.begin(), run.begin() + 512), filled(512, 0));
    EXPECT_EQ(Bytes(run.begin() + 512, run.begin() + 1024), filled(512, 0x34));
    EXPECT_EQ(Bytes(run.begin() + 1024, run.begin() + 1536), filled(512, 0x44));
    EXPECT_EQ(Bytes(run.begin() + 1536, run.end()), filled(512, 0x55));

    ASSERT_TRUE(layer.Commit());
    ASSERT_EQ(step.commits.size(), 1u);
    const auto& c = step.commits[0];
    ASSERT_EQ(c.size(), 3u);
    EXPECT_EQ(c[0].first, 3);
    EXPECT_EQ(c[0].second, filled(512, 0x34));
    EXPECT_EQ(c[1].first, 5);
    EXPECT_EQ(c[2].first, 65535);
    EXPECT_EQ(layer.Changed(), 0u);
    EXPECT_EQ(sectorOf(medium, 65535), filled(512, 0xAA));
}

TEST(WriteBack, EverySectorOfTheLargestVolumeWrittenInAnyOrderReachesTheCommitOnceInOrder) {
    TMemoryDevice medium(128, 65535);
    RecordingStep step;
    TWriteBack layer(medium, step);
    std::vector<ushort> order;
    // The counter is unsigned because a ushort would wrap from 65535 to 0 and the loop would not
    // end.
    for (unsigned n = 1; n <= 65535; ++n) order.push_back(static_cast<ushort>(n));
    std::mt19937 rng(5);
    std::shuffle(order.begin(), order.end(), rng);
    // Byte i is n * 3 + i + round, cut to 8 bits: sector 100 in round 1 begins with 301 - 256 =
    // 45. The rounds differ in every byte, but sectors 256 apart look alike, so the commit's
    // sector numbers are checked as well as its contents.
    auto contents = [](ushort n, unsigned round) {
        Bytes b(128);
        for (unsigned i = 0; i < 128; ++i) b[i] = static_cast<uchar>(n * 3 + i + round);
        return b;
    };
    layer.Begin();
    for (ushort n : order) ASSERT_TRUE(layer.WriteSector(n, contents(n, 0).data()));
    // Every seventh sector of the shuffled order is written a second time, 9363 in all; the count
    // of changed sectors must stay at 65535.
    for (std::size_t i = 0; i < order.size(); i += 7) ASSERT_TRUE(layer.WriteSector(order[i], contents(order[i], 1).data()));
    EXPECT_EQ(layer.Changed(), 65535u);
    EXPECT_EQ(medium.Writes(), 0u);
    // Indexed by sector number, so it has 65536 places and place 0 is unused.
    std::vector<unsigned> round(65536, 0);
    for (std::size_t i = 0; i < order.size(); i += 7) round[order[i]] = 1;
    for (unsigned n = 1; n <= 65535; n += 97) {
        EXPECT_EQ(sectorOf(layer, static_cast<ushort>(n)), contents(static_cast<ushort>(n), round[n])) << n;
    }
    ASSERT_TRUE(layer.Commit());
    ASSERT_EQ(step.commits.size(), 1u);
    const auto& c = step.commits[0];
    ASSERT_EQ(c.size(), 65535u);
    // With exactly 65535 entries, finding sector n at place n - 1 proves that none is missing,
    // doubled or out of order. The asserts stop at the first mismatch instead of printing
    // thousands.
    for (unsigned n = 1; n <= 65535; ++n) {
        ASSERT_EQ(c[n - 1].first, n);
        ASSERT_EQ(c[n - 1].second, contents(static_cast<ushort>(n), round[n])) << n;
    }
}

TEST(WriteBack, AnAbortForgetsTheTransactionAndAnInnerAbortForgetsItsOwnLevel) {
    TMemoryDevice medium(128, 720);
    RecordingStep step;
    TWriteBack layer(medium, step);

    layer.Begin();
    layer.WriteSector(10, filled(128, 1).data());
    layer.Abort();
    EXPECT_FALSE(layer.InTransaction());
    EXPECT_EQ(sectorOf(layer, 10), filled(128, 0));

    // An inner commit closes its level only; an inner abort puts back what its
    // level changed, sectors the transaction had changed before it included, and
    // the outer level goes on.
    layer.Begin();
    layer.WriteSector(10, filled(128, 1).data());
    layer.Begin();
    layer.WriteSector(11, filled(128, 2).data());
    // The inner commit succeeds without reaching the step: its sector 11 now belongs to the outer
    // level.
    EXPECT_TRUE(layer.Commit());
    EXPECT_TRUE(step.commits.empty());
    layer.Begin();
    layer.WriteSector(12, filled(128, 3).data());
    // Sector 10 already holds 1 from the outer level, so the abort must bring back that 1 and not
    // the medium's 0.
    layer.WriteSector(10, filled(128, 9).data());
    layer.Begin();  // a level within the level: aborted with it
    layer.WriteSector(11, filled(128, 8).data());
    // This commit only hands sector 11's new contents to the level around it, whose abort then
    // takes them back to 2.
    EXPECT_TRUE(layer.Commit());
    EXPECT_EQ(layer.Changed(), 3u);
    layer.Abort();
    // Sector 12 was first changed in the aborted level, so it leaves the set and reads from the
    // medium again; 10 and 11 stay.
    EXPECT_EQ(layer.Changed(), 2u);
    EXPECT_EQ(sectorOf(layer, 10), filled(128, 1));
    EXPECT_EQ(sectorOf(layer, 11), filled(128, 2));
    EXPECT_EQ(sectorOf(layer, 12), filled(128, 0));
    EXPECT_TRUE(layer.WriteSector(13, filled(128, 4).data()));
    EXPECT_EQ(medium.Writes(), 0u);
    EXPECT_TRUE(layer.Commit());
    ASSERT_EQ(step.commits.size(), 1u);
    ASSERT_EQ(step.commits[0].size(), 3u);
    EXPECT_EQ(step.commits[0][0].first, 10);
    EXPECT_EQ(step.commits[0][0].second, filled(128, 1));
    EXPECT_EQ(step.commits[0][1].first, 11);
    EXPECT_EQ(step.commits[0][1].second, filled(128, 2));
    EXPECT_EQ(step.commits[0][2].first, 13);

    // The next transaction starts whole again.
    {
        TTransaction tx(layer);
        layer.WriteSector(20, filled(128, 5).data());
        EXPECT_TRUE(tx.Commit());
    }
    ASSERT_EQ(step.commits.size(), 2u);
    EXPECT_EQ(step.commits[1].size(), 1u);

    // A scope left without a commit aborts.
    {
        TTransaction tx(layer);
        layer.WriteSector(21, filled(128, 6).data());
    }
    EXPECT_FALSE(layer.InTransaction());
    EXPECT_EQ(step.commits.size(), 2u);
}

TEST(WriteBack, AWriteOutsideATransactionIsCommittedAtOnce) {
    TMemoryDevice medium(256, 720);
    RecordingStep step;
    TWriteBack layer(medium, step);
    ASSERT_TRUE(layer.WriteSector(7, filled(256, 7).data()));
    // A run outside a transaction is one commit of two sectors, not two commits.
    ASSERT_TRUE(layer.WriteSectors(8, 2, filled(512, 8).data()));
    ASSERT_EQ(step.commits.size(), 2u);
    EXPECT_EQ(step.commits[1].size(), 2u);
    EXPECT_EQ(sectorOf(medium, 9), filled(256, 8));

    step.failWith = ENOSPC;
    EXPECT_FALSE(layer.WriteSector(7, filled(256, 9).data()));
    EXPECT_EQ(layer.LastError(), ENOSPC);
    EXPECT_EQ(layer.LastCommit().text, "failed");
}

TEST(WriteBack, WritesThatCannotLandFailAtOnce) {
    TMemoryDevice medium(128, 720);
    RecordingStep step;
    TWriteBack layer(medium, step);
    layer.Begin();
    // Sectors are numbered from 1, so 0 is refused just as 721 is on a disk of 720.
    EXPECT_FALSE(layer.WriteSector(0, filled(128, 1).data()));
    EXPECT_EQ(layer.LastError(), EINVAL);
    EXPECT_FALSE(layer.WriteSector(721, filled(128, 1).data()));
    // Sector 720 exists and 721 does not: the run is refused whole, and 720 must not stay behind
    // as a change.
    EXPECT_FALSE(layer.WriteSectors(720, 2, filled(256, 1).data()));
    medium.SetReadOnly(true);
    EXPECT_FALSE(layer.WriteSector(1, filled(128, 1).data()));
    EXPECT_EQ(layer.LastError(), EACCES);
    medium.SetReadOnly(false);
    EXPECT_EQ(layer.Changed(), 0u);  // the run that reached past the end kept nothing
    EXPECT_TRUE(layer.Commit());
    // A commit with nothing changed succeeds without calling the step.
    EXPECT_TRUE(step.commits.empty());

    // Sector 5 is not held by the layer, so the read goes to the medium and its error must come
    // through.
    medium.FailRead(1, EIO);
    Bytes b(128);
    EXPECT_FALSE(layer.ReadSector(5, b.data()));
    EXPECT_EQ(layer.LastError(), EIO);
}

TEST(WriteBack, WhatTheContainerKnowsOfItsSectorsShowsThrough) {
    kvtest::TempDir dir("korvan-writeback");
    Bytes atr = journaltest::randomDisk(256, 720, 8).atr();
    // Cutting 20 * 256 bytes off the end leaves 700 of the 720 sectors, so 710 is missing below
    // while 10 is present.
    atr.resize(atr.size() - 20 * 256);  // cut short: the last 20 sectors are not held
    kvtest::writeBytes(dir.file("cut.atr"), atr);
    TImageFile file(dir.file("cut.atr").c_str());
    ASSERT_EQ(file.GetStatus(), TImageFile::Status::Opened);
    RecordingStep step;
    TWriteBack layer(file, step);
    EXPECT_EQ(layer.SectorCount(), 720);
    EXPECT_EQ(layer.HeldSectors(), 700);
    EXPECT_STREQ(layer.KindName(), "ATR");
    EXPECT_TRUE(layer.IsReadOnly());
    EXPECT_TRUE(layer.SectorStatus(710).Missing());
    EXPECT_TRUE(layer.SectorStatus(10).Plain());
}

// A medium in memory commits in place: a write that fails at any point puts
// back what the earlier ones changed.
TEST(InPlaceCommit, AWriteThatFailsAnywhereLeavesTheMediumAsItWas) {
    imgbuild::DiskImage img = journaltest::randomDisk(256, 720, 3);
    TMemoryDevice start(256, 720);
    for (unsigned n = 1; n <= 720; ++n) std::copy(img.sector(n), img.sector(n) + 256, start.Sector(static_cast<ushort>(n)));
    TMemoryDevice probe = start;
    // The writes are drawn on a copy, so that start stays the reference for every comparison.
    const journaltest::Writes writes = journaltest::randomWrites(probe, 3, 40);
    // Compares 720 * 256 bytes from sector 1 on, which relies on the device keeping its sectors
    // one after another in memory.
    auto same = [](const TMemoryDevice& a, const TMemoryDevice& b) {
        return std::equal(a.Sector(1), a.Sector(1) + 720 * 256, b.Sector(1));
    };
    TInPlaceCommit step;
    TMemoryDevice counted = start;
    ASSERT_TRUE(journaltest::commitWrites(counted, step, writes));
    // An undisturbed commit gives the number of device writes, so the loop below can fail each one
    // in turn.
    const std::uint64_t calls = counted.Writes();
    ASSERT_GT(calls, 2u);
    for (unsigned k = 1; k <= calls; ++k) {
        // With false only write k fails and the writes that put things back succeed; with true
        // those fail too.
        for (bool andAfter : {false, true}) {
            TMemoryDevice medium = start;
            medium.FailWrite(k, ENOSPC, andAfter);
            TWriteBack layer(medium, step);
            TTransaction tx(layer);
            // These writes stay in the layer, so the device's count towards k starts with the
            // commit.
            for (const auto& w : writes) layer.WriteSector(w.first, w.second.data());
            EXPECT_FALSE(tx.Commit()) << "write " << k;
            // A medium that fails every write from then on cannot be put back.
            EXPECT_EQ(layer.LastCommit().restored, !andAfter) << "write " << k;
            if (!andAfter) {
                EXPECT_TRUE(same(medium, start)) << "write " << k;
                EXPECT_EQ(layer.LastCommit().text,
                          "Writing failed (No space left on device); the disk is as it was before the command.");
            }
        }
    }
}

}  // namespace
