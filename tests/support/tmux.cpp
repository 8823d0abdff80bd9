// Driving a private tmux server through its command line, without a shell.
#include "tests/support/tmux.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>

extern char** environ;

namespace {

// The pause between two looks of the waiting methods. They add up these pauses only, so the time
// that the tmux calls take comes on top of a timeout.
constexpr int kPollMs = 20;

// Runs the program, records its exit status in the file named by $0 (written whole,
// then renamed, so that a reader never sees half of it). The arguments are passed as
// positional parameters: nothing of them is ever read as shell text.
const char kStatusWrapper[] = "\"$@\"; s=$?; echo \"$s\" > \"$0.part\" && mv \"$0.part\" \"$0\"";

// The process id separates test programs running side by side, the counter the sessions within one
// of them, and the clock digits make a clash with the socket of an earlier process of the same id
// unlikely.
std::string uniqueSocketName() {
    static std::atomic<int> counter{0};
    const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
    return "korvan-test-" + std::to_string(getpid()) + "-" + std::to_string(counter++) + "-" +
           std::to_string(now % 1000000);
}

// The environment of tmux itself: our own, without the variables of an enclosing tmux.
std::vector<char*> tmuxEnvironment() {
    // The entries point into our own environment and are not copies, so the list is good only
    // while that environment stays unchanged.
    std::vector<char*> env;
    for (char** e = environ; *e != nullptr; ++e) {
        // The '=' belongs to the compared prefix, so other variables that begin with TMUX, such as
        // TMUX_TMPDIR, are passed on.
        if (std::strncmp(*e, "TMUX=", 5) != 0 && std::strncmp(*e, "TMUX_PANE=", 10) != 0) {
            env.push_back(*e);
        }
    }
    env.push_back(nullptr);
    return env;
}

void sleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Ends at end of file, which comes only once every write end of the pipe is closed. A read error
// ends it too, with what has come so far.
std::string readAll(int fd) {
    std::string out;
    char buf[4096];
    for (;;) {
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return out;
        }
        out.append(buf, static_cast<std::size_t>(n));
    }
}

}  // namespace

bool TmuxSession::available() {
    const char* path = std::getenv("PATH");
    std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= dirs.size()) {
        // For the last directory find gives npos, which min turns into the length. "/usr/bin:/bin"
        // (13 characters) gives ends 8 and 13; start then becomes 14 and the loop stops.
        const std::size_t end = std::min(dirs.find(':', start), dirs.size());
        const std::string dir = dirs.substr(start, end - start);
        if (!dir.empty() && access((dir + "/tmux").c_str(), X_OK) == 0) {
            return true;
        }
        start = end + 1;
    }
    return false;
}

TmuxSession::TmuxSession(int cols, int rows)
    : cols_(cols), rows_(rows), socket_(uniqueSocketName()) {
    // Only the name is set here; the file appears when the program has ended, which is what
    // waitForExit looks for.
    statusFile_ = dir_.file(".exit-status");
}

TmuxSession::~TmuxSession() {
    if (started_) {
        // The server is told to go before the members are destroyed, and with them the directory
        // that holds the status file.
        tmux({"kill-server"});
        if (!socketPath_.empty()) {
            unlink(socketPath_.c_str());
        }
    }
}

