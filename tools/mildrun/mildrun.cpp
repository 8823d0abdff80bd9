// Mildrun: turns Atari text into PC text lines, 9Bh becomes a line feed.
// Converter contract: argument 1 the input file, argument 2 the output.
// Prints nothing.
//
// Deliberately: an outfile that is infile itself counts as one that cannot be
// opened (the input is kept), and a read or write that fails during the conversion ends
// with status 3 (the status that also stands for a failed read).
#include <cstdio>
#include <sys/stat.h>

namespace {

constexpr int kStatusConverted = 0;
constexpr int kStatusNoInput = 1;   // too few arguments, or infile not opened
constexpr int kStatusNoOutput = 2;  // outfile not opened
constexpr int kStatusIoError = 3;

int mapByte(int c) { return c == 0x9B ? 0x0A : c; }

// True when path names the regular file that in reads: opening it for writing
// would empty the input before it is converted.
bool isInput(FILE *in, const char *path) {
  struct stat a, b;
  return fstat(fileno(in), &a) == 0 && S_ISREG(a.st_mode) && stat(path, &b) == 0 &&
         a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 3) return kStatusNoInput;
  FILE *in = fopen(argv[1], "rb");
  if (!in) return kStatusNoInput;
  FILE *out = isInput(in, argv[2]) ? nullptr : fopen(argv[2], "wb");
  if (!out) {
    fclose(in);
    return kStatusNoOutput;
  }
  // Byte by byte through buffered streams (the unlocked calls: one thread only).
  setvbuf(in, nullptr, _IOFBF, 1 << 16);
  setvbuf(out, nullptr, _IOFBF, 1 << 16);
  bool failed = false;
  int c;
  while ((c = getc_unlocked(in)) != EOF) {
    if (putc_unlocked(mapByte(c), out) == EOF) {
      failed = true;
      break;
    }
  }
  if (ferror(in)) failed = true;
  fclose(in);
  if (fclose(out) != 0) failed = true;
  return failed ? kStatusIoError : kStatusConverted;
}
