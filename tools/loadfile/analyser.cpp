// Brakken's analysis of a binary load file and the repaired copy it writes, and
// Brakken's texts for what it finds.
//
// Binary load file layout (input and output):
//   offset 0  2 bytes  FF FF (file header)
//   then load blocks:
//            2 bytes  start address, low byte first (FF FF here: a further header)
//            2 bytes  end address, low byte first, inclusive
//            end - start + 1 data bytes, loaded at start..end
// A word loaded at 2E0h-2E1h is the run address, at 2E2h-2E3h the init address.
//
// Design choices:
// - The image starts zero-filled.
// - A block 0000h-FFFFh is a whole-memory block of 65536 bytes (its 16-bit length
//   would be 0): every line reports the length 65536, and the block is handled like
//   any other block that spans the run and init addresses.
// - A failed write to the copy (a full disk, say) is not passed over: the analysis
//   runs to its end and then returns false.
// Invariant: every range lies within 0..65535 with start <= end, and the
// comparisons of addRange are made without 16-bit wrap-around (0000h - 1 is not
// FFFFh), so nothing reads or writes outside the image.
#include "analyser.h"

#include "tools/common/formatted.h"

#include <cstdlib>
#include <new>
#include <vector>

namespace loadfile {
namespace {

using tools::formatted;

constexpr unsigned kRunLo = kRunVector, kRunHi = kRunVector + 1;      // 736, 737
constexpr unsigned kInitLo = kInitVector, kInitHi = kInitVector + 1;  // 738, 739

struct Range {
  Range *next;
  unsigned start;  // 0..65535
  unsigned end;    // start..65535, inclusive
};

class Analyser {
 public:
  Analyser(unsigned char *image, const Report &report, FILE *src, FILE *dest, long fileLength)
      : image_(image), report_(report), src_(src), dest_(dest), fileLength_(fileLength) {}
  ~Analyser() { dropRanges(); }

  // Runs readBlock until the file is used up or an error stops the analysis, then
  // adds the run address and writes what was gathered. False when a write to the
  // destination failed.
  bool Run() {
    while (position() < fileLength_ && readBlock()) {
    }
    if (runFlag_) addRange(kRunLo, kRunHi);
    flushRanges();
    return !writeFailed_;
  }

 private:
  long position() const { return position_; }

  // Reads a 16-bit little-endian word; false when the file ends inside it.
  bool readWord(unsigned &word, unsigned char bytes[2]) {
    size_t got = fread(bytes, 1, 2, src_);
    position_ += static_cast<long>(got);
    if (got != 2) return false;
    word = bytes[0] | (bytes[1] << 8);
    return true;
  }

  unsigned wordAt(unsigned address) const { return image_[address] + 256u * image_[address + 1]; }

  void tell(Found what, long count = 0) {
    Finding f{what, blockAt_};
    f.count = count;
    report_(f);
  }
  void tellRange(Found what, unsigned start, unsigned end, unsigned long length, long count = 0) {
    Finding f{what, blockAt_, start, end, length, count};
    report_(f);
  }
  void tellAddress(Found what, unsigned address) {
    Finding f{what, blockAt_};
    f.address = address;
    report_(f);
  }
  void startLine(unsigned start, unsigned end, unsigned long length) {
    tellRange(Found::range, start, end, length);
  }

  static unsigned long lengthOf(unsigned start, unsigned end) {
    if (start == 0 && end == 0xFFFF) return 65536;  // the whole-memory block
    return (end - start + 1) & 0xFFFF;              // 16 bits, as the length field is computed
  }

  bool readBlock();
  bool handleRunAddress(unsigned &start, unsigned &end);
  void handleInitAddress(unsigned start, unsigned end);
  void addRange(unsigned start, unsigned end);
  void flushRanges();
  void dropRanges();

