/*
 * Builds and checks the bytes of a rollback journal. On the way out, Add gathers adjacent sectors
 * of one kind into a run, endRun turns the run into a record behind the header, and put buffers
 * each piece while feeding the same bytes to the checksum and the length; Finish adds the trailer
 * and hands over the rest. On the way in, parseJournal walks a journal held in memory, checks its
 * structure before its checksum, and returns runs that point into the caller's bytes, which must
 * outlive them.
 */
#include "disk/journalfile.h"

#include <algorithm>
#include <cstring>

namespace {

// Offsets within the header, a run record and the trailer, each counted from its own start. Fields
// follow one another without padding (the 64-bit hdrCreated lies at 44), so a plain struct cannot
// be laid over the header.
enum : std::size_t {
    hdrVersion = 8,
    hdrBps = 10,
    hdrSectors = 12,
    hdrDevice = 16,
    hdrInode = 24,
    hdrSize = 32,
    hdrFlags = 40,
    hdrCreated = 44,
    hdrIdentityLen = 52,
    runFirstOfs = 0,
    runCountOfs = 2,
    runKindOfs = 4,
    runFillOfs = 5,
    trailerRunsOfs = 4,
    trailerLengthOfs = 8,
    trailerSumOfs = 16,
};

// A threshold, not a cap: put looks at it after appending, so a full run of 4096 sectors of 512
// bytes reaches the sink as one piece of more than 2 MiB.
constexpr std::size_t flushLen = 1 << 20;
constexpr std::size_t sumLen = 8;

std::uint64_t readLe64(const uchar* p) {
    return static_cast<std::uint64_t>(readLe32(p)) | static_cast<std::uint64_t>(readLe32(p + 4)) << 32;
}

void writeLe32(uchar* p, std::uint32_t v) {
    writeLe16(p, v & 0xFFFF);
    writeLe16(p + 2, v >> 16);
}

void writeLe64(uchar* p, std::uint64_t v) {
    writeLe32(p, static_cast<std::uint32_t>(v));
    writeLe32(p + 4, static_cast<std::uint32_t>(v >> 32));
}

// Odd constants with well-mixed bits (the golden ratio and two of its kin).
constexpr std::uint64_t mulA = 0x9E3779B97F4A7C15ULL;
constexpr std::uint64_t mulB = 0xBF58476D1CE4E5B9ULL;
constexpr std::uint64_t mulC = 0x94D049BB133111EBULL;

// Pre: r is 1 to 63; with 0 the right shift would be by 64, which is undefined.
std::uint64_t rotl(std::uint64_t v, unsigned r) {
    return (v << r) | (v >> (64 - r));
}

std::uint64_t mixLane(std::uint64_t lane, std::uint64_t word) {
    return rotl(lane + word * mulB, 31) * mulA;
}

// Each step can be undone (a xor with a shifted copy, a product with an odd constant), so two
// different states never meet in one result here.
std::uint64_t finalMix(std::uint64_t h) {
    h ^= h >> 30;
    h *= mulB;
    h ^= h >> 27;
    h *= mulC;
    h ^= h >> 31;
    return h;
}

bool validSectorSize(unsigned bps) {
    return bps == 128 || bps == 256 || bps == 512;
}

}  // namespace

// The lanes start from different values, so the same word fed to each still leaves them different.
TJournalSum::TJournalSum() : lane{mulA, mulB, mulC, mulA ^ mulB}, tail{}, tailLen(0), total(0) {}

void TJournalSum::stripe(const uchar* p) {
    for (unsigned i = 0; i < 4; ++i) {
        lane[i] = mixLane(lane[i], readLe64(p + 8 * i));
    }
}

// The sum depends on the bytes alone, not on how they were cut. With pieces of 20 and 20 bytes,
// the first only fills the tail to 20; the second gives 12 to complete a stripe of 32 and leaves 8
// in the tail.
void TJournalSum::Add(const uchar* p, std::size_t n) {
    if (n == 0) {
        return;
    }
    total += n;
    if (tailLen > 0) {
        std::size_t take = std::min(n, sizeof tail - tailLen);
        std::memcpy(tail + tailLen, p, take);
        tailLen += take;
        p += take;
        n -= take;
        if (tailLen < sizeof tail) {
            return;
        }
        stripe(tail);
        tailLen = 0;
    }
    for (; n >= sizeof tail; p += sizeof tail, n -= sizeof tail) {
        stripe(p);
    }
    std::memcpy(tail, p, n);
    tailLen = n;
}

