// gzip-compressed images (.atr.gz, .xfd.gz, .atz): the file is decompressed
// whole into memory, the inner image's kind is decided from its bytes as for an
// uncompressed file, and its sectors are read and written in memory. Commit()
// writes the whole image, compressed, into a new file beside the old one and
// renames it over (TSideFile), so that whatever fails, the file is either the
// old one or the new one; no journal is needed for it.
//
// Content probe: bytes 0-2 are 1F 8B 08 (gzip, deflate); at least 18 bytes (a
// member's header and trailer). The signature is sure: no ATR, ATX, PRO or DCM
// image begins with it. The probe then decides the inner kind on
// TGzipFile::bytes (the probe of an uncompressed file, with the name's ".gz"
// or ".atz" left aside) and opens TGzipImage with it.
#pragma once

#include "disk/imagelayout.h"
#include "disk/sectordev.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TMemoryDevice;

// No disk image is larger: 65535 sectors of 512 bytes and a header.
constexpr std::size_t maxImageBytes = 16 + std::size_t{65535} * 512;
// A compressed file larger than this cannot hold an image of maxImageBytes (deflate
// grows incompressible data by a few bytes in 16 KB).
constexpr std::size_t maxCompressedBytes = maxImageBytes + (std::size_t{1} << 20);
constexpr std::size_t gzipMinimumSize = 18;

bool isGzip(const uchar* bytes, std::size_t size);

struct TGunzip {
    bool ok = false;
    std::vector<uchar> bytes;           // the uncompressed bytes
    std::string error;                  // one line, when not ok
    std::vector<std::string> warnings;  // what was read past
};

// Decompresses every gzip member of the bytes, one after another. Refuses, with
// no bytes, a stream that is damaged or truncated, and one that would give more
// than limit bytes (a "gzip bomb"), stopping as soon as it would.
TGunzip gunzipImage(const uchar* data, std::size_t size, std::size_t limit = maxImageBytes);

// Compresses the bytes into one gzip member, handing the output to sink piece by
// piece; false as soon as the sink returns false.
bool gzipBytes(const uchar* data, std::size_t size, const std::function<bool(const uchar*, std::size_t)>& sink);

// Writes the bytes compressed into a new file beside target and renames it over
// (keeping target's permissions); 0, or the errno of the failure, target then as
// it was and no temporary file left.
int writeGzipFile(const std::string& target, const uchar* data, std::size_t size);

// A compressed image file read and decompressed.
struct TGzipFile {
    bool ok = false;
    std::vector<uchar> bytes;  // the inner image's bytes
    std::string target;        // the file to replace on commit: the path with links resolved
    bool readOnly = false;     // the file or its directory cannot be written
    std::string error;         // one line, when not ok
    std::vector<std::string> warnings;
};
TGzipFile loadGzipFile(const char* path);

class TGzipImage final : public TSectorDevice {
public:
    // The inner image of file as an ATR image (atr true) or a raw one, in any of
    // the ATR layouts; null when an ATR header is not valid. An inner image cut
    // short is read-only, as its file would be. Pre: file.ok.
    static std::unique_ptr<TGzipImage> Open(TGzipFile file, bool atr);
    ~TGzipImage() override;

    ushort SectorCount() const override;
    ushort HeldSectors() const override;
    ushort BytesPerSector() const override;
    bool IsReadOnly() const override { return readOnly; }
    // "ATR.gz" or "XFD.gz": the inner image's kind, compressed.
    const char* KindName() const override;
    int ReadSector(ushort n, uchar* buf) override;
    // Changes the image in memory only; Commit() makes the change reach the file.
    int WriteSector(ushort n, const uchar* buf) override;
    int LastError() const override { return error; }

    // A sector was written since the image was opened or last committed.
    bool IsDirty() const { return dirty; }
    // Writes the whole image back compressed when it is dirty. 1 on success; 0,
    // the file as it was, with LastError() set.
    int Commit();
    int Flush() override { return Commit(); }
    // The inner image's bytes with every write so far.
    const std::vector<uchar>& ImageBytes() const { return bytes; }
    const std::string& Target() const { return target; }

private:
    TGzipImage(std::vector<uchar> image, std::unique_ptr<TMemoryDevice> sectors, const TImageGeometry& geometry,
               std::string target, bool readOnly);

    std::vector<uchar> bytes;
    std::unique_ptr<TMemoryDevice> sectors;  // the sectors held, 1 to geo.held
    TImageGeometry geo;
    std::string target;
    bool readOnly;
    bool dirty = false;
    int error = 0;
};
