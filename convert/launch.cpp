#include "convert/launch.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

extern char** environ;

namespace {

// Interrupt and quit ignored here while the child runs, and their earlier
// handling put back when the object goes.
class KeyboardSignalsIgnored {
public:
    KeyboardSignalsIgnored() {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        sigaction(SIGINT, &ignore, &savedInt);
        sigaction(SIGQUIT, &ignore, &savedQuit);
    }
    ~KeyboardSignalsIgnored() {
        sigaction(SIGINT, &savedInt, nullptr);
        sigaction(SIGQUIT, &savedQuit, nullptr);
    }
    KeyboardSignalsIgnored(const KeyboardSignalsIgnored&) = delete;
    KeyboardSignalsIgnored& operator=(const KeyboardSignalsIgnored&) = delete;

private:
    struct sigaction savedInt {};
    struct sigaction savedQuit {};
};

// The child starts with every signal at its default handling and none blocked,
// whatever the terminal code of this program has set up.
class ChildSignalSetup {
public:
    ChildSignalSetup() {
        posix_spawnattr_init(&attr);
        sigset_t all;
        sigfillset(&all);
        // These two cannot be caught or ignored, so they need no resetting.
        sigdelset(&all, SIGKILL);
        sigdelset(&all, SIGSTOP);
        sigset_t none;
        sigemptyset(&none);
        posix_spawnattr_setsigdefault(&attr, &all);
        posix_spawnattr_setsigmask(&attr, &none);
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    }
    ~ChildSignalSetup() { posix_spawnattr_destroy(&attr); }
    ChildSignalSetup(const ChildSignalSetup&) = delete;
    ChildSignalSetup& operator=(const ChildSignalSetup&) = delete;

    posix_spawnattr_t attr;
};

int statusOf(int wstatus) {
    if (WIFEXITED(wstatus)) {
        return WEXITSTATUS(wstatus);
    }
    return WIFSIGNALED(wstatus) ? childSignalBase + WTERMSIG(wstatus) : childSignalBase;
}

std::vector<char*> argumentVector(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (const std::string& a : args) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    return argv;
}

// The child's status once it has ended.
int waitFor(pid_t pid) {
    int wstatus = 0;
    while (waitpid(pid, &wstatus, 0) < 0) {
        if (errno != EINTR) {
            // The child is gone without a status (someone else reaped it).
            return childSignalBase;
        }
    }
    return statusOf(wstatus);
}

// Reads fd to its end, keeping the last `keep` bytes.
void readAllInto(int fd, std::string& out, std::size_t keep) {
    char buf[4096];
    for (;;) {
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return;
        }
        out.append(buf, static_cast<std::size_t>(n));
        if (out.size() > 2 * keep) {
            out.erase(0, out.size() - keep);
        }
    }
}

}  // namespace

int spawnCollecting(const std::string& path, const std::vector<std::string>& args, std::string& output) {
    output.clear();
    std::vector<char*> argv = argumentVector(args);
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) {
        return -1;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDERR_FILENO);
    KeyboardSignalsIgnored quiet;
    ChildSignalSetup setup;
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, path.c_str(), &actions, &setup.attr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    if (rc != 0) {
        close(pipeFds[0]);
        errno = rc;
        return -1;
    }
    readAllInto(pipeFds[0], output, childOutputKept);
    close(pipeFds[0]);
    if (output.size() > childOutputKept) {
        output.erase(0, output.size() - childOutputKept);
    }
    return waitFor(pid);
}

int spawnAndWait(const std::string& path, const std::vector<std::string>& args) {
    std::vector<char*> argv = argumentVector(args);
    KeyboardSignalsIgnored quiet;
    ChildSignalSetup setup;
    pid_t pid = 0;
    int rc = posix_spawn(&pid, path.c_str(), nullptr, &setup.attr, argv.data(), environ);
    if (rc != 0) {
        errno = rc;
        return -1;
    }
    return waitFor(pid);
}
