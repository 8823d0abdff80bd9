// Vendrel: turns Atari text with Polish letters into code page 852 text, 9Bh
// becomes a line feed. Converter contract: argument 1 the
// input file, argument 2 the output. Prints only its argument line.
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

struct Mapping {
  unsigned char in;
  unsigned char out;  // code page 852
};
constexpr Mapping kTable[] = {
    {0x01, 0xA5},  // a ogonek
    {0x03, 0x86},  // c acute
    {0x04, 0x97},  // capital S acute
    {0x05, 0xA9},  // e ogonek
    {0x0B, 0xAB},  // z acute
    {0x0C, 0x88},  // l stroke
    {0x0E, 0xE4},  // n acute
    {0x0F, 0xA2},  // o acute
    {0x10, 0xE0},  // capital O acute
    {0x13, 0x98},  // s acute
    {0x1A, 0xBE},  // z dot above
    {0x7B, 0x9D},  // capital L stroke
    {0x9B, 0x0A},  // end of line
};

struct ByteMap {
  unsigned char out[256];
  ByteMap() {
    for (int b = 0; b < 256; ++b) out[b] = static_cast<unsigned char>(b);
    for (const Mapping &m : kTable) out[m.in] = m.out;
  }
};

const char *arg(int argc, char **argv, int i) { return i < argc && argv[i] ? argv[i] : "(null)"; }

// True when path names the regular file that in reads: opening it for writing
// would empty the input before it is converted.
bool isInput(FILE *in, const char *path) {
  struct stat a, b;
  return fstat(fileno(in), &a) == 0 && S_ISREG(a.st_mode) && stat(path, &b) == 0 &&
         a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

int main(int argc, char **argv) {
  printf("%s\t%s\t%s", arg(argc, argv, 0), arg(argc, argv, 1), arg(argc, argv, 2));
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
  static const ByteMap map;
  bool failed = false;
  int c;
  while ((c = getc_unlocked(in)) != EOF) {
    if (putc_unlocked(map.out[c], out) == EOF) {
      failed = true;
      break;
    }
  }
  if (ferror(in)) failed = true;
  fclose(in);
  if (fclose(out) != 0) failed = true;
  return failed ? kStatusIoError : kStatusConverted;
}
