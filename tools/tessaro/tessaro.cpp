// Tessaro: converts ATASCII text into PC text in code page 437.
// Converter contract: argument 1 the input file, argument 2 the output.
//
// Deliberately: an outfile that is infile itself counts as one that cannot be
// opened (the input is kept), and a read or write that fails during the conversion is
// reported in one line in the style of the open errors and ends with status 3.
#include <cstdio>
#include <sys/stat.h>

namespace {

constexpr int kStatusConverted = 0;
constexpr int kStatusUsage = 1;   // also the open errors
constexpr int kStatusIoError = 3;

// The conversion table; bytes not in it lose the inverse-video bit (the result is not
// looked up again). 9Bh, the Atari end of line, is the only two-byte output.
struct Mapping {
  unsigned char in;
  unsigned char out;
};
constexpr Mapping kTable[] = {
    {0x00, 0x03}, {0x01, 0xC3}, {0x02, 0xDE}, {0x03, 0xD9}, {0x04, 0xB4}, {0x05, 0xBF},
    {0x0D, 0xDF}, {0x0E, 0xDC}, {0x10, 0x05}, {0x11, 0xDA}, {0x12, 0xC4}, {0x13, 0xC5},
    {0x14, 0x07}, {0x16, 0xDD}, {0x17, 0xC2}, {0x18, 0xC1}, {0x1A, 0xC0}, {0x60, 0x04},
    {0x7B, 0x7B}, {0x7F, 0x09}, {0x81, 0xCC}, {0x83, 0xBC}, {0x84, 0xB9}, {0x85, 0xBB},
    {0x91, 0xC9}, {0x92, 0xCD}, {0x93, 0xCE}, {0x94, 0x08}, {0x97, 0xCB}, {0x98, 0xCA},
    {0x9A, 0xC8}, {0xB3, 0x7C}, {0xFC, 0xBA},
};
constexpr int kAtariEol = 0x9B;

struct ByteMap {
  unsigned char out[256];
  ByteMap() {
    for (int b = 0; b < 256; ++b) out[b] = static_cast<unsigned char>(b < 0x80 ? b : b - 0x80);
    for (const Mapping &m : kTable) out[m.in] = m.out;
  }
};

const char *orNull(const char *s) { return s ? s : "(null)"; }

// Converts in to out byte by byte. Returns 0, or the 'r'/'w' of the failing side.
char convert(FILE *in, FILE *out) {
  static const ByteMap map;
  int c;
  while ((c = getc_unlocked(in)) != EOF) {
    if (c == kAtariEol) {
      if (putc_unlocked('\r', out) == EOF || putc_unlocked('\n', out) == EOF) return 'w';
    } else if (putc_unlocked(map.out[c], out) == EOF) {
      return 'w';
    }
  }
  return ferror(in) ? 'r' : 0;
}

// True when path names the regular file that in reads: opening it for writing
// would empty the input before it is converted.
bool isInput(FILE *in, const char *path) {
  struct stat a, b;
  return fstat(fileno(in), &a) == 0 && S_ISREG(a.st_mode) && stat(path, &b) == 0 &&
         a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

int main(int argc, char **argv) {
  const char *self = orNull(argc > 0 ? argv[0] : nullptr);
  printf("Tessaro - Convert ATASCII to ASCII, with IBM-PC Graphics\n\n");
  if (argc < 3) {
    printf("Usage: %s infile outfile\n", self);
    return kStatusUsage;
  }
  const char *inName = argv[1];
  const char *outName = argv[2];
  FILE *in = fopen(inName, "rb");
  if (!in) {
    printf("%s: Could not open %s for read.\n", self, inName);
    return kStatusUsage;
  }
  FILE *out = isInput(in, outName) ? nullptr : fopen(outName, "wb");
  if (!out) {
    printf("%s: Could not open %s for write.\n", self, outName);
    fclose(in);
    return kStatusUsage;
  }
  // Byte by byte through buffered streams (the unlocked calls: one thread only).
  setvbuf(in, nullptr, _IOFBF, 1 << 16);
  setvbuf(out, nullptr, _IOFBF, 1 << 16);
  printf("Converting %s...\n", inName);
  char failed = convert(in, out);
  fclose(in);
  if (fclose(out) != 0 && !failed) failed = 'w';
  if (failed == 'r') {
    printf("%s: Could not read %s.\n", self, inName);
    return kStatusIoError;
  }
  if (failed == 'w') {
    printf("%s: Could not write %s.\n", self, outName);
    return kStatusIoError;
  }
  printf("%s: End-of-file encountered.\n", inName);
  return kStatusConverted;
}
