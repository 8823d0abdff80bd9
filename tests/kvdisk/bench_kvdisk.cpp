// kvdisk's whole-process time, next to `cat` of the same image (the cost of
// starting a program and reading the image's bytes once): ls, and get of every
// file, on each real image; check of a SpartaDOS volume of 65535 sectors.
#include <benchmark/benchmark.h>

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

BENCHMARK(BM_CatRealImage)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LsRealImage)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetEveryFileOfRealImage)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Cat65535Sectors)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Check65535Sectors)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
