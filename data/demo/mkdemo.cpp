// Build-time generator of DEMO.ATR: a single-density Atari DOS 2.0 disk
// (720 sectors of 128 bytes) holding a few ATASCII text files.
//
//   mkdemo <DEMO.ATR>
//
// Stands alone on purpose: it writes the DOS 2.x structures itself.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <initializer_list>
#include <iostream>
#include <string>
#include <vector>

namespace {

constexpr int kSectors = 720;
constexpr int kBps = 128;
constexpr int kDataBytes = kBps - 3;  // the last 3 bytes of a data sector are its link
constexpr int kVtocSector = 360;
constexpr int kDirSector = 361;
constexpr int kDirSectors = 8;
constexpr int kEntriesPerSector = 8;
constexpr int kEntrySize = 16;
constexpr std::uint8_t kEol = 0x9B;

// ATR header:
//   offset size  meaning
//   0      2     magic 0x0296
//   2      2     image size in 16-byte units, bits 0-15
//   4      2     sector size
//   6      1     image size in 16-byte units, bits 16-23
//   7      9     zero
constexpr int kAtrHeader = 16;

// VTOC (sector 360):
//   0      1     length code, 2 for DOS 2.0 (one VTOC sector)
//   1      2     usable sectors
//   3      2     free sectors
//   10     90    bitmap, bit 7 - (s mod 8) of byte 10 + s / 8 set when sector s is free
constexpr int kVtocCode = 0;
constexpr int kVtocUsable = 1;
constexpr int kVtocFree = 3;
constexpr int kVtocBitmap = 10;

// Directory entry:
//   0      1     flags (0x40 in use, 0x20 locked, 0x02 made by DOS 2, 0x80 deleted)
//   1      2     sector count
//   3      2     first sector
//   5      8     name, space padded
//   13     3     extension, space padded
constexpr int kEntryFlags = 0;
constexpr int kEntryCount = 1;
constexpr int kEntryStart = 3;
constexpr int kEntryName = 5;
constexpr int kEntryExt = 13;

constexpr std::uint8_t kFlagFile = 0x42;
constexpr std::uint8_t kFlagLocked = 0x20;
constexpr std::uint8_t kFlagDeleted = 0x80;

void writeLe16(std::uint8_t* p, int v) {
    p[0] = static_cast<std::uint8_t>(v & 0xFF);
    p[1] = static_cast<std::uint8_t>((v >> 8) & 0xFF);
}

int readLe16(const std::uint8_t* p) {
    return p[0] | (p[1] << 8);
}

class Disk {
public:
    Disk() : bytes_(kSectors * kBps, 0) {}

    std::uint8_t* sector(int n) { return &bytes_[static_cast<std::size_t>(n - 1) * kBps]; }
    const std::vector<std::uint8_t>& bytes() const { return bytes_; }

    void setFree(int s, bool free) {
        std::uint8_t& b = sector(kVtocSector)[kVtocBitmap + s / 8];
        std::uint8_t bit = static_cast<std::uint8_t>(0x80 >> (s % 8));
        bool was = (b & bit) != 0;
        b = free ? (b | bit) : (b & ~bit);
        addFree((free ? 1 : 0) - (was ? 1 : 0));
    }
    bool isFree(int s) { return (sector(kVtocSector)[kVtocBitmap + s / 8] & (0x80 >> (s % 8))) != 0; }

    // The lowest free sector, now in use; 0 when the disk is full.
    int alloc() {
        for (int s = 1; s < kSectors; ++s) {
            if (isFree(s)) {
                setFree(s, false);
                return s;
            }
        }
        return 0;
    }

private:
    void addFree(int d) {
        std::uint8_t* v = sector(kVtocSector);
        writeLe16(v + kVtocFree, readLe16(v + kVtocFree) + d);
    }

