// Extraction through TConv::Convert: the largest SpartaDOS file (about 16 MB) and
// every file of a full Atari DOS 2.x disk, each next to a plain copy of the same
// number of bytes from the image into a PC file.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <memory>
#include <vector>

#include "convert/convert.h"
#include "disk/disk.h"
#include "disk/report.h"
#include "tests/support/imagebuilder.h"

using namespace imgbuild;

namespace {

struct Fixture {
    std::unique_ptr<TempFile> image;
    std::uint64_t bytes = 0;  // data bytes of all the files
};

// Every free sector but the main directory's goes to one file and its maps (126
// entries a map) on a volume of nearly the largest size (a sector count whose low
// byte is a multiple of 16, as SpartaDOS volumes are told by).
constexpr unsigned volumeSectors = 65520;

Fixture& largestSpartaFile() {
    static Fixture fx = [] {
        SpartaBuilder probe(256, volumeSectors);
        std::uint32_t room = probe.freeSectors() - 1;
        std::uint32_t data = room * 126 / 127;
        while (data + (data + 125) / 126 > room) --data;
        SpartaBuilder b(256, volumeSectors);
        b.addFile(SpartaBuilder::mainDir, "BIG", "DAT", patternBytes(data * 256u));
        Fixture f;
        f.image = std::make_unique<TempFile>(b.build().atr(), ".atr");
        f.bytes = data * 256u;
        return f;
    }();
    return fx;
}

// A double-density disk whose every free sector belongs to one of 64 files.
Fixture& fullAdosDisk() {
    static Fixture fx = [] {
        AdosBuilder b(AdosBuilder::Density::Double);
        const unsigned per = 253;
        unsigned sectors = b.freeSectors();
        Fixture f;
        for (int i = 0; i < 64; ++i) {
            unsigned n = sectors / (64 - i);
            sectors -= n;
            b.addFile("FILE" + std::to_string(i), "DAT", patternBytes(n * per, i));
            f.bytes += n * per;
        }
        f.image = std::make_unique<TempFile>(b.atr(), ".atr");
        return f;
    }();
    return fx;
}

void quietMessages() {
    setMessageHandler([](const TRect*, const std::string&, ushort) -> ushort { return cmOK; });
}

void extractAll(benchmark::State& state, Fixture& fx) {
    quietMessages();
    TAtariDisk d(fx.image->c_str());
    d.ReadDir(0, 0);
    TempFile out(".out");
    TConv conv;
    std::uint64_t reads = 0;
    for (auto _ : state) {
        std::uint64_t before = d.GetSectorReads();
        for (ccIndex i = 0; i < d.GetDir()->getCount(); ++i) {
            unlink(out.c_str());
            if (!conv.Convert(&d, d.GetDir()->at(i), "", out.c_str(), nullptr)) {
                state.SkipWithError("extraction failed");
                return;
            }
        }
        reads = d.GetSectorReads() - before;
    }
    state.counters["sectors_read"] = static_cast<double>(reads);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fx.bytes));
}

// The baseline: as many bytes read from the image and written to a PC file, 64 KB
// at a time.
void plainCopy(benchmark::State& state, Fixture& fx) {
    TempFile out(".out");
    std::vector<unsigned char> buf(1 << 16);
    for (auto _ : state) {
        int in = open(fx.image->c_str(), O_RDONLY);
        int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        for (std::uint64_t done = 0; done < fx.bytes;) {
            std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(buf.size(), fx.bytes - done));
            ssize_t got = read(in, buf.data(), want);
            if (got <= 0 || write(o, buf.data(), static_cast<std::size_t>(got)) != got) break;
            done += static_cast<std::uint64_t>(got);
        }
        close(o);
        close(in);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fx.bytes));
}

void BM_ExtractLargestSpartaFile(benchmark::State& state) {
    extractAll(state, largestSpartaFile());
}
void BM_PlainCopyLargestSpartaFile(benchmark::State& state) {
    plainCopy(state, largestSpartaFile());
}
void BM_ExtractFullAdosDisk(benchmark::State& state) {
    extractAll(state, fullAdosDisk());
}
void BM_PlainCopyFullAdosDisk(benchmark::State& state) {
    plainCopy(state, fullAdosDisk());
}

BENCHMARK(BM_ExtractLargestSpartaFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainCopyLargestSpartaFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExtractFullAdosDisk)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainCopyFullAdosDisk)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
