// Builds Atari disk images in memory for tests: Atari DOS 2.x volumes (single,
// double and enhanced density, ATR or XFD), MyDOS and SpartaDOS volumes, and writes
// them to temporary files. Damaged variants are made by changing the bytes of
// a built image (sector(), setLe16()) or of its file bytes (a bad header, a
// short file) before writing it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace imgbuild {

using Bytes = std::vector<std::uint8_t>;

// Bytes 0, 1, 2, ... (mod 251), so that every position of a file is told apart.
Bytes patternBytes(std::size_t n, unsigned seed = 0);

// A disk held sector by sector; sectors 1 to 3 of a 256-byte disk keep only
// their first 128 bytes in an ATR file.
class DiskImage {
public:
    DiskImage(unsigned bps, unsigned sectors);

    unsigned bps() const { return bps_; }
    unsigned sectors() const { return sectors_; }
    // Pre: 1 <= n <= sectors(). bps() bytes.
    std::uint8_t* sector(unsigned n);
    const std::uint8_t* sector(unsigned n) const;
    void setLe16(unsigned n, unsigned ofs, unsigned v);
    unsigned le16(unsigned n, unsigned ofs) const;

    // 16-byte ATR header (magic 0x0296, size in 16-byte units, sector size) and sectors.
    Bytes atr() const;
    // Headerless, 128-byte sectors only.
    Bytes xfd() const;

private:
    unsigned bps_;
    unsigned sectors_;
    Bytes data_;
};

// A file that is deleted when the object goes.
class TempFile {
public:
    // Writes bytes to a new file whose name ends in suffix (for example ".atr").
    TempFile(const Bytes& bytes, const std::string& suffix);
    // An empty file name ending in suffix, nothing written yet.
    explicit TempFile(const std::string& suffix);
    ~TempFile();
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    const std::string& path() const { return path_; }
    const char* c_str() const { return path_.c_str(); }
    Bytes contents() const;

private:
    std::string path_;
};

// The file's bytes; none when there is no such file.
Bytes readFileBytes(const std::string& path);

// Atari DOS 2.x. Files are stored in sectors from 4 upward, skipping the VTOC
// (360) and the directory (361-368); link bytes use the 10-bit form up to 1040
// sectors and the 16-bit form above. The VTOC (length code 2) and directory are
// kept up to date by every add.
class AdosBuilder {
public:
    enum class Density { Single, Double, Enhanced };  // 720x128, 720x256, 1040x128

    explicit AdosBuilder(Density d);
    AdosBuilder(unsigned bps, unsigned sectors);

    // Stores bytes as a file in the next slot; returns the slot.
    int addFile(const std::string& name, const std::string& ext, const Bytes& bytes,
                std::uint8_t flags = 0x42);
    // A file deleted by DOS: flags 0x80, its sectors free again in the VTOC.
    int addDeleted(const std::string& name, const std::string& ext, const Bytes& bytes);
    // Writes a directory entry as given (any flags, counts and start sectors).
    void setEntry(int slot, std::uint8_t flags, unsigned count, unsigned start,
                  const std::string& name, const std::string& ext);
    void setVtocCode(std::uint8_t k);

    // Data sectors of the file in slot, in chain order.
    const std::vector<unsigned>& fileSectors(int slot) const { return chains_[slot]; }
    unsigned freeSectors() const;
    int nextSlot() const { return slots_; }

    DiskImage& image() { return img_; }
    const DiskImage& image() const { return img_; }
    Bytes atr() const { return img_.atr(); }
    Bytes xfd() const { return img_.xfd(); }

private:
    unsigned allocSector();
    void setFree(unsigned s, bool free);
    bool bitmapHas(unsigned s) const;
    void writeChain(int slot, const Bytes& bytes, std::vector<unsigned>& chain);
    void updateFreeCount();

    DiskImage img_;
    unsigned nextFree_;
    int slots_;
    std::vector<std::vector<unsigned>> chains_;
};

// MyDOS, 720 to 65535 sectors of 128 or 256 bytes, formatted as MyDOS formats
// it: a VTOC of as many sectors from 360 down as the disk needs (format code 2
// on one sector, pages + 2 above), sector 720 a data sector. Files take the
// lowest free sectors; their links are 16-bit (flags 0x46) where the format
// code is 3 or more, else of the DOS 2 form with their slot as file number
// (0x42), unless flags say otherwise. A subdirectory (flags 0x10) takes the
// first 8 free sectors in a row from 369 up. The VTOC and the directories are
// kept up to date by every add.
class MydosBuilder {
public:
    static constexpr int root = 0;

