// Costs of the disk windows: the bytes a real terminal receives for one arrow key
// in the sector window and for one Ctrl-Right (next sector), against the cells
// that changed; and the time of one full desktop redraw with the VTOC and sector
// windows (and the directory window where the build has one) over a disk of
// 720 and one of 65535 sectors.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include "app/commands.h"
#include "app/kvapp.h"
#include "app/paths.h"
#include "disk/disk.h"
#include "disk/memdev.h"
#include "tests/support/imagebuilder.h"
#include "tests/support/ptyterminal.h"
#include "tests/support/tempdir.h"
#include "tv/tv.h"

namespace fs = std::filesystem;

namespace {

// A program directory with a settings file that opens all three windows, the
// shipped fonts, and a single-density image with one file in it.
struct ProgramDir {
    kvtest::TempDir dir{"korvan-bench"};
    std::string image = dir.file("BENCH.ATR");

    ProgramDir() {
        _exePath = dir.path() + "/";
        IniName = _exePath + "KORVAN.INI";
        std::ofstream(IniName) << "[Wyglad]\nOkna=7\nUsuniete=0\n";
        for (const char* font : {"atascii.set", "atapcdd.set"}) {
            std::error_code ec;
            fs::copy_file(fs::path(KORVAN_TREE_DIR) / font, dir.file(font), ec);
        }
        imgbuild::AdosBuilder b(imgbuild::AdosBuilder::Density::Single);
        b.addFile("FIRST", "DAT", imgbuild::patternBytes(3000));
        imgbuild::Bytes bytes = b.atr();
        std::ofstream(image, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
};

std::unique_ptr<TKvApp> startKorvan(ProgramDir& pd, std::vector<std::string>& args, std::vector<char*>& argv) {
    args = {"korvan", pd.image};
    argv.clear();
    for (auto& a : args) argv.push_back(a.data());
    return std::make_unique<TKvApp>(static_cast<int>(argv.size()), argv.data());
}

// One key as the program's loop takes it: the status line first, the handler,
// then the idle pass and the screen update before the next wait.
void oneKey(TKvApp& app, ushort key) {
    TEvent e = TEvent::key(key);
    TProgram::statusLine->handleEvent(e);
    app.handleEvent(e);
    app.idle();
    app.flushScreen();
}

struct KeyCost {
    std::size_t bytes = 0;
    int cells = 0;
};

KeyCost measureKey(TKvApp& app, ushort key) {
    TScreenBuffer before = TScreen::buffer();
    std::size_t b0 = TScreen::backend()->bytesWritten();
    oneKey(app, key);
    return {TScreen::backend()->bytesWritten() - b0, kvtest::changedCells(before, TScreen::buffer())};
}

// Runs Korvan on a pseudo terminal and reports what the two keys send.
void measureTerminalBytes() {
    KeyCost arrow, next;
    std::size_t full = 0;
    {
        kvtest::PtyTerminal terminal;  // standard input and output until the block ends
        if (!terminal.ok()) return;
        ProgramDir pd;
        std::vector<std::string> args;
        std::vector<char*> argv;
        TScreen::init(makeTerminalBackend());
        if (TScreen::backend() != nullptr) {
            auto app = startKorvan(pd, args, argv);
            std::size_t b0 = TScreen::backend()->bytesWritten();
            app->idle();
            app->flushScreen();
            full = TScreen::backend()->bytesWritten() - b0;
            app->AtariDisk->ReadSect(4);
            oneKey(*app, kbNoKey);
            arrow = measureKey(*app, kbRight);
            next = measureKey(*app, kbCtrlRight);
        }
        TScreen::done();
    }
    auto perCell = [](const KeyCost& k) { return k.cells > 0 ? double(k.bytes) / k.cells : 0.0; };
    std::printf("terminal bytes: first paint %zu\n", full);
    std::printf("terminal bytes: Right in the sector window %zu for %d changed cells (%.1f bytes per cell)\n",
                arrow.bytes, arrow.cells, perCell(arrow));
    std::printf("terminal bytes: Ctrl-Right (next sector) %zu for %d changed cells (%.1f bytes per cell)\n", next.bytes,
                next.cells, perCell(next));
}

// The desktop with its windows over a disk of sectors sectors of bps bytes,
// the last sector current; then one full redraw and screen update per iteration.
void BM_RedrawDesktop(benchmark::State& state) {
    const auto bps = static_cast<ushort>(state.range(0));
    const auto sectors = static_cast<ushort>(state.range(1));
    TScreen::initHeadless(80, 50);
    {
        ProgramDir pd;
        std::vector<std::string> args;
        std::vector<char*> argv;
        auto app = startKorvan(pd, args, argv);
        app->closeViews(0);
        app->AtariDisk = std::make_unique<TAtariDisk>(std::make_unique<TMemoryDevice>(bps, sectors), "memory");
        app->DiskOpened = true;
        app->openViews(wpDirWin | wpVTOCWin | wpSectWin);
        app->AtariDisk->ReadSect(sectors);
        app->idle();
        for (auto _ : state) {
            TProgram::deskTop->redraw();
            app->flushScreen();
        }
        state.counters["windows"] = static_cast<double>(TProgram::deskTop->subviews().size() - 1);
    }
    TScreen::done();
}
BENCHMARK(BM_RedrawDesktop)->Args({128, 720})->Args({256, 65535})->Unit(benchmark::kMicrosecond);

// The idle pass before every wait: the command states and the info line.
void BM_IdlePass(benchmark::State& state) {
    TScreen::initHeadless(80, 50);
    {
        ProgramDir pd;
        std::vector<std::string> args;
        std::vector<char*> argv;
        auto app = startKorvan(pd, args, argv);
        app->AtariDisk->ReadSect(5);
        for (auto _ : state) {
            app->idle();
        }
    }
    TScreen::done();
}
BENCHMARK(BM_IdlePass)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    measureTerminalBytes();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