// Works on copies, so the stream can go on afterwards. A tail of 13 bytes is taken as one word of
// 8 and then five single bytes.
std::uint64_t TJournalSum::Value() const {
    std::uint64_t h = rotl(lane[0], 1) + rotl(lane[1], 7) + rotl(lane[2], 12) + rotl(lane[3], 18);
    h ^= total * mulC;
    std::size_t i = 0;
    for (; i + 8 <= tailLen; i += 8) {
        h = rotl(h ^ mixLane(0, readLe64(tail + i)), 27) * mulA + mulC;
    }
    for (; i < tailLen; ++i) {
        h = rotl(h ^ (tail[i] * mulC), 11) * mulB;
    }
    return finalMix(h);
}

std::uint64_t journalSum(const uchar* p, std::size_t n) {
    TJournalSum s;
    s.Add(p, n);
    return s.Value();
}

TJournalWriter::TJournalWriter(const TJournalHeader& h, Sink s)
    : header(h),
      sink(std::move(s)),
      length(0),
      runs(0),
      sectors(0),
      runFirst(0),
      runCount(0),
      runKind(TJournalRunKind::Contents),
      runFill(0),
      headerDone(false) {
    // The identity's length has 16 bits.
    if (header.identity.size() > 0xFFFF) {
        header.identity.resize(0xFFFF);
    }
}

// The buffer is emptied even when the sink failed, so after a 0 the writer cannot be carried on:
// that piece is gone from the stream.
int TJournalWriter::flush() {
    if (out.empty()) {
        return 1;
    }
    int ok = sink(out.data(), out.size());
    out.clear();
    return ok;
}

int TJournalWriter::put(const uchar* p, std::size_t n) {
    if (n == 0) {
        return 1;
    }
    out.insert(out.end(), p, p + n);
    sum.Add(p, n);
    length += n;
    return out.size() >= flushLen ? flush() : 1;
}

int TJournalWriter::endRun() {
    // The header is made at the first call, whether it comes from the first Add or from Finish, so
    // a journal without any sector has one too.
    if (!headerDone) {
        headerDone = true;
        std::vector<uchar> head(journalHeaderLen + header.identity.size(), 0);
        std::memcpy(head.data(), journalMagic, journalMagicLen);
        writeLe16(&head[hdrVersion], journalVersion);
        writeLe16(&head[hdrBps], header.bps);
        writeLe32(&head[hdrSectors], header.sectors);
        writeLe64(&head[hdrDevice], header.device);
        writeLe64(&head[hdrInode], header.inode);
        writeLe64(&head[hdrSize], header.size);
        writeLe32(&head[hdrFlags], header.flags);
        writeLe64(&head[hdrCreated], header.created);
        writeLe16(&head[hdrIdentityLen], static_cast<unsigned>(header.identity.size()));
        std::memcpy(&head[journalHeaderLen], header.identity.data(), header.identity.size());
        if (!put(head.data(), head.size())) {
            return 0;
        }
    }
    if (runCount == 0) {
        return 1;
    }
    uchar rec[journalRunLen] = {};
    writeLe16(rec + runFirstOfs, runFirst);
    writeLe16(rec + runCountOfs, runCount);
    rec[runKindOfs] = static_cast<uchar>(runKind);
    rec[runFillOfs] = runKind == TJournalRunKind::Fill ? runFill : 0;
    // Record, contents, sums: parseJournal finds the sums by skipping the contents, so this order
    // is part of the format.
    int ok = put(rec, sizeof rec) && put(runData.data(), runData.size()) && put(runSums.data(), runSums.size());
    ++runs;
    runCount = 0;
    runData.clear();
    runSums.clear();
    return ok;
}

// Sectors 5, 6 and 7 with the kind Contents make one run (first 5, count 3); sector 9 then ends it
// and starts another. A run stays in memory until a sector that does not fit it, or Finish, pushes
// it out. Only Contents reads old, so it may be null for the other kinds.
int TJournalWriter::Add(ushort n, TJournalRunKind kind, const uchar* old, uchar fill, std::uint64_t newSum) {
    const bool extends = runCount > 0 && n == runFirst + runCount && kind == runKind &&
                         (kind != TJournalRunKind::Fill || fill == runFill) && runCount < journalRunSectors;
    if (!extends) {
        // Must come before the fields below are set: endRun still describes the finished run by
        // them.
        if (!endRun()) {
            return 0;
        }
        runFirst = n;
        runKind = kind;
        runFill = fill;
    }
    ++runCount;
    ++sectors;
    if (kind == TJournalRunKind::Contents) {
        runData.insert(runData.end(), old, old + header.bps);
    }
    if (header.flags & journalNewSums) {
        uchar s[sumLen];
        writeLe64(s, newSum);
        runSums.insert(runSums.end(), s, s + sumLen);
    }
    return 1;
}

