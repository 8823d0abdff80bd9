// The journal's file format: what the writer makes reads back run for run, and
// a journal whose fields say anything a writer would not write is refused even
// when its checksum has been made to fit.
#include "disk/journalfile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uchar>;

// Gives the fields that the tests start from. The sector count is the highest a ushort sector
// number can reach, and the size comes to 16 + 65535 * 512 = 33553936 bytes. The flag
// journalNewSums makes the last argument of each Add readable again through journalNewSum().
TJournalHeader header512() {
    TJournalHeader h;
    h.bps = 512;
    h.sectors = 65535;
    h.device = 0x1234;
    h.inode = 0x56789ABCDEFULL;
    h.size = 16 + 65535ULL * 512;
    h.flags = journalNewSums;
    h.created = 1700000000123456789ULL;
    h.identity = "/home/user/disks/BIG.ATR";
    return h;
}

// Collects in memory what a TJournalWriter hands to its sink; the caller's adds supplies the runs
// between the construction and Finish(). The sink returns 1 to report that the bytes were taken.
Bytes write(const TJournalHeader& h, const std::function<void(TJournalWriter&)>& adds) {
    Bytes out;
    TJournalWriter w(h, [&](const uchar* p, std::size_t n) {
        out.insert(out.end(), p, p + n);
        return 1;
    });
    adds(w);
    // EXPECT and not ASSERT: gtest's ASSERT macros return without a value, so they do not compile
    // in a function that returns Bytes.
    EXPECT_TRUE(w.Finish());
    return out;
}

// Three runs on a disk of 720 sectors: 10-12 with contents, 13 unreadable, 100-101 all 0xE5.
Bytes smallJournal() {
    TJournalHeader h = header512();
    // Without the flag no sums stand among the runs, which the offsets computed from this journal
    // in the refusal test rely on.
    h.flags = 0;
    // Only the sector count changes. The size stays that of 65535 sectors, and the tests still
    // expect the journal to be accepted.
    h.sectors = 720;
    return write(h, [](TJournalWriter& w) {
        Bytes old(512);
        for (ushort n = 10; n <= 12; ++n) {
            std::fill(old.begin(), old.end(), static_cast<uchar>(n));
            w.Add(n, TJournalRunKind::Contents, old.data(), 0, 0);
        }
        // The buffer still holds the 12s of the sector before, but an unreadable run stores no
        // contents: the next run's record follows directly.
        w.Add(13, TJournalRunKind::Unreadable, old.data(), 0, 0);
        std::fill(old.begin(), old.end(), 0xE5);
        w.Add(100, TJournalRunKind::Fill, old.data(), 0xE5, 0);
        w.Add(101, TJournalRunKind::Fill, old.data(), 0xE5, 0);
    });
}

// The length and the checksum made to fit the bytes as they are.
Bytes resealed(Bytes b) {
    const std::size_t n = b.size();
    // The length goes in first, because the sum covers everything up to the last 8 bytes and so
    // includes it. Both are stored lowest byte first; the cast to 64 bits keeps shifts of up to 56
    // defined where size_t is narrower.
    for (unsigned i = 0; i < 8; ++i) b[n - 16 + i] = static_cast<uchar>(static_cast<std::uint64_t>(n) >> (8 * i));
    const std::uint64_t sum = journalSum(b.data(), n - 8);
    for (unsigned i = 0; i < 8; ++i) b[n - 8 + i] = static_cast<uchar>(sum >> (8 * i));
    return b;
}

