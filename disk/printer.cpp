#include "disk/printer.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

extern char** environ;

namespace {

constexpr char kCommandMark = '|';
constexpr int kSignalBase = 128;
// How long a command that stopped reading is given to end: 200 polls 5 ms apart.
constexpr int kEndPolls = 200;
constexpr long kEndPollNs = 5000000;

int closeFd(int fd) {
    // The descriptor is gone after close even when it reports EINTR.
    return close(fd) == 0 || errno == EINTR ? 1 : 0;
}

}  // namespace

TPrinter::TPrinter(std::string value) : setting(std::move(value)), fd(-1), pid(-1) {}

TPrinter::~TPrinter() {
    Abandon();
}

bool TPrinter::IsCommand() const {
    return !setting.empty() && setting[0] == kCommandMark;
}

std::string TPrinter::Name() const {
    return IsCommand() ? setting.substr(1) : setting;
}

int TPrinter::fail(const std::string& reason) {
    why = reason;
    return 0;
}

int TPrinter::failWithErrno(int err) {
    return fail(std::strerror(err));
}

int TPrinter::Open() {
    Abandon();
    if (IsCommand()) {
        return startCommand();
    }
    if (setting.empty()) {
        return fail("no printer is named in the settings");
    }
    do {
        fd = open(setting.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOCTTY | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    return fd >= 0 ? 1 : failWithErrno(errno);
}

// The command line runs in a shell of its own, in a process group of its own,
// its standard input the read end of a pipe, its output to /dev/null, SIGPIPE at
// its default.
int TPrinter::startCommand() {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) {
        return failWithErrno(errno);
    }
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
    posix_spawn_file_actions_adddup2(&actions, ends[0], STDIN_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setpgroup(&attr, 0);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
    std::string line = setting.substr(1);
    char* argv[] = {const_cast<char*>("sh"), const_cast<char*>("-c"), line.data(), nullptr};
    pid_t child = -1;
    int rc = posix_spawn(&child, "/bin/sh", &actions, &attr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    closeFd(ends[0]);
    if (rc != 0) {
        closeFd(ends[1]);
        return fail(std::string("cannot be started: ") + std::strerror(rc));
    }
    pid = child;
    fd = ends[1];
    return 1;
}

int TPrinter::Write(const std::string& s, std::size_t* done) {
    if (fd < 0) {
        return fail("it is not open");
    }
    while (*done < s.size()) {
        ssize_t put = write(fd, s.data() + *done, s.size() - *done);
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put < 0 && errno == EPIPE && IsCommand()) {
            return commandStopped();
        }
        if (put <= 0) {
            return put < 0 ? failWithErrno(errno) : fail("it took no bytes");
        }
        *done += static_cast<std::size_t>(put);
    }
    return 1;
}

int TPrinter::waitCommand() {
    int status = 0;
    pid_t got;
    do {
        got = waitpid(pid, &status, 0);
    } while (got < 0 && errno == EINTR);
    pid = -1;
    if (got < 0) {
        return failWithErrno(errno);
    }
    return endedAs(status);
}

int TPrinter::endedAs(int status) {
    if (WIFSIGNALED(status)) {
        return fail("ended by signal " + std::to_string(WTERMSIG(status)));
    }
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : kSignalBase;
    return code == 0 ? 1 : fail("ended with status " + std::to_string(code));
}

// A command that failed closes its input as it ends, often before the first
// byte reaches it: its status, once it has ended, says why. One that stopped
// reading and runs on is left to Abandon, which ends it.
int TPrinter::commandStopped() {
    const struct timespec pause = {0, kEndPollNs};
    for (int polls = 0; polls < kEndPolls; ++polls) {
        int status = 0;
        const pid_t got = waitpid(pid, &status, WNOHANG);
        if (got == pid) {
            pid = -1;
            if (endedAs(status) == 0) {
                return 0;
            }
            break;
        }
        if (got < 0 && errno != EINTR) {
            break;
        }
        nanosleep(&pause, nullptr);
    }
    return fail("the command stopped reading");
}

int TPrinter::Close() {
    int ok = 1;
    if (fd >= 0) {
        ok = closeFd(fd);
        if (!ok) {
            failWithErrno(errno);
        }
        fd = -1;
    }
    if (pid > 0) {
        ok = waitCommand() && ok;
    }
    return ok;
}

void TPrinter::Abandon() {
    if (fd >= 0) {
        closeFd(fd);
        fd = -1;
    }
    if (pid > 0) {
        kill(-pid, SIGTERM);
        waitCommand();
    }
}