int TJournalWriter::Finish() {
    if (!endRun()) {
        return 0;
    }
    uchar trailer[journalTrailerLen] = {};
    writeLe32(trailer + trailerRunsOfs, runs);
    // At this point length covers the header and the runs only, so the whole trailer is added, its
    // checksum field included.
    writeLe64(trailer + trailerLengthOfs, length + journalTrailerLen);
    if (!put(trailer, trailerSumOfs)) {
        return 0;
    }
    // The checksum covers everything before it, the trailer's first fields too.
    uchar s[sumLen];
    writeLe64(s, sum.Value());
    // Goes past put on purpose, since the checksum must not cover itself.
    out.insert(out.end(), s, s + sumLen);
    length += sumLen;
    return flush();
}

int parseJournal(const std::vector<uchar>& bytes, TJournalContents* out) {
    const std::size_t size = bytes.size();
    const uchar* p = bytes.data();
    // The size is tested first, so that the fixed header fields can be read without leaving the
    // buffer.
    if (size < journalHeaderLen + journalTrailerLen || std::memcmp(p, journalMagic, journalMagicLen) != 0 ||
        readLe16(p + hdrVersion) != journalVersion) {
        return 0;
    }
    TJournalContents c;
    TJournalHeader& h = c.header;
    h.bps = static_cast<ushort>(readLe16(p + hdrBps));
    h.sectors = readLe32(p + hdrSectors);
    h.device = readLe64(p + hdrDevice);
    h.inode = readLe64(p + hdrInode);
    h.size = readLe64(p + hdrSize);
    h.flags = readLe32(p + hdrFlags);
    h.created = readLe64(p + hdrCreated);
    const std::size_t idLen = readLe16(p + hdrIdentityLen);
    // Runs name sectors in 16 bits, hence the limit on the count. An unknown flag is refused, as
    // it could change what follows a run.
    if (!validSectorSize(h.bps) || h.sectors == 0 || h.sectors > 0xFFFF || (h.flags & ~journalNewSums) != 0 ||
        journalHeaderLen + idLen + journalTrailerLen > size) {
        return 0;
    }
    h.identity.assign(reinterpret_cast<const char*>(p + journalHeaderLen), idLen);
    std::size_t at = journalHeaderLen + idLen;
    unsigned nextFree = 1;  // the lowest sector a run may start at
    // Every run is at least journalRunLen bytes: the walk ends within the file.
    while (true) {
        if (at + journalRunLen > size) {
            return 0;
        }
        const unsigned first = readLe16(p + at + runFirstOfs);
        const unsigned count = readLe16(p + at + runCountOfs);
        if (first == 0) {
            break;
        }
        const uchar kind = p[at + runKindOfs];
        // After a run with first 10 and count 5, nextFree is 15: a run at 14 is refused, one at 15
        // passes. Sectors count from 1, so the last one may equal h.sectors.
        if (count == 0 || first < nextFree || first + count - 1 > h.sectors || kind > 2 ||
            readLe16(p + at + 6) != 0) {
            return 0;
        }
        TJournalRun run{static_cast<ushort>(first), count, static_cast<TJournalRunKind>(kind), p[at + runFillOfs],
                        nullptr, nullptr};
        at += journalRunLen;
        const std::size_t dataLen = run.kind == TJournalRunKind::Contents ? std::size_t{count} * h.bps : 0;
        const std::size_t sumsLen = (h.flags & journalNewSums) ? std::size_t{count} * sumLen : 0;
        // Compared with what is left, not added to at; the test at the top of the loop keeps at
        // within size, so the subtraction cannot wrap.
        if (dataLen + sumsLen > size - at) {
            return 0;
        }
        run.data = dataLen > 0 ? p + at : nullptr;
        run.sums = sumsLen > 0 ? p + at + dataLen : nullptr;
        at += dataLen + sumsLen;
        nextFree = first + count;
        c.runs.push_back(run);
    }
    // The trailer must end exactly at the end of the file. That test comes first because the reads
    // after it rely on it, and the checksum, which passes over all the bytes, comes last.
    if (at + journalTrailerLen != size || readLe16(p + at + runCountOfs) != 0 ||
        readLe32(p + at + trailerRunsOfs) != c.runs.size() || readLe64(p + at + trailerLengthOfs) != size ||
        readLe64(p + at + trailerSumOfs) != journalSum(p, at + trailerSumOfs)) {
        return 0;
    }
    *out = std::move(c);
    return 1;
}

std::uint64_t journalNewSum(const TJournalRun& run, unsigned i) {
    return readLe64(run.sums + std::size_t{i} * sumLen);
}

// Sorts out bytes that parseJournal refused. An empty file counts, since a journal is created
// before its first byte is written; a file of 3 bytes is compared with the first 3 of the magic.
// For zeros, only the header's length is looked at.
bool begunAsJournal(const uchar* p, std::size_t n) {
    if (n == 0 || std::memcmp(p, journalMagic, std::min(n, journalMagicLen)) == 0) {
        return true;
    }
    const std::size_t head = std::min(n, journalHeaderLen);
    return std::all_of(p, p + head, [](uchar b) { return b == 0; });
}