TEST(JournalFile, WhatTheWriterMakesReadsBackRunForRun) {
    const TJournalHeader h = header512();
    // 5000 adjacent sectors of contents (two runs: a run holds 4096 at most), a
    // fill run that a changed fill byte splits, the last sector.
    const Bytes j = write(h, [](TJournalWriter& w) {
        Bytes old(512);
        for (unsigned n = 1; n <= 5000; ++n) {
            std::fill(old.begin(), old.end(), static_cast<uchar>(n * 7));
            // Byte 0 is the same in each sector while the others follow n, so a data pointer that
            // is off by one byte shows up in the checks below.
            old[0] = 1;
            w.Add(static_cast<ushort>(n), TJournalRunKind::Contents, old.data(), 0, n);
        }
        // Fill and unreadable runs need no buffer, only the fill byte. 6000 and 6001 share theirs
        // and become one run; 6002 is adjacent too but starts another.
        w.Add(6000, TJournalRunKind::Fill, nullptr, 0x00, 1);
        w.Add(6001, TJournalRunKind::Fill, nullptr, 0x00, 2);
        w.Add(6002, TJournalRunKind::Fill, nullptr, 0xFF, 3);
        w.Add(65535, TJournalRunKind::Unreadable, nullptr, 0, 4);
    });
    TJournalContents c;
    ASSERT_TRUE(parseJournal(j, &c));
    EXPECT_EQ(c.header.bps, h.bps);
    EXPECT_EQ(c.header.sectors, h.sectors);
    EXPECT_EQ(c.header.device, h.device);
    EXPECT_EQ(c.header.inode, h.inode);
    EXPECT_EQ(c.header.size, h.size);
    EXPECT_EQ(c.header.created, h.created);
    EXPECT_EQ(c.header.identity, h.identity);
    struct Run {
        unsigned first, count;
        TJournalRunKind kind;
        uchar fill;
    };
    const std::vector<Run> want = {{1, 4096, TJournalRunKind::Contents, 0},
                                   {4097, 904, TJournalRunKind::Contents, 0},
                                   {6000, 2, TJournalRunKind::Fill, 0x00},
                                   {6002, 1, TJournalRunKind::Fill, 0xFF},
                                   {65535, 1, TJournalRunKind::Unreadable, 0}};
    // Must stop the test on a mismatch, since the loop and the checks after it index c.runs.
    ASSERT_EQ(c.runs.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(c.runs[i].first, want[i].first) << "run " << i;
        EXPECT_EQ(c.runs[i].count, want[i].count) << "run " << i;
        EXPECT_EQ(c.runs[i].kind, want[i].kind) << "run " << i;
        EXPECT_EQ(c.runs[i].fill, want[i].fill) << "run " << i;
    }
    EXPECT_EQ(c.runs[1].data[0], 1);
    EXPECT_EQ(c.runs[1].data[1], static_cast<uchar>(4097 * 7));
    // Index 903 of a run starting at 4097 is sector 5000, whose bytes are 35000 modulo 256 = 184.
    // Its sum was given as n, hence the 5000 expected below.
    EXPECT_EQ(c.runs[1].data[903 * 512 + 5], static_cast<uchar>(5000 * 7));
    EXPECT_EQ(journalNewSum(c.runs[1], 903), 5000u);
    EXPECT_EQ(journalNewSum(c.runs[4], 0), 4u);
    EXPECT_EQ(c.runs[2].data, nullptr);
}