    MydosBuilder(unsigned bps, unsigned sectors);

    // A subdirectory of dir; returns its id.
    int addDir(int dir, const std::string& name, const std::string& ext = "");
    // A file of dir in its next slot; returns the file's id. flags 0 for the
    // disk's usual ones.
    int addFile(int dir, const std::string& name, const std::string& ext, const Bytes& bytes,
                std::uint8_t flags = 0);
    // A file deleted by MyDOS: flags 0x80, its sectors free again.
    int addDeleted(int dir, const std::string& name, const std::string& ext, const Bytes& bytes);

    const std::vector<unsigned>& fileSectors(int file) const { return files_[file].sectors; }
    unsigned fileSlot(int file) const { return files_[file].slot; }
    unsigned dirFirst(int dir) const { return dirs_[dir].first; }
    unsigned vtocSectors() const { return vtocSectors_; }
    unsigned formatCode() const { return code_; }
    // Set bits of sectors 1 to the last.
    unsigned freeSectors() const;
    bool isFree(unsigned s) const;
    void setFree(unsigned s, bool free);

    DiskImage& image() { return img_; }
    const DiskImage& image() const { return img_; }
    Bytes atr() const { return img_.atr(); }

private:
    struct Dir {
        unsigned first;
        unsigned slots = 0;
    };
    struct File {
        std::vector<unsigned> sectors;
        unsigned slot;
    };
    std::uint8_t* bitmapByte(unsigned s);
    unsigned allocSector();
    void setEntry(int dir, unsigned slot, std::uint8_t flags, unsigned count, unsigned start, const std::string& name,
                  const std::string& ext);
    void updateFreeCount();

    DiskImage img_;
    unsigned vtocSectors_;
    unsigned code_;
    std::vector<Dir> dirs_;
    std::vector<File> files_;
};

// SpartaDOS. Sectors 1-3 boot, then the bitmap, then the main directory's first
// map; files get a map and then up to BPS/2 - 2 data sectors per map. Directory
// contents are written by build(), so entries can be added in any order.
class SpartaBuilder {
public:
    struct Chain {
        std::vector<unsigned> maps;  // sector maps in chain order
        std::vector<unsigned> data;  // data sectors in file order
    };
    static constexpr int mainDir = 0;

    SpartaBuilder(unsigned bps, unsigned sectors, const std::string& volName = "KORVAN");

    // A subdirectory of dir; returns its id.
    int addDir(int dir, const std::string& name, const std::string& ext = "   ");
    // A file of dir; returns its file id. status 0x08 in use, | 0x01 locked.
    int addFile(int dir, const std::string& name, const std::string& ext, const Bytes& bytes,
                std::uint8_t status = 0x08);
    // A never-used slot (status 0) and a deleted entry (status 0x10).
    void addFreeSlot(int dir);
    void addDeletedSlot(int dir, const std::string& name, const std::string& ext);
    // Changes the length that the directory entry of a file states.
    void setEntryLength(int file, std::uint32_t length);
    void setEntryDate(int file, const std::uint8_t date[3], const std::uint8_t time[3]);

    const Chain& fileChain(int file) const { return files_[file].chain; }
    // The bitmap of a built image, read and changed as this builder writes it:
    // sector s is bit 0x80 >> (s % 8) of byte s / 8, from sector 4 on.
    bool isFree(const DiskImage& img, unsigned s) const;
    void setFree(DiskImage& img, unsigned s, bool free) const;
    unsigned bitmapSectors() const { return bitmapSectors_; }
    unsigned dirMap(int dir) const { return dirs_[dir].firstMap; }
    // Sectors still free; building needs some for directory contents.
    unsigned freeSectors() const { return sectors_ + 1 - nextFree_; }

    DiskImage build() const;

private:
    struct Entry {
        Bytes raw;  // 23 bytes
        int file;   // file id or -1
        int dir;    // directory id or -1
    };
    struct File {
        Chain chain;
        int dir;
        std::size_t entry;
    };
    struct Dir {
        unsigned firstMap;
        int parent;
        std::string name, ext;
        std::vector<Entry> entries;
    };

    unsigned allocSector();
    Chain writeFile(const Bytes& bytes, unsigned firstMap);
    Bytes dirContents(int dir) const;
    void writeBoot();
    void writeBitmap();
    void finish();

    unsigned bps_;
    unsigned sectors_;
    std::string volName_;
    unsigned bitmapSectors_;
    unsigned nextFree_;
    DiskImage img_;
    std::vector<Dir> dirs_;
    std::vector<File> files_;
};

} // namespace imgbuild
