#include "deletedfiles.h"

namespace tooltest {
namespace {

// ATR image: a 16-byte header, then the sectors from 1 on.
constexpr std::size_t kAtrHeader = 16;
constexpr std::size_t kSectorSize = 128;
// Directory: sectors 361-368, eight 16-byte entries each; the slot number is the file
// number that every sector of the file carries.
constexpr unsigned kFirstDirSector = 361, kDirSectors = 8, kEntrySize = 16, kEntriesPerSector = 8;
constexpr unsigned char kDeleted = 0x80;
constexpr std::size_t kFlags = 0, kStart = 3, kName = 5, kNameSize = 8, kExtSize = 3;
// Sector link, the last three bytes: file number (bits 7-2) with the next sector's high
// bits (1-0), the next sector's low byte, the count of data bytes (bits 6-0).
constexpr std::size_t kLinkFile = 125, kLinkNext = 126, kLinkCount = 127;

std::string trimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

}  // namespace

std::vector<DeletedFile> deletedDos2Files(const std::string &image) {
  const std::size_t sectors = image.size() < kAtrHeader ? 0 : (image.size() - kAtrHeader) / kSectorSize;
  auto sector = [&image](unsigned n) {
    return reinterpret_cast<const unsigned char *>(image.data()) + kAtrHeader + (n - 1) * kSectorSize;
  };
  std::vector<DeletedFile> files;
  if (sectors < kFirstDirSector + kDirSectors - 1) return files;
  for (unsigned slot = 0; slot < kDirSectors * kEntriesPerSector; ++slot) {
    const unsigned char *e = sector(kFirstDirSector + slot / kEntriesPerSector) + slot % kEntriesPerSector * kEntrySize;
    if (e[kFlags] != kDeleted) continue;
    std::string bytes;
    unsigned n = e[kStart] | e[kStart + 1] << 8;
    bool whole = n != 0;
    for (std::size_t steps = 0; n != 0 && whole; ++steps) {
      const unsigned char *s = n <= sectors ? sector(n) : nullptr;
      whole = s != nullptr && steps < sectors && s[kLinkFile] >> 2 == slot;
      if (!whole) break;
      bytes.append(reinterpret_cast<const char *>(s), s[kLinkCount] & 0x7F);
      n = (s[kLinkFile] & 3) << 8 | s[kLinkNext];
    }
    if (!whole) continue;
    const std::string name = trimmed(std::string(reinterpret_cast<const char *>(e + kName), kNameSize));
    const std::string ext = trimmed(std::string(reinterpret_cast<const char *>(e + kName + kNameSize), kExtSize));
    files.push_back({name + "." + ext, bytes});
  }
  return files;
}

}  // namespace tooltest
