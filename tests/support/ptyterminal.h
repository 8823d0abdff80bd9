// What a real terminal receives, for the benchmarks: a pseudo terminal of 80x50
// that stands as the program's standard input and output while the object lives
// (whatever is written to it is read and dropped), and the cells that changed
// between two screens.
#pragma once

#include <pty.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "tv/backend.h"

namespace kvtest {

class PtyTerminal {
public:
    // TERM is set to xterm-256color. ok() is false when no pseudo terminal could
    // be opened; the standard streams are then left alone.
    PtyTerminal() {
        winsize ws{};
        ws.ws_row = 50;
        ws.ws_col = 80;
        if (openpty(&master_, &slave_, nullptr, nullptr, &ws) != 0) {
            std::perror("openpty");
            master_ = slave_ = -1;
            return;
        }
        drain_ = std::thread([this] {
            char buf[4096];
            while (!stop_) {
                if (read(master_, buf, sizeof buf) <= 0) break;
            }
        });
        savedIn_ = dup(0);
        savedOut_ = dup(1);
        dup2(slave_, 0);
        dup2(slave_, 1);
        setenv("TERM", "xterm-256color", 1);
    }
    ~PtyTerminal() {
        if (!ok()) return;
        dup2(savedIn_, 0);
        dup2(savedOut_, 1);
        close(savedIn_);
        close(savedOut_);
        stop_ = true;
        close(slave_);
        close(master_);
        drain_.join();
    }
    PtyTerminal(const PtyTerminal&) = delete;
    PtyTerminal& operator=(const PtyTerminal&) = delete;

    bool ok() const { return master_ >= 0; }

private:
    int master_ = -1;
    int slave_ = -1;
    int savedIn_ = -1;
    int savedOut_ = -1;
    std::atomic<bool> stop_{false};
    std::thread drain_;
};

// The number of cells that differ between two screens of one size.
inline int changedCells(const TScreenBuffer& a, const TScreenBuffer& b) {
    int n = 0;
    for (std::size_t i = 0; i < a.cells.size() && i < b.cells.size(); ++i) {
        n += a.cells[i] != b.cells[i] ? 1 : 0;
    }
    return n;
}

}  // namespace kvtest
