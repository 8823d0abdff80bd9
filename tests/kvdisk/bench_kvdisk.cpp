// kvdisk's whole-process time, next to `cat` of the same image (the cost of
// starting a program and reading the image's bytes once): ls, and get of every
// file, on each real image; check of a SpartaDOS volume of 65535 sectors. And
// the writing side next to cp: put of 500, 1000 and 2000 files of 100 bytes
// onto the 65535-sector SpartaDOS volume against cp -r of them (twice the
// files should take at most twice the time), get of 1000 such files against
// cp -r of them. x_cp gives each run's time in units of cp's.
#include <benchmark/benchmark.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "run_program.h"
#include "tests/support/files.h"
#include "tests/support/fixtures.h"
#include "tests/support/imagebuilder.h"
#include "tests/support/tempdir.h"

namespace {

using tooltest::RunProgram;

const char* const realImages[] = {"dos_sd_test1.atr", "dos_dd_test1.atr", "dos_ed_test1.atr", "sd_sd_test1.atr"};

struct Scratch {
    kvtest::TempDir dir{"korvan-kvdisk-bench"};
    std::string out = dir.file("out");
    std::string big = dir.file("big.atr");
    Scratch() {
        // 16 MB: 65535 sectors of 256 bytes, 60 files of 100 KB in three directories.
        imgbuild::SpartaBuilder b(256, 65535, "BIG");
        for (int d = 0; d < 3; ++d) {
            int sub = b.addDir(imgbuild::SpartaBuilder::mainDir, "DIR" + std::to_string(d));
            for (int f = 0; f < 20; ++f) {
                b.addFile(sub, "F" + std::to_string(f), "DAT", imgbuild::patternBytes(100000, f));
            }
        }
        imgbuild::DiskImage img = b.build();
        img.sector(1)[7] = 0x80;  // the SpartaDOS mark, which volumes of any size are known by
        kvtest::writeBytes(big, img.atr());
        kvtest::writeFile(out, "");
    }
};

Scratch& scratch() {
    static Scratch s;
    return s;
}

// Directories of small files and an empty 65535-sector SpartaDOS volume; an
// image that holds 1000 of the files, for get.
struct SmallFiles {
    kvtest::TempDir dir{"korvan-kvdisk-small"};
    std::string volume = dir.file("empty.atr");
    std::string image = dir.file("target.atr");
    std::string filled = dir.file("filled.atr");
    std::string out = dir.file("out");
    std::string stdoutFile = dir.file("stdout");
    std::string state = dir.file("state");
    SmallFiles() {
        imgbuild::DiskImage img = imgbuild::SpartaBuilder(256, 65535, "SMALL").build();
        img.sector(1)[7] = 0x80;
        kvtest::writeBytes(volume, img.atr());
        for (int n : {500, 1000, 2000}) {
            const std::string d = files(n);
            mkdir(d.c_str(), 0755);
            for (int i = 0; i < n; ++i) {
                kvtest::writeBytes(d + "/F" + std::to_string(i) + ".DAT", imgbuild::patternBytes(100, i));
            }
        }
        kvtest::writeBytes(filled, img.atr());
        tooltest::RunProgram(KVDISK_PATH, {KVDISK_PATH, "put", filled, files(1000)}, stdoutFile);
        setenv("XDG_STATE_HOME", state.c_str(), 1);
    }
    std::string files(int n) const { return dir.file("files" + std::to_string(n)); }
};

SmallFiles& smallFiles() {
    static SmallFiles s;
    return s;
}

double secondsOf(const std::function<void()>& f) {
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void removeTree(const std::string& path) {
    tooltest::RunProgram("/bin/rm", {"rm", "-rf", path});
}

// cp -r of n small files into a fresh directory, once, in seconds.
double cpSmallFiles(int n) {
    SmallFiles& f = smallFiles();
    removeTree(f.out);
    const double s = secondsOf([&] { tooltest::RunProgram("/bin/cp", {"cp", "-r", f.files(n), f.out}); });
    removeTree(f.out);
    return s;
}

// The median of rounds runs: steadier than one on a busy machine.
double medianOf(int rounds, const std::function<double()>& run) {
    std::vector<double> t;
    for (int i = 0; i < rounds; ++i) t.push_back(run());
    std::sort(t.begin(), t.end());
    return t[t.size() / 2];
}

// Runs the command every iteration; a failure ends the benchmark with its message.
void run(benchmark::State& state, const std::vector<std::string>& argv, const std::string& image) {
    for (auto _ : state) {
        tooltest::RunResult r = RunProgram(argv[0], argv, scratch().out);
        if (r.status != 0) {
            state.SkipWithError((argv[1] + ": status " + std::to_string(r.status) + " " + r.err).c_str());
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(kvtest::readFile(image).size()));
}

bool haveFixtures(benchmark::State& state) {
    if (kvtest::haveSharedFixtures()) return true;
    state.SkipWithError(("the real fixtures folder " + kvtest::sharedFixturesDir() + " is missing").c_str());
    return false;
}

void BM_CatRealImage(benchmark::State& state) {
    if (!haveFixtures(state)) return;
    const std::string image = kvtest::sharedFixture(realImages[state.range(0)]);
    state.SetLabel(realImages[state.range(0)]);
    run(state, {"/bin/cat", image}, image);
}

void BM_LsRealImage(benchmark::State& state) {
    if (!haveFixtures(state)) return;
    const std::string image = kvtest::sharedFixture(realImages[state.range(0)]);
    state.SetLabel(realImages[state.range(0)]);
    run(state, {KVDISK_PATH, "ls", "-a", "-l", image}, image);
}

void BM_GetEveryFileOfRealImage(benchmark::State& state) {
    if (!haveFixtures(state)) return;
    const std::string image = kvtest::sharedFixture(realImages[state.range(0)]);
    state.SetLabel(realImages[state.range(0)]);
    run(state, {KVDISK_PATH, "get", "-f", image, "*.*", "-C", scratch().dir.path()}, image);
}

void BM_Cat65535Sectors(benchmark::State& state) {
    run(state, {"/bin/cat", scratch().big}, scratch().big);
}

void BM_Check65535Sectors(benchmark::State& state) {
    run(state, {KVDISK_PATH, "check", scratch().big}, scratch().big);
    // The checker's word on the volume: it must be consistent to be a fair measure.
    std::string said = kvtest::readFile(scratch().out);
    state.SetLabel(said.substr(said.rfind(' ') + 1, said.size() - said.rfind(' ') - 2));
}

// put of n files of 100 bytes onto the empty volume, against cp -r of them.
void BM_PutSmallFiles(benchmark::State& state) {
    SmallFiles& f = smallFiles();
    const int n = static_cast<int>(state.range(0));
    double seconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        tooltest::RunProgram("/bin/cp", {"cp", f.volume, f.image});
        state.ResumeTiming();
        tooltest::RunResult r;
        seconds += secondsOf([&] { r = tooltest::RunProgram(KVDISK_PATH, {KVDISK_PATH, "put", f.image, f.files(n)}, f.stdoutFile); });
        if (r.status != 0) {
            state.SkipWithError(("put: " + r.err).c_str());
            return;
        }
    }
    const double each = seconds / static_cast<double>(state.iterations());
    state.counters["x_cp"] = each / medianOf(5, [&] { return cpSmallFiles(n); });
    state.counters["ms_per_1000_files"] = each * 1000 * 1000 / n;
}

void BM_CpSmallFiles(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    SmallFiles& f = smallFiles();
    for (auto _ : state) {
        state.PauseTiming();
        removeTree(f.out);
        state.ResumeTiming();
        tooltest::RunProgram("/bin/cp", {"cp", "-r", f.files(n), f.out});
    }
}

// get of the 1000 files, against cp -r of the same files.
void BM_GetSmallFiles(benchmark::State& state) {
    SmallFiles& f = smallFiles();
    double seconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        removeTree(f.out);
        mkdir(f.out.c_str(), 0755);
        // get's one sync is of the whole file system: what the benchmarks
        // before it left unwritten is not get's to pay for.
        sync();
        state.ResumeTiming();
        tooltest::RunResult r;
        seconds += secondsOf(
            [&] { r = tooltest::RunProgram(KVDISK_PATH, {KVDISK_PATH, "get", f.filled, "*.*", "-C", f.out}, f.stdoutFile); });
        if (r.status != 0) {
            state.SkipWithError(("get: " + r.err).c_str());
            return;
        }
    }
    const double each = seconds / static_cast<double>(state.iterations());
    state.counters["x_cp"] = each / medianOf(5, [&] { return cpSmallFiles(1000); });
}

BENCHMARK(BM_PutSmallFiles)->Arg(500)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CpSmallFiles)->Arg(500)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GetSmallFiles)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK(BM_CatRealImage)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LsRealImage)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetEveryFileOfRealImage)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Cat65535Sectors)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Check65535Sectors)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
