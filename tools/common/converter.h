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
#include <string>
#include <vector>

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

enum class Read { all, beyondLimit, failed };

// Reads in from where it stands into bytes, at most limit bytes; beyondLimit when in
// holds more. Leaves in open.
inline Read readWhole(FILE *in, std::size_t limit, std::vector<unsigned char> &bytes) {
  std::size_t size = 0;
  std::size_t got;
  do {
    bytes.resize(size + kIoBufferSize);
    got = fread(bytes.data() + size, 1, kIoBufferSize, in);
    size += got;
    if (size > limit) {
      bytes.resize(limit);
      return Read::beyondLimit;
    }
  } while (got > 0);
  bytes.resize(size);
  return ferror(in) ? Read::failed : Read::all;
}

// The exit statuses every converter gives for the steps below.
constexpr int kStatusConverted = 0;
constexpr int kStatusNoInput = 1;   // too few arguments, or infile not opened
constexpr int kStatusNoOutput = 2;  // outfile not opened
constexpr int kStatusIoError = 3;   // a read or a write failed during the conversion

// Checks the arguments and opens argv[1] for reading, then argv[2] for writing,
// saying on standard error what failed, in the converters' words. The status to end
// with when a step failed (nothing is left open), else kStatusConverted.
// Opens inName for reading, then outName for writing, saying on standard error as
// self what failed. The status to end with when a step failed (nothing is left
// open), else kStatusConverted.
inline int openInAndOut(const char *self, const char *inName, const char *outName, FILE *&in, FILE *&out) {
  if (!(in = openInput(inName))) {
    fprintf(stderr, "%s: Could not open %s for read.\n", self, inName);
    return kStatusNoInput;
  }
  if (!(out = openOutput(in, outName))) {
    fprintf(stderr, "%s: Could not open %s for write.\n", self, outName);
    fclose(in);
    return kStatusNoOutput;
  }
  return kStatusConverted;
}

inline int openFiles(int argc, char **argv, FILE *&in, FILE *&out) {
  const char *self = argOrNull(argc, argv, 0);
  if (!hasInAndOut(argc)) {
    fprintf(stderr, "Usage: %s infile outfile\n", self);
    return kStatusNoInput;
  }
  return openInAndOut(self, argv[1], argv[2], in, out);
}

// What a converter that reads its input whole makes of it.
struct Converted {
  std::string text;                   // the output file's bytes
  int status = kStatusConverted;      // to end with once the text is written
  std::string complaint;              // a line for standard error then, without the program's name
};

// The steps of a converter that reads its whole input, at most limit bytes of it, and
// writes one text: convert(bytes, whole) makes it, whole false when the input held
// more than limit bytes. Returns the exit status.
template <class Convert>
int convertWhole(int argc, char **argv, std::size_t limit, Convert convert) {
  FILE *in = nullptr, *out = nullptr;
  const int opened = openFiles(argc, argv, in, out);
  if (opened != kStatusConverted) return opened;
  const char *self = argv[0];
  std::vector<unsigned char> bytes;
  const Read read = readWhole(in, limit, bytes);
  fclose(in);
  if (read == Read::failed) {
    fclose(out);
    fprintf(stderr, "%s: Could not read %s.\n", self, argv[1]);
    return kStatusIoError;
  }
  const Converted c = convert(bytes, read == Read::all);
  const bool written = fwrite(c.text.data(), 1, c.text.size(), out) == c.text.size();
  if (fclose(out) != 0 || !written) {
    fprintf(stderr, "%s: Could not write %s.\n", self, argv[2]);
    return kStatusIoError;
  }
  if (!c.complaint.empty()) fprintf(stderr, "%s: %s\n", self, c.complaint.c_str());
  return c.status;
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
