// TWriteBack: the sector device that the file systems write through, over the
// container of an image or a diskette. A transaction's writes stay in memory
// (reads see them) and nothing reaches the medium before the transaction
// commits; then a commit step (commit.h) makes all of them the medium's
// contents, or none. Memory grows with the sectors changed, not with the
// medium: a sector written twice is held once. Sectors of 128, 256 or 512
// bytes, up to 65535 of them.
//
// The contract of the disk object (the facade) that uses it, step by step:
//
// 1. Open. One container, one commit step, one layer, in this order, and the
//    recovery before anything reads the medium (the probes of the file systems
//    included: they must see the medium as restored):
//      image file:         TRollbackJournal step(imageJournalPlace(path));
//      diskette:           TRollbackJournal step(mediumJournalPlace("diskette /dev/fd0",
//                                                "the diskette in /dev/fd0"));
//      simulated diskette: TRollbackJournal step(mediumJournalPlace("simulated diskette " + medium,
//                                                "the diskette in /dev/fd0", medium, false));
//                          (a file: its identity, not its sectors, tells its journal apart)
//      medium in memory:   TInPlaceCommit step;   // nothing outlives the program
//      TRecoveryReport r = step.Recover(container);
//      show r.text in one line when it is not empty; r.kind == Failed: the disk
//      is opened read-only (the step refuses every commit until it recovers).
//      TWriteBack layer(container, step);
// 2. Every sector the volumes read or write goes through layer (the facade's
//    readMedium and writeMedium call layer.ReadSector and layer.WriteSector),
//    never to the container. The diskette's Retry / Ignore / Cancel questions
//    (ReadDiskSect, WriteDiskSect) move below the layer, into a device over the
//    diskette's, so that the commit's writes ask them too; a write given up
//    fails the commit, which puts the diskette back as it was.
// 3. Every writing command is one transaction, opened where the command begins:
//      TTransaction tx(layer);
//      ... the volume's reads and writes ...
//      on a failure: tx.Abort() (or leave the scope), read the volume's tables
//                    again from the medium, report the failure;
//      else:         if (!tx.Commit()) { report layer.LastCommit().text; read the
//                    volume's tables again }
//    A command made of commands (an overwrite: delete, then copy in; "From
//    directory": many copies) opens its own TTransaction around the inner ones:
//    an inner Commit only closes its level, keeping its writes for the levels
//    around it; an inner Abort forgets the writes of its own level alone (a
//    copy that failed goes, the files copied whole before it stay), and the
//    levels around it decide for themselves. Outside a transaction each write
//    is a transaction of its own, committed at once, so that no write is ever
//    held back and lost.
// 4. After Abort or a failed Commit the medium is as it was before the
//    transaction (or, when LastCommit().restored is false, the next open restores
//    it), while a volume's tables in memory still hold the transaction's view:
//    the volume reads them again. The hand-written restores of the writers are
//    not needed any more.
// 5. A container whose sectors lie one after another in a file overrides
//    ReadSectors and WriteSectors (one pread or pwrite per run): the commit moves
//    the changes in runs, and the default of one call per sector costs ten times
//    more on a large copy (see bench_journal).
// 6. Tests and kvdisk's crash tests point XDG_STATE_HOME at a directory of their
//    own: journals that cannot lie beside their image, and every diskette's, go
//    there.
#pragma once