// Runs tmux with the arguments; its exit status, -1 when it could not be run.
int TmuxSession::tmux(const std::vector<std::string>& args, std::string* out) const {
    // -u: the pane's text is read back as UTF-8 whatever locale the tests run in.
    std::vector<std::string> all = {"tmux", "-u", "-L", socket_, "-f", "/dev/null"};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // argv points into the strings of all, so all must not change from here until the spawn.
    for (std::string& a : all) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);

    int pipeFds[2] = {-1, -1};
    // Close-on-exec keeps the pipe's own descriptors out of the child; only the copy that dup2
    // makes as its standard output stays open there.
    if (out != nullptr && pipe2(pipeFds, O_CLOEXEC) != 0) {
        return -1;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (out != nullptr) {
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    } else {
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    }
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> env = tmuxEnvironment();
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, "tmux", &actions, nullptr, argv.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    if (out != nullptr) {
        // Our write end must be closed before reading, or readAll would never see the end of file.
        close(pipeFds[1]);
        *out = rc == 0 ? readAll(pipeFds[0]) : std::string();
        close(pipeFds[0]);
    }
    if (rc != 0) {
        return -1;
    }
    int status = 0;
    // Waiting comes after the output has been read: a child blocked on a full pipe would never
    // exit.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool TmuxSession::start(const std::vector<std::string>& argv, const std::vector<std::string>& env) {
    if (started_ || argv.empty()) {
        return false;
    }
    std::vector<std::string> args = {"start-server", ";",
                                     "set-option", "-g", "default-terminal", "tmux-256color", ";",
                                     "set-option", "-g", "remain-on-exit", "on", ";",
                                     "new-session", "-d", "-s", "k", "-x", std::to_string(cols_),
                                     "-y", std::to_string(rows_)};
    if (!workDir_.empty()) {
        args.push_back("-c");
        args.push_back(workDir_);
    }
    for (const std::string& e : env) {
        args.push_back("-e");
        args.push_back(e);
    }
    args.insert(args.end(), {"/bin/sh", "-c", kStatusWrapper, statusFile_});
    args.insert(args.end(), argv.begin(), argv.end());
    // In the same run of commands as the session: the server takes the pane's
    // output only after them, so nothing the program writes is missed. The path
    // has no single quote (logOutputTo).
    if (!outputLog_.empty()) {
        args.insert(args.end(), {";", "pipe-pane", "-o", "-t", "k", "exec cat >> '" + outputLog_ + "'"});
    }
    started_ = true;  // from here on the destructor kills whatever server came up
    if (tmux(args) != 0) {
        return false;
    }
    std::string path;
    tmux({"display-message", "-p", "-t", "k", "#{socket_path}"}, &path);
    while (!path.empty() && (path.back() == '\n' || path.back() == '\r')) {
        path.pop_back();
    }
    socketPath_ = path;
    return true;
}

bool TmuxSession::logOutputTo(const std::string& file) {
    if (started_ || file.find('\'') != std::string::npos) {
        return false;
    }
    outputLog_ = file;
    return true;
}

bool TmuxSession::sendKeys(const std::vector<std::string>& keys) {
    std::vector<std::string> args = {"send-keys", "-t", "k"};
    args.insert(args.end(), keys.begin(), keys.end());
    return tmux(args) == 0;
}

bool TmuxSession::sendLiteral(const std::string& text) {
    // "--" keeps a text that begins with '-' from being read as an option.
    return tmux({"send-keys", "-t", "k", "-l", "--", text}) == 0;
}

bool TmuxSession::resize(int cols, int rows) {
    return tmux({"resize-window", "-t", "k", "-x", std::to_string(cols), "-y", std::to_string(rows)}) == 0;
}

std::string TmuxSession::paneFormat(const std::string& format) const {
    std::string out;
    tmux({"display-message", "-p", "-t", "k", format}, &out);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) {
        out.pop_back();
    }
    return out;
}

int TmuxSession::programPid() const {
    // The pane runs the status wrapper; the program is its only child.
    const std::string shell = paneFormat("#{pane_pid}");
    if (shell.empty()) {
        return 0;
    }
    // The kernel lists the child process ids here as numbers. With no child, or no such file, the
    // extraction fails and the result is 0.
    std::ifstream in("/proc/" + shell + "/task/" + shell + "/children");
    int pid = 0;
    return in >> pid ? pid : 0;
}

std::string TmuxSession::capture(bool withAttributes) const {
    std::vector<std::string> args = {"capture-pane", "-p", "-t", "k"};
    if (withAttributes) {
        args.push_back("-e");
    }
    // Stays empty when tmux could not be run, so a caller sees a blank screen and no error.
    std::string out;
    tmux(args, &out);
    return out;
}

bool TmuxSession::waitForText(const std::string& text, int timeoutMs) const {
    // Looks first and checks the time afterwards, so a timeout of 0 still gets one look; 50 ms
    // gives four, at 0, 20, 40 and 60.
    for (int waited = 0;; waited += kPollMs) {
        if (capture().find(text) != std::string::npos) {
            return true;
        }
        if (waited >= timeoutMs) {
            return false;
        }
        sleepMs(kPollMs);
    }
}

int TmuxSession::waitForExit(int timeoutMs) const {
    for (int waited = 0;; waited += kPollMs) {
        std::ifstream in(statusFile_);
        int status = -1;
        // The wrapper renames the finished file into place, so a number read here is the whole
        // status.
        if (in >> status) {
            return status;
        }
        if (waited >= timeoutMs) {
            return -1;
        }
        sleepMs(kPollMs);
    }
}