TEST(JournalFile, FieldsNoWriterWritesAreRefusedWhateverTheChecksum) {
    const Bytes good = smallJournal();
    TJournalContents c;
    // The unchanged journal has to parse first; otherwise the refusals below would prove nothing
    // about the changes.
    ASSERT_TRUE(parseJournal(good, &c));
    ASSERT_EQ(c.runs.size(), 3u);
    const std::size_t runs = journalHeaderLen + c.header.identity.size();  // the first run's record
    // The first run is its record followed by three sectors of 512 bytes.
    const std::size_t second = runs + journalRunLen + 3 * 512;
    const std::size_t third = second + journalRunLen;
    struct Row {
        const char* name;
        std::function<void(Bytes&)> change;
        // Set where the checksum must fit, so that the refusal has to come from the field itself.
        // It is off for the length row because resealing would put the right length back.
        bool reseal;
    };
    // Offsets count from the start of the file, or from a run's record, and numbers are stored
    // lowest byte first. Setting byte 14 to 1 turns 720 sectors into 66256. A start of 0x02D0 is
    // 720, the last sector, so the third run's two sectors would reach 721. The second run moved
    // to 11 falls within 10-12.
    const std::vector<Row> rows = {
        {"a byte of the old contents changed", [&](Bytes& b) { b[runs + journalRunLen + 100] ^= 1; }, false},
        {"a sector size of 1024", [](Bytes& b) { b[10] = 0x00, b[11] = 0x04; }, true},
        {"a sector count of 0", [](Bytes& b) { std::memset(&b[12], 0, 4); }, true},
        {"a sector count above 65535", [](Bytes& b) { b[14] = 1; }, true},
        {"a flag no version knows", [](Bytes& b) { b[40] |= 0x80; }, true},
        {"another version", [](Bytes& b) { b[8] = 2; }, true},
        {"an identity longer than the file", [](Bytes& b) { b[52] = 0xFF, b[53] = 0xFF; }, true},
        {"a run that starts past the last sector", [&](Bytes& b) { b[third] = 0xFF, b[third + 1] = 0xFF; }, true},
        {"a run that reaches past the last sector", [&](Bytes& b) { b[third] = 0xD0, b[third + 1] = 0x02; }, true},
        {"a run of no sectors", [&](Bytes& b) { b[runs + 2] = 0, b[runs + 3] = 0; }, true},
        {"a run that starts inside the one before", [&](Bytes& b) { b[second] = 11, b[second + 1] = 0; }, true},
        {"a kind no writer writes", [&](Bytes& b) { b[runs + 4] = 3; }, true},
        {"the reserved bytes of a run set", [&](Bytes& b) { b[runs + 6] = 1; }, true},
        {"the trailer's run count wrong", [](Bytes& b) { b[b.size() - 20] ^= 1; }, true},
        {"the length wrong", [](Bytes& b) { b[b.size() - 16] ^= 1; }, false},
        {"bytes after the trailer", [](Bytes& b) { b.insert(b.end() - 24, 8, 0); }, true},
        {"the run data cut short", [&](Bytes& b) { b.erase(b.begin() + static_cast<long>(runs + journalRunLen), b.begin() + static_cast<long>(runs + journalRunLen + 512)); }, true},
    };
    for (const Row& row : rows) {
        // Each row damages a fresh copy, so changes do not add up.
        Bytes b = good;
        row.change(b);
        if (row.reseal) b = resealed(b);
        EXPECT_FALSE(parseJournal(b, &c)) << row.name;
    }
    // The reseal alone changes nothing.
    EXPECT_TRUE(parseJournal(resealed(good), &c));
}

// The question is looser than parsing: a file cut off at any of the lengths tried here, even at
// none, still counts as begun, and so does one of zeros only. Bytes that differ from the magic do
// not.
TEST(JournalFile, WhatWasBegunAsAJournalIsToldFromOtherFiles) {
    const Bytes j = smallJournal();
    struct Row {
        const char* name;
        Bytes bytes;
        bool begun;
    } rows[] = {
        {"an empty file", {}, true},
        {"a part of the magic", Bytes(j.begin(), j.begin() + 5), true},
        {"a cut journal", Bytes(j.begin(), j.begin() + 100), true},
        {"zeros where the system had not written yet", Bytes(200, 0), true},
        {"a text", Bytes{'n', 'o', 't', 'e', 's'}, false},
        {"a journal of another program", Bytes{'K', 'V', 'J', 'R', 'N', 'X'}, false},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(begunAsJournal(row.bytes.data(), row.bytes.size()), row.begun) << row.name;
    }
}

TEST(JournalFile, TheChecksumDoesNotDependOnHowTheBytesArrive) {
    Bytes b(100000);
    // i * 31 alone would repeat every 256 bytes; the shifted term adds 2 per such block, so blocks
    // taken in the wrong order would differ.
    for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<uchar>(i * 31 + (i >> 7));
    const std::uint64_t whole = journalSum(b.data(), b.size());
    // Most of these sizes do not divide 100000, so the last piece is short: with 4096 it is 1696
    // bytes, which std::min cuts to fit.
    for (std::size_t piece : {1u, 7u, 31u, 32u, 33u, 4096u}) {
        TJournalSum s;
        for (std::size_t at = 0; at < b.size(); at += piece) s.Add(b.data() + at, std::min(piece, b.size() - at));
        EXPECT_EQ(s.Value(), whole) << "pieces of " << piece;
    }
    Bytes c = b;
    // A single flipped bit, and below it a missing last byte, must each change the sum.
    c[50000] ^= 1;
    EXPECT_NE(journalSum(c.data(), c.size()), whole);
    EXPECT_NE(journalSum(b.data(), b.size() - 1), whole);
}

}  // namespace
