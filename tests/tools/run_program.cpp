/*
 * Starts a program with standard input on /dev/null, collects what it prints and returns that with
 * its exit status. RunProgram sets up the pipes, spawns the child and closes its own write ends;
 * drain then reads to end of file, and the child is waited for last. Failed system calls become
 * exceptions through check, which takes the reason from errno.
 */
#include "run_program.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace tooltest {
namespace {

void check(bool ok, const char *what) {
  if (!ok) throw std::runtime_error(std::string(what) + ": " + strerror(errno));
}

// Reads both pipes until both are closed, so neither side can block the other.
void drain(int outFd, int errFd, std::string &out, std::string &err) {
  // poll ignores a negative descriptor, so an outFd of -1, used when output goes to a file, needs
  // no special case.
  struct pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
  std::string *dest[2] = {&out, &err};
  int open = (outFd >= 0) + (errFd >= 0);
  char buf[65536];
  while (open > 0) {
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      check(false, "poll");
    }
    for (int i = 0; i < 2; ++i) {
      // A closed pipe may report POLLHUP without POLLIN; the read that then returns 0 is what
      // retires the entry.
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      ssize_t n = read(fds[i].fd, buf, sizeof buf);
      if (n > 0) {
        dest[i]->append(buf, static_cast<size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      }
    }
  }
}

}  // namespace

RunResult RunProgram(const std::string &path, const std::vector<std::string> &argv,
                     const std::string &stdoutFile) {
  int outPipe[2] = {-1, -1}, errPipe[2];
  if (stdoutFile.empty()) check(pipe2(outPipe, O_CLOEXEC) == 0, "pipe");
  check(pipe2(errPipe, O_CLOEXEC) == 0, "pipe");

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (stdoutFile.empty())
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
  else
    posix_spawn_file_actions_addopen(&actions, 1, stdoutFile.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);

  std::vector<char *> args;
  for (const std::string &a : argv) args.push_back(const_cast<char *>(a.c_str()));
  args.push_back(nullptr);

  pid_t pid;
  int rc = posix_spawn(&pid, path.c_str(), &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // This must come before drain: while the parent holds a write end, the pipe never reaches end of
  // file and drain would wait forever.
  if (outPipe[1] >= 0) close(outPipe[1]);
  close(errPipe[1]);
  if (rc != 0) {
    if (outPipe[0] >= 0) close(outPipe[0]);
    close(errPipe[0]);
    // posix_spawn returns its error number, but check reads errno. It is set after the closes,
    // which could overwrite it.
    errno = rc;
    check(false, ("posix_spawn " + path).c_str());
  }

  RunResult result;
  drain(outPipe[0], errPipe[0], result.out, result.err);
  int wstatus;
  while (waitpid(pid, &wstatus, 0) < 0) check(errno == EINTR, "waitpid");
  // A child killed by SIGKILL, signal 9, gives 137.
  result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  return result;
}

std::string Hex(const std::string &bytes) {
  std::string s;
  char b[4];
  for (unsigned char c : bytes) {
    snprintf(b, sizeof b, "%02X ", c);
    s += b;
  }
  if (!s.empty()) s.pop_back();
  return s;
}

}  // namespace tooltest