#include "disk/commit.h"
#include "disk/sectordev.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class TWriteBack final : public TSectorDevice {
public:
    // Pre: base and step outlive the layer; base is not written by anyone else
    // while the layer lives.
    TWriteBack(TSectorDevice& base, TCommitStep& step);
    TWriteBack(const TWriteBack&) = delete;
    TWriteBack& operator=(const TWriteBack&) = delete;

    ushort SectorCount() const override { return base.SectorCount(); }
    ushort HeldSectors() const override { return base.HeldSectors(); }
    ushort BytesPerSector() const override { return base.BytesPerSector(); }
    bool IsReadOnly() const override { return base.IsReadOnly(); }
    const char* KindName() const override { return base.KindName(); }
    // The medium's: a sector written in the transaction keeps the status it has there.
    TSectorStatus SectorStatus(ushort n) const override { return base.SectorStatus(n); }
    // The transaction's contents of a sector it wrote, else the medium's.
    int ReadSector(ushort n, uchar* buf) override;
    int ReadSectors(ushort first, unsigned count, uchar* buf) override;
    // Keeps the contents for the transaction (outside one: commits them at once).
    // Fails at once, keeping nothing of the call, on a read-only medium and a
    // sector out of range.
    int WriteSector(ushort n, const uchar* buf) override;
    int WriteSectors(ushort first, unsigned count, const uchar* buf) override;
    int LastError() const override { return error; }

    // Opens a transaction, or one more level of the open one.
    void Begin();
    // Closes a level. The outermost one hands the changes to the commit step: 1
    // when they are on the medium (also when there were none), 0 when not
    // (LastCommit() says why). An inner level keeps its changes for the level
    // around it and returns 1.
    int Commit();
    // Closes a level forgetting its changes: the outermost one's are the whole
    // transaction's, an inner one's those made since it began. Pre: InTransaction().
    void Abort();

    bool InTransaction() const { return depth > 0; }
    // Levels open: 0 outside a transaction, 1 in its outermost level.
    unsigned Depth() const { return depth; }
    // Sectors that the open transaction changed, and their numbers in ascending order.
    std::size_t Changed() const { return live; }
    std::vector<ushort> ChangedSectors() const;
    // The report of the last commit that reached the commit step.
    const TCommitReport& LastCommit() const { return report; }

private:
    int fail(int err);
    static constexpr unsigned pageSectors = 256;
    static constexpr unsigned pageCount = 65536 / pageSectors;

    int admit(ushort first, unsigned count);
    void store(ushort n, const uchar* buf);
    void keepForLevel(ushort n, std::uint32_t entry);
    void rollBackLevel();
    uchar* slotData(std::uint32_t slot) const;
    const uchar* pending(ushort n) const;
    std::uint32_t& entryOf(ushort n);
    void forget();

    // What an inner level has to put back when it aborts: for each sector it
    // changed first, the contents that the transaction held for it before (or
    // none, when the level gave it its first contents).
    struct Undo {
        ushort sector;
        bool added;        // the level gave the sector its slot
        std::size_t kept;  // else: where its earlier contents lie in undoBytes
    };
    struct Level {
        std::uint32_t mark;   // a number of its own, in slotLevel of the slots it changed
        std::size_t undoEnd;  // undo's size when it began
    };

    TSectorDevice& base;
    TCommitStep& step;
    unsigned depth;
    int error;
    // For every 256 sector numbers of which the transaction changed one, a page
    // of 256 entries: 0 for a sector not changed, else its slot + 1.
    std::unique_ptr<std::uint32_t[]> pages[pageCount];
    // The slots' contents, one after another in blocks that double in size (16
    // sectors, 32, ... up to 4096): memory follows the sectors changed, grows
    // without copying, and sectors written in order lie one after another.
    std::vector<std::unique_ptr<uchar[]>> blocks;
    std::uint32_t slots;
    std::uint32_t live;  // slots that a sector still names (an inner abort leaves others behind)
    // The inner levels, innermost last; for each slot the mark of the level that
    // kept its earlier contents last.
    std::vector<Level> levels;
    std::vector<std::uint32_t> slotLevel;
    std::uint32_t nextMark;
    std::vector<Undo> undo;
    std::vector<uchar> undoBytes;
    TCommitReport report;
};

// One level of a transaction for a scope: begun at construction, aborted at the
// end of the scope unless committed.
class TTransaction {
public:
    explicit TTransaction(TWriteBack& writeBack) : layer(writeBack), open(true) { layer.Begin(); }
    ~TTransaction() { Abort(); }
    TTransaction(const TTransaction&) = delete;
    TTransaction& operator=(const TTransaction&) = delete;

    int Commit() {
        open = false;
        return layer.Commit();
    }
    void Abort() {
        if (open) {
            open = false;
            layer.Abort();
        }
    }

private:
    TWriteBack& layer;
    bool open;
};
