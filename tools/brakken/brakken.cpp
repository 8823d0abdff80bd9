// Brakken: checks an Atari 8-bit binary load file and writes a repaired copy
// (the analysis and its design choices are in tools/loadfile/analyser.cpp).
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>

#include "tools/common/converter.h"
#include "tools/common/standard.h"
#include "tools/loadfile/analyser.h"

namespace {

const char kUsage[] =
    "Brakken version 2.2\nAtari binary load file analysis and repair\n"
    "Usage:  brakken sourcefile [destfile]\n";

const char kHelp[] =
    "Usage: brakken sourcefile [destfile]\n"
    "Checks the Atari binary load file sourcefile block by block and, when destfile\n"
    "is named, writes a repaired copy there: the blocks as far as they are whole,\n"
    "with the run address last.\n"
    "\n"
    "  --help     show this help and end\n"
    "  --version  show the version and end\n"
    "\n"
    "Exit status: 0 after the analysis (a damaged file too), 1 when a file cannot be\n"
    "opened or written, or for wrong arguments.\n";

int openError(const char *name) {
  fprintf(stderr, "%s:  Unable to open file\n\n%s", name, kUsage);
  return 1;
}

// A source must be a regular file: its length is its size.
FILE *openSource(const char *name, long &length) {
  FILE *f = fopen(name, "rb");
  if (!f) return nullptr;
  struct stat st;
  if (fstat(fileno(f), &st) != 0 || !S_ISREG(st.st_mode)) {
    fclose(f);
    return nullptr;
  }
  length = static_cast<long>(st.st_size);
  return f;
}

// Everything after the argument check, on an allocated image. Returns the exit status.
int analyseFile(const char *srcName, const char *destName, unsigned char *image) {
  long fileLength = 0;
  FILE *src = openSource(srcName, fileLength);
  if (!src) return openError(srcName);
  if (!loadfile::readHeader(src)) {
    printf("%s: Not an Atari 8-bit binary load format file\n", srcName);
    fclose(src);
    return 1;
  }
  printf("Binary file:  %s\n", srcName);

  FILE *dest = nullptr;
  if (destName) {
    // openOutput refuses the source itself: opening it for writing would empty it
    // before it is read.
    if (!(dest = tools::openOutput(src, destName))) {
      fclose(src);
      fflush(stdout);
      return openError(destName);
    }
  }
  bool written = loadfile::analyse(src, fileLength, dest, image, [srcName](const loadfile::Finding &f) {
    fputs(loadfile::brakkenLine(f, srcName).c_str(), stdout);
  });
  fclose(src);
  if (dest && fclose(dest) != 0) written = false;
  if (!written) {
    fflush(stdout);
    fprintf(stderr, "%s:  Unable to write file\n", destName);
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  if (tools::Asked asked = tools::standardOption(argc, argv); asked != tools::Asked::nothing)
    return tools::answer(asked, "brakken", kHelp);
  if (argc < 2 || argc > 3) {
    fprintf(stderr, "%s", kUsage);
    return 1;
  }
  unsigned char *image = static_cast<unsigned char *>(calloc(loadfile::kImageSize, 1));
  if (!image) {
    fprintf(stderr, "couldn't allocate 64k for data.\n");
    return 1;
  }
  const int status = analyseFile(argv[1], argc == 3 ? argv[2] : nullptr, image);
  free(image);
  return status;
}
