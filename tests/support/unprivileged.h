// Runs a check as a user without root's right to write into any directory, so
// that a directory without write permission is one that cannot be written. As
// root the check runs in a child process under the account "nobody" (65534).
#pragma once

#include <grp.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace kvtest {

// Pre: what check touches is reachable by that account (in a directory that
// others may search); check reports by its result only (no test assertions, which
// a child could not report). Returns that result; false when the child cannot
// drop root.
template <class Check>
bool asUnprivilegedUser(Check check) {
    if (geteuid() != 0) {
        return check();
    }
    const pid_t pid = fork();
    if (pid < 0) {
        return false;
    }
    if (pid == 0) {
        constexpr uid_t nobody = 65534;
        if (setgroups(0, nullptr) != 0 || setgid(nobody) != 0 || setuid(nobody) != 0) {
            _exit(2);
        }
        _exit(check() ? 0 : 1);
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            return false;
        }
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace kvtest
