/*
 * Reads an input whole into memory, and puts a finished output in place by writing a temporary
 * file beside the target and renaming it over the target. replaceOutput drives the second half: it
 * checks the target, has TempFile create the temporary file, then writes, sets the mode, syncs,
 * closes and renames, in that order. TempFile and the signal handler share gTempPath, which is
 * non-null just while there is a temporary file to remove. Failures come back as false with a
 * reason in error.
 */
#include "fileio.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

namespace dcmfile {
namespace {

// The temporary output while it exists, for the signal handler. Set and cleared with
// the signals blocked.
char *volatile gTempPath = nullptr;

const int kCleanupSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE};

// The signal stays blocked while its own handler runs, so the raised one is delivered on return.
// The default action then ends the program, and the parent sees which signal did it.
extern "C" void removeTempAndDie(int sig) {
  if (char *p = gTempPath) unlink(p);
  signal(sig, SIG_DFL);
  raise(sig);
}

// old receives the previous mask; callers restore it with SIG_SETMASK, so a signal that was
// blocked before stays blocked.
void blockSignals(sigset_t &old) {
  sigset_t set;
  sigemptyset(&set);
  for (int sig : kCleanupSignals) sigaddset(&set, sig);
  sigprocmask(SIG_BLOCK, &set, &old);
}

void installCleanup() {
  // Past a file size limit a write fails (EFBIG) instead of ending the program unseen.
  signal(SIGXFSZ, SIG_IGN);
  struct sigaction sa;
  memset(&sa, 0, sizeof sa);
  sa.sa_handler = removeTempAndDie;
  sigemptyset(&sa.sa_mask);
  for (int sig : kCleanupSignals) {
    struct sigaction old;
    // A signal the caller chose to ignore stays ignored.
    if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    sigaction(sig, &sa, nullptr);
  }
}

// Owns the temporary file: removes it unless it was renamed into place.
class TempFile {
 public:
  // The signals are held from mkostemp until gTempPath is set, because one arriving in between
  // would leave a file that the handler does not know of. mkostemp writes the final name into
  // path_ and gTempPath points into that string, so path_ must not change or move while the
  // pointer is set.
  explicit TempFile(const std::string &dir) : path_(dir + "/.dcmtoatr-XXXXXX") {
    installCleanup();
    sigset_t old;
    blockSignals(old);
    fd_ = mkostemp(&path_[0], O_CLOEXEC);
    if (fd_ >= 0) gTempPath = &path_[0];
    sigprocmask(SIG_SETMASK, &old, nullptr);
  }
  ~TempFile() {
    if (fd_ >= 0) ::close(fd_);
    if (gTempPath) {
      unlink(path_.c_str());
      forget();
    }
  }
  TempFile(const TempFile &) = delete;
  TempFile &operator=(const TempFile &) = delete;

  int fd() const { return fd_; }
  const std::string &path() const { return path_; }
  bool close() {
    int rc = ::close(fd_);
    // Cleared even when closing failed, so that the destructor does not close the same number
    // again.
    fd_ = -1;
    return rc == 0;
  }
  // After a successful rename the file has become the target.
  void forget() {
    sigset_t old;
    blockSignals(old);
    gTempPath = nullptr;
    sigprocmask(SIG_SETMASK, &old, nullptr);
  }

 private:
  std::string path_;
  int fd_ = -1;
};

// The temporary file has to be on the target's file system for rename to work. "a/b.atr" gives
// "a", "b.atr" gives "." and "/b.atr" gives "/".
std::string directoryOf(const std::string &path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

bool writeAll(int fd, const uint8_t *data, size_t size) {
  size_t done = 0;
  while (done < size) {
    ssize_t n = write(fd, data + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) {
      // A write of 0 bytes sets no errno, yet failWith prints one.
      errno = ENOSPC;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

// The mask can only be read by setting it, hence the second call. A mask of 022 gives 0644, where
// mkostemp alone would leave 0600.
mode_t newFileMode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

// Makes the rename itself durable; a directory that cannot be synced is not an error.
void syncDirectory(const std::string &dir) {
  int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

bool failWith(std::string &error, const std::string &what) {
  error = what + ": " + strerror(errno);
  return false;
}

}  // namespace

bool readInput(const std::string &path, Input &in, std::string &error) {
  int fd;
  do {
    fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return failWith(error, "cannot open");
  struct stat st;
  if (fstat(fd, &st) != 0) {
    // The text is built before close, which may change errno.
    failWith(error, "cannot read");
    close(fd);
    return false;
  }
  in.device = st.st_dev;
  in.inode = st.st_ino;
  in.bytes.clear();
  uint8_t chunk[65536];
  while (true) {
    ssize_t n = read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      failWith(error, "cannot read");
      close(fd);
      return false;
    }
    if (n == 0) break;
    // Tested before appending, so bytes never grows past the limit; an input of exactly
    // kMaxInputSize is accepted.
    if (in.bytes.size() + static_cast<size_t>(n) > kMaxInputSize) {
      error = "too large for a DCM archive (over " + std::to_string(kMaxInputSize >> 20) + " MB)";
      close(fd);
      return false;
    }
    in.bytes.insert(in.bytes.end(), chunk, chunk + n);
  }
  close(fd);
  return true;
}

std::string outputTarget(const std::string &path) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
  char *real = realpath(path.c_str(), nullptr);
  if (!real) return path;  // a dangling link is itself replaced
  std::string target(real);
  free(real);
  return target;
}

// Compares device and inode instead of names, so a hard link or another spelling of the path is
// recognised too.
bool isSameFile(const Input &in, const std::string &target) {
  struct stat st;
  return stat(target.c_str(), &st) == 0 && st.st_dev == in.device && st.st_ino == in.inode;
}

bool replaceOutput(const std::string &target, const std::vector<uint8_t> &bytes,
                   std::string &error) {
  struct stat st;
  const bool exists = stat(target.c_str(), &st) == 0;
  if (exists && S_ISDIR(st.st_mode)) {
    error = "is a directory";
    return false;
  }
  if (exists && !S_ISREG(st.st_mode)) {
    error = "is not a regular file; it is not replaced";
    return false;
  }
  // rename needs write permission on the directory, not on the file it replaces, so a read-only
  // target has to be refused here.
  if (exists && access(target.c_str(), W_OK) != 0) return failWith(error, "cannot be replaced");
  const mode_t mode = exists ? (st.st_mode & 07777) : newFileMode();

  const std::string dir = directoryOf(target);
  TempFile temp(dir);
  if (temp.fd() < 0) return failWith(error, "cannot create a temporary file beside it");
  if (!writeAll(temp.fd(), bytes.data(), bytes.size())) return failWith(error, "cannot write");
  if (fchmod(temp.fd(), mode) != 0) return failWith(error, "cannot set the permissions");
  // The data must be on the disk before the rename, or a crash could leave the target's name on an
  // incomplete file.
  if (fsync(temp.fd()) != 0) return failWith(error, "cannot write");
  if (!temp.close()) return failWith(error, "cannot write");
  if (rename(temp.path().c_str(), target.c_str()) != 0) return failWith(error, "cannot replace");
  // Every earlier return leaves the removal to temp's destructor, which runs after failWith has
  // read errno.
  temp.forget();
  syncDirectory(dir);
  return true;
}

}  // namespace dcmfile
