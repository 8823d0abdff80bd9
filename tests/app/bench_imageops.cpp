// Copy disk of a 65535-sector image of 256-byte sectors (16 MB) on the headless
// screen, the thermometer included, next to cp of a file of the image's size,
// alone and followed by an fsync of the copy (Copy disk makes its image reach
// the disk before it takes the target's name).
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/commands.h"
#include "app/kvapp.h"
#include "app/paths.h"
#include "disk/blankdisk.h"
#include "disk/disk.h"
#include "tests/support/tempdir.h"
#include "tv/tv.h"
#include "views/tools.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

constexpr std::uintmax_t imageBytes = 16 + 3 * 128 + std::uintmax_t{65535 - 3} * 256;

// A program directory with no window opened with a disk, and the large
// SpartaDOS template as the open image.
struct ProgramDir {
    kvtest::TempDir dir{"korvan-bench-images"};
    std::string image = dir.file("SOURCE.ATR");
    std::string copy = dir.file("COPY.ATR");
    std::string cpTarget = dir.file("cp.atr");

    ProgramDir() {
        _exePath = dir.path() + "/";
        IniName = _exePath + "KORVAN.INI";
        std::ofstream(IniName) << "[Wyglad]\nOkna=0\nUsuniete=0\n";
        // The large SpartaDOS volume, as Create new image makes it.
        std::FILE* f = std::fopen(image.c_str(), "wb");
        writeBlankImage(*findBlankFormat("sparta-hd"),
                        [f](const uchar* data, std::size_t n) { return std::fwrite(data, 1, n, f) == n; });
        std::fclose(f);
    }
};

ProgramDir& programDir() {
    static ProgramDir pd;
    return pd;
}

bool runCp(const std::string& from, const std::string& to) {
    char cp[] = "cp";
    std::string a = from, b = to;
    char* argv[] = {cp, a.data(), b.data(), nullptr};
    pid_t pid = 0;
    int status = 0;
    return posix_spawnp(&pid, "cp", nullptr, nullptr, argv, environ) == 0 && waitpid(pid, &status, 0) == pid &&
           status == 0;
}

void BM_CopyDisk65535Sectors(benchmark::State& state) {
    ProgramDir& pd = programDir();
    THeadlessBackend& screen = TScreen::initHeadless(80, 50);
    TView::setCommands(TCommandSet());
    installMessageBoxes();
    std::vector<std::string> args = {"korvan", pd.image};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    {
        TKvApp app(static_cast<int>(argv.size()), argv.data());
        if (app.AtariDisk == nullptr || app.AtariDisk->GetMaxSector() != 65535) {
            state.SkipWithError("the source image did not open");
        }
        for (auto _ : state) {
            state.PauseTiming();
            fs::remove(pd.copy);
            state.ResumeTiming();
            screen.pushText(pd.copy);
            screen.pushKey(kbEnter);
            screen.pushKey(kbEnter);  // "Image file has been successfully created."
            TEvent e = TEvent::command(cmImpoDisk);
            app.handleEvent(e);
        }
        std::error_code ec;
        if (fs::file_size(pd.copy, ec) != imageBytes) {
            state.SkipWithError("the copy has the wrong size");
        }
    }
    TScreen::done();
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * imageBytes));
}
BENCHMARK(BM_CopyDisk65535Sectors)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CpOfTheImageSize(benchmark::State& state) {
    ProgramDir& pd = programDir();
    for (auto _ : state) {
        if (!runCp(pd.image, pd.cpTarget)) {
            state.SkipWithError("cp failed");
            return;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * imageBytes));
}
BENCHMARK(BM_CpOfTheImageSize)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CpAndFsyncOfTheImageSize(benchmark::State& state) {
    ProgramDir& pd = programDir();
    for (auto _ : state) {
        int fd = -1;
        if (!runCp(pd.image, pd.cpTarget) || (fd = open(pd.cpTarget.c_str(), O_RDONLY)) < 0 || fsync(fd) != 0) {
            state.SkipWithError("cp or fsync failed");
        }
        if (fd >= 0) close(fd);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * imageBytes));
}
BENCHMARK(BM_CpAndFsyncOfTheImageSize)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
