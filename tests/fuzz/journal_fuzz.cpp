// The rollback journal's parser on any bytes: as they come, and with their
// length and checksum made to fit, so that the fuzzer reaches the checks of the
// fields behind the checksum. Whatever it accepts stays within the bytes and
// within the disk that the header names.
#include "disk/journalfile.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

std::vector<uchar> resealed(std::vector<uchar> b) {
    const std::size_t n = b.size();
    for (unsigned i = 0; i < 8; ++i) b[n - 16 + i] = static_cast<uchar>(static_cast<std::uint64_t>(n) >> (8 * i));
    const std::uint64_t sum = journalSum(b.data(), n - 8);
    for (unsigned i = 0; i < 8; ++i) b[n - 8 + i] = static_cast<uchar>(sum >> (8 * i));
    return b;
}

void check(const std::vector<uchar>& bytes) {
    TJournalContents c;
    begunAsJournal(bytes.data(), bytes.size());
    if (!parseJournal(bytes, &c)) return;
    const uchar* begin = bytes.data();
    const uchar* end = begin + bytes.size();
    unsigned next = 1;
    for (const TJournalRun& run : c.runs) {
        if (run.first < next || run.count == 0 || run.first + run.count - 1 > c.header.sectors) std::abort();
        if (run.data != nullptr && (run.data < begin || run.data + std::size_t{run.count} * c.header.bps > end)) {
            std::abort();
        }
        if (run.sums != nullptr && (run.sums < begin || run.sums + std::size_t{run.count} * 8 > end)) std::abort();
        next = run.first + run.count;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<uchar> bytes(data, data + size);
    check(bytes);
    if (size >= journalHeaderLen + journalTrailerLen) check(resealed(bytes));
    return 0;
}