    std::vector<std::uint8_t> bytes_;
};

// A boot record that loads itself and returns at once: the disk carries no DOS.
// Bytes: flags, sector count, load address, init address, then CLC, RTS at load + 6.
void writeBoot(Disk& d) {
    std::uint8_t* b = d.sector(1);
    b[0] = 0x00;
    b[1] = 0x01;
    writeLe16(b + 2, 0x0700);
    writeLe16(b + 4, 0x0707);
    b[6] = 0x18;
    b[7] = 0x60;
}

// Sectors 1-719 free but the boot sectors, the VTOC and the directory; DOS 2.0
// cannot use sector 720 (its bit would be the one of sector 0, which stays clear).
void writeVtoc(Disk& d) {
    std::uint8_t* v = d.sector(kVtocSector);
    v[kVtocCode] = 2;
    for (int s = 1; s < kSectors; ++s) {
        d.setFree(s, true);
    }
    for (int s : {1, 2, 3}) {
        d.setFree(s, false);
    }
    for (int s = kVtocSector; s < kDirSector + kDirSectors; ++s) {
        d.setFree(s, false);
    }
    writeLe16(v + kVtocUsable, readLe16(v + kVtocFree));
}

std::uint8_t* entry(Disk& d, int slot) {
    return d.sector(kDirSector + slot / kEntriesPerSector) + (slot % kEntriesPerSector) * kEntrySize;
}

void writeName(std::uint8_t* e, const std::string& name, const std::string& ext) {
    for (int i = 0; i < 8; ++i) {
        e[kEntryName + i] = static_cast<std::uint8_t>(i < static_cast<int>(name.size()) ? name[i] : ' ');
    }
    for (int i = 0; i < 3; ++i) {
        e[kEntryExt + i] = static_cast<std::uint8_t>(i < static_cast<int>(ext.size()) ? ext[i] : ' ');
    }
}

// Link bytes: file number in bits 7-2 and next-sector bits 9-8, next-sector bits
// 7-0, bytes used.
void writeLink(std::uint8_t* s, int slot, int next, int used) {
    s[kBps - 3] = static_cast<std::uint8_t>((slot << 2) | ((next >> 8) & 3));
    s[kBps - 2] = static_cast<std::uint8_t>(next & 0xFF);
    s[kBps - 1] = static_cast<std::uint8_t>(used);
}

// Stores data as the file of the slot; returns its sector count, 0 when the disk is full.
int writeFile(Disk& d, int slot, const std::string& name, const std::string& ext,
              const std::vector<std::uint8_t>& data, std::uint8_t flags) {
    int first = d.alloc(), current = first, count = 1;
    std::size_t pos = 0;
    while (current != 0) {
        std::size_t used = std::min<std::size_t>(kDataBytes, data.size() - pos);
        std::copy(data.begin() + pos, data.begin() + pos + used, d.sector(current));
        pos += used;
        int next = pos < data.size() ? d.alloc() : 0;
        writeLink(d.sector(current), slot, next, static_cast<int>(used));
        if (pos < data.size() && next == 0) {
            return 0;
        }
        count += next != 0 ? 1 : 0;
        current = next;
    }
    std::uint8_t* e = entry(d, slot);
    e[kEntryFlags] = flags;
    writeLe16(e + kEntryCount, count);
    writeLe16(e + kEntryStart, first);
    writeName(e, name, ext);
    return first != 0 ? count : 0;
}

// Deletes as DOS does: the entry keeps name and count, its sectors become free but
// keep their contents.
void deleteFile(Disk& d, int slot) {
    std::uint8_t* e = entry(d, slot);
    e[kEntryFlags] = kFlagDeleted;
    int s = readLe16(e + kEntryStart);
    for (int n = 0; s > 0 && s < kSectors && n < kSectors; ++n) {
        d.setFree(s, true);
        const std::uint8_t* b = d.sector(s);
        s = ((b[kBps - 3] & 3) << 8) | b[kBps - 2];
    }
}

// Text with '\n' as the Atari end of line.
std::vector<std::uint8_t> atari(const std::string& text) {
    std::vector<std::uint8_t> out;
    for (char c : text) {
        out.push_back(c == '\n' ? kEol : static_cast<std::uint8_t>(c));
    }
    return out;
}

std::vector<std::uint8_t> readme() {
    return atari(
        "KORVAN DEMO DISK\n"
        "\n"
        "This is an Atari DOS 2.0 single density\n"
        "disk: 720 sectors of 128 bytes.\n"
        "Open a file to view it, or look at its\n"
        "sectors and at the VTOC.\n");
}

std::vector<std::uint8_t> history() {
    std::string text = "A SHORT HISTORY OF THIS DISK\n\n";
    const char* lines[] = {
        "The disk was made by the build, byte by",
        "byte, with no DOS to help. Each file is",
        "a chain of sectors: 125 bytes of data,",
        "then the file number, the next sector",
        "and the count of bytes used.",
        "The directory fills sectors 361 to 368,",
        "eight entries of 16 bytes in each.",
        "The VTOC in sector 360 keeps one bit",
        "per sector: set when the sector is free.",
        "This file is long enough to need several",
        "sectors, so its chain can be followed",
        "from the directory to its last sector.",
        "OLDNOTES.TXT was deleted: its entry is",
        "still there, flagged 80 hex, and its",
        "sectors are free but keep their bytes.",
        "LOCKED.TXT is locked: flags 62 hex.",
    };
    for (const char* line : lines) {
        text += line;
        text += '\n';
    }
    return atari(text + "\nTHE END\n");
}

std::vector<std::uint8_t> oldNotes() {
    return atari("These notes were deleted.\nTheir sectors are free again.\n");
}

std::vector<std::uint8_t> locked() {
    return atari("This file is locked.\nDOS will not change or delete it.\n");
}

void append(std::vector<std::uint8_t>& out, std::initializer_list<std::uint8_t> bytes) {
    out.insert(out.end(), bytes);
}

void appendRepeat(std::vector<std::uint8_t>& out, std::uint8_t c, int n) {
    out.insert(out.end(), static_cast<std::size_t>(n), c);
}

// Box pieces, card suits, arrows, blocks and inverse video.
std::vector<std::uint8_t> picture() {
    std::vector<std::uint8_t> out = atari("ATASCII GRAPHICS\n");
    append(out, {0x11});
    appendRepeat(out, 0x12, 14);
    append(out, {0x05, kEol, 0x7C, ' ', 0x00, ' ', 0x10, ' ', 0x60, ' ', 0x7B, ' ',
                 0x1C, 0x1D, 0x1E, 0x1F, ' ', 0x7C, kEol, 0x01});
    appendRepeat(out, 0x12, 6);
    append(out, {0x17});
    appendRepeat(out, 0x12, 7);
    append(out, {0x04, kEol, 0x7C, 0x06, 0x07, 0x08, 0x0A, 0x09, 0x0F, 0x7C, 0x0B, 0x0C, 0x0D,
                 0x0E, 0x15, 0x19, 0x02, 0x7C, kEol, 0x1A});
    appendRepeat(out, 0x12, 6);
    append(out, {0x18});
    appendRepeat(out, 0x12, 7);
    append(out, {0x03, kEol, 0x14, ' ', 0x13, ' ', 0x16, ' ', 0x7D, ' ', 0x7E, ' ', 0x7F, kEol});
    for (char c : std::string("INVERSE VIDEO")) {
        out.push_back(static_cast<std::uint8_t>(c | 0x80));
    }
    out.push_back(kEol);
    return out;
}

struct DemoFile {
    const char* name;
    const char* ext;
    std::vector<std::uint8_t> (*data)();
    std::uint8_t flags;
};

int writeFiles(Disk& d) {
    const DemoFile files[] = {
        {"README", "TXT", readme, kFlagFile},
        {"HISTORY", "TXT", history, kFlagFile},
        {"OLDNOTES", "TXT", oldNotes, kFlagFile},
        {"PICTURE", "TXT", picture, kFlagFile},
        {"LOCKED", "TXT", locked, kFlagFile | kFlagLocked},
    };
    int slot = 0;
    for (const DemoFile& f : files) {
        if (writeFile(d, slot++, f.name, f.ext, f.data(), f.flags) == 0) {
            return 0;
        }
    }
    deleteFile(d, 2);
    return 1;
}

std::array<std::uint8_t, kAtrHeader> atrHeader() {
    std::array<std::uint8_t, kAtrHeader> h{};
    long units = static_cast<long>(kSectors) * kBps / 16;
    writeLe16(h.data(), 0x0296);
    writeLe16(h.data() + 2, static_cast<int>(units & 0xFFFF));
    writeLe16(h.data() + 4, kBps);
    h[6] = static_cast<std::uint8_t>((units >> 16) & 0xFF);
    return h;
}

// Writes beside the target and renames, so a failed run leaves no half image.
int writeImage(const std::string& path, const Disk& d) {
    std::string tmp = path + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        auto h = atrHeader();
        out.write(reinterpret_cast<const char*>(h.data()), kAtrHeader);
        out.write(reinterpret_cast<const char*>(d.bytes().data()), static_cast<std::streamsize>(d.bytes().size()));
        if (!out.flush()) {
            std::remove(tmp.c_str());
            return 0;
        }
    }
    return std::rename(tmp.c_str(), path.c_str()) == 0 ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: mkdemo <image.atr>\n";
        return 2;
    }
    Disk d;
    writeBoot(d);
    writeVtoc(d);
    if (!writeFiles(d)) {
        std::cerr << "mkdemo: the files do not fit on the disk\n";
        return 1;
    }
    if (!writeImage(argv[1], d)) {
        std::cerr << "mkdemo: cannot write " << argv[1] << "\n";
        return 1;
    }
    return 0;
}
