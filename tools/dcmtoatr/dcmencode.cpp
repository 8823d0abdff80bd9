// Encoding of disks into DCM archives (the layout is described in dcmdecode.cpp).
//
// The archive is one file (type FA) of one pass. Sectors that hold only zeros are
// left out, as the decoder gives them back as zeros; the last sector of a single or
// double density disk larger than 720 sectors is always stored, since the decoder
// sizes such a disk by its highest sector. Each stored sector is written with the
// method that takes the fewest bytes, against the working buffer that the sector
// before it left: 46 (the same), 41 and 44 (a change at the start or the end), 42
// (a DOS data sector, 128-byte sectors only), 43 (literals and runs of four or more
// equal bytes) or 47 (the bytes as they are). The first record of the pass does not
// build on the buffer. Records name the next sector by the sequential flag where it
// follows, else by its number; the last has the flag set and 45 follows.
//
// Method 43 avoids the forms that decoders in circulation read differently: a run
// over a whole 256-byte sector is written as two runs split at 128, and a sector
// that would need a literal over the whole 256 bytes is not written with 43.
#include "dcmencode.h"

#include "dcmformat.h"

#include <algorithm>
#include <cstring>

namespace dcm {
using namespace format;
namespace {

constexpr int kBufferLen = 256;
constexpr int kFirstPass = 1;

// Indexes of kGeometry: the density bits.
constexpr int kSingle = 0;
constexpr int kDouble = 1;
constexpr int kEnhanced = 2;
constexpr int kMaxSectors = kGeometry[kSingle].maxSector;

constexpr int kMinRun = 4;                    // a shorter run saves nothing over a literal
constexpr int kDosDataLen = kDosFillEnd + 1;  // method 42: bytes 0-123 one value, 124-127 given
constexpr int kHalf = 128;                    // where a run over a whole 256-byte sector is split

constexpr size_t kAtrSizeOfs = 2;
constexpr size_t kAtrSectorSizeOfs = 4;
constexpr size_t kAtrSizeHighOfs = 6;
constexpr size_t kAtrParagraph = 16;

using Bytes = std::vector<uint8_t>;

// An end offset as the archive writes it: 256 is 00.
uint8_t offsetByte(int end) { return static_cast<uint8_t>(end & 0xFF); }

// The length of the run of equal bytes at t[at], at most to s.
int runLength(const uint8_t *t, int at, int s) {
  int len = 1;
  while (at + len < s && t[at + len] == t[at]) ++len;
  return len;
}

// The payload of a 43 record for the sector t of s bytes; false when such a record
// cannot hold it.
bool compressed(const uint8_t *t, int s, Bytes &out) {
  out.clear();
  int pos = 0;
  while (pos < s) {
    int run = pos;
    int len = 0;
    for (; run < s; run += len) {
      len = runLength(t, run, s);
      if (len >= kMinRun) break;
    }
    // An end 00 at position 0 means no literal, never one of 256 bytes.
    if (pos == 0 && run == kBufferLen) return false;
    out.push_back(offsetByte(run));
    out.insert(out.end(), t + pos, t + run);
    pos = run;
    if (pos == s) break;
    const int end = run + len;
    if (pos == 0 && end == kBufferLen) {
      out.insert(out.end(), {offsetByte(kHalf), t[run], offsetByte(kHalf)});
    }
    out.insert(out.end(), {offsetByte(end), t[run]});
    pos = end;
  }
  return true;
}

struct Record {
  int method;
  Bytes payload;
};

// The shortest record that turns buffer into target.
Record shortest(const uint8_t *buffer, const uint8_t *target, int s, bool firstOfPass) {
  Record best{kUncompressed, Bytes(target, target + s)};
  auto consider = [&best](int method, Bytes payload) {
    if (payload.size() < best.payload.size()) best = Record{method, std::move(payload)};
  };
  Bytes c;
  if (compressed(target, s, c)) consider(kCompressed, c);
  if (s == kBootSectorSize && std::all_of(target, target + kDosDataLen, [&](uint8_t b) { return b == target[0]; }))
    consider(kDosSector, {target[0], target[124], target[125], target[126], target[127]});
  if (firstOfPass) return best;
  int first = -1;
  int last = -1;
  for (int i = 0; i < s; ++i) {
    if (buffer[i] == target[i]) continue;
    if (first < 0) first = i;
    last = i;
  }
  if (first < 0) {
    consider(kSame, {});
    return best;
  }
  Bytes begin{static_cast<uint8_t>(last)};
  for (int i = last; i >= 0; --i) begin.push_back(target[i]);
  consider(kModifyBegin, begin);
  Bytes end{static_cast<uint8_t>(first)};
  end.insert(end.end(), target + first, target + s);
  consider(kModifyEnd, end);
  return best;
}

void putWord(Bytes &out, int w) {
  out.push_back(static_cast<uint8_t>(w & 0xFF));
  out.push_back(static_cast<uint8_t>((w >> 8) & 0xFF));
}

int densityOf(int sectorSize, int sectorCount) {
  if (sectorSize == kBufferLen) return kDouble;
  return sectorCount == kGeometry[kEnhanced].nominalSectors ? kEnhanced : kSingle;
}

// Sector n (from 1) as the working buffer holds it once decoded.
void bufferImage(const uint8_t *sectors, int s, int n, uint8_t *out) {
  memset(out, 0, kBufferLen);
  const int len = s == kBufferLen && n <= kBootSectors ? kBootSectorSize : s;
  memcpy(out, sectors + static_cast<size_t>(n - 1) * s, len);
}

bool allZero(const uint8_t *p, int n) {
  return std::all_of(p, p + n, [](uint8_t b) { return b == 0; });
}

}  // namespace

std::string geometryRefusal(int sectorSize, int sectorCount) {
  if (sectorSize != kBootSectorSize && sectorSize != kBufferLen)
    return "a disk of " + std::to_string(sectorSize) +
           "-byte sectors: DCM archives hold sectors of 128 or 256 bytes";
  if (sectorCount < 1 || sectorCount > kMaxSectors)
    return "a disk of " + std::to_string(sectorCount) + " sectors: DCM archives hold 1 to 9999 sectors";
  return "";
}

Encoded encodeSectors(int sectorSize, int sectorCount, const uint8_t *sectors) {
  Encoded r;
  r.error = geometryRefusal(sectorSize, sectorCount);
  if (!r.error.empty()) return r;
  const int s = sectorSize;
  const int density = densityOf(s, sectorCount);
  if (sectorCount < kGeometry[kSingle].nominalSectors)
    r.warnings.push_back("the disk has " + std::to_string(sectorCount) +
                         " sectors; its archive gives it back with 720, the others zero");

  std::vector<int> stored;
  std::vector<uint8_t> image(kBufferLen);
  for (int n = 1; n <= sectorCount; ++n) {
    bufferImage(sectors, s, n, image.data());
    const bool sizesTheDisk = n == sectorCount && n > kGeometry[kSingle].nominalSectors && density != kEnhanced;
    if (!allZero(image.data(), kBufferLen) || sizesTheDisk) stored.push_back(n);
  }

  Bytes &out = r.archive;
  out.push_back(kTypeSingle);
  out.push_back(static_cast<uint8_t>(density << kDensityShift | kFirstPass | kLastPass));
  putWord(out, stored.empty() ? 0 : stored.front());
  uint8_t buffer[kBufferLen] = {};
  uint8_t target[kBufferLen];
  for (size_t i = 0; i < stored.size(); ++i) {
    const int n = stored[i];
    bufferImage(sectors, s, n, target);
    Record rec = shortest(buffer, target, s, i == 0);
    const bool lastRecord = i + 1 == stored.size();
    const bool sequential = lastRecord || stored[i + 1] == n + 1;
    out.push_back(static_cast<uint8_t>(rec.method | (sequential ? kSequential : 0)));
    out.insert(out.end(), rec.payload.begin(), rec.payload.end());
    if (!sequential) putWord(out, stored[i + 1]);
    memcpy(buffer, target, kBufferLen);
  }
  out.push_back(kEndOfPass);
  r.ok = true;
  return r;
}

Encoded encodeAtr(const uint8_t *atr, size_t size) {
  Encoded r;
  if (size < kAtrHeaderSize || atr[0] != kAtrMagicLo || atr[1] != kAtrMagicHi) {
    r.error = "not an ATR image: it does not begin with 96 02";
    return r;
  }
  const int s = atr[kAtrSectorSizeOfs] | atr[kAtrSectorSizeOfs + 1] << 8;
  if (s != kBootSectorSize && s != kBufferLen) {
    r.error = "an ATR image of " + std::to_string(s) +
              "-byte sectors: DCM archives hold sectors of 128 or 256 bytes";
    return r;
  }
  // The sectors the data hold whole, the first three of a 256-byte disk short.
  const size_t data = size - kAtrHeaderSize;
  const size_t shortPart = kBootSectors * kBootSectorSize;
  size_t count;
  if (s == kBootSectorSize)
    count = data / s;
  else if (data <= shortPart)
    count = data / kBootSectorSize;
  else
    count = kBootSectors + (data - shortPart) / s;
  if (count > static_cast<size_t>(kMaxSectors)) {
    r.error = "a disk of " + std::to_string(count) + " sectors: DCM archives hold 1 to 9999 sectors";
    return r;
  }
  const int n = static_cast<int>(count);
  Bytes sectors(count * s, 0);
  for (int k = 1; k <= n; ++k)
    memcpy(&sectors[(k - 1) * static_cast<size_t>(s)], atr + sectorOffset(k, s), sectorLength(k, s));
  const size_t at = n == 0 ? kAtrHeaderSize : imageLength(n, s);
  std::vector<std::string> notes;
  if (at != size) notes.push_back(std::to_string(size - at) + " bytes after the last whole sector are not kept");
  const size_t paragraphs = atr[kAtrSizeOfs] | atr[kAtrSizeOfs + 1] << 8 |
                            static_cast<size_t>(atr[kAtrSizeHighOfs]) << 16;
  if (paragraphs * kAtrParagraph != at - kAtrHeaderSize)
    notes.push_back("the header gives an image size of " + std::to_string(paragraphs * kAtrParagraph) +
                    " bytes, its sectors take " + std::to_string(at - kAtrHeaderSize) +
                    "; the archive's image gets the size of its sectors");
  if (!allZero(atr + kAtrSizeHighOfs + 1, kAtrHeaderSize - kAtrSizeHighOfs - 1))
    notes.push_back("header bytes 7-15 are not kept");
  r = encodeSectors(s, n, sectors.data());
  if (r.ok) r.warnings.insert(r.warnings.begin(), notes.begin(), notes.end());
  return r;
}

}  // namespace dcm
