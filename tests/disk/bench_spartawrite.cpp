// Copying a 16 MB PC file into a 65535-sector SpartaDOS image file, the commit
// through its journal included, next to cp of the same bytes (x_cp: the copy's
// time in units of cp's); and what each data sector costs below the write-back
// layer: the calls and the sectors that the container is asked to move.
#include "disk/disk.h"
#include "disk/imagefile.h"
#include "disk/report.h"
#include "tests/support/files.h"
#include "tests/support/imagebuilder.h"
#include "tests/support/tempdir.h"

#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>
#include <chrono>
#include <memory>
#include <string>

// POSIX leaves the declaration of environ to the program; it is handed to posix_spawnp so that cp
// runs in the environment of the benchmark.
extern char** environ;

using namespace imgbuild;

namespace {

constexpr std::uint32_t fileBytes = 16 * 1000 * 1000;  // as much as the volume holds, in round figures
// 16,000,000 / 256 is exactly 62,500, so the file has no partial last sector, and 3,035 of the
// 65,535 sectors remain for everything that is not its data.
constexpr std::uint32_t dataSectors = fileBytes / 256;

// Counts what is asked of the medium below, sectors and calls, runs as runs.
class CountingDevice final : public TSectorDevice {
public:
    explicit CountingDevice(std::unique_ptr<TSectorDevice> d) : inner(std::move(d)) {}
    ushort SectorCount() const override { return inner->SectorCount(); }
    ushort BytesPerSector() const override { return inner->BytesPerSector(); }
    bool IsReadOnly() const override { return inner->IsReadOnly(); }
    int ReadSector(ushort n, uchar* buf) override {
        ++reads;
        ++readCalls;
        return inner->ReadSector(n, buf);
    }
    int WriteSector(ushort n, const uchar* buf) override {
        ++writes;
        ++writeCalls;
        return inner->WriteSector(n, buf);
    }
    int ReadSectors(ushort first, unsigned count, uchar* buf) override {
        reads += count;
        ++readCalls;
        return inner->ReadSectors(first, count, buf);
    }
    int WriteSectors(ushort first, unsigned count, const uchar* buf) override {
        writes += count;
        ++writeCalls;
        return inner->WriteSectors(first, count, buf);
    }
    int LastError() const override { return inner->LastError(); }

    std::uint64_t reads = 0, readCalls = 0;
    std::uint64_t writes = 0, writeCalls = 0;

private:
    std::unique_ptr<TSectorDevice> inner;
};

double cpMilliseconds();

struct Files {
    // Declared first because the initialisers of the paths below call dir.file().
    kvtest::TempDir dir{"korvan-bench-spartawrite"};
    Bytes emptyVolume;
    std::string pcFile = dir.file("big.dat");
    std::string image = dir.file("volume.atr");
    std::string cpTarget = dir.file("copy.dat");

    Files() {
        DiskImage img = SpartaBuilder(256, 65535).build();
        img.sector(1)[7] = 0x80;  // the SpartaDOS mark, which volumes of any size are known by
        emptyVolume = img.atr();
        kvtest::writeBytes(pcFile, patternBytes(fileBytes));
    }
};

// The static is built at the first call and shared, so both benchmarks copy the same PC file and
// its creation stays out of their timed loops.
Files& files() {
    static Files f;
    return f;
}

void BM_SpartaCopyIn16MB(benchmark::State& state) {
    setMessageHandler([](const TRect*, const std::string&, ushort) -> ushort { return cmOK; });
    Files& f = files();
    double seconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        kvtest::writeBytes(f.image, f.emptyVolume);
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        TAtariDisk disk(f.image.c_str());
        disk.ReadDir(0, 0);
        if (disk.Sparta_AddFile(f.pcFile.c_str(), "BIG     .DAT") != 1) {
            state.SkipWithError("the copy-in failed");
            return;
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    // The same copy through a medium that counts what the commit asks of it
    // (a medium in memory's commit: the journal's moves are bench_journal's).
    kvtest::writeBytes(f.image, f.emptyVolume);
    auto device = std::make_unique<CountingDevice>(std::make_unique<TImageFile>(f.image.c_str()));
    CountingDevice* counter = device.get();
    TAtariDisk disk(std::move(device), f.image.c_str());
    disk.ReadDir(0, 0);
    const std::uint64_t r0 = counter->reads, w0 = counter->writes, rc0 = counter->readCalls, wc0 = counter->writeCalls;
    disk.Sparta_AddFile(f.pcFile.c_str(), "BIG     .DAT");
    state.counters["reads_per_data_sector"] = static_cast<double>(counter->reads - r0) / dataSectors;
    state.counters["writes_per_data_sector"] = static_cast<double>(counter->writes - w0) / dataSectors;
    state.counters["read_calls"] = static_cast<double>(counter->readCalls - rc0);
    state.counters["write_calls"] = static_cast<double>(counter->writeCalls - wc0);
    state.counters["x_cp"] = seconds / static_cast<double>(state.iterations()) / (cpMilliseconds() / 1000);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * fileBytes);
}
BENCHMARK(BM_SpartaCopyIn16MB)->Unit(benchmark::kMillisecond)->UseRealTime();

// cp of the same bytes, once, in milliseconds.
double cpMilliseconds() {
    static double ms = 0;
    if (ms > 0) return ms;
    Files& f = files();
    constexpr int rounds = 10;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < rounds; ++i) {
        char cp[] = "cp";
        std::string from = f.pcFile, to = f.cpTarget;
        char* argv[] = {cp, from.data(), to.data(), nullptr};
        pid_t pid = 0;
        int status = 0;
        posix_spawnp(&pid, "cp", nullptr, nullptr, argv, environ);
        waitpid(pid, &status, 0);
    }
    ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / rounds;
    return ms;
}

// The baseline: cp itself, started without a shell.
void BM_Cp16MB(benchmark::State& state) {
    Files& f = files();
    for (auto _ : state) {
        char cp[] = "cp";
        std::string from = f.pcFile, to = f.cpTarget;
        // argv needs writable strings, hence the array and the two local copies.
        char* argv[] = {cp, from.data(), to.data(), nullptr};
        pid_t pid = 0;
        int status = 0;
        // A nonzero status covers both an error exit of cp and its death by a signal.
        if (posix_spawnp(&pid, "cp", nullptr, nullptr, argv, environ) != 0 || waitpid(pid, &status, 0) != pid ||
            status != 0) {
            state.SkipWithError("cp failed");
            return;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * fileBytes);
}
// Real time matters here: the work is done in a child process, whose CPU time is not the
// benchmark's own.
BENCHMARK(BM_Cp16MB)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
