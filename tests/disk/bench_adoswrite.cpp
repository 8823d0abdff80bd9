// Filling an Atari DOS 2.x disk with small PC files, next to cp of the same
// files into a directory; and the sector reads and writes that the copy-in
// costs for each data sector it writes.
#include "disk/disk.h"
#include "disk/memdev.h"
#include "disk/report.h"
#include "tests/support/files.h"
#include "tests/support/imagebuilder.h"
#include "tests/support/tempdir.h"

#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

extern char** environ;

using namespace imgbuild;

namespace {

// 64 files of 11 sectors each: 704 of the 707 free sectors of a blank
// single-density disk, and every slot of its directory.
constexpr int fileCount = 64;
constexpr std::size_t fileSize = 11 * 125;
constexpr unsigned dataSectors = fileCount * 11;

struct Fixture {
    kvtest::TempDir pcDir{"korvan-bench-pc"};
    Bytes blank = AdosBuilder(AdosBuilder::Density::Single).atr();
    std::vector<std::string> paths;

    Fixture() {
        for (int i = 0; i < fileCount; ++i) {
            paths.push_back(pcDir.file("file" + std::to_string(i) + ".dat"));
            kvtest::writeBytes(paths.back(), patternBytes(fileSize, static_cast<unsigned>(i)));
        }
    }
    std::string pattern() const { return pcDir.path() + "/*.dat"; }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

void quietMessages() {
    setMessageHandler([](const TRect*, const std::string&, ushort) -> ushort { return cmOK; });
}

void BM_FillDosDiskWithSmallFiles(benchmark::State& state) {
    quietMessages();
    Fixture& fx = fixture();
    for (auto _ : state) {
        state.PauseTiming();
        TempFile image(fx.blank, ".atr");
        state.ResumeTiming();
        TAtariDisk d(image.c_str());
        if (d.CopyInFile(fx.pattern().c_str()) != 1) {
            state.SkipWithError("copy-in failed");
            return;
        }
    }
    // The same copy on a medium that counts what is asked of it.
    auto dev = TMemoryDevice::FromImage(fx.blank.data(), fx.blank.size(), true);
    TMemoryDevice* counted = dev.get();
    TAtariDisk d(std::move(dev), "memory");
    std::uint64_t reads = counted->Reads();
    d.CopyInFile(fx.pattern().c_str());
    state.counters["reads_per_data_sector"] =
        static_cast<double>(counted->Reads() - reads) / static_cast<double>(dataSectors);
    state.counters["writes_per_data_sector"] = static_cast<double>(counted->Writes()) / dataSectors;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * fileCount * fileSize);
}
BENCHMARK(BM_FillDosDiskWithSmallFiles)->Unit(benchmark::kMillisecond);

// The baseline: cp of the same 64 files into a fresh directory.
void BM_CpSameFiles(benchmark::State& state) {
    Fixture& fx = fixture();
    for (auto _ : state) {
        state.PauseTiming();
        kvtest::TempDir out("korvan-bench-cp");
        std::vector<std::string> args{"cp"};
        args.insert(args.end(), fx.paths.begin(), fx.paths.end());
        args.push_back(out.path());
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        state.ResumeTiming();
        pid_t pid = 0;
        int status = 0;
        if (posix_spawnp(&pid, "cp", nullptr, nullptr, argv.data(), environ) != 0 || waitpid(pid, &status, 0) < 0 ||
            status != 0) {
            state.SkipWithError("cp failed");
            return;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * fileCount * fileSize);
}
BENCHMARK(BM_CpSameFiles)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
