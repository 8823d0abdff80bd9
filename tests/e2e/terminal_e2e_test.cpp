// Korvan on a terminal of its own (a pseudo terminal that the test reads as a
// terminal emulator would): the size it asks for is given back at the end when
// the terminal took it, and never asked back when the terminal kept its own.
#include <gtest/gtest.h>

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/korvantree.h"
#include "tests/support/tempdir.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kAskFor80x50 = "\033[8;50;80t";
constexpr const char* kGiveBack80x24 = "\033[8;24;80t";
// Alt-F4 as xterm sends it, and Enter.
constexpr const char* kAltF4 = "\033[1;3S";
constexpr const char* kEnter = "\r";

class PtyProgram {
public:
    // Starts argv on a new pseudo terminal of cols x rows.
    PtyProgram(const std::vector<std::string>& argv, int cols, int rows) {
        winsize ws{};
        ws.ws_col = static_cast<unsigned short>(cols);
        ws.ws_row = static_cast<unsigned short>(rows);
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        pid_ = forkpty(&master_, nullptr, nullptr, &ws);
        if (pid_ == 0) {
            setenv("TERM", "xterm-256color", 1);
            setenv("LC_ALL", "C.UTF-8", 1);
            execv(args[0], args.data());
            _exit(127);
        }
    }
    ~PtyProgram() {
        if (pid_ > 0 && !ended_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (master_ >= 0) close(master_);
    }
    PtyProgram(const PtyProgram&) = delete;
    PtyProgram& operator=(const PtyProgram&) = delete;

    bool started() const { return pid_ > 0 && master_ >= 0; }
    // Reads what the program writes until text has come (true) or timeoutMs has
    // passed, or the program has closed the terminal.
    bool readUntil(const std::string& text, int timeoutMs) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (output_.find(text, mark_) == std::string::npos) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            if (left.count() <= 0) return false;
            pollfd p{master_, POLLIN, 0};
            if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
            char buf[4096];
            const ssize_t n = read(master_, buf, sizeof buf);
            if (n <= 0) return false;  // the program has gone
            output_.append(buf, static_cast<std::size_t>(n));
        }
        return true;
    }
    // From now on only what is written after this is looked at.
    void markNow() { mark_ = output_.size(); }
    std::string since() const { return output_.substr(mark_); }
    void type(const std::string& bytes) { ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size())); }
    void resize(int cols, int rows) {
        winsize ws{};
        ws.ws_col = static_cast<unsigned short>(cols);
        ws.ws_row = static_cast<unsigned short>(rows);
        ioctl(master_, TIOCSWINSZ, &ws);
    }
    // Reads to the end and gives the exit status (-1 when it did not end).
    int finish(int timeoutMs) {
        readUntil("\x01never", timeoutMs);
        int status = 0;
        for (int i = 0; i < timeoutMs / 20; ++i) {
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                ended_ = true;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            usleep(20000);
        }
        return -1;
    }

private:
    int master_ = -1;
    pid_t pid_ = -1;
    bool ended_ = false;
    std::string output_;
    std::size_t mark_ = 0;
};

}  // namespace

TEST(KorvanTerminal, TheSizeAskedForIsGivenBackOnlyWhenTheTerminalTookIt) {
    const char* treeEnv = std::getenv("KORVAN_TREE");
    ASSERT_NE(treeEnv, nullptr);
    for (bool terminalTakesIt : {true, false}) {
        SCOPED_TRACE(terminalTakesIt ? "the terminal takes 80x50" : "the terminal stays 80x24");
        kvtest::TempDir dir("korvan-pty");
        const fs::path tree = kvtest::copyKorvanTree(dir.path(), treeEnv);
        PtyProgram k({(tree / "korvan").string(), (tree / "DEMO.ATR").string()}, 80, 24);
        ASSERT_TRUE(k.started());
        ASSERT_TRUE(k.readUntil(kAskFor80x50, 10000)) << "Korvan asks for 80 by 50";
        if (terminalTakesIt) {
            k.resize(80, 50);
        }
        ASSERT_TRUE(k.readUntil("README", 10000));
        k.markNow();
        k.type(kAltF4);
        ASSERT_TRUE(k.readUntil("Press OK button", 10000)) << k.since();
        k.markNow();
        k.type(kEnter);
        EXPECT_EQ(k.finish(10000), 0);
        EXPECT_EQ(k.since().find(kGiveBack80x24) != std::string::npos, terminalTakesIt) << k.since().size();
    }
}
