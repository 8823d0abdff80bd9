// The steps the converters share: their arguments, opening the input and then the
// output, and the copy from one to the other byte by byte. Header-only, so that each
// tool stays one program that links nothing of Korvan.
//
// Invariant: no output is opened (created or emptied) before the input is open and is
// not a directory.
#pragma once

#include <sys/stat.h>
#include <cerrno>
#include <cstddef>
#include <cstdio>

namespace tools {

constexpr int kIoBufferSize = 1 << 16;

// Program, infile, outfile; further arguments are ignored.
inline bool hasInAndOut(int argc) { return argc >= 3; }

// Argument i as printed: "(null)" when there is none.
inline const char *argOrNull(int argc, char **argv, int i) {
  return i < argc && argv[i] ? argv[i] : "(null)";
}

// Opens path for binary reading; nullptr when it cannot be opened. A directory counts
// as an input that cannot be opened: it opens, but gives no byte, and an output made
// for it would be lost work (an existing file emptied for nothing).
inline FILE *openInput(const char *path) {
  FILE *in = fopen(path, "rb");
  if (!in) return nullptr;
  struct stat st;
  if (fstat(fileno(in), &st) != 0 || S_ISDIR(st.st_mode)) {
    fclose(in);
    errno = EISDIR;
    return nullptr;
  }
  setvbuf(in, nullptr, _IOFBF, kIoBufferSize);
  return in;
}

// True when path names the regular file that in reads.
inline bool isSameFile(FILE *in, const char *path) {
  struct stat a, b;
  return fstat(fileno(in), &a) == 0 && S_ISREG(a.st_mode) && stat(path, &b) == 0 &&
         a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Opens path for binary writing, created or emptied; nullptr when it cannot be opened.
// An output that is the input itself counts as one that cannot be opened: opening it
// would empty the input before it is converted.
inline FILE *openOutput(FILE *in, const char *path) {
  FILE *out = isSameFile(in, path) ? nullptr : fopen(path, "wb");
  if (out) setvbuf(out, nullptr, _IOFBF, kIoBufferSize);
  return out;
}

enum class Copied { all, readFailed, writeFailed };

// Reads in byte by byte to its end and hands each byte to put(byte, out), which writes
// its output and returns false when a write fails. Closes both files; a failed close of
// out is a failed write. A write that fails ends the copy at once.
// The unlocked calls: each tool has one thread.
template <class Put>
Copied copyBytes(FILE *in, FILE *out, Put put) {
  Copied result = Copied::all;
  int c;
  while ((c = getc_unlocked(in)) != EOF) {
    if (!put(c, out)) {
      result = Copied::writeFailed;
      break;
    }
  }
  if (result == Copied::all && ferror(in)) result = Copied::readFailed;
  fclose(in);
  if (fclose(out) != 0 && result == Copied::all) result = Copied::writeFailed;
  return result;
}

// One output byte for each input byte: a rule for every byte, then a table of
// exceptions.
struct Mapping {
  unsigned char in;
  unsigned char out;
};

struct ByteMap {
  unsigned char out[256];

  template <class Rule, std::size_t N>
  ByteMap(Rule rule, const Mapping (&table)[N]) {
    for (int b = 0; b < 256; ++b) out[b] = static_cast<unsigned char>(rule(b));
    for (const Mapping &m : table) out[m.in] = m.out;
  }
};

}  // namespace tools
