// TWriteBack: the sector device that the file systems write through, over the
// container of an image or a diskette. A transaction's writes stay in memory
// (reads see them) and nothing reaches the medium before the transaction
// commits; then a commit step (commit.h, the rollback journal of journal.h)
// makes all of them the medium's contents, or none. Memory grows with the
// sectors changed, not with the medium: a sector written twice is held once.
//
// How the disk object uses it (one container, one layer, one commit step):
//
//   open:    TRollbackJournal journal(imageJournalPlace(path));   // or a diskette's place
//            TRecoveryReport r = journal.Recover(container);       // before the first read
//            show r.text when it is not empty; r.kind == Failed: open read-only
//            TWriteBack layer(container, journal);                 // volumes read and write `layer`
//   command: TTransaction tx(layer);        // every writing command, outermost first
//            ... the volume's reads and writes through layer ...
//            on failure: tx.Abort() (or leave the scope), reload the volume's
//                        tables from the medium, report;
//            else:       if (!tx.Commit()) { report layer.LastCommit().text; reload the volume }
//   nested:  a command made of commands (an overwrite: delete, then copy in) opens
//            its own TTransaction around the inner ones; an inner Commit only
//            closes its level, an inner Abort dooms the whole transaction (later
//            writes fail, the outer Commit returns 0 having written nothing).
//   outside a transaction, each write is a transaction of its own (committed at
//   once), so that no write is ever held back and lost.
//
// After Abort or a failed Commit the medium is as it was before the transaction
// (or, when LastCommit().restored is false, the next open restores it), while a
// volume's tables in memory still hold the transaction's view: the volume must
// read them again.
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
    ushort BytesPerSector() const override { return base.BytesPerSector(); }
    bool IsReadOnly() const override { return base.IsReadOnly(); }
    // The transaction's contents of a sector it wrote, else the medium's.
    int ReadSector(ushort n, uchar* buf) override;
    int ReadSectors(ushort first, unsigned count, uchar* buf) override;
    // Keeps the contents for the transaction (outside one: commits them at once).
    // Fails at once, keeping nothing of the call, on a read-only medium, a sector
    // out of range and in a transaction that an inner Abort doomed (ECANCELED).
    int WriteSector(ushort n, const uchar* buf) override;
    int WriteSectors(ushort first, unsigned count, const uchar* buf) override;
    int LastError() const override { return error; }

    // Opens a transaction, or one more level of the open one.
    void Begin();
    // Closes a level. The outermost one hands the changes to the commit step: 1
    // when they are on the medium (also when there were none), 0 when not
    // (LastCommit() says why). An inner level returns 0 only once doomed.
    int Commit();
    // Forgets every change of the open transaction. Pre: InTransaction().
    void Abort();

    bool InTransaction() const { return depth > 0; }
    // Sectors that the open transaction changed.
    std::size_t Changed() const { return slots; }
    // The report of the last commit that reached the commit step.
    const TCommitReport& LastCommit() const { return report; }

private:
    int fail(int err);
    static constexpr unsigned pageSectors = 256;
    static constexpr unsigned pageCount = 65536 / pageSectors;

    int admit(ushort first, unsigned count);
    void store(ushort n, const uchar* buf);
    uchar* slotData(std::uint32_t slot) const;
    const uchar* pending(ushort n) const;
    void forget();

    TSectorDevice& base;
    TCommitStep& step;
    unsigned depth;
    bool doomed;
    int error;
    // For every 256 sector numbers of which the transaction changed one, a page
    // of 256 entries: 0 for a sector not changed, else its slot + 1.
    std::unique_ptr<std::uint32_t[]> pages[pageCount];
    // The slots' contents, one after another in blocks that double in size (16
    // sectors, 32, ... up to 4096): memory follows the sectors changed, grows
    // without copying, and sectors written in order lie one after another.
    std::vector<std::unique_ptr<uchar[]>> blocks;
    std::uint32_t slots;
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
