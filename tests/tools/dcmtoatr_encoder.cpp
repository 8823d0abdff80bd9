/*
 * Builds DCM archives from disks in memory, together with the ATR images a decoder should return
 * for them. Encode drops sectors of zeros, groups the rest into passes and has Choose pick the
 * shortest payload for each record against a 256-byte buffer, which afterwards holds the sector
 * just written. ExpectedAtr works out how many sectors an archive can bring back and leaves the
 * layout to AtrImage, while DiskFromAtr turns an image into a disk again. Sector numbers count
 * from 1, and sectors past the disk's own read as zeros.
 */
#include "dcmtoatr_encoder.h"

#include <algorithm>
#include <optional>
#include <stdexcept>

namespace dcmtest {
namespace {

constexpr int kBuffer = 256;
// Breaking a literal for a run costs up to three bytes: the run end, its value and the next
// literal end. Four equal bytes are the first that save anything.
constexpr int kMinRun = 4;

int Nominal(Density d) { return d == kEnhanced ? 1040 : 720; }

// The sector as the 256-byte buffer image a decoder ends up with.
std::string BufferImage(const Disk &disk, int n) {
  std::string s = static_cast<size_t>(n) <= disk.sectors.size() ? disk.sectors[n - 1] : "";
  s.resize(kBuffer, '\0');
  return s;
}

bool AllZero(const std::string &s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return c == 0; });
}

// Offsets of 256 are written as 00.
char Offset(int end) { return static_cast<char>(end & 0xFF); }

// Literal and run segments; nothing when the sector cannot be written as one record
// (a 256-byte sector without any run).
std::optional<std::string> Compressed(const std::string &target, int s) {
  std::string out;
  int pos = 0;
  while (pos < s) {
    int run = pos;  // start of the next run of kMinRun equal bytes
    while (run < s) {
      int len = 1;
      while (run + len < s && target[run + len] == target[run]) ++len;
      if (len >= kMinRun) break;
      run += len;
    }
    // The end offset 256 would be written as 00, which at position 0 means an empty literal.
    if (pos == 0 && run == kBuffer) return std::nullopt;  // 00 at position 0 is no literal
    out += Offset(run);
    out += target.substr(pos, run - pos);
    pos = run;
    if (pos == s) break;
    int end = run;
    while (end < s && target[end] == target[run]) ++end;
    // A sector full of v becomes 00 80 v 80 00 v: an empty literal, a run to 128, an empty literal
    // at 128 and a run to 256.
    if (pos == 0 && end == kBuffer) {
      // One run over a whole 256-byte sector is written as two, split at 128.
      out += {Offset(128), target[0], Offset(128)};
    }
    out += Offset(end);
    out += target[run];
    pos = end;
  }
  return out;
}

struct Choice {
  int method;
  std::string payload;
};

// The shortest method for target against the buffer; the first record of a pass may
// not build on the buffer.
Choice Choose(const std::string &buffer, const std::string &target, int s, bool firstOfPass) {
  std::vector<Choice> candidates;
  int firstDiff = -1, lastDiff = -1;
  for (int i = 0; i < s; ++i) {
    if (buffer[i] == target[i]) continue;
    if (firstDiff < 0) firstDiff = i;
    lastDiff = i;
  }
  // The buffer still holds the last sector of the pass before, so methods 46, 41 and 44, which
  // keep parts of it, are left out here.
  if (!firstOfPass) {
    if (firstDiff < 0) candidates.push_back({0x46, ""});
    if (firstDiff >= 0) {
      // Method 41 stores the bytes from the last difference down to offset 0, in reverse. With the
      // last difference at 5 the payload is 05 and then target[5] to target[0].
      std::string begin(1, static_cast<char>(lastDiff));
      for (int i = lastDiff; i >= 0; --i) begin += target[i];
      candidates.push_back({0x41, begin});
      candidates.push_back(
          {0x44, static_cast<char>(firstDiff) + target.substr(firstDiff, s - firstDiff)});
    }
  }
  if (s == 128 &&
      std::all_of(target.begin(), target.begin() + 124, [&](char c) { return c == target[0]; }))
    candidates.push_back({0x42, target[0] + target.substr(124, 4)});
  if (auto c = Compressed(target, s)) candidates.push_back({0x43, *c});
  candidates.push_back({0x47, target.substr(0, s)});
  // Method 47 is always a candidate, so the list is never empty. Among equal lengths min_element
  // returns the first, so the order of the push_backs settles ties.
  return *std::min_element(
      candidates.begin(), candidates.end(),
      [](const Choice &a, const Choice &b) { return a.payload.size() < b.payload.size(); });
}

void Word(std::string &out, int w) {
  out += static_cast<char>(w & 0xFF);
  out += static_cast<char>((w >> 8) & 0xFF);
}

}  // namespace

int SectorSize(Density d) { return d == kDouble ? 256 : 128; }

std::string Archive::Joined() const {
  std::string all;
  for (const std::string &p : parts) all += p;
  return all;
}