  unsigned char *image_;
  const Report &report_;
  FILE *src_;
  FILE *dest_;
  long fileLength_;
  long position_ = 2;  // read position in the source, after the FF FF header
  long blockAt_ = 2;   // where the block being read begins
  bool runFlag_ = false;
  bool writeFailed_ = false;
  Range *head_ = nullptr;
  Range *tail_ = nullptr;
};

// One load block. Returns whether the analysis goes on.
bool Analyser::readBlock() {
  unsigned start, end;
  unsigned char startBytes[2], endBytes[2];
  for (;;) {
    blockAt_ = position();
    if (!readWord(start, startBytes)) {
      tell(Found::endInStart);
      return false;
    }
    if (start != 0xFFFF) break;
    tell(Found::secondHeader);
  }
  if (!readWord(end, endBytes)) {
    tell(Found::endInEnd);
    return false;
  }
  const long afterHeader = position();
  if (start == end && endBytes[0] == endBytes[1]) {
    tell(Found::garbageFill, fileLength_ - (afterHeader - 4));
    return false;
  }
  unsigned long length = lengthOf(start, end);
  if (end < start) {
    startLine(start, end, length);
    tellRange(Found::invalidRange, start, end, length, fileLength_ - afterHeader);
    return false;
  }
  if (afterHeader + static_cast<long>(length) > fileLength_) {
    startLine(start, end, length);
    tellRange(Found::truncated, start, end, length, afterHeader + static_cast<long>(length) - fileLength_);
    return false;
  }
  // start <= end, so start + length <= 65536: the block fits the image.
  size_t got = fread(image_ + start, 1, length, src_);
  position_ += static_cast<long>(got);
  if (got != length) {  // the file shrank or could not be read: as a truncation
    startLine(start, end, length);
    tellRange(Found::truncated, start, end, length, static_cast<long>(length - got));
    return false;
  }
  tellRange(Found::segment, start, end, length);

  if (start <= kRunHi && end >= kRunLo) {
    if (!handleRunAddress(start, end)) return true;
  }
  if (start <= kInitHi && end >= kInitLo) {
    handleInitAddress(start, end);
    return true;
  }
  startLine(start, end, lengthOf(start, end));
  addRange(start, end);
  return true;
}

// The run address. Pre: the block touches 736-737. Narrows start..end to the
// part outside the run address; false when nothing is left.
bool Analyser::handleRunAddress(unsigned &start, unsigned &end) {
  if (start == kRunHi || end == kRunLo) tell(Found::partialRun);
  if (runFlag_) tell(Found::secondRun);
  runFlag_ = true;
  tellAddress(Found::runAddress, wordAt(kRunLo));
  if (start >= kRunLo && end <= kRunHi) return false;  // added at the very end
  if (start == kRunLo || start == kRunHi) {
    start = kInitLo;
  } else if (end == kRunLo || end == kRunHi) {
    end = kRunLo - 1;
  } else {  // spans the run address
    startLine(start, kRunLo - 1, kRunLo - start);
    addRange(start, kRunLo - 1);
    start = kInitLo;
  }
  return true;
}

// The init address. Pre: start..end touches 738-739. What was gathered up to and
// including the init address is written out at once, ahead of later blocks.
void Analyser::handleInitAddress(unsigned start, unsigned end) {
  if (start == kInitHi || end == kInitLo) tell(Found::partialInit);
  tellAddress(Found::initAddress, wordAt(kInitLo));
  if (end > kInitHi) {
    startLine(kInitHi + 1, end, end - (kInitHi + 1) + 1);
    addRange(kInitHi + 1, end);
    end = kInitHi;
  }
  addRange(start, end);
  flushRanges();
}

// Pre: start <= end <= 65535. The first matching range decides.
void Analyser::addRange(unsigned start, unsigned end) {
  for (Range *r = head_; r; r = r->next) {
    if (r->end + 1 == start) {
      tellRange(Found::merged, start, end, lengthOf(start, end));
      r->end = end;
      return;
    }
    if (r->start > 0 && r->start - 1 == end) {
      tellRange(Found::mergedOutOfOrder, start, end, lengthOf(start, end));
      r->start = start;
      return;
    }
    if (r->start <= start && r->end >= end) {
      tellRange(Found::overlapsWhole, start, end, lengthOf(start, end));
      return;
    }
    if (start <= r->start && r->start <= end) {
      r->start = start;
      if (r->end < end) r->end = end;
      tellRange(Found::overlapsPart, start, end, lengthOf(start, end));
      return;
    }
    if (start <= r->end && r->end <= end) {
      r->end = end;
      if (r->start > start) r->start = start;
      tellRange(Found::overlapsPart, start, end, lengthOf(start, end));
      return;
    }
  }
  Range *r = new (std::nothrow) Range{nullptr, start, end};
  if (!r) {
    fflush(stdout);
    fprintf(stderr, "Unable to malloc memory--aborted\n");
    exit(1);
  }
  if (tail_) tail_->next = r; else head_ = r;
  tail_ = r;
}

// Writes every range (header and image bytes) to the destination, when there is
// one, and empties the list.
void Analyser::flushRanges() {
  if (dest_) {
    for (Range *r = head_; r; r = r->next) {
      const unsigned char header[4] = {
          static_cast<unsigned char>(r->start & 0xFF), static_cast<unsigned char>(r->start >> 8),
          static_cast<unsigned char>(r->end & 0xFF), static_cast<unsigned char>(r->end >> 8)};
      const size_t size = r->end - r->start + 1;
      if (fwrite(header, 1, 4, dest_) != 4 || fwrite(image_ + r->start, 1, size, dest_) != size)
        writeFailed_ = true;
    }
  }
  dropRanges();
}

void Analyser::dropRanges() {
  while (head_) {
    Range *next = head_->next;
    delete head_;
    head_ = next;
  }
  tail_ = nullptr;
}

// Brakken names the file on a line of its own; the lines about a range of the copy
// are indented under the range instead.
bool namesTheFile(Found what) {
  switch (what) {
    case Found::segment:
    case Found::truncated:
    case Found::merged:
    case Found::mergedOutOfOrder:
    case Found::overlapsWhole:
    case Found::overlapsPart:
      return false;
    default:
      return true;
  }
}

}  // namespace

bool isFault(Found what) {
  switch (what) {
    case Found::segment:
    case Found::range:
    case Found::runAddress:
    case Found::initAddress:
      return false;
    default:
      return true;
  }
}

std::string brakkenText(const Finding &f) {
  switch (f.what) {
    case Found::range: return formatted("Start:  %u\tEnd:  %u\tLength  %lu", f.start, f.end, f.length);
    case Found::runAddress: return formatted("Run at:  %u", f.address);
    case Found::initAddress: return formatted("Init at:  %u", f.address);
    case Found::garbageFill: return formatted("Apparent garbage fill at end of file (%ld bytes)", f.count);
    case Found::invalidRange: return formatted("Error:  %ld bytes in file after invalid load range", f.count);
    case Found::truncated:
      return formatted("Truncated file:  missing data in load block (%ld bytes missing)", f.count);
    case Found::secondHeader: return "Unexpected second 0xffff format header";
    case Found::endInStart: return "Unexpected end of file in load range start address";
    case Found::endInEnd: return "Unexpected end of file in load range end address";
    case Found::partialRun: return "Warning:  Partial run address";
    case Found::secondRun: return "Unexpected second run address";
    case Found::partialInit: return "Warning:  Partial init address";
    case Found::merged: return "Block merges with a previous block";
    case Found::mergedOutOfOrder: return "Block merges with a previous block (unexpected ordering)";
    case Found::overlapsWhole: return "Warning:  Completely overlaps a previous block--merged";
    case Found::overlapsPart: return "Warning:  Partially overlaps a previous block--merged";
    case Found::segment: return "";
  }
  return "";
}

std::string brakkenLine(const Finding &f, const char *name) {
  if (f.what == Found::segment) return "";
  const std::string text = brakkenText(f);
  return (namesTheFile(f.what) ? std::string(name) + ":  " : std::string("\t\t")) + text + "\n";
}

bool readHeader(FILE *src) {
  unsigned char magic[2];
  return fread(magic, 1, 2, src) == 2 && magic[0] == 0xFF && magic[1] == 0xFF;
}

bool analyse(FILE *src, long length, FILE *dest, unsigned char *image, const Report &report) {
  bool written = !dest || fwrite("\xFF\xFF", 1, 2, dest) == 2;
  fseek(src, 2, SEEK_SET);
  Analyser analyser(image, report, src, dest, length);
  if (!analyser.Run()) written = false;
  return written;
}

bool analyseBytes(const unsigned char *bytes, std::size_t size, const Report &report) {
  if (size < 2 || bytes[0] != 0xFF || bytes[1] != 0xFF) return false;
  // A memory stream needs a writable buffer; the analysis only reads it.
  std::vector<unsigned char> copy(bytes, bytes + size);
  FILE *src = fmemopen(copy.data(), copy.size(), "rb");
  if (src == nullptr) return true;
  std::vector<unsigned char> image(kImageSize);
  analyse(src, static_cast<long>(size), nullptr, image.data(), report);
  fclose(src);
  return true;
}

}  // namespace loadfile
