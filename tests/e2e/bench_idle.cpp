// The processor time Korvan takes while it waits for input: the release program
// in tmux (80x50) on DEMO.ATR with its windows open (the shipped Okna=7), left
// alone for ten seconds. Its loop waits for input without a time limit, so the
// figure is a small fraction of one core.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include <unistd.h>

#include "tests/support/korvantree.h"
#include "tests/support/tempdir.h"

namespace fs = std::filesystem;

namespace {

constexpr int idleSeconds = 10;

// User and system time of the process so far, in clock ticks; -1 when unknown.
long cpuTicks(int pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The command name in parentheses may hold blanks: count the fields after it.
    std::size_t close = stat.rfind(')');
    if (close == std::string::npos) {
        return -1;
    }
    std::istringstream fields(stat.substr(close + 2));
    std::string f;
    long utime = -1;
    long stime = -1;
    // Fields 3 onwards: state is field 3, utime 14 and stime 15.
    for (int i = 3; i <= 15 && fields >> f; ++i) {
        if (i == 14) utime = std::stol(f);
        if (i == 15) stime = std::stol(f);
    }
    return utime < 0 || stime < 0 ? -1 : utime + stime;
}

}  // namespace

int main() {
    if (!TmuxSession::available()) {
        std::printf("idle: tmux is not installed; nothing measured\n");
        return 0;
    }
    kvtest::TempDir scratch("korvan-idle");
    const fs::path tree = kvtest::copyKorvanTree(scratch.path(), KORVAN_TREE_DIR);
    TmuxSession tmux;
    if (!tmux.start({(tree / "korvan").string(), (tree / "DEMO.ATR").string()}) ||
        !tmux.waitForText("#168 VTOC sector")) {
        std::printf("idle: Korvan did not start:\n%s\n", tmux.capture().c_str());
        return 1;
    }
    const int pid = tmux.programPid();
    std::this_thread::sleep_for(std::chrono::seconds(1));  // start-up is not idling
    const long before = cpuTicks(pid);
    const auto t0 = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(idleSeconds));
    const long after = cpuTicks(pid);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (before < 0 || after < 0) {
        std::printf("idle: the process's times cannot be read\n");
        return 1;
    }
    const double cpu = double(after - before) / double(sysconf(_SC_CLK_TCK));
    std::printf("idle: %.3f s of processor time in %.1f s with the windows open (%.2f %% of one core)\n", cpu, wall,
                100.0 * cpu / wall);
    tmux.sendKeys({"M-F4"});
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    tmux.sendKeys({"Enter"});
    tmux.waitForExit();
    return 0;
}