Archive Encode(const Disk &disk, const EncodeOptions &options) {
  const int s = SectorSize(disk.density);
  std::vector<int> stored;
  for (int n = 1; n <= static_cast<int>(disk.sectors.size()); ++n)
    if (!AllZero(BufferImage(disk, n))) stored.push_back(n);

  std::vector<std::vector<int>> passes;
  // A step of at least 1 keeps the loop moving.
  const size_t per =
      options.sectorsPerPass > 0 ? options.sectorsPerPass : std::max<size_t>(stored.size(), 1);
  for (size_t i = 0; i < stored.size(); i += per) {
    if (options.emptyPassBetween && !passes.empty()) passes.emplace_back();
    passes.emplace_back(stored.begin() + i, stored.begin() + std::min(stored.size(), i + per));
  }
  // A blank disk still needs one pass to carry the header with the last-pass bit.
  if (passes.empty()) passes.emplace_back();

  Archive archive;
  archive.passes = static_cast<int>(passes.size());
  const char type = static_cast<char>(options.split ? 0xF9 : 0xFA);
  std::string buffer(kBuffer, '\0');
  std::string file;
  for (size_t p = 0; p < passes.size(); ++p) {
    const bool lastPass = p + 1 == passes.size();
    const std::vector<int> &sectors = passes[p];
    file += type;
    // Only five bits hold the pass number, so pass 33 is written as 1. Density 2, pass 2 and last
    // pass give 40 | 02 | 80 = C2.
    file += static_cast<char>(disk.density << 5 | ((p + 1) & 0x1F) | (lastPass ? 0x80 : 0));
    Word(file, sectors.empty() ? 0 : sectors[0]);
    for (size_t i = 0; i < sectors.size(); ++i) {
      const int n = sectors[i];
      const std::string target = BufferImage(disk, n);
      const Choice c = Choose(buffer, target, s, i == 0);
      ++archive.methods[c.method];
      const bool lastRecord = i + 1 == sectors.size();
      bool sequential;
      int next = 0;
      if (lastRecord) {
        // Bit 7 says that no sector number follows. Before a further pass this is always set, as
        // the next header names its own first sector.
        sequential = !lastPass || options.ending == Ending::kSequential;
        next = options.endNumber;
      } else {
        next = sectors[i + 1];
        sequential = next == n + 1 && !options.explicitNumbers;
      }
      file += static_cast<char>(c.method | (sequential ? 0x80 : 0));
      file += c.payload;
      // With kNumberMissing bit 7 stays clear although no number is written.
      if (!sequential && !(lastRecord && options.ending == Ending::kNumberMissing))
        Word(file, next);
      std::copy(target.begin(), target.begin() + s, buffer.begin());  // every method gives target
    }
    file += '\x45';
    if (options.split || lastPass) {
      archive.parts.push_back(file);
      file.clear();
    }
  }
  return archive;
}

std::string ExpectedAtr(const Disk &disk) {
  int count = Nominal(disk.density);
  // Zero sectors at the end have no record and cannot enlarge the image: 800 sectors with the last
  // data in 750 come back as 750. Enhanced density stays at 1040.
  if (disk.density != kEnhanced)
    for (int n = static_cast<int>(disk.sectors.size()); n > count; --n)
      if (!AllZero(BufferImage(disk, n))) {
        count = n;
        break;
      }
  return AtrImage(disk, count);
}

std::string AtrImage(const Disk &disk, int count) {
  const int s = SectorSize(disk.density);
  std::string body;
  for (int n = 1; n <= count; ++n) {
    const size_t len = n <= 3 ? 128 : s;
    body += BufferImage(disk, n).substr(0, len);
  }
  const size_t paragraphs = body.size() / 16;
  std::string header(16, '\0');
  header[0] = '\x96';
  header[1] = '\x02';
  header[2] = static_cast<char>(paragraphs & 0xFF);
  header[3] = static_cast<char>((paragraphs >> 8) & 0xFF);
  header[4] = static_cast<char>(s & 0xFF);
  header[5] = static_cast<char>(s >> 8);
  header[6] = static_cast<char>((paragraphs >> 16) & 0xFF);
  return header + body;
}

Disk DiskFromAtr(const std::string &atr) {
  if (atr.size() < 16 || atr[0] != '\x96' || atr[1] != '\x02')
    throw std::runtime_error("not an ATR image");
  const int s = static_cast<unsigned char>(atr[4]) | static_cast<unsigned char>(atr[5]) << 8;
  Disk disk;
  size_t at = 16;
  for (int n = 1; at < atr.size(); ++n) {
    const size_t len = n <= 3 ? 128 : s;
    disk.sectors.push_back(atr.substr(at, len));
    at += len;
  }
  // Density is not stored in an ATR header, so 128-byte images of exactly 1040 sectors are taken
  // as enhanced.
  disk.density = s == 256 ? kDouble : disk.sectors.size() == 1040 ? kEnhanced : kSingle;
  return disk;
}

}  // namespace dcmtest
