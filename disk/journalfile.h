// The rollback journal's file: the old contents of every sector that a commit is
// about to change, written in one sequential pass before the first of them is
// changed, with what it belongs to and a checksum that tells a whole journal
// from one that was cut short. All numbers little-endian.
//
// Header
//   offset size  field
//   0      8     magic "KVJRNL\r\n"
//   8      2     format version, 1
//   10     2     bytes per sector of the medium (128, 256 or 512)
//   12     4     sector count of the medium
//   16     8     the medium file's device number (0 for none)
//   24     8     the medium file's inode number (0 for none)
//   32     8     the medium file's size in bytes (0 for none)
//   40     4     flags: bit 0 = each run ends with the sums of the new contents
//   44     8     when the journal was made, in nanoseconds since 1970
//   52     2     length L of the identity
//   54     L     the identity: the image's absolute path, or the medium's own name
// Runs of adjacent sectors, ascending, none overlapping
//   0      2     first sector (never 0)
//   2      2     sector count (at least 1)
//   4      1     kind: 0 = the old contents follow, count * BPS bytes;
//                      1 = every old byte of every sector was the fill byte;
//                      2 = the sectors could not be read: a rollback leaves them
//   5      1     the fill byte (kind 1), else 0
//   6      2     0
//   8      ...   the old contents (kind 0); then, with flag bit 0, count sums
//                (8 bytes each) of the sectors' new contents
// Trailer
//   0      2     0 (no run starts at sector 0)
//   2      2     0
//   4      4     number of runs
//   8      8     length of the whole journal in bytes, trailer included
//   16     8     checksum (journalSum) of every byte before this field
#pragma once

#include "disk/bytes.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

constexpr char journalMagic[] = "KVJRNL\r\n";
constexpr std::size_t journalMagicLen = 8;
constexpr unsigned journalVersion = 1;
constexpr std::uint32_t journalNewSums = 1;  // flag: sums of the new contents follow each run
constexpr std::size_t journalHeaderLen = 54;  // without the identity
constexpr std::size_t journalRunLen = 8;
constexpr std::size_t journalTrailerLen = 24;
// Sectors in one run at most, so that a run's old contents fit a bounded buffer.
constexpr unsigned journalRunSectors = 4096;

enum class TJournalRunKind : uchar { Contents = 0, Fill = 1, Unreadable = 2 };

// Who a journal belongs to.
struct TJournalHeader {
    ushort bps = 0;
    std::uint32_t sectors = 0;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    std::uint32_t flags = 0;
    std::uint64_t created = 0;
    std::string identity;
};

// A checksum of 64 bits over a stream of bytes, fed in pieces of any length.
class TJournalSum {
public:
    TJournalSum();
    void Add(const uchar* p, std::size_t n);
    std::uint64_t Value() const;

private:
    void stripe(const uchar* p);

    std::uint64_t lane[4];
    uchar tail[32];
    std::size_t tailLen;
    std::uint64_t total;
};
std::uint64_t journalSum(const uchar* p, std::size_t n);

// Makes a journal's bytes in order and hands them to a sink in pieces of about
// a megabyte (and the rest at Finish). The sink returns 1 when it took them.
class TJournalWriter {
public:
    using Sink = std::function<int(const uchar*, std::size_t)>;

    TJournalWriter(const TJournalHeader& header, Sink sink);

    // Sector n's old contents: BPS bytes (Contents), one byte repeated (Fill),
    // or none (Unreadable), with the sum of its new contents (kept when the header
    // asks for them). Pre: n is above every sector added before. 0 when the sink
    // failed.
    int Add(ushort n, TJournalRunKind kind, const uchar* old, uchar fill, std::uint64_t newSum);
    // Ends the journal with its trailer. 0 when the sink failed.
    int Finish();
    // Sectors added.
    std::size_t Sectors() const { return sectors; }

private:
    int endRun();
    int put(const uchar* p, std::size_t n);
    int flush();

    TJournalHeader header;
    Sink sink;
    std::vector<uchar> out;
    TJournalSum sum;
    std::uint64_t length;
    std::uint32_t runs;
    std::size_t sectors;
    // The run being gathered.
    ushort runFirst;
    unsigned runCount;
    TJournalRunKind runKind;
    uchar runFill;
    std::vector<uchar> runData;
    std::vector<uchar> runSums;
    bool headerDone;
};

// A run of a journal read back; data and sums point into the journal's bytes.
struct TJournalRun {
    ushort first;
    unsigned count;
    TJournalRunKind kind;
    uchar fill;
    const uchar* data;  // count * BPS bytes (Contents), else null
    const uchar* sums;  // count sums (flag journalNewSums), else null
};

struct TJournalContents {
    TJournalHeader header;
    std::vector<TJournalRun> runs;
};

// The sum of the new contents of the run's i-th sector. Pre: run.sums.
std::uint64_t journalNewSum(const TJournalRun& run, unsigned i);

// 1 when bytes are a whole journal (every field in range, runs ascending within
// the medium, the length and the checksum right): *out then describes it and
// points into bytes. 0 when they are not.
int parseJournal(const std::vector<uchar>& bytes, TJournalContents* out);
// Whether a file that begins with these bytes was begun as a journal: the magic
// or a part of it, or bytes that the system had not yet written (zeros).
bool begunAsJournal(const uchar* p, std::size_t n);
