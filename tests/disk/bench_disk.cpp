// Opening and listing a full DOS 2.x directory; copying large SpartaDOS files
// out, next to a plain copy of the same number of bytes.
#include "disk/disk.h"
#include "disk/report.h"
#include "tests/support/imagebuilder.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

using namespace imgbuild;

namespace {

// A SpartaDOS image with one large file, and what a copy-out needs to find it: the first sector of
// its sector map and its length in bytes. fileSectors counts data sectors only, without the maps.
struct SpartaFixture {
    std::unique_ptr<TempFile> image;
    ushort map = 0;
    std::uint32_t length = 0;
    std::size_t fileSectors = 0;
};

// The image is built on the first call and kept, so repeated runs of the benchmark reuse it. The
// 64 files take every slot of the directory, and 500 bytes fill four sectors of 125 data bytes.
std::unique_ptr<TempFile>& fullDirImage() {
    static std::unique_ptr<TempFile> f = [] {
        AdosBuilder b(AdosBuilder::Density::Single);
        for (int i = 0; i < 64; ++i) {
            b.addFile("FILE" + std::to_string(i), "DAT", patternBytes(500, i));
        }
        return std::make_unique<TempFile>(b.atr(), ".atr");
    }();
    return f;
}

SpartaFixture makeSparta(unsigned sectors, std::uint32_t dataSectors) {
    SpartaBuilder b(256, sectors);
    // A whole number of 256-byte sectors, so the last data sector is full too.
    int id = b.addFile(SpartaBuilder::mainDir, "BIG", "DAT", patternBytes(dataSectors * 256u));
    SpartaFixture fx;
    fx.image = std::make_unique<TempFile>(b.build().atr(), ".atr");
    fx.map = static_cast<ushort>(b.fileChain(id).maps[0]);
    fx.length = dataSectors * 256u;
    fx.fileSectors = dataSectors;
    return fx;
}

// The largest file of a 65535-sector volume: every free sector but the one that
// holds the main directory goes to the file and its maps (126 entries a map).
SpartaFixture& largestFile() {
    static SpartaFixture fx = [] {
        SpartaBuilder probe(256, 65535);
        std::uint32_t room = probe.freeSectors() - 1;
        // A map and its 126 data sectors take 127 sectors, which gives the first estimate. The
        // loop then checks it with the map count rounded up: with room for 1000, data is 992, the
        // maps are 8, and the sum fits exactly.
        std::uint32_t data = room * 126 / 127;
        while (data + (data + 125) / 126 > room) {
            --data;
        }
        return makeSparta(65535, data);
    }();
    return fx;
}

SpartaFixture& oneMegabyte() {
    // 4096 sectors of 256 bytes are 1048576 bytes. They need 33 maps, so 4880 sectors leave room
    // to spare.
    static SpartaFixture fx = makeSparta(4880, 4096);
    return fx;
}

// Answers each message with cmOK at once, so that none interrupts a measurement.
void quietMessages() {
    setMessageHandler([](const TRect*, const std::string&, ushort) -> ushort { return cmOK; });
}

void BM_OpenAndListFullDirectory(benchmark::State& state) {
    quietMessages();
    const char* path = fullDirImage()->c_str();
    std::uint64_t reads = 0;
    for (auto _ : state) {
        // The disk is constructed inside the loop because opening it is part of what is timed. Its
        // read count therefore covers one open and listing, and the last iteration's value is
        // reported.
        TAtariDisk d(path);
        // Keeps the count in use, so the compiler cannot discard it as an unused result.
        benchmark::DoNotOptimize(d.GetDir()->getCount());
        reads = d.GetSectorReads();
    }
    state.counters["sectors_read"] = static_cast<double>(reads);
}
BENCHMARK(BM_OpenAndListFullDirectory)->Unit(benchmark::kMicrosecond);

void copyOut(benchmark::State& state, SpartaFixture& fx) {
    quietMessages();
    TAtariDisk d(fx.image->c_str());
    TempFile out(".out");
    std::uint64_t reads = 0;
    for (auto _ : state) {
        // The disk stays open across iterations and its counter keeps running, so the reads of one
        // copy are the difference between two readings.
        std::uint64_t before = d.GetSectorReads();
        if (!d.Sparta_CopyOutFile(fx.map, fx.length, 0, 1, out.c_str())) {
            state.SkipWithError("copy-out failed");
            return;
        }
        reads = d.GetSectorReads() - before;
    }
    // Reading each data and map sector once would give slightly more than 1: for the one-megabyte
    // file, 4129 / 4096, about 1.008.
    state.counters["sectors_read_per_file_sector"] =
        static_cast<double>(reads) / static_cast<double>(fx.fileSectors);
    // The cast makes the product 64 bits wide; a few hundred copies of the largest file exceed 32
    // bits.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * fx.length);
}

// The baseline: the same number of bytes read from the image and written to a
// PC file, one sector's worth at a time.
void plainCopy(benchmark::State& state, SpartaFixture& fx) {
    TempFile out(".out");
    for (auto _ : state) {
        int in = open(fx.image->c_str(), O_RDONLY);
        std::FILE* o = std::fopen(out.c_str(), "wb");
        unsigned char buf[256];
        // Reads from the start of the image, not along the file's sector chain, since only the
        // number of bytes has to match. Each sector's worth costs one read call, while stdio
        // buffers the output.
        for (std::uint32_t done = 0; done < fx.length; done += sizeof buf) {
            if (read(in, buf, sizeof buf) <= 0) {
                break;
            }
            std::fwrite(buf, 1, sizeof buf, o);
        }
        // Closing flushes what stdio still holds, so that the timing includes those writes.
        std::fclose(o);
        close(in);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * fx.length);
}

// The fixture is an argument, so it is built before the timed loop starts, and the copy-out and
// its baseline share the same image.
void BM_SpartaCopyOut1MB(benchmark::State& state) { copyOut(state, oneMegabyte()); }
void BM_PlainCopy1MB(benchmark::State& state) { plainCopy(state, oneMegabyte()); }
void BM_SpartaCopyOutLargest(benchmark::State& state) { copyOut(state, largestFile()); }
void BM_PlainCopyLargest(benchmark::State& state) { plainCopy(state, largestFile()); }

BENCHMARK(BM_SpartaCopyOut1MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainCopy1MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SpartaCopyOutLargest)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainCopyLargest)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
