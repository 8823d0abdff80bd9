// sorvek: turns an ATR disk image into a headerless XFD image.
//
// Exit statuses have the usual meaning: 0 after "Done.", 1 after the usage text and after every error message.
// A file1 that is a directory is one that cannot be opened: file2 is not created for it.
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tools/common/converter.h"
#include "tools/common/standard.h"

namespace {

constexpr int kHeaderSize = 16;   // ATR header, not examined
constexpr int kBlockSize = 256;   // copy unit

constexpr int kStatusDone = 0;
constexpr int kStatusFailed = 1;

const char kHelp[] =
    "Usage: sorvek file1.atr file2.xfd\n"
    "Writes the ATR disk image file1.atr, less its 16-byte header, as the headerless\n"
    "XFD image file2.xfd, which must not exist yet.\n"
    "\n"
    "  --help     show this help and end\n"
    "  --version  show the version and end\n"
    "\n"
    "Exit status: 0 when the whole image was copied, else 1.\n";

// Opens file2 as intended: a new file is created (writable, writes go to its
// end); an existing file is opened without write access, so the first write fails
// and the file is never changed (without blocking: an existing FIFO does not wait
// for a writer). Returns the descriptor, or -1.
int openDestination(const char *path) {
  int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_APPEND, 0666);
  if (fd >= 0 || errno != EEXIST) return fd;
  fd = open(path, O_RDONLY | O_NONBLOCK);
  if (fd < 0) return -1;
  struct stat st;
  if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {  // a directory is no file2
    close(fd);
    return -1;
  }
  return fd;
}

// Writes one block whole; 1 on success, 0 when fewer bytes were written.
int writeBlock(int fd, const unsigned char *buf, size_t size) {
  size_t done = 0;
  while (done < size) {
    ssize_t n = write(fd, buf + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return 0;
    done += static_cast<size_t>(n);
  }
  return 1;
}

// "Not at its end": one more byte can be read (it is put back).
bool atEnd(FILE *f) {
  int c = getc(f);
  if (c == EOF) return !ferror(f);  // a read error is left to the block read
  ungetc(c, f);
  return false;
}

// Closes what is open and prints the failure, "\n<what> <name>\n".
int fail(const char *what, const char *name, FILE *in, int out) {
  if (in) fclose(in);
  if (out >= 0) close(out);
  printf("\n%s %s\n", what, name);
  return kStatusFailed;
}

}  // namespace

int main(int argc, char **argv) {
  if (tools::Asked asked = tools::standardOption(argc, argv); asked != tools::Asked::nothing)
    return tools::answer(asked, "sorvek", kHelp);
  printf("\n\nAtari disk image converter 1.0 (ATR->XFD)\n");
  if (!tools::hasInAndOut(argc)) {
    printf("\nUsage: sorvek file1.atr file2.xfd\n");
    return kStatusFailed;
  }
  const char *name1 = argv[1];
  const char *name2 = argv[2];

  FILE *in = tools::openInput(name1);
  if (!in) return fail("Cannot open", name1, nullptr, -1);
  int out = openDestination(name2);
  if (out < 0) return fail("Cannot open", name2, in, -1);

  unsigned char buf[kBlockSize];
  if (fread(buf, 1, kHeaderSize, in) != kHeaderSize)
    return fail("Error reading", name1, in, out);

  const bool interactive = isatty(STDOUT_FILENO);
  unsigned long blocks = 0;
  while (!atEnd(in)) {
    if (fread(buf, 1, kBlockSize, in) != kBlockSize)
      return fail("Error reading", name1, in, out);
    if (!writeBlock(out, buf, kBlockSize))
      return fail("Error writing", name2, in, out);
    ++blocks;
    printf("\rCopying sector:%lX", blocks);
    if (interactive) fflush(stdout);  // the counter is seen while it runs
  }
  fclose(in);
  if (close(out) != 0) return fail("Error writing", name2, nullptr, -1);
  printf("\nDone.\n");
  return kStatusDone;
}
