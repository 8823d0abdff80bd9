// Screen redraw costs: the time to redraw a full 80x50 desktop with three
// overlapping windows, and the bytes a real terminal receives when one window's
// title changes (a small multiple of the changed cells, not a full repaint).
#include <benchmark/benchmark.h>

#include <cstdio>

#include "tests/support/ptyterminal.h"
#include "tv/tv.h"

namespace {

void addWindows() {
    TProgram::deskTop->insert(new TWindow(TRect(0, 0, 50, 30), "First", 1));
    TProgram::deskTop->insert(new TWindow(TRect(15, 8, 65, 38), "Second", 2));
    TProgram::deskTop->insert(new TWindow(TRect(30, 16, 80, 46), "Third", 3));
}

void BM_RedrawDesktop(benchmark::State& state) {
    TScreen::initHeadless(80, 50);
    {
        TApplication app;
        addWindows();
        for (auto _ : state) {
            TProgram::deskTop->redraw();
            app.flushScreen();
        }
        state.counters["cells"] = 80.0 * 48.0;
    }
    TScreen::done();
}
BENCHMARK(BM_RedrawDesktop);

// Runs the application on a pseudo terminal and reports what one title change sends.
void measureTerminalBytes() {
    std::size_t full = 0;
    std::size_t titleBytes = 0;
    int cells = 0;
    {
        kvtest::PtyTerminal terminal;  // standard input and output until the block ends
        if (!terminal.ok()) return;
        TScreen::init(makeTerminalBackend());
        if (TScreen::backend() != nullptr) {
            TApplication app;
            addWindows();
            std::size_t b0 = TScreen::backend()->bytesWritten();
            app.flushScreen();
            std::size_t b1 = TScreen::backend()->bytesWritten();
            TScreenBuffer before = TScreen::buffer();
            auto* w = static_cast<TWindow*>(TProgram::deskTop->current);
            w->title = "Renamed";
            w->frame->drawView();
            app.flushScreen();
            std::size_t b2 = TScreen::backend()->bytesWritten();
            cells = kvtest::changedCells(before, TScreen::buffer());
            full = b1 - b0;
            titleBytes = b2 - b1;
        }
        TScreen::done();
    }
    std::printf("terminal bytes: full paint %zu, title change %zu for %d changed cells (%.1f bytes per cell)\n",
                full, titleBytes, cells, cells > 0 ? double(titleBytes) / cells : 0.0);
}

}  // namespace

int main(int argc, char** argv) {
    measureTerminalBytes();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
